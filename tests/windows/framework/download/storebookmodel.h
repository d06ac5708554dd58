#pragma once

// The store book against a reference model: sequences of what the program does to it (writes,
// writes on disk at once, writes ahead through a window's cursors, files noted and put in
// place, forgets of some kinds and of every kind) and of what happens around it (another
// program taking and letting go of a lock on the settings database, a read transaction kept
// open among them, or of the file of refused rows beside it, also while writes are queued
// behind one under way; the program started again; a power cut at a moment of the writer's job
// or while nothing is written; a row or the table damaged).
//
// The model knows at every moment what the program learned last of each kind and what the disk
// holds of it (the database, or the file beside it), and decides after a cut by what the
// database took: a transaction the database (or the file beside it) took before the cut reads
// back, one that never began or that it refused reads the state before it. A write carries
// everything learned before it that is not on disk yet. What the book reports kept (writeNow's
// answer; a write settled with no failure to keep in force) must have been, and what it reports
// not kept must not.
//
// After every step each kind of each instrument must read what the program learned last (not
// known where another program damaged the disk, or while the rows an earlier run refused cannot
// be read yet; nothing, where the database cannot be read and the program holds nothing newer),
// and the instrument last kept through a connection is the one learned last.
//
//   ModelRun run(seed);
//   if (std::optional<QString> failure = run.run(steps)) ...    // random steps
//   if (std::optional<QString> failure = run.play(script)) ...  // the steps given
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

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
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

    // The statements that take the lock ("BEGIN IMMEDIATE": writes refused; "BEGIN EXCLUSIVE":
    // reads too; "BEGIN" and a read: a transaction of a reader, which commits wait for); whether
    // it holds.
    bool take(const QStringList& statements) {
        bool taken = false;
        run([&] {
            try {
                m_db = platform::OpenDatabase(m_path, 5000);
                for (const QString& statement : statements)
                    if (statement.startsWith(QStringLiteral("SELECT")))
                        m_db.OpenQuery(statement);
                    else
                        m_db.Execute(statement);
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

// What the program does to the book, and what happens around it.
enum class Do {
    Write,     // the book's write of a kind's state
    WriteNow,  // the same, on disk before it returns
    KeepAhead, // a window's cursor kept through its shelf in the book
    FileAhead, // an unattended download's records kept as far as the files go, the file noted, put in place
    ForgetSome,
    ForgetAll,
    LockDatabase, // another program takes a lock on the settings database (Step::lock)
    LetGoDatabase,
    HoldBeside, // another program holds the file of refused rows beside the database
    LetGoBeside,
    Settle,       // everything written so far reaches the disk, or fails to
    MinutePasses, // what was refused is tried again
    Restart,      // the program closed and started again
    Cut,          // a power cut, the program started again on the disk as the cut left it
    QueuedBehind, // writes queued behind another whose transaction meets a lock taken or let go
    DamageRow,
    DamageTable, // another program makes the table anew without its key, or (made so) drops it
};

// Another program's lock on the settings database.
enum class Lock {
    None,
    Immediate, // writes refused
    Exclusive, // reads refused too
    Reading,   // a read transaction kept open: reads go on, a commit waits for it and fails
};

// What changes around the book while writes are queued behind another (QueuedBehind).
enum class Change {
    DatabaseLetGo,             // the database refuses the first and is let go as its transaction ends
    BesideLetGo,               // the file beside it is held, and let go once the first's refusal is settled
    BesideLetGoDatabaseLocked, // the same while the database stays locked
    DatabaseTaken,             // the database takes the first, and another program locks it as it ends
};

struct Step {
    Do what = Do::Settle;
    // The kind: model, instrument, kind and the connection it comes through (indexes).
    int model = 0;
    int instrument = 0;
    int kind = 0;
    int connection = 0;
    QList<int> kinds; // ForgetSome
    // Cut: the write it comes in (Write, WriteNow, ForgetSome, ForgetAll, on the kind above), or
    // Settle for none (the disk as it stands while nothing is written), and at which moment of
    // that write's job. QueuedBehind: the first write (Write or ForgetAll, on the kind above).
    Do with = Do::Settle;
    Moment moment = Moment::BeforeTransaction;
    // LockDatabase, and QueuedBehind where the database is locked: the lock.
    Lock lock = Lock::Immediate;
    // QueuedBehind: what changes, and whether the writes behind begin with the first's kind again.
    Change change = Change::DatabaseLetGo;
    bool behindSameKind = false;
    // QueuedBehind: the writes queued behind the first after that (none: one or two at random).
    std::vector<Step> behind;
    // FileAhead: the file not there (0), whole (1) or cut short (2); whether the run marks it
    // filed (a whole file only).
    int file = 1;
    bool filed = false;
};

// Steps for a sequence given by hand.
namespace steps {
inline Step act(Do what, int model = 0, int instrument = 0, int kind = 0, int connection = 0) {
    Step step;
    step.what = what;
    step.model = model;
    step.instrument = instrument;
    step.kind = kind;
    step.connection = connection;
    return step;
}
inline Step lockDatabase(Lock lock) {
    Step step = act(Do::LockDatabase);
    step.lock = lock;
    return step;
}
inline Step forgetSome(int model, int instrument, QList<int> kinds) {
    Step step = act(Do::ForgetSome, model, instrument);
    step.kinds = std::move(kinds);
    return step;
}
// A power cut at `moment` of the job of `with` (a step of the kinds Cut names).
inline Step cutAt(Moment moment, Step with) {
    Step step = with;
    step.with = with.what;
    step.what = Do::Cut;
    step.moment = moment;
    return step;
}
// Writes queued behind `first` (a Write or ForgetAll) while `change` comes as its transaction ends;
// `lock` where the database is locked meanwhile and not locked yet.
inline Step queuedBehind(Change change, Step first, bool behindSameKind = false,
                         Lock lock = Lock::Immediate) {
    Step step = first;
    step.with = first.what;
    step.what = Do::QueuedBehind;
    step.change = change;
    step.behindSameKind = behindSameKind;
    step.lock = lock;
    return step;
}
// The same, with the writes queued behind the first given.
inline Step queuedBehind(Change change, Step first, std::vector<Step> behind) {
    Step step = queuedBehind(change, std::move(first));
    step.behind = std::move(behind);
    return step;
}
// A power cut while nothing is being written.
inline Step cutNow() {
    return act(Do::Cut);
}
} // namespace steps

class ModelRun {
public:
    explicit ModelRun(quint32 seed) : m_seed(seed), m_random(seed) {
        for (int m = 0; m < kModels.size(); ++m)
            for (int i = 0; i < kInstruments.size(); ++i)
                for (int k = 0; k < kKinds; ++k)
                    m_rows.push_back(RowModel{m, i, k, Learned{}, Learned{}});
        m_dataFolder = QDir(m_data.path()).absolutePath();
    }

    // `count` steps: random ones, and somewhere among them an episode where another program holds
    // the file of refused rows while the program writes, forgets, is started again and is cut off.
    std::optional<QString> run(int count) {
        const int episodeAt = count >= 60 ? 10 + pick(count - 60) : -1;
        return go([this, count, episodeAt] {
            while (m_stepsRun < count && !m_failure) {
                if (m_stepsRun == episodeAt)
                    besideHeldEpisode();
                else
                    perform(randomStep());
            }
        });
    }
    // The steps given, in order.
    std::optional<QString> play(const std::vector<Step>& script) {
        m_strict = true;
        return go([this, &script] {
            for (const Step& step : script)
                if (!m_failure)
                    perform(step);
        });
    }
    int stepsRun() const { return m_stepsRun; }

private:
    inline static const QStringList kModels{"5125", "6630"};
    inline static const QStringList kInstruments{"serial 1", "serial 2", "serial 3"};
    inline static const QStringList kConnections{"K1", "K2"};
    static constexpr int kKinds = 3;

    // One thing learned of a kind: the op's number, what it is, through which connection, and
    // what became of it on disk after another program wrote there.
    struct Learned {
        enum class OnDisk {
            AsLearned,
            Garbage,     // a text that does not parse: read as not known and written anew so
            TableRemade, // the table made anew without its key: not known, never written
        };
        qint64 op = 0;
        Value value;
        QString connection;
        OnDisk onDisk = OnDisk::AsLearned;
        // What a read gives now: a filing note is settled by the file it names.
        Value read() const;
    };
    struct RowModel {
        int model = 0;
        int instrument = 0;
        int kind = 0;
        Learned latest;          // what the program learned last: what a read gives
        Learned kept;            // what the disk holds: what the program finds when it starts again
        bool keptBeside = false; // `kept` is in the file beside the database, not in the database yet
        bool inDatabase = true;  // the database holds `latest`: a read that cannot reach it may miss it
        // The program holds what it learned of the kind in memory (learned in this run, or read
        // from the file beside the database): it answers whose kind it is without the disk.
        bool known = false;
    };

    // --- running the steps -----------------------------------------------------------------------

    std::optional<QString> go(const std::function<void()>& steps) {
        if (!m_program.created())
            return QStringLiteral("no settings database");
        platform::ClockSeam::Override useClock(m_clock);
        m_program.start();
        watchWriter();
        m_failure = check();
        if (!m_failure)
            steps();
        releaseAll();
        m_program.book().writer().setObserver({});
        m_windows.clear();
        m_program.stop();
        if (!m_failure)
            return std::nullopt;
        return QStringLiteral("seed %1: %2\nsteps:\n%3").arg(m_seed).arg(*m_failure, m_log.join('\n'));
    }
    // The step, then every kind read: once what it wrote has settled, or (now and then) while its
    // write waits to begin. The writer never commits while the kinds are read: a read meeting its
    // commit waits only a moment, and after a failure the writer tries without waiting for a lock,
    // so the book's own read would make it fail.
    void perform(const Step& step) {
        ++m_stepsRun;
        const bool writes = step.what == Do::Write || step.what == Do::KeepAhead ||
                            step.what == Do::ForgetSome || step.what == Do::ForgetAll;
        // Only where the book gives the write to its writer at once.
        const bool held = writes && !m_tableBroken && !m_distrusted && chance(40);
        if (held)
            setGate(false);
        try {
            act(step);
        } catch (const platform::DbError& error) {
            fail(QStringLiteral("the test's own database work failed: %1").arg(error.message()));
        }
        if (held) {
            if (!waitAtGate())
                fail(QStringLiteral("the write never reached the writer"));
            else if (!m_failure)
                m_failure = check();
            setGate(true);
        }
        settle();
        if (!held && !m_failure)
            m_failure = check();
    }
    void act(const Step& step) {
        switch (step.what) {
        case Do::Write:
            return write(step);
        case Do::WriteNow:
            return writeNow(step);
        case Do::KeepAhead:
            return keepAhead(step);
        case Do::FileAhead:
            return fileAhead(step);
        case Do::ForgetSome:
            return forgetSome(step);
        case Do::ForgetAll:
            return forgetAll(step);
        case Do::LockDatabase:
            return lockDatabase(step.lock);
        case Do::LetGoDatabase:
            return letGoDatabase();
        case Do::HoldBeside:
            return holdBeside();
        case Do::LetGoBeside:
            return letGoBeside();
        case Do::Settle:
            log(QStringLiteral("settle"));
            return settle();
        case Do::MinutePasses:
            return minutePasses();
        case Do::Restart:
            return restart();
        case Do::Cut:
            return cut(step);
        case Do::QueuedBehind:
            return queuedBehind(step);
        case Do::DamageRow:
            return damageRow();
        case Do::DamageTable:
            return damageTable();
        }
    }
    // A step that cannot be taken as the environment stands: skipped among random steps, a
    // failure of a sequence given by hand.
    void cannot(const QString& why) {
        log(QStringLiteral("  (%1)").arg(why));
        if (m_strict)
            fail(QStringLiteral("the sequence cannot go on: %1").arg(why));
    }
    void fail(const QString& why) {
        if (!m_failure)
            m_failure = why;
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(int percent) { return pick(100) < percent; }
    Step anyKind(Do what) { return steps::act(what, pick(2), pick(3), pick(kKinds), pick(2)); }
    // What the program does to the book, one of them at random.
    Step anyOp() {
        const int roll = pick(100);
        if (roll < 35)
            return anyKind(Do::Write);
        if (roll < 50)
            return anyKind(Do::WriteNow);
        if (roll < 65)
            return anyKind(Do::KeepAhead);
        if (roll < 75)
            return fileAheadStep();
        if (roll < 88)
            return forgetSomeStep(pick(2), pick(3));
        return anyKind(Do::ForgetAll);
    }
    Step fileAheadStep() {
        Step step = anyKind(Do::FileAhead);
        step.file = pick(3);
        step.filed = step.file == 1 && chance(50);
        return step;
    }
    Step forgetSomeStep(int m, int i) {
        QList<int> kinds;
        for (int k = 0; k < kKinds; ++k)
            if (chance(50))
                kinds << k;
        if (kinds.isEmpty())
            kinds << pick(kKinds);
        return steps::forgetSome(m, i, kinds);
    }
    Lock anyLock() {
        const int roll = pick(100);
        if (roll < 30 && !m_tableBroken)
            return Lock::Exclusive;
        return roll < 65 ? Lock::Immediate : Lock::Reading;
    }
    Step randomStep() {
        const int roll = pick(100);
        if (roll < 22)
            return anyKind(Do::Write);
        if (roll < 30)
            return anyKind(Do::WriteNow);
        if (roll < 38)
            return anyKind(Do::KeepAhead);
        if (roll < 44)
            return fileAheadStep();
        if (roll < 49)
            return forgetSomeStep(pick(2), pick(3));
        if (roll < 54)
            return anyKind(Do::ForgetAll);
        if (roll < 63) {
            if (m_lock != Lock::None)
                return steps::act(Do::LetGoDatabase);
            return steps::lockDatabase(anyLock());
        }
        if (roll < 67)
            return steps::act(m_pendingHolder.held() ? Do::LetGoBeside : Do::HoldBeside);
        if (roll < 74)
            return steps::act(Do::Settle);
        if (roll < 78)
            return steps::act(Do::MinutePasses);
        if (roll < 83)
            return steps::act(Do::Restart);
        if (roll < 89) {
            const std::array moments{Moment::BeforeTransaction, Moment::AfterTransaction,
                                     Moment::AfterSettle};
            const int with = pick(5);
            if (with == 0)
                return steps::cutNow();
            const Step write = with == 1   ? anyKind(Do::ForgetAll)
                               : with == 2 ? forgetSomeStep(pick(2), pick(3))
                               : with == 3 ? anyKind(Do::WriteNow)
                                           : anyKind(Do::Write);
            return steps::cutAt(moments[size_t(pick(3))], write);
        }
        if (roll < 93) {
            const std::array changes{Change::DatabaseLetGo, Change::BesideLetGo,
                                     Change::BesideLetGoDatabaseLocked, Change::DatabaseTaken};
            return steps::queuedBehind(changes[size_t(pick(4))],
                                       anyKind(chance(30) ? Do::ForgetAll : Do::Write), chance(50),
                                       chance(50) ? Lock::Reading : Lock::Immediate);
        }
        if (roll < 96)
            return steps::act(Do::DamageRow);
        return steps::act(Do::DamageTable);
    }

    // Another program holds the file of refused rows while the program goes on, the database
    // locked meanwhile (or read in a transaction kept open):
    // - writes and forgets behind it: a kind written again once the file is free (the writer held
    //   its first state), a forget of every kind of an instrument and a write after it of one of
    //   its kinds, both refused together;
    // - the program started again while it is held (nothing the database refused can be read), a
    //   kind learned then, the file let go (it is read late) and a write on disk at once, the
    //   power cut right after it;
    // - a power cut while the file is held;
    // - rows refused, then taken by the database with a later state of one of them, a power cut
    //   as that transaction ends.
    void besideHeldEpisode() {
        log(QStringLiteral("-- another program holds the file of refused rows for a while:"));
        if (m_pendingHolder.held())
            perform(steps::act(Do::LetGoBeside));
        if (m_tableBroken) {
            if (m_lock != Lock::None)
                perform(steps::act(Do::LetGoDatabase));
            perform(steps::act(Do::DamageTable));
        }
        const auto lock = [this] {
            if (m_lock == Lock::None)
                perform(steps::lockDatabase(chance(50) ? Lock::Reading : Lock::Immediate));
        };
        lock();
        // Refused: the file beside the database is there, and holds this kind.
        const Step refused = anyKind(Do::Write);
        perform(refused);
        perform(steps::act(Do::HoldBeside));
        const Step again = anyKind(Do::Write);
        perform(again);
        const int m = pick(2), i = pick(3);
        perform(steps::act(Do::ForgetAll, m, i));
        if (chance(50))
            perform(anyOp());
        perform(steps::act(Do::LetGoBeside));
        perform(again);
        perform(steps::act(Do::Write, m, i, pick(kKinds), pick(2)));
        perform(steps::act(Do::HoldBeside));
        perform(anyOp());
        perform(steps::act(Do::Restart));
        perform(refused);
        if (chance(50))
            perform(anyOp());
        perform(steps::act(Do::LetGoBeside));
        perform(steps::act(Do::LetGoDatabase));
        perform(anyKind(Do::WriteNow));
        perform(steps::cutNow());
        lock();
        perform(refused);
        perform(steps::act(Do::HoldBeside));
        perform(anyOp());
        perform(chance(50) ? steps::cutNow() : steps::cutAt(Moment::AfterSettle, anyKind(Do::Write)));
        lock();
        perform(refused);
        perform(steps::act(Do::LetGoDatabase));
        Step later = refused;
        later.connection = 1 - refused.connection;
        perform(steps::cutAt(Moment::AfterTransaction, later));
        log(QStringLiteral("-- (the episode ends)"));
    }

    // --- the writer's moments: groups counted, a gate, a cut, a lock let go mid-job -------------

    void watchWriter() {
        m_program.book().writer().setObserver([this](Moment moment, int) {
            std::unique_lock lock(m_observed);
            if (moment == Moment::BeforeTransaction) {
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
            if (m_around && m_around->first == moment) {
                const std::function<void()> change = std::move(m_around->second);
                m_around.reset();
                lock.unlock();
                change();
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

    // --- the disk as a power cut leaves it ------------------------------------------------------

    QString settingsPath() const { return m_program.path(); }
    QString pendingPath() const { return settingsPath() + QStringLiteral("-pending"); }
    // Between the writer's transactions (on its thread, or while it has nothing to do): the files
    // as they stand.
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

    // --- what the program does ------------------------------------------------------------------

    StoreBook& book() { return m_program.book(); }
    void log(const QString& line) {
        m_log << QStringLiteral("%1. %2").arg(m_logged++ + 1).arg(line);
        if (m_echo)
            qWarning().noquote() << "model:" << m_log.last();
        if (m_log.size() > 400)
            m_log.removeFirst();
    }
    RowModel& rowOf(int model, int instrument, int kind) {
        return m_rows[size_t((model * kInstruments.size() + instrument) * kKinds + kind)];
    }
    RowModel& rowOf(const Step& step) { return rowOf(step.model, step.instrument, step.kind); }
    QString kindText(const Step& step) const {
        return QStringLiteral("%1/%2/%3 via %4")
            .arg(kModels[step.model], kInstruments[step.instrument])
            .arg(step.kind)
            .arg(kConnections[step.connection]);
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
    static Value kept(const KeptState& state) { return Value{Value::Is::Kept, state}; }
    // The program learns it: in memory at once, on disk once a write carries it.
    void learn(RowModel& row, const Value& value, const QString& connection, qint64 op) {
        row.latest = Learned{op, value, connection, Learned::OnDisk::AsLearned};
        row.inDatabase = false;
        row.known = true;
    }

    // Where what the program learns can be kept: the database, or the file beside it. A file of
    // refused rows that another program holds keeps the database from taking anything after
    // them; a table of another layout is never written.
    bool persistable() const { return !m_tableBroken && !m_pendingHolder.held(); }
    bool databaseTakes() const { return persistable() && m_lock == Lock::None; }
    // A write of the op `upTo` ran: where it was kept, it carried everything learned up to it
    // that was not on disk yet, and where the database took it, the rows the file beside it
    // held too.
    void keptUpTo(qint64 upTo) {
        if (!persistable())
            return;
        const bool database = databaseTakes();
        for (RowModel& row : m_rows) {
            if (row.latest.op <= upTo && row.kept.op != row.latest.op) {
                row.kept = row.latest;
                row.keptBeside = !database;
            }
            if (database) {
                row.keptBeside = false;
                if (row.latest.op <= upTo)
                    row.inDatabase = true;
            }
        }
    }
    // What the book says it kept (a write on disk at once, writes settled with no failure to keep
    // in force): kept where the database took it, and not where it did not.
    void reported(bool keptOnDisk, const QString& what) {
        if (keptOnDisk == databaseTakes())
            return;
        fail(keptOnDisk ? QStringLiteral("%1 reports kept what the database could not take").arg(what)
                        : QStringLiteral("%1 reports not kept what the database took").arg(what));
    }

    void write(const Step& step) {
        const KeptState state{cursorFor(m_op + 1), std::nullopt};
        log(QStringLiteral("write %1 count %2").arg(kindText(step)).arg(*state.cursor.count));
        const quint64 ticket = book().write(kModels[step.model], kInstruments[step.instrument],
                                            kConnections[step.connection], step.kind, state);
        learn(rowOf(step), kept(state), kConnections[step.connection], ++m_op);
        track(ticket);
    }
    void writeNow(const Step& step) {
        const KeptState state{cursorFor(m_op + 1), std::nullopt};
        log(QStringLiteral("writeNow %1 count %2").arg(kindText(step)).arg(*state.cursor.count));
        const bool onDisk = book().writeNow(kModels[step.model], kInstruments[step.instrument],
                                            kConnections[step.connection], step.kind, state);
        learn(rowOf(step), kept(state), kConnections[step.connection], ++m_op);
        reported(onDisk, QStringLiteral("writeNow"));
        keptUpTo(m_op);
    }
    // A window's shelf in the book: what its cursors keep goes through it.
    windows::StoreCursorShelf& window(const Step& step) {
        const QString name =
            QStringLiteral("%1/%2/%3").arg(step.model).arg(step.instrument).arg(step.connection);
        auto found = m_windows.find(name);
        if (found == m_windows.end()) {
            const QString serial = kInstruments[step.instrument].mid(7);
            const QString connection = kConnections[step.connection];
            found =
                m_windows
                    .emplace(name, windows::bookShelf(windows::ShelfOwner{kModels[step.model],
                                                                          [serial] { return serial; },
                                                                          [connection] { return connection; },
                                                                          {}}))
                    .first;
        }
        return *found->second;
    }
    // What a download keeps ahead of a request that may move the pointer.
    void keepAhead(const Step& step) {
        const StoreCursor cursor = cursorFor(m_op + 1);
        log(QStringLiteral("keepAhead %1 count %2").arg(kindText(step)).arg(*cursor.count));
        const std::optional<quint64> ticket = window(step).write(step.kind, KeptState{cursor, std::nullopt});
        learn(rowOf(step), kept(KeptState{cursor, std::nullopt}), kConnections[step.connection], ++m_op);
        track(ticket);
    }
    // An unattended download's records: kept as far as the files go, the file noted on disk at
    // once, maybe put in place whole (or cut short), maybe marked filed.
    void fileAhead(const Step& step) {
        windows::StoreCursorShelf& shelf = window(step);
        RowModel& row = rowOf(step);
        const QString connection = kConnections[step.connection];
        const StoreCursor keptCursor = cursorFor(m_op + 1);
        StoreCursor received = cursorFor(m_op + 2);
        received.count = *keptCursor.count + 5;
        log(QStringLiteral("file %1: kept count %2, received %3, file %4%5")
                .arg(kindText(step))
                .arg(*keptCursor.count)
                .arg(*received.count)
                .arg(step.file == 0   ? "not there"
                     : step.file == 1 ? "whole"
                                      : "cut short")
                .arg(step.filed ? ", filed" : ""));
        const std::optional<quint64> keptTicket = shelf.write(step.kind, KeptState{keptCursor, std::nullopt});
        learn(row, kept(KeptState{keptCursor, std::nullopt}), connection, ++m_op);
        track(keptTicket);
        const QString path = QDir(m_dataFolder).filePath(QStringLiteral("F%1.TXT").arg(m_op));
        const QByteArray bytes = QByteArray("records up to ") + QByteArray::number(*received.count) + "\r\n";
        const FilingNote note{path, bytes.size(),
                              QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(), received};
        const bool onDisk = shelf.writeNow(step.kind, KeptState{keptCursor, note});
        learn(row, kept(KeptState{keptCursor, note}), connection, ++m_op);
        reported(onDisk, QStringLiteral("writeNow of a filing note"));
        keptUpTo(m_op);
        if (step.file > 0) {
            QFile out(path);
            if (out.open(QIODevice::WriteOnly))
                out.write(step.file == 1 ? bytes : bytes.left(5));
        }
        if (step.filed) {
            const std::optional<quint64> filedTicket =
                shelf.write(step.kind, KeptState{received, std::nullopt});
            learn(row, kept(KeptState{received, std::nullopt}), connection, ++m_op);
            track(filedTicket);
        }
    }
    void forgetSome(const Step& step) {
        QStringList names;
        for (int k : step.kinds)
            names << QString::number(k);
        log(QStringLiteral("forget %1/%2 kinds %3")
                .arg(kModels[step.model], kInstruments[step.instrument], names.join(',')));
        const quint64 ticket = book().forget(kModels[step.model], kInstruments[step.instrument], step.kinds);
        ++m_op;
        for (int k : step.kinds)
            learn(rowOf(step.model, step.instrument, k), Value{}, QString(), m_op);
        track(ticket);
    }
    void forgetAll(const Step& step) {
        log(QStringLiteral("forget every kind of %1/%2")
                .arg(kModels[step.model], kInstruments[step.instrument]));
        const quint64 ticket =
            book().forget(kModels[step.model], kInstruments[step.instrument], std::nullopt);
        ++m_op;
        for (int k = 0; k < kKinds; ++k)
            learn(rowOf(step.model, step.instrument, k), Value{}, QString(), m_op);
        track(ticket);
    }

    // --- what happens around the book -----------------------------------------------------------

    // Taken and let go between the writer's transactions: every write before it met the lock as
    // it stood.
    void lockDatabase(Lock lock) {
        settle();
        if (m_lock != Lock::None)
            return cannot(QStringLiteral("the database is locked already"));
        if (lock == Lock::Exclusive && m_tableBroken)
            return cannot(QStringLiteral("the table is laid out otherwise"));
        log(QStringLiteral("another program %1").arg(describe(lock)));
        if (!takeDatabase(lock))
            return cannot(QStringLiteral("not taken"));
        m_lock = lock;
    }
    static QString describe(Lock lock) {
        switch (lock) {
        case Lock::Immediate:
            return QStringLiteral("locks the database (IMMEDIATE)");
        case Lock::Exclusive:
            return QStringLiteral("locks the database (EXCLUSIVE)");
        case Lock::Reading:
            return QStringLiteral("reads the database in a transaction it keeps open");
        case Lock::None:
            break;
        }
        return QStringLiteral("lets go of the database");
    }
    bool takeDatabase(Lock lock) {
        switch (lock) {
        case Lock::Immediate:
            return m_dbHolder.take({QStringLiteral("BEGIN IMMEDIATE")});
        case Lock::Exclusive:
            return m_dbHolder.take({QStringLiteral("BEGIN EXCLUSIVE")});
        case Lock::Reading:
            return m_dbHolder.take(
                {QStringLiteral("BEGIN"), QStringLiteral("SELECT count(*) FROM sqlite_master")});
        case Lock::None:
            break;
        }
        return false;
    }
    void letGoDatabase() {
        settle();
        if (m_lock == Lock::None)
            return cannot(QStringLiteral("the database is not locked"));
        log(QStringLiteral("the other program lets go of the database"));
        m_dbHolder.release();
        m_lock = Lock::None;
    }
    void holdBeside() {
        settle();
        if (m_pendingHolder.held())
            return cannot(QStringLiteral("the file beside the database is held already"));
        if (!QFileInfo::exists(pendingPath()))
            return cannot(QStringLiteral("no file beside the database"));
        log(QStringLiteral("another program holds the refused rows' file"));
        if (!m_pendingHolder.take({QStringLiteral("BEGIN EXCLUSIVE")}))
            cannot(QStringLiteral("not taken"));
    }
    void letGoBeside() {
        settle();
        if (!m_pendingHolder.held())
            return cannot(QStringLiteral("the file beside the database is not held"));
        log(QStringLiteral("the other program lets go of the refused rows' file"));
        m_pendingHolder.release();
        if (m_distrusted) {
            // Read at the book's next look at a kind it could not trust: what it holds of the
            // kinds this run learned nothing of.
            m_distrusted = false;
            for (RowModel& row : m_rows)
                if (row.keptBeside && !row.known)
                    row.known = true;
        }
    }

    // Everything written so far has reached the disk or failed to; a write that ran where the
    // database or the file beside it took it carried everything learned before it.
    void settle() {
        if (m_tickets.empty()) {
            QCoreApplication::processEvents();
            book().takeNotices();
            return;
        }
        qint64 upTo = 0;
        for (const Tracked& tracked : std::exchange(m_tickets, {})) {
            const auto done = std::make_shared<bool>(false);
            book().whenKept(tracked.ticket, [done] { *done = true; });
            if (!waitUntil([&done] { return *done; }, 60000))
                return fail(QStringLiteral("a write never settled"));
            upTo = std::max(upTo, tracked.op);
        }
        QCoreApplication::processEvents();
        keptUpTo(upTo);
        // A failure to keep is in force exactly where the database refused them.
        reported(!book().trouble(), QStringLiteral("the book's failure to keep"));
        book().takeNotices();
    }
    // The book's write of the op learned last (none where it was not the book's to keep).
    void track(std::optional<quint64> ticket) {
        if (ticket)
            m_tickets.push_back(Tracked{*ticket, m_op});
    }
    // What was refused is tried again once a minute, also when nothing new is written.
    void minutePasses() {
        log(QStringLiteral("a minute passes"));
        settle();
        m_clock.advanceMs(60 * 1000);
        QCoreApplication::processEvents();
        book().writer().runNow([](platform::Database&) {});
        QCoreApplication::processEvents();
        book().takeNotices();
        keptUpTo(m_op);
    }

    // The program closed (it tries once more to keep what waits) and started again.
    void restart() {
        log(QStringLiteral("the program is closed and started again"));
        settle();
        stopProgram();
        keptUpTo(m_op);
        started();
    }
    void stopProgram() {
        book().writer().setObserver({});
        m_windows.clear();
        m_program.stop();
    }
    // The program started on the disk as it stands: memory is gone, the disk and the file beside
    // it hold what they took.
    void started() {
        m_program.start();
        watchWriter();
        // What the book tries again as it starts has run where it started.
        book().writer().runNow([](platform::Database&) {});
        QCoreApplication::processEvents();
        m_restartedAt = m_op;
        m_distrusted = m_pendingHolder.held();
        for (RowModel& row : m_rows) {
            row.latest = row.kept;
            row.known = row.keptBeside && !m_distrusted;
            row.inDatabase = !row.keptBeside;
        }
        // The book gave what the file beside it held to the database as it started.
        if (databaseTakes())
            for (RowModel& row : m_rows) {
                row.keptBeside = false;
                row.inDatabase = true;
            }
    }

    // A power cut at a moment of a write's job, or while nothing is written, the disk as it
    // stood; the program started again on it.
    void cut(const Step& step) {
        settle();
        const std::vector<RowModel> before = m_rows;
        const bool writing = step.with != Do::Settle;
        const char* at = !writing ? "while nothing is written"
                         : step.moment == Moment::BeforeTransaction
                             ? "before the transaction of the next write"
                         : step.moment == Moment::AfterTransaction
                             ? "as the transaction of the next write ends"
                             : "once what follows the next write's transaction has run";
        log(QStringLiteral("a power cut comes %1").arg(at));
        bool taken = false;
        bool carried = false;
        if (writing) {
            {
                std::lock_guard lock(m_observed);
                m_cutAt = step.moment;
                m_cutTaken = false;
            }
            Step write = step;
            write.what = step.with;
            act(write);
            settle();
            {
                std::lock_guard lock(m_observed);
                taken = m_cutTaken;
                m_cutAt.reset();
            }
            // What the database took as the transaction ended is on disk; what it refused went
            // to the file beside it only after.
            carried = (step.moment == Moment::AfterTransaction && databaseTakes()) ||
                      (step.moment == Moment::AfterSettle && persistable());
        }
        if (!taken) {
            // Nothing was written: the disk as it stands.
            log(QStringLiteral("  (no write ran: the cut comes now)"));
            takeDisk();
            carried = true;
        }
        if (m_failure)
            return;
        const std::vector<RowModel> atCut = carried ? m_rows : before;
        log(QStringLiteral("the program starts again on the disk as it stood"));
        stopProgram();
        releaseAll();
        putDiskBack();
        if (m_echo && QFileInfo::exists(pendingPath())) {
            platform::Database db = platform::OpenDatabase(pendingPath());
            auto rows = db.OpenQuery(QStringLiteral(R"(SELECT * FROM "Refused")"));
            for (; !rows->Eof(); rows->MoveNext())
                qWarning() << "pending" << rows->value("Model") << rows->value("Instrument")
                           << rows->value("Kind") << rows->value("Ticket")
                           << rows->value("State").toString().left(30);
        }
        for (size_t r = 0; r < m_rows.size(); ++r) {
            m_rows[r].kept = atCut[r].kept;
            m_rows[r].keptBeside = atCut[r].keptBeside;
        }
        started();
    }

    // A write or forget given to the writer, with writes queued behind it while its job waits,
    // and another program taking or letting go of a lock as its transaction ends (or once its
    // refusal is settled): the writes behind meet the lock as it stands then.
    void queuedBehind(const Step& step) {
        settle();
        if (m_tableBroken || m_distrusted)
            return cannot(QStringLiteral("nothing would reach the writer"));
        const bool databaseLocked =
            step.change == Change::DatabaseLetGo || step.change == Change::BesideLetGoDatabaseLocked;
        const bool besideHeld =
            step.change == Change::BesideLetGo || step.change == Change::BesideLetGoDatabaseLocked;
        if (besideHeld && !m_pendingHolder.held() && !QFileInfo::exists(pendingPath()))
            return cannot(QStringLiteral("no file beside the database"));
        if (!besideHeld && m_pendingHolder.held())
            return cannot(QStringLiteral("the file beside the database is held"));
        if (!databaseLocked && m_lock != Lock::None)
            return cannot(QStringLiteral("the database is locked"));
        if (databaseLocked && m_lock == Lock::None) {
            if (!takeDatabase(step.lock))
                return cannot(QStringLiteral("the lock is not taken"));
            m_lock = step.lock;
        }
        if (besideHeld && !m_pendingHolder.held() &&
            !m_pendingHolder.take({QStringLiteral("BEGIN EXCLUSIVE")}))
            return cannot(QStringLiteral("the file beside the database is not taken"));
        switch (step.change) {
        case Change::DatabaseLetGo:
            log(QStringLiteral(
                "writes queued behind one the locked database refuses, the lock let go as it ends:"));
            break;
        case Change::BesideLetGo:
            log(QStringLiteral(
                "writes queued behind one refused while the refused rows' file is held, the file let "
                "go once that is settled:"));
            break;
        case Change::BesideLetGoDatabaseLocked:
            log(QStringLiteral(
                "writes queued behind one refused while the database is locked and the refused "
                "rows' file held, the file let go once that is settled:"));
            break;
        case Change::DatabaseTaken:
            log(QStringLiteral(
                "writes queued behind one the database takes, locked by another program as it ends:"));
            break;
        }
        setGate(false);
        Step first = step;
        first.what = step.with;
        act(first);
        const Tracked firstWrite = m_tickets.back();
        if (!waitAtGate()) {
            setGate(true);
            return fail(QStringLiteral("the writer never started"));
        }
        {
            std::lock_guard lock(m_observed);
            if (step.change == Change::DatabaseLetGo)
                m_around = {Moment::AfterTransaction, [this] { m_dbHolder.release(); }};
            else if (step.change == Change::DatabaseTaken)
                m_around = {Moment::AfterTransaction, [this, lock = step.lock] { takeDatabase(lock); }};
            else
                m_around = {Moment::AfterSettle, [this] { m_pendingHolder.release(); }};
        }
        if (step.behindSameKind && first.what == Do::Write)
            act(first);
        for (const Step& behind : step.behind)
            act(behind);
        if (step.behind.empty())
            for (int behind = 1 + pick(2); behind > 0; --behind)
                act(chance(70) ? anyKind(Do::Write) : anyKind(Do::KeepAhead));
        setGate(true);
        if (step.change == Change::DatabaseTaken) {
            // The first was taken while the database was free.
            const auto done = std::make_shared<bool>(false);
            book().whenKept(firstWrite.ticket, [done] { *done = true; });
            if (!waitUntil([&done] { return *done; }, 60000))
                return fail(QStringLiteral("a write never settled"));
            keptUpTo(firstWrite.op);
            m_lock = step.lock;
        } else if (step.change == Change::DatabaseLetGo) {
            m_lock = Lock::None;
        }
        // The writes behind met the lock as it stood once the first was done; the first, refused,
        // went with them (the file beside the database took it, or the writer held it).
        settle();
        std::lock_guard lock(m_observed);
        if (m_around) {
            m_around.reset();
            fail(QStringLiteral("the first write's job never came to the moment"));
        }
    }

    void damageRow() {
        if (m_lock != Lock::None || m_tableBroken || m_pendingHolder.held())
            return cannot(QStringLiteral("the database is not free"));
        minutePasses();
        std::vector<RowModel*> onDisk;
        for (RowModel& row : m_rows)
            if (row.latest.value.is == Value::Is::Kept && row.inDatabase && !row.latest.value.state.filing &&
                row.latest.onDisk == Learned::OnDisk::AsLearned)
                onDisk.push_back(&row);
        if (onDisk.empty())
            return cannot(QStringLiteral("no state in the database"));
        RowModel& row = *onDisk[size_t(pick(int(onDisk.size())))];
        log(QStringLiteral("another program damages the row of %1").arg(rowText(row)));
        m_program.database().Execute(
            QStringLiteral(R"(UPDATE "StoreState" SET "State" = 'garbage' WHERE "Model" = ? AND )"
                           R"("Instrument" = ? AND "Kind" = ?)"),
            {kModels[row.model], kInstruments[row.instrument], row.kind});
        row.latest.onDisk = Learned::OnDisk::Garbage;
        row.kept = row.latest;
    }
    void damageTable() {
        if (m_lock != Lock::None || m_pendingHolder.held())
            return cannot(QStringLiteral("the database is not free"));
        if (m_tableBroken) {
            log(QStringLiteral("another program drops the table without a key; the program starts again"));
            m_program.database().Execute(QStringLiteral(R"(DROP TABLE IF EXISTS "StoreState")"));
            stopProgram();
            m_tableBroken = false;
            ++m_op;
            for (RowModel& row : m_rows) {
                row.kept = Learned{m_op, Value{}, QString(), Learned::OnDisk::AsLearned};
                row.keptBeside = false;
            }
            started();
            return;
        }
        minutePasses();
        for (const RowModel& row : m_rows)
            if (!row.inDatabase)
                return cannot(QStringLiteral("not everything is in the database"));
        log(QStringLiteral("another program makes the table anew without its key"));
        m_program.database().Execute(QStringLiteral(R"(DROP TABLE IF EXISTS "StoreState")"));
        m_program.database().Execute(
            QStringLiteral(R"(CREATE TABLE "StoreState" ("Model" TEXT NOT NULL, "Instrument" TEXT NOT NULL, )"
                           R"("Kind" INTEGER NOT NULL, "Connection" TEXT NOT NULL, "State" TEXT NOT NULL))"));
        m_tableBroken = true;
        for (RowModel& row : m_rows) {
            row.latest.onDisk = Learned::OnDisk::TableRemade;
            row.kept = row.latest;
            // What the book read from the file beside the database as it started goes with it;
            // what this run learned it still knows.
            if (row.latest.op <= m_restartedAt)
                row.known = false;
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
    static Value notKnown() { return Value{Value::Is::NotKnown, notKnownState()}; }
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
        return text + QStringLiteral(" ") + QString::fromUtf8(windows::keptStateText(value.state));
    }

    // Every kind read, and the instrument of every connection. What the book writes as it reads
    // (a filing note settled, a damaged row kept as not known) waits at the writer's gate until
    // the reads are done: its commit would keep the next read out of the database.
    std::optional<QString> check() {
        setGate(false);
        m_wroteOnRead = false;
        std::optional<QString> failure;
        for (RowModel& row : m_rows)
            if ((failure = checkRow(row)))
                break;
        if (!failure)
            failure = checkInstruments();
        setGate(true);
        if (m_wroteOnRead) {
            // Written anew, with whatever waited.
            book().writer().runNow([](platform::Database&) {});
            QCoreApplication::processEvents();
            keptUpTo(m_op);
        }
        return failure;
    }
    std::optional<QString> checkRow(RowModel& row) {
        const StoreBook::Entry read = book().read(kModels[row.model], kInstruments[row.instrument], row.kind);
        book().takeNotices();
        std::optional<Value> got;
        switch (read.found) {
        case StoreBook::Found::Nothing:
            got = Value{};
            break;
        case StoreBook::Found::Kept:
        case StoreBook::Found::Damaged:
            got = read.cursor.pointer ? Value{Value::Is::Kept, KeptState{read.cursor, std::nullopt}}
                                      : notKnown();
            break;
        case StoreBook::Found::Unavailable:
            break;
        }
        const Value expected = row.latest.read();
        if (!got) {
            // Only what the database holds may be out of reach.
            if (m_lock == Lock::Exclusive && row.inDatabase)
                return std::nullopt;
            return QStringLiteral("%1 could not be read, but the program holds %2")
                .arg(rowText(row), describe(expected));
        }
        if (m_distrusted && !row.known) {
            // The rows an earlier run refused cannot be read yet: a row on disk may be older.
            if (got->is == Value::Is::NotKnown)
                return std::nullopt;
            return QStringLiteral(
                       "%1 reads %2 while the rows refused before cannot be read; the model says not known")
                .arg(rowText(row), describe(*got));
        }
        if (*got != expected)
            return QStringLiteral("%1 reads %2; the model says %3")
                .arg(rowText(row), describe(*got), describe(expected));
        if (row.latest.onDisk == Learned::OnDisk::AsLearned && row.latest.value.state.filing &&
            row.latest.value.is == Value::Is::Kept) {
            // Settled by the file, and written anew so.
            learn(row, expected, row.latest.connection, ++m_op);
            m_wroteOnRead = true;
        } else if (row.latest.onDisk == Learned::OnDisk::Garbage && read.found == StoreBook::Found::Damaged) {
            // Told once, and kept as not known from now on.
            learn(row, expected, row.latest.connection, ++m_op);
            m_wroteOnRead = true;
        }
        return std::nullopt;
    }

    // The instrument last kept through each connection is the one whose state was learned last:
    // from the program's memory where it holds it, else from the disk.
    std::optional<QString> checkInstruments() {
        for (int m = 0; m < kModels.size(); ++m) {
            for (const QString& connection : kConnections) {
                const RowModel* last = nullptr;
                for (const RowModel& row : m_rows)
                    if (row.model == m && row.latest.connection == connection &&
                        row.latest.value.is != Value::Is::Nothing && (!m_tableBroken || row.known) &&
                        (!last || row.latest.op > last->latest.op))
                        last = &row;
                std::optional<QString> expected =
                    last ? std::optional<QString>(kInstruments[last->instrument]) : std::nullopt;
                if (!(last && last->known)) {
                    // The rows an earlier run refused are not read yet: what the disk holds
                    // may be older than them, and the book answers from it as it can.
                    if (m_distrusted)
                        continue;
                    // A disk that cannot be read tells nothing.
                    if (m_lock == Lock::Exclusive)
                        expected.reset();
                }
                const std::optional<QString> got = book().instrumentOn(kModels[m], connection);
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
    bool m_strict = false; // a sequence given by hand: every step must be taken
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
    // Another program held the file beside the database as the program started: the book has
    // not read it yet.
    bool m_distrusted = false;
    bool m_wroteOnRead = false;
    bool m_tableBroken = false;
    Lock m_lock = Lock::None;
    struct Tracked {
        quint64 ticket = 0;
        qint64 op = 0;
    };
    std::vector<Tracked> m_tickets;
    std::optional<QString> m_failure;
    QStringList m_log;
    int m_logged = 0;
    int m_stepsRun = 0;

    std::mutex m_observed;
    std::condition_variable m_gateChanged;
    bool m_gateOpen = true;
    bool m_atGate = false;
    std::optional<Moment> m_cutAt;
    bool m_cutTaken = false;
    // What another program does at a moment of the writer's next job, on its thread.
    std::optional<std::pair<Moment, std::function<void()>>> m_around;
};

inline Value ModelRun::Learned::read() const {
    if (onDisk != OnDisk::AsLearned)
        return notKnown();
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

} // namespace talvex::testing::storebookmodel
