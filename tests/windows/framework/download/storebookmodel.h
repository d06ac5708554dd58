#pragma once

// The store book against a reference model: random sequences of what the program does to it
// (writes, writes on disk at once, writes ahead through a window's cursors, files noted and put
// in place, forgets of some kinds and of every kind) and of what happens around it (another
// program taking and letting go of the settings database's lock, or of the file of refused rows
// beside it, the program started again, a power cut at any moment of the writer's job with the
// disk as it stood, a row or the table damaged). After every step each kind of each instrument
// must read what the model says: the last state learned (or, after a cut, one learned no
// earlier than the last one kept), not known where the disk was damaged; and the instrument last
// kept through a connection is the one learned last.
//
//   ModelRun run(seed);
//   if (std::optional<QString> failure = run.run(steps)) ...   // what differed, and the steps
#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/databasewriter.h"
#include "platform/db/recordset.h"
#include "platform/text.h"
#include "support/programstorebook.h"
#include "support/waituntil.h"
#include "windows/framework/download/storebook.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace talvex::testing::storebookmodel {

using windows::FilingNote;
using windows::KeptState;
using windows::StoreBook;
using windows::StoreCursor;
using Moment = platform::DatabaseWriter::Moment;

// A second program holding a database file open in a transaction of its own, on a thread of its
// own, so that it can let go from whatever thread a moment comes on (the writer's, mid-job).
class Holder {
public:
    explicit Holder(QString path) : m_path(std::move(path)), m_thread([this] { serve(); }) {}
    ~Holder() {
        release();
        run({});
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // "BEGIN IMMEDIATE" (writes refused) or "BEGIN EXCLUSIVE" (reads too); whether it holds.
    bool take(const QString& begin) {
        bool taken = false;
        run([&] {
            try {
                m_db = platform::OpenDatabase(m_path, 5000);
                m_db.Execute(begin);
                taken = true;
            } catch (const platform::DbError&) {
                m_db.Close();
            }
        });
        m_held = taken;
        return taken;
    }
    void release() {
        if (!m_held.exchange(false))
            return;
        run([this] {
            try {
                m_db.Execute(QStringLiteral("ROLLBACK"));
            } catch (const platform::DbError&) {
            }
            m_db.Close();
        });
    }
    bool held() const { return m_held; }

private:
    // Runs `call` on the holder's thread and returns once it has; an empty one ends the thread.
    void run(std::function<void()> call) {
        std::unique_lock lock(m_mutex);
        const bool end = !call;
        m_call = std::move(call);
        m_pending = true;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return !m_pending; });
        if (end && m_thread.joinable()) {
            lock.unlock();
            m_thread.join();
        }
    }
    void serve() {
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_pending; });
            std::function<void()> call = std::move(m_call);
            if (!call) {
                m_pending = false;
                m_wake.notify_all();
                return;
            }
            lock.unlock();
            call();
            lock.lock();
            m_pending = false;
            m_wake.notify_all();
        }
    }

    QString m_path;
    platform::Database m_db;
    std::atomic<bool> m_held = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_call;
    bool m_pending = false;
    std::thread m_thread;
};

// What a kind reads as.
struct Value {
    enum class Is { Nothing, Kept, NotKnown };
    Is is = Is::Nothing;
    KeptState state;
    friend bool operator==(const Value&, const Value&) = default;
};

class ModelRun {
public:
    explicit ModelRun(quint32 seed) : m_seed(seed), m_random(seed) {
        for (int m = 0; m < kModels.size(); ++m)
            for (int i = 0; i < kInstruments.size(); ++i)
                for (int k = 0; k < kKinds; ++k)
                    m_rows.push_back(RowModel{m, i, k, {Entry{-1, Value{}, QString()}}});
        m_dataFolder = QDir(m_data.path()).absolutePath();
    }

    // The failure, with the steps that led to it; none when every step read as the model says.
    std::optional<QString> run(int steps) {
        if (!m_program.created())
            return QStringLiteral("no settings database");
        platform::ClockSeam::Override useClock(m_clock);
        m_program.start();
        watchWriter();
        if (auto failure = check())
            return failure;
        for (int n = 0; n < steps; ++n) {
            try {
                step();
            } catch (const platform::DbError& error) {
                m_failure = QStringLiteral("the test's own database work failed: %1").arg(error.message());
            }
            if (m_failure)
                break;
            if (auto failure = check()) {
                m_failure = failure;
                break;
            }
        }
        releaseAll();
        m_program.stop();
        if (!m_failure)
            return std::nullopt;
        return QStringLiteral("seed %1: %2\nsteps:\n%3").arg(m_seed).arg(*m_failure, m_log.join('\n'));
    }
    int stepsRun() const { return int(m_log.size()); }

private:
    inline static const QStringList kModels{"5125", "6630"};
    inline static const QStringList kInstruments{"serial 1", "serial 2", "serial 3"};
    inline static const QStringList kConnections{"K1", "K2"};
    static constexpr int kKinds = 3;
    enum class Lock { None, Immediate, Exclusive };

    // One thing learned of a kind: the op's number, what it reads as, through which connection.
    struct Entry {
        qint64 op = -1;
        Value value;
        QString connection;
        // It may be in the database only: a read that cannot reach the database may miss it.
        bool onDisk = true;
        // Kept (in the database or the file beside it) since this op: none while it is not.
        qint64 durableAt = 0;
        // Learned before the program last started and not kept then: lost, or kept after all.
        bool maybeLost = false;
    };
    struct RowModel {
        int model = 0;
        int instrument = 0;
        int kind = 0;
        std::vector<Entry> history; // oldest first; never empty
        // After a cut, any entry of the history may be read (the last one kept first); otherwise
        // only the latest.
        bool open = false;
        const Entry& latest() const { return history.back(); }
    };

    // --- the writer's moments: groups counted, a gate, a cut, a lock let go mid-job -------------

    void watchWriter() {
        m_program.book().writer().setObserver([this](Moment moment, int) {
            std::unique_lock lock(m_observed);
            if (moment == Moment::BeforeTransaction) {
                ++m_groups;
                m_atGate = true;
                m_gateChanged.notify_all();
                m_gateChanged.wait(lock, [this] { return m_gateOpen; });
                m_atGate = false;
            }
            if (m_cutAt && *m_cutAt == moment) {
                m_cutAt.reset();
                takeDisk();
                m_cutTaken = true;
            }
            if (m_letGoAt && *m_letGoAt == moment) {
                m_letGoAt.reset();
                lock.unlock();
                m_dbHolder.release();
            }
        });
    }
    void setGate(bool open) {
        std::lock_guard lock(m_observed);
        m_gateOpen = open;
        m_gateChanged.notify_all();
    }
    bool waitAtGate() {
        std::unique_lock lock(m_observed);
        return m_gateChanged.wait_for(lock, std::chrono::seconds(60), [this] { return m_atGate; });
    }
    int groups() {
        std::lock_guard lock(m_observed);
        return m_groups;
    }

    // --- the disk as a power cut leaves it ------------------------------------------------------

    QString settingsPath() const { return m_program.path(); }
    QString pendingPath() const { return settingsPath() + QStringLiteral("-pending"); }
    // On the writer's thread, between its transactions: the files as they stand.
    void takeDisk() {
        QDir(m_cut.path()).removeRecursively();
        QDir().mkpath(m_cut.path() + "/data");
        QFile::copy(settingsPath(), m_cut.path() + "/settings");
        if (QFileInfo::exists(pendingPath()))
            QFile::copy(pendingPath(), m_cut.path() + "/pending");
        const QDir data(m_dataFolder);
        for (const QString& name : data.entryList(QDir::Files))
            QFile::copy(data.filePath(name), m_cut.path() + "/data/" + name);
    }
    void putDiskBack() {
        for (const QString& suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-pending"),
                                      QStringLiteral("-pending-journal")})
            QFile::remove(settingsPath() + suffix);
        QFile::copy(m_cut.path() + "/settings", settingsPath());
        if (QFileInfo::exists(m_cut.path() + "/pending"))
            QFile::copy(m_cut.path() + "/pending", pendingPath());
        const QDir data(m_dataFolder);
        for (const QString& name : data.entryList(QDir::Files))
            QFile::remove(data.filePath(name));
        const QDir kept(m_cut.path() + "/data");
        for (const QString& name : kept.entryList(QDir::Files))
            QFile::copy(kept.filePath(name), data.filePath(name));
    }

    // --- the steps --------------------------------------------------------------------------------

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(int percent) { return pick(100) < percent; }
    void log(const QString& line) {
        m_log << QStringLiteral("%1. %2").arg(m_log.size() + 1).arg(line);
        if (m_echo)
            qWarning().noquote() << "model:" << m_log.last();
        if (m_log.size() > 400)
            m_log.removeFirst();
    }
    RowModel& rowOf(int model, int instrument, int kind) {
        return m_rows[size_t((model * kInstruments.size() + instrument) * kKinds + kind)];
    }
    QString rowText(const RowModel& row) const {
        return QStringLiteral("%1/%2/%3").arg(kModels[row.model], kInstruments[row.instrument]).arg(row.kind);
    }
    // A state no other op kept: its count is the op's number.
    StoreCursor cursorFor(qint64 op) {
        StoreCursor cursor;
        cursor.pointer = StoreCursor::Span{0, pick(3) == 0 ? 10 : 0};
        cursor.count = op + 1;
        QString record = QStringLiteral("\"12/14/2026\",%1").arg(op);
        if (chance(20))
            record += platform::fromAnsi("\x80\x85\x96\x99");
        cursor.tail = QStringList{record};
        return cursor;
    }
    void learn(RowModel& row, const Value& value, const QString& connection) {
        row.history.push_back(Entry{++m_op, value, connection, false, -1});
        row.open = false;
    }
    Value kept(const KeptState& state) { return Value{Value::Is::Kept, state}; }
    // Where what the program learns can be kept: the database, or the file beside it. A file of
    // refused rows that another program holds keeps the database from taking anything after them.
    bool persistable() const { return !m_tableBroken && !m_pendingHolder.held(); }
    bool databaseTakes() const { return persistable() && m_lock == Lock::None; }

    void step() {
        const int roll = pick(100);
        if (roll < 22)
            write();
        else if (roll < 30)
            writeNow();
        else if (roll < 38)
            keepAhead();
        else if (roll < 44)
            fileAhead();
        else if (roll < 49)
            forgetSome();
        else if (roll < 54)
            forgetAll();
        else if (roll < 63)
            lockStep();
        else if (roll < 67)
            pendingStep();
        else if (roll < 74)
            settle(QStringLiteral("settle"));
        else if (roll < 78)
            retryTick();
        else if (roll < 83)
            restart();
        else if (roll < 89)
            cut();
        else if (roll < 93)
            queuedBehindAFailure();
        else if (roll < 96)
            damageRow();
        else
            damageTable();
    }

    std::tuple<int, int, int, int> anyRow() { return {pick(2), pick(3), pick(kKinds), pick(2)}; }

    void write() {
        auto [m, i, k, c] = anyRow();
        const KeptState state{cursorFor(m_op + 1), std::nullopt};
        log(QStringLiteral("write %1/%2/%3 via %4 count %5")
                .arg(kModels[m], kInstruments[i])
                .arg(k)
                .arg(kConnections[c])
                .arg(*state.cursor.count));
        const quint64 ticket = m_program.book().write(kModels[m], kInstruments[i], kConnections[c], k, state);
        learn(rowOf(m, i, k), kept(state), kConnections[c]);
        track(ticket);
    }
    void writeNow() {
        auto [m, i, k, c] = anyRow();
        const KeptState state{cursorFor(m_op + 1), std::nullopt};
        log(QStringLiteral("writeNow %1/%2/%3 via %4 count %5")
                .arg(kModels[m], kInstruments[i])
                .arg(k)
                .arg(kConnections[c])
                .arg(*state.cursor.count));
        const int before = groups();
        m_program.book().writeNow(kModels[m], kInstruments[i], kConnections[c], k, state);
        learn(rowOf(m, i, k), kept(state), kConnections[c]);
        // Written with everything that waited before it.
        ranWith(before, m_op);
    }
    // A window's shelf in the book: what its cursors keep goes through it.
    windows::StoreCursorShelf& window(int m, int i, int c) {
        const QString name = QStringLiteral("%1/%2/%3").arg(m).arg(i).arg(c);
        auto found = m_windows.find(name);
        if (found == m_windows.end()) {
            const QString serial = kInstruments[i].mid(7);
            found = m_windows
                        .emplace(name, windows::bookShelf(windows::ShelfOwner{kModels[m],
                                                                              [serial] { return serial; },
                                                                              [c] { return kConnections[c]; },
                                                                              {}}))
                        .first;
        }
        return *found->second;
    }
    // What a download keeps ahead of a request that may move the pointer.
    void keepAhead() {
        auto [m, i, k, c] = anyRow();
        const StoreCursor cursor = cursorFor(m_op + 1);
        log(QStringLiteral("keepAhead %1/%2/%3 via %4 count %5")
                .arg(kModels[m], kInstruments[i])
                .arg(k)
                .arg(kConnections[c])
                .arg(*cursor.count));
        const std::optional<quint64> ticket = window(m, i, c).write(k, KeptState{cursor, std::nullopt});
        learn(rowOf(m, i, k), kept(KeptState{cursor, std::nullopt}), kConnections[c]);
        track(ticket);
    }
    // An unattended download's records: kept as far as the files go, the file noted, maybe put
    // in place whole (or cut short), maybe marked filed.
    void fileAhead() {
        auto [m, i, k, c] = anyRow();
        windows::StoreCursorShelf& shelf = window(m, i, c);
        RowModel& row = rowOf(m, i, k);
        const StoreCursor keptCursor = cursorFor(m_op + 1);
        StoreCursor received = cursorFor(m_op + 2);
        received.count = *keptCursor.count + 5;
        const std::optional<quint64> ticket = shelf.write(k, KeptState{keptCursor, std::nullopt});
        learn(row, kept(KeptState{keptCursor, std::nullopt}), kConnections[c]);
        track(ticket);
        const QString path = QDir(m_dataFolder).filePath(QStringLiteral("F%1.TXT").arg(m_op));
        const QByteArray bytes = QByteArray("records up to ") + QByteArray::number(*received.count) + "\r\n";
        const FilingNote note{path, bytes.size(),
                              QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(), received};
        const int before = groups();
        shelf.writeNow(k, KeptState{keptCursor, note});
        learn(row, kept(KeptState{keptCursor, note}), kConnections[c]);
        ranWith(before, m_op);
        const int file = pick(3);
        if (file > 0) {
            QFile out(path);
            if (out.open(QIODevice::WriteOnly))
                out.write(file == 1 ? bytes : bytes.left(5));
        }
        const bool filed = file == 1 && chance(50);
        log(QStringLiteral("file %1/%2/%3 via %4: kept count %5, received %6, file %7%8")
                .arg(kModels[m], kInstruments[i])
                .arg(k)
                .arg(kConnections[c])
                .arg(*keptCursor.count)
                .arg(*received.count)
                .arg(file == 0   ? "not there"
                     : file == 1 ? "whole"
                                 : "cut short")
                .arg(filed ? ", filed" : ""));
        if (filed) {
            const std::optional<quint64> filedTicket = shelf.write(k, KeptState{received, std::nullopt});
            learn(row, kept(KeptState{received, std::nullopt}), kConnections[c]);
            track(filedTicket);
        }
    }
    void forgetSome() {
        const int m = pick(2), i = pick(3);
        QList<int> keys;
        for (int k = 0; k < kKinds; ++k)
            if (chance(50))
                keys << k;
        if (keys.isEmpty())
            keys << pick(kKinds);
        log(QStringLiteral("forget %1/%2 kinds %3").arg(kModels[m], kInstruments[i]).arg([&] {
            QStringList names;
            for (int k : keys)
                names << QString::number(k);
            return names.join(',');
        }()));
        const quint64 ticket = m_program.book().forget(kModels[m], kInstruments[i], keys);
        for (int k : keys)
            learn(rowOf(m, i, k), Value{}, QString());
        track(ticket);
    }
    void forgetAll() {
        const int m = pick(2), i = pick(3);
        log(QStringLiteral("forget every kind of %1/%2").arg(kModels[m], kInstruments[i]));
        const quint64 ticket = m_program.book().forget(kModels[m], kInstruments[i], std::nullopt);
        ++m_op;
        for (int k = 0; k < kKinds; ++k) {
            rowOf(m, i, k).history.push_back(Entry{m_op, Value{}, QString(), false, -1});
            rowOf(m, i, k).open = false;
        }
        track(ticket);
    }

    void lockStep() {
        if (m_lock != Lock::None) {
            log(QStringLiteral("the other program lets go of the database"));
            m_dbHolder.release();
            m_lock = Lock::None;
            changedAround();
            return;
        }
        // Taken between the writer's transactions.
        settle(QString());
        const bool exclusive = !m_tableBroken && chance(35);
        log(exclusive ? QStringLiteral("another program locks the database (EXCLUSIVE)")
                      : QStringLiteral("another program locks the database (IMMEDIATE)"));
        changedAround();
        if (m_dbHolder.take(exclusive ? QStringLiteral("BEGIN EXCLUSIVE")
                                      : QStringLiteral("BEGIN IMMEDIATE")))
            m_lock = exclusive ? Lock::Exclusive : Lock::Immediate;
        else
            log(QStringLiteral("  (not taken)"));
    }
    void pendingStep() {
        if (m_pendingHolder.held()) {
            log(QStringLiteral("the other program lets go of the refused rows' file"));
            m_pendingHolder.release();
            changedAround();
            return;
        }
        settle(QString());
        if (!QFileInfo::exists(pendingPath()))
            return;
        changedAround();
        if (m_pendingHolder.take(QStringLiteral("BEGIN EXCLUSIVE")))
            log(QStringLiteral("another program holds the refused rows' file"));
    }

    // Everything written so far has reached the disk or failed to; a write that ran where the
    // database or the file beside it took it carried everything learned before it.
    void settle(const QString& what) {
        if (!what.isEmpty())
            log(what);
        for (const Tracked& tracked : std::exchange(m_tickets, {})) {
            bool done = false;
            m_program.book().whenKept(tracked.ticket, [&done] { done = true; });
            if (!waitUntil([&done] { return done; }, 60000)) {
                m_failure = QStringLiteral("a write never settled");
                return;
            }
            // Its write ran where nothing changed around the book since: it carried everything
            // that waited. Where something did (a lock let go while the write waited for it),
            // the database may have taken it, with everything that waited.
            if (tracked.around == m_around)
                ranWith(tracked.op);
            else
                markOnDisk(tracked.op);
        }
        QCoreApplication::processEvents();
        m_program.book().takeNotices();
    }
    // The book's write of the op learned last (none where it was not the book's to keep).
    void track(std::optional<quint64> ticket) {
        if (ticket)
            m_tickets.push_back(Tracked{*ticket, m_op, m_around});
    }
    // What happens around the book changed: a write queued before ran in either world.
    void changedAround() { ++m_around; }
    void ranWith(int groupsBefore, qint64 upTo) {
        if (groups() != groupsBefore)
            ranWith(upTo);
    }
    // Everything learned up to an op is kept now (what was lost as the program started again is
    // not: the book no longer has it).
    void keptUpTo(qint64 upTo) {
        for (RowModel& row : m_rows)
            for (Entry& entry : row.history)
                if (entry.op <= upTo && !entry.maybeLost && entry.durableAt < 0)
                    entry.durableAt = m_op;
    }
    void ranWith(qint64 upTo) {
        if (persistable())
            keptUpTo(upTo);
        if (databaseTakes())
            markOnDisk(upTo);
        // The rows refused before were read once the file was free.
        if (!m_pendingHolder.held())
            m_distrusted = false;
    }
    // What was refused is tried again once a minute, also when nothing new is written.
    void retryTick() {
        log(QStringLiteral("a minute passes"));
        settle(QString());
        m_clock.advanceMs(60 * 1000);
        QCoreApplication::processEvents();
        m_program.book().writer().runNow([](platform::Database&) {});
        QCoreApplication::processEvents();
        m_program.book().takeNotices();
        if (persistable())
            keptUpTo(m_op);
        if (databaseTakes())
            markOnDisk(m_op);
        if (!m_pendingHolder.held())
            m_distrusted = false;
    }
    void markOnDisk(qint64 upTo) {
        for (RowModel& row : m_rows)
            for (Entry& entry : row.history)
                if (entry.op <= upTo)
                    entry.onDisk = true;
    }

    // The program started again after it was closed: memory is gone, the disk and the file
    // beside it hold what they took.
    void restart() {
        log(QStringLiteral("the program is closed and started again"));
        settle(QString());
        m_program.book().writer().setObserver({});
        m_windows.clear();
        m_program.stop();
        // The book tried once more as it closed.
        if (persistable())
            keptUpTo(m_op);
        if (databaseTakes())
            markOnDisk(m_op);
        started();
    }
    // `keptBy`: the program started again on the disk as it stood once this op was learned (a cut);
    // none: as the program left it.
    void started(std::optional<qint64> keptBy = std::nullopt) {
        m_program.start();
        watchWriter();
        // What the book tries again as it starts has run where it started.
        m_program.book().writer().runNow([](platform::Database&) {});
        QCoreApplication::processEvents();
        if (databaseTakes())
            markOnDisk(m_op);
        m_restartedAt = m_op;
        m_distrusted = m_pendingHolder.held();
        if (m_tableBroken) {
            ++m_op;
            for (RowModel& row : m_rows)
                row.history = {
                    Entry{m_op, Value{Value::Is::NotKnown, notKnownState()}, row.latest().connection}};
            m_orderUnknownUpTo = m_op;
        } else {
            keepFrom(keptBy.value_or(m_op));
        }
    }
    // After the program started again, a kind reads the last state kept (by the op `keptBy`), or
    // one learned after it, which may have been lost.
    void keepFrom(qint64 keptBy) {
        bool uncertain = false;
        for (RowModel& row : m_rows) {
            const auto kept = [keptBy](const Entry& entry) {
                return entry.durableAt >= 0 && entry.durableAt <= keptBy;
            };
            size_t first = 0;
            for (size_t n = 0; n < row.history.size(); ++n)
                if (kept(row.history[n]))
                    first = n;
            row.history.erase(row.history.begin(), row.history.begin() + qsizetype(first));
            for (size_t n = 1; n < row.history.size(); ++n) {
                row.history[n].durableAt = -1;
                row.history[n].maybeLost = true;
            }
            row.open = row.history.size() > 1;
            uncertain = uncertain || row.open;
        }
        // Which of the kinds kept before the cut came last is not known either.
        if (uncertain || m_distrusted)
            m_orderUnknownUpTo = m_op;
    }

    // A power cut at a moment of the writer's next job, the disk as it stood then.
    void cut() {
        settle(QString());
        const Moment moment = std::array{Moment::BeforeTransaction, Moment::AfterTransaction,
                                         Moment::AfterSettle}[size_t(pick(3))];
        const char* at = moment == Moment::BeforeTransaction ? "before the commit"
                         : moment == Moment::AfterTransaction
                             ? "after the commit, before the file beside it is settled"
                             : "after the file beside it is settled";
        const qint64 keptBy = m_op;
        {
            std::lock_guard lock(m_observed);
            m_cutAt = moment;
            m_cutTaken = false;
        }
        log(QStringLiteral("a power cut comes %1 of the next write:").arg(at));
        const int roll = pick(4);
        if (roll == 0)
            forgetAll();
        else if (roll == 1)
            forgetSome();
        else
            write();
        settle(QString());
        bool taken = false;
        {
            std::lock_guard lock(m_observed);
            taken = m_cutTaken;
            m_cutAt.reset();
        }
        if (!taken) {
            log(QStringLiteral("  (no write ran: no cut)"));
            return;
        }
        log(QStringLiteral("the program starts again on the disk as it stood"));
        m_program.book().writer().setObserver({});
        m_windows.clear();
        m_program.stop();
        releaseAll();
        putDiskBack();
        if (qEnvironmentVariableIsSet("TALVEX_STOREBOOK_MODEL_LOG") && QFileInfo::exists(pendingPath())) {
            platform::Database db = platform::OpenDatabase(pendingPath());
            auto rows = db.OpenQuery(QStringLiteral(R"(SELECT * FROM "Refused")"));
            for (; !rows->Eof(); rows->MoveNext())
                qWarning() << "pending" << rows->value("Model") << rows->value("Instrument")
                           << rows->value("Kind") << rows->value("Ticket")
                           << rows->value("State").toString().left(30);
        }
        // Whether each kind's state is in the database or in the file beside it is not known.
        markOnDisk(m_op);
        started(keptBy);
    }

    // A forget or write that the database refuses, with writes queued behind it that it takes
    // once the other program lets go, mid-way.
    void queuedBehindAFailure() {
        if (m_tableBroken || m_pendingHolder.held() || m_distrusted)
            return;
        settle(QString());
        if (m_lock == Lock::None) {
            if (!m_dbHolder.take(QStringLiteral("BEGIN IMMEDIATE")))
                return;
            m_lock = Lock::Immediate;
        }
        log(QStringLiteral("writes queued behind one the locked database refuses, the lock let go between:"));
        setGate(false);
        if (chance(50))
            forgetAll();
        else
            write();
        const qint64 first = m_op;
        if (!waitAtGate()) {
            setGate(true);
            m_failure = QStringLiteral("the writer never started");
            return;
        }
        {
            std::lock_guard lock(m_observed);
            m_letGoAt = Moment::AfterTransaction;
        }
        const int behind = 1 + pick(3);
        for (int n = 0; n < behind; ++n) {
            if (chance(70)) {
                write();
            } else {
                keepAhead();
            }
        }
        setGate(true);
        m_lock = Lock::None;
        changedAround();
        settle(QString());
        // The first was refused and kept beside the database; those behind it the database took.
        if (persistable()) {
            keptUpTo(m_op);
            for (RowModel& row : m_rows)
                for (Entry& entry : row.history)
                    if (entry.op > first)
                        entry.onDisk = true;
        }
    }

    void damageRow() {
        if (m_lock != Lock::None || m_tableBroken || m_pendingHolder.held())
            return;
        retryTick();
        std::vector<RowModel*> onDisk;
        for (RowModel& row : m_rows)
            if (row.latest().value.is == Value::Is::Kept && row.latest().onDisk &&
                !row.latest().value.state.filing)
                onDisk.push_back(&row);
        if (onDisk.empty())
            return;
        RowModel& row = *onDisk[size_t(pick(int(onDisk.size())))];
        log(QStringLiteral("another program damages the row of %1").arg(rowText(row)));
        m_program.database().Execute(
            QStringLiteral(R"(UPDATE "StoreState" SET "State" = 'garbage' WHERE "Model" = ? AND )"
                           R"("Instrument" = ? AND "Kind" = ?)"),
            {kModels[row.model], kInstruments[row.instrument], row.kind});
        learn(row, Value{Value::Is::NotKnown, notKnownState()}, row.latest().connection);
        row.history.back().onDisk = true;
        row.history.back().durableAt = m_op;
    }
    void damageTable() {
        if (m_lock != Lock::None || m_pendingHolder.held())
            return;
        if (m_tableBroken) {
            log(QStringLiteral("another program drops the table without a key; the program starts again"));
            m_program.database().Execute(QStringLiteral(R"(DROP TABLE IF EXISTS "StoreState")"));
            m_program.book().writer().setObserver({});
            m_windows.clear();
            m_program.stop();
            m_tableBroken = false;
            ++m_op;
            for (RowModel& row : m_rows)
                row.history = {Entry{m_op, Value{}, QString(), true, m_op}};
            started();
            return;
        }
        retryTick();
        bool allOnDisk = true;
        for (const RowModel& row : m_rows)
            allOnDisk = allOnDisk && row.latest().onDisk;
        if (!allOnDisk)
            return;
        log(QStringLiteral("another program makes the table anew without its key"));
        m_program.database().Execute(QStringLiteral(R"(DROP TABLE IF EXISTS "StoreState")"));
        m_program.database().Execute(
            QStringLiteral(R"(CREATE TABLE "StoreState" ("Model" TEXT NOT NULL, "Instrument" TEXT NOT NULL, )"
                           R"("Kind" INTEGER NOT NULL, "Connection" TEXT NOT NULL, "State" TEXT NOT NULL))"));
        m_tableBroken = true;
        ++m_op;
        for (RowModel& row : m_rows) {
            row.history.push_back(
                Entry{m_op, Value{Value::Is::NotKnown, notKnownState()}, QString(), true, m_op});
            row.open = false;
        }
    }

    void releaseAll() {
        setGate(true);
        m_dbHolder.release();
        m_pendingHolder.release();
        m_lock = Lock::None;
    }

    // --- the check ----------------------------------------------------------------------------

    static KeptState notKnownState() {
        StoreCursor cursor;
        cursor.pointer.reset();
        cursor.tail = QStringList();
        return KeptState{cursor, std::nullopt};
    }
    // What a value reads as now: a filing note is settled by the file it names.
    static Value settled(const Value& value) {
        if (value.is != Value::Is::Kept || !value.state.filing)
            return value;
        const FilingNote& note = *value.state.filing;
        QFile file(note.file);
        bool whole = false;
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            whole = bytes.size() == note.bytes &&
                    QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex() == note.sha1;
        }
        return Value{Value::Is::Kept, KeptState{whole ? note.received : value.state.cursor, std::nullopt}};
    }
    static QString describe(const Value& value) {
        switch (value.is) {
        case Value::Is::Nothing:
            return QStringLiteral("nothing");
        case Value::Is::NotKnown:
            return QStringLiteral("not known");
        case Value::Is::Kept:
            break;
        }
        const StoreCursor& c = value.state.cursor;
        QString text = c.pointer ? QStringLiteral("count %1").arg(c.count ? QString::number(*c.count) : "-")
                                 : QStringLiteral("not known");
        if (value.state.filing)
            text += QStringLiteral(" (filing)");
        return text;
    }

    static QString textOf(const Value& value) {
        return value.is == Value::Is::Kept ? QString::fromUtf8(windows::keptStateText(value.state))
                                           : QString();
    }
    std::optional<QString> check() {
        const int before = groups();
        m_wroteOnRead = false;
        for (RowModel& row : m_rows)
            if (auto failure = checkRow(row))
                return failure;
        if (m_wroteOnRead) {
            // A filing note settled, or a damaged row kept as not known: the book wrote it anew,
            // with whatever waited.
            m_program.book().writer().runNow([](platform::Database&) {});
            QCoreApplication::processEvents();
            ranWith(before, m_op);
        }
        return checkInstruments();
    }
    std::optional<QString> checkRow(RowModel& row) {
        const StoreBook::Entry read =
            m_program.book().read(kModels[row.model], kInstruments[row.instrument], row.kind);
        m_program.book().takeNotices();
        std::optional<Value> got;
        switch (read.found) {
        case StoreBook::Found::Nothing:
            got = Value{};
            break;
        case StoreBook::Found::Kept:
        case StoreBook::Found::Damaged:
            got = read.cursor.pointer ? Value{Value::Is::Kept, KeptState{read.cursor, std::nullopt}}
                                      : Value{Value::Is::NotKnown, notKnownState()};
            break;
        case StoreBook::Found::Unavailable:
            break;
        }
        // What may be read: the last state kept and anything learned after it.
        std::optional<size_t> matched;
        QStringList may;
        for (size_t n = row.open ? 0 : row.history.size() - 1; n < row.history.size(); ++n) {
            const Value expected = settled(row.history[n].value);
            may << describe(expected) + QStringLiteral(" ") + textOf(expected);
            if (got && *got == expected)
                matched = n;
        }
        const Entry& latest = row.latest();
        if (!got) {
            // The disk cannot be read: only what was on it already may be missing.
            const auto onDiskOnly = [](const Entry& entry) { return entry.onDisk; };
            if (m_lock == Lock::Exclusive &&
                (row.open ? std::any_of(row.history.begin(), row.history.end(), onDiskOnly) : latest.onDisk))
                return std::nullopt;
            return QStringLiteral("%1 could not be read, but the program learned %2 after the disk took it")
                .arg(rowText(row), describe(latest.value));
        }
        if (m_distrusted && got->is == Value::Is::NotKnown && latest.op <= m_restartedAt) {
            // The rows refused before could not be read yet: no row on disk is trusted. Not known
            // is no state read, and the history stays as it was.
            return std::nullopt;
        }
        if (!matched && m_echo) {
            QStringList ops;
            for (const Entry& entry : row.history)
                ops << QStringLiteral("%1:%2 kept at %3")
                           .arg(entry.op)
                           .arg(describe(entry.value))
                           .arg(entry.durableAt);
            qWarning().noquote() << "model: history" << ops.join(' ') << "open" << row.open;
        }
        if (!matched)
            return QStringLiteral("%1 reads %2; the model allows %3")
                .arg(rowText(row), describe(*got) + QStringLiteral(" ") + textOf(*got), may.join(" or "));
        // From now on it reads what it read; the last state kept before it stays for a cut. Read
        // after the program started again, it was kept.
        if (row.open) {
            row.history[*matched].durableAt = m_op;
            row.history[*matched].maybeLost = false;
        }
        const Entry entry = row.history[*matched];
        if (m_echo && row.open)
            qWarning().noquote() << "model:" << rowText(row) << "reads" << describe(entry.value) << "of"
                                 << may.join(" or ");
        size_t floor = 0;
        for (size_t n = 0; n <= *matched; ++n)
            if (row.history[n].durableAt >= 0)
                floor = n;
        row.history = std::vector<Entry>(row.history.begin() + qsizetype(floor),
                                         row.history.begin() + qsizetype(*matched) + 1);
        row.open = false;
        if (entry.value.is == Value::Is::Kept && entry.value.state.filing) {
            // Settled by the file, and written anew so.
            learn(row, settled(entry.value), entry.connection);
            m_wroteOnRead = true;
        }
        if (read.found == StoreBook::Found::Damaged)
            m_wroteOnRead = true;
        return std::nullopt;
    }

    // The instrument last kept through each connection is the one whose state was learned last.
    std::optional<QString> checkInstruments() {
        if (m_tableBroken || m_distrusted || m_lock == Lock::Exclusive)
            return std::nullopt;
        for (int m = 0; m < kModels.size(); ++m) {
            for (const QString& connection : kConnections) {
                const RowModel* last = nullptr;
                for (const RowModel& row : m_rows)
                    if (row.model == m && row.latest().connection == connection &&
                        row.latest().value.is != Value::Is::Nothing &&
                        (!last || row.latest().op > last->latest().op))
                        last = &row;
                // Kinds kept before a cut, with nothing learned through the connection since, may
                // have been kept in any order.
                if (last && last->latest().op <= m_orderUnknownUpTo)
                    continue;
                const std::optional<QString> got = m_program.book().instrumentOn(kModels[m], connection);
                const std::optional<QString> expected =
                    last ? std::optional<QString>(kInstruments[last->instrument]) : std::nullopt;
                if (got != expected)
                    return QStringLiteral("the instrument last kept through %1/%2 is %3; the model says %4")
                        .arg(kModels[m], connection, got.value_or("none"), expected.value_or("none"));
            }
        }
        return std::nullopt;
    }

    quint32 m_seed;
    std::mt19937 m_random;
    const bool m_echo = qEnvironmentVariableIsSet("TALVEX_STOREBOOK_MODEL_LOG");
    platform::FakeClock m_clock;
    ProgramStoreBook m_program;
    QTemporaryDir m_data;
    QString m_dataFolder;
    QTemporaryDir m_cut;
    Holder m_dbHolder{m_program.path()};
    Holder m_pendingHolder{m_program.path() + QStringLiteral("-pending")};
    std::map<QString, std::shared_ptr<windows::StoreCursorShelf>> m_windows;

    std::vector<RowModel> m_rows;
    qint64 m_op = 0;
    qint64 m_restartedAt = 0; // the last op before the program last started
    bool m_distrusted = false;
    bool m_wroteOnRead = false;
    qint64 m_orderUnknownUpTo = -1;
    bool m_tableBroken = false;
    Lock m_lock = Lock::None;
    struct Tracked {
        quint64 ticket = 0;
        qint64 op = 0;
        int around = 0;
    };
    std::vector<Tracked> m_tickets;
    int m_around = 0;
    std::optional<QString> m_failure;
    QStringList m_log;

    std::mutex m_observed;
    std::condition_variable m_gateChanged;
    int m_groups = 0;
    bool m_gateOpen = true;
    bool m_atGate = false;
    std::optional<Moment> m_cutAt;
    bool m_cutTaken = false;
    std::optional<Moment> m_letGoAt;
};

} // namespace talvex::testing::storebookmodel
