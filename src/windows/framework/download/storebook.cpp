#include "windows/framework/download/storebook.h"

#include "app/settingsdb.h"
#include "platform/clock.h"
#include "platform/db/recordset.h"
#include "platform/regularfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>

namespace talvex::windows {

namespace {

Q_LOGGING_CATEGORY(lcStoreBook, "talvex.windows.storebook")

using Ticket = StoreBook::Ticket;
using Op = StoreBook::Op;

const QString kDamaged =
    QStringLiteral("The kept storage pointer could not be read: press Start to download again ");
const QString kNotKept =
    QStringLiteral("The storage pointer could not be kept for the next download: press Start next time ");
const QString kLockedInMemory =
    QStringLiteral("The settings database is locked by another program: storage pointers "
                   "are kept in memory until it is free ");
// %1: the file beside the settings database.
const QString kLockedBeside =
    QStringLiteral("The settings database is locked by another program: storage pointers "
                   "are kept in %1 beside it until it is free ");
const QString kNotKeptBeside =
    QStringLiteral("The storage pointer could not be kept in the settings database: it is "
                   "kept in %1 beside it until the database takes it ");
const QString kRefusedHeld = QStringLiteral("Another program holds %1 beside the settings database: storage "
                                            "pointers are kept in memory until it is free ");

// How long the book's writer waits for another program's lock, once: a database browser left
// open holds it far longer, and every later try goes without waiting until one succeeds.
constexpr int kLockWaitMs = 1000;
// A read on the windows' thread waits no longer than any settings statement there: it never
// holds the windows for another program (the program's own writer is waited for regardless).
constexpr int kReadLockWaitMs = app::SettingsLockWaitMs;
// What the database refused is tried again this often, also when nothing new is written.
constexpr int kRetryMs = 60 * 1000;
// This run's tickets: above every row read from the file of refused rows (numbered from 1 in
// the order an earlier run learned them), so that whatever this run learns comes after them.
constexpr Ticket kRunTickets = Ticket(1) << 40;
// The key of a forget of every kind of an instrument.
constexpr int kEveryKind = -1;

StoreBook* g_book = nullptr;
// The books made so far: each takes the next number as its id.
std::atomic<quint64> g_booksMade = 0;

QString rowName(const QString& model, const QString& instrument, int key) {
    return model + QLatin1Char('/') + instrument + QLatin1Char('/') + QString::number(key);
}

QString instrumentName(const QString& model, const QString& instrument) {
    return model + QLatin1Char('/') + instrument;
}

// The column is NOT NULL: a connection not named is an empty one.
QString notNull(const QString& connection) {
    return connection.isNull() ? QStringLiteral("") : connection;
}

// Not known, with nothing to compare a step back with: only a Start or a storage tool
// settles it.
StoreCursor notKnown() {
    StoreCursor cursor;
    cursor.pointer.reset();
    cursor.tail = QStringList();
    return cursor;
}

enum class TableLayout { Missing, Fits, Damaged };

// The table as the book writes it: its five columns in order, keyed by model, instrument and
// kind. Any other table of the name (its key lost included) would take every name in a query
// for a text, or gather a row per write.
TableLayout storeTableLayout(const platform::Database& db) {
    QStringList columns;
    QList<int> keys;
    const std::unique_ptr<platform::Recordset> layout =
        db.OpenQuery(QStringLiteral("SELECT name, pk FROM pragma_table_info('StoreState') ORDER BY cid"));
    for (; !layout->Eof(); layout->MoveNext()) {
        columns << layout->value(QStringLiteral("name")).toString();
        keys << layout->value(QStringLiteral("pk")).toInt();
    }
    if (columns.isEmpty())
        return TableLayout::Missing;
    if (columns == QStringList{"Model", "Instrument", "Kind", "Connection", "State"} &&
        keys == QList<int>{1, 2, 3, 0, 0})
        return TableLayout::Fits;
    return TableLayout::Damaged;
}

// On the writer's thread: the table, made where it is missing; DbError NoSuchItem for one
// laid out otherwise, which is never written.
void ensureStoreTable(const platform::Database& db) {
    db.Execute(
        QStringLiteral(R"(CREATE TABLE IF NOT EXISTS "StoreState" ()"
                       R"("Model" TEXT NOT NULL, "Instrument" TEXT NOT NULL, "Kind" INTEGER NOT NULL, )"
                       R"("Connection" TEXT NOT NULL, "State" TEXT NOT NULL, )"
                       R"(PRIMARY KEY ("Model", "Instrument", "Kind")))"));
    if (storeTableLayout(db) != TableLayout::Fits)
        throw platform::DbError(
            platform::dberr::NoSuchItem,
            QStringLiteral("The table StoreState is laid out otherwise than the program keeps it."));
}

// Whether the file a filing note names stands there whole: its size and content.
bool fileHolds(const FilingNote& note) {
    const platform::FileContents contents = platform::readRegularFile(note.file, note.bytes);
    return contents.ok() && contents.bytes.size() == note.bytes &&
           QCryptographicHash::hash(contents.bytes, QCryptographicHash::Sha1).toHex() == note.sha1;
}

// An op as the writer's thread keeps it: its text made once, for the database and for the file
// of refused rows (none: forgotten).
struct Written {
    QString model;
    QString instrument;
    int key = 0;
    QString connection;
    std::optional<QString> text;
    Ticket ticket = 0;
};

QList<Written> writtenOf(const QList<Op>& ops) {
    QList<Written> written;
    written.reserve(ops.size());
    for (const Op& op : ops)
        written << Written{op.model,
                           op.instrument,
                           op.key,
                           notNull(op.connection),
                           op.state ? std::optional<QString>(QString::fromUtf8(keptStateText(*op.state)))
                                    : std::nullopt,
                           op.ticket};
    return written;
}

// The rows the settings database refused (a lock of another program, a read-only file), kept
// in a file of their own beside it until the database takes them: a night cut off while a
// database browser holds the lock loses nothing the program learned. Each row carries the
// ticket of the op it keeps; a later one replaces it, a forget of every kind of an instrument
// (kind kEveryKind) the instrument's older rows. The database takes the whole file in the
// transaction of its next write (attached to it as "refused"), so that a cut never leaves a row
// here older than the database's. Used on the writer's thread, and read where the book starts
// (or, where another program held it then, once it is free).
namespace refused {

const QString kCreate = QStringLiteral(
    R"(CREATE TABLE IF NOT EXISTS %1"Refused" ("Model" TEXT NOT NULL, "Instrument" TEXT NOT NULL, )"
    R"("Kind" INTEGER NOT NULL, "Connection" TEXT NOT NULL, "State" TEXT, "Ticket" INTEGER NOT NULL, )"
    R"(PRIMARY KEY ("Model", "Instrument", "Kind")))");
const QString kAttached = QStringLiteral(R"("refused".)");

QString pathBeside(const QString& settingsPath) {
    return settingsPath + QStringLiteral("-pending");
}

QList<Written> rowsOf(platform::Recordset& found) {
    QList<Written> rows;
    for (; !found.Eof(); found.MoveNext()) {
        const QVariant text = found.value(QStringLiteral("State"));
        rows << Written{found.value(QStringLiteral("Model")).toString(),
                        found.value(QStringLiteral("Instrument")).toString(),
                        found.value(QStringLiteral("Kind")).toInt(),
                        found.value(QStringLiteral("Connection")).toString(),
                        text.isNull() ? std::nullopt : std::optional<QString>(text.toString()),
                        Ticket(std::max<qlonglong>(0, found.value(QStringLiteral("Ticket")).toLongLong()))};
    }
    return rows;
}

const QString kSelect = QStringLiteral(
    R"(SELECT "Model", "Instrument", "Kind", "Connection", "State", "Ticket" FROM %1"Refused" ORDER BY "Ticket", "Kind")");

// The database refused these: they are kept here, where no later op of theirs is.
void keep(const QString& path, const QList<Written>& rows) {
    if (!QFileInfo::exists(path))
        platform::CreateDatabase(path).Close();
    platform::Database db = platform::OpenDatabase(path, 0);
    platform::Transaction transaction(db);
    db.Execute(kCreate.arg(QString()));
    for (const Written& row : rows) {
        if (row.key == kEveryKind)
            db.Execute(QStringLiteral(R"(DELETE FROM "Refused" WHERE "Model" = ? AND "Instrument" = ? AND )"
                                      R"("Ticket" < ?)"),
                       {row.model, row.instrument, row.ticket});
        db.Execute(QStringLiteral(
                       R"(INSERT INTO "Refused" ("Model", "Instrument", "Kind", "Connection", "State", )"
                       R"("Ticket") VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT ("Model", "Instrument", "Kind") )"
                       R"(DO UPDATE SET "Connection" = excluded."Connection", "State" = excluded."State", )"
                       R"("Ticket" = excluded."Ticket" WHERE excluded."Ticket" > "Refused"."Ticket")"),
                   {row.model, row.instrument, row.key, row.connection,
                    row.text ? QVariant(*row.text) : QVariant(QMetaType(QMetaType::QString)), row.ticket});
    }
    transaction.commit();
}

// What an earlier run kept here, oldest first, numbered anew from 1 (here and in the file), so
// that this run's own tickets come after them.
struct Loaded {
    enum class Is { Rows, Busy, Unreadable };
    Is is = Is::Rows;
    QList<Written> rows;
};
Loaded load(const QString& path, int waitMs) {
    try {
        platform::Database db = platform::OpenDatabase(path, waitMs);
        platform::Transaction transaction(db);
        db.Execute(kCreate.arg(QString()));
        Loaded loaded;
        loaded.rows = rowsOf(*db.OpenQuery(kSelect.arg(QString())));
        for (qsizetype n = 0; n < loaded.rows.size(); ++n) {
            Written& row = loaded.rows[n];
            row.ticket = Ticket(n + 1);
            db.Execute(QStringLiteral(R"(UPDATE "Refused" SET "Ticket" = ? WHERE "Model" = ? AND )"
                                      R"("Instrument" = ? AND "Kind" = ?)"),
                       {row.ticket, row.model, row.instrument, row.key});
        }
        transaction.commit();
        return loaded;
    } catch (const platform::DbError& error) {
        if (error.number() == platform::dberr::Locked) {
            // Tried again at every write and read until it is free.
            qCDebug(lcStoreBook) << "storage pointers the settings database refused not read yet:"
                                 << error.message();
            return Loaded{Loaded::Is::Busy, {}};
        }
        qCWarning(lcStoreBook) << "storage pointers the settings database refused not read:"
                               << error.message();
        return Loaded{Loaded::Is::Unreadable, {}};
    }
}

} // namespace refused

} // namespace

// What the writer's thread knows: the ops this run's transactions applied to the database, so
// that an op applied late (a retry) never undoes a later one, and where the file of refused
// rows stands. Used on the writer's thread only, but for `adopted`.
struct StoreBook::Ledger {
    QString refusedPath;
    // The book has read the file of refused rows (or there was none): its rows are in the book's
    // memory, numbered as this run's tickets expect, and the database may take them.
    std::atomic<bool> adopted = false;

    struct Row {
        QString model;
        QString instrument;
        int key = 0;
        QString connection;
        Ticket ticket = 0;
        bool holds = false;
    };
    // By row name, and the forgets of every kind by instrument: what the database holds of this
    // run's ops.
    QHash<QString, Row> rows;
    QHash<QString, Ticket> forgotten;
    // The transaction under way: what it changed of the above (undone where it fails), whether
    // the file of refused rows takes part and whether it was emptied into the database.
    QHash<QString, std::optional<Row>> rowsBefore;
    QHash<QString, std::optional<Ticket>> forgottenBefore;
    bool attached = false;
    bool drained = false;
    quint64 transactions = 0; // numbered as they end
    // Ops refused where the file beside the database could not take them either: the next
    // transaction the database takes applies them, ahead of anything learned after them. By row
    // name (an instrument's name and "/*" for a forget of every kind), the latest of each.
    QHash<QString, Written> limbo;
    bool limboTaken = false;

    static QString limboKey(const Written& op) {
        return op.key == kEveryKind ? instrumentName(op.model, op.instrument) + QStringLiteral("/*")
                                    : rowName(op.model, op.instrument, op.key);
    }
    void hold(const QList<Written>& ops) {
        for (const Written& op : ops) {
            const QString key = limboKey(op);
            const auto held = limbo.constFind(key);
            if (held == limbo.cend() || held->ticket < op.ticket)
                limbo.insert(key, op);
        }
    }
    // On a transaction's failure, what its job was given: kept beside the database with what
    // waits in limbo, else waiting there. What the database holds already never goes beside it
    // (that would be older than the database). Whether it is beside it.
    bool refused(const QList<Written>& written) {
        QList<Written> refusedNow;
        for (const Written& op : written)
            if (!holds(op))
                refusedNow << op;
        if (!adopted) {
            hold(refusedNow);
            return false;
        }
        for (const Written& op : std::as_const(limbo))
            if (!holds(op))
                refusedNow << op;
        try {
            refused::keep(refusedPath, refusedNow);
            limbo.clear();
            return true;
        } catch (const platform::DbError& error) {
            qCWarning(lcStoreBook) << "storage pointers the settings database refused not kept:"
                                   << error.message();
            hold(refusedNow);
            return false;
        }
    }

    void begin(platform::Database& db) {
        rowsBefore.clear();
        forgottenBefore.clear();
        attached = drained = false;
        if (!QFileInfo(refusedPath).isFile())
            return;
        // Not read by the book yet: the database takes nothing before it has been.
        if (!adopted)
            throw platform::DbError(
                platform::dberr::Locked,
                QStringLiteral("The rows the settings database refused before are not read yet."));
        db.Execute(QStringLiteral(R"(ATTACH DATABASE ? AS "refused")"), {refusedPath});
        attached = true;
        // As durable as the database itself.
        const int synchronous = db.OpenQuery(QStringLiteral("PRAGMA main.synchronous"))
                                    ->value(QStringLiteral("synchronous"))
                                    .toInt();
        db.Execute(QStringLiteral(R"(PRAGMA "refused".synchronous = %1)").arg(synchronous));
    }
    void end(platform::Database& db, const std::optional<platform::DbError>& failure) {
        if (failure) {
            for (auto it = rowsBefore.cbegin(); it != rowsBefore.cend(); ++it)
                it.value() ? void(rows.insert(it.key(), *it.value())) : void(rows.remove(it.key()));
            for (auto it = forgottenBefore.cbegin(); it != forgottenBefore.cend(); ++it)
                it.value() ? void(forgotten.insert(it.key(), *it.value())) : void(forgotten.remove(it.key()));
        }
        rowsBefore.clear();
        forgottenBefore.clear();
        if (attached) {
            try {
                db.Execute(QStringLiteral(R"(DETACH DATABASE "refused")"));
            } catch (const platform::DbError& error) {
                qCWarning(lcStoreBook) << "the refused rows' file not let go:" << error.message();
            }
        }
        // Emptied into the database: nothing is refused any more.
        if (attached && drained && !failure)
            QFile::remove(refusedPath);
        if (limboTaken && !failure)
            limbo.clear();
        attached = drained = limboTaken = false;
        ++transactions;
    }

    void rememberRow(const QString& name) {
        if (!rowsBefore.contains(name))
            rowsBefore.insert(name,
                              rows.contains(name) ? std::optional<Row>(rows.value(name)) : std::nullopt);
    }
    void rememberForgotten(const QString& instrument) {
        if (!forgottenBefore.contains(instrument))
            forgottenBefore.insert(instrument, forgotten.contains(instrument)
                                                   ? std::optional<Ticket>(forgotten.value(instrument))
                                                   : std::nullopt);
    }

    // In the transaction: the ops of a job, with the refused rows the database takes first.
    void apply(platform::Database& db, QList<Written> ops) {
        ensureStoreTable(db);
        if (attached && !drained) {
            db.Execute(refused::kCreate.arg(refused::kAttached));
            ops << refused::rowsOf(*db.OpenQuery(refused::kSelect.arg(refused::kAttached)));
            db.Execute(QStringLiteral(R"(DELETE FROM "refused"."Refused")"));
            drained = true;
        }
        if (!limboTaken) {
            for (const Written& op : std::as_const(limbo))
                ops << op;
            limboTaken = true;
        }
        std::stable_sort(ops.begin(), ops.end(),
                         [](const Written& a, const Written& b) { return a.ticket < b.ticket; });
        // The last op applied through each connection, to keep the order the rows were learned in.
        QHash<QString, Ticket> lastThrough;
        for (const Written& op : std::as_const(ops)) {
            if (op.key == kEveryKind)
                forgetEveryKind(db, op);
            else if (applyRow(db, op) && op.text)
                lastThrough.insert(op.model + QLatin1Char('/') + op.connection, op.ticket);
        }
        for (auto it = lastThrough.cbegin(); it != lastThrough.cend(); ++it)
            keepLearnedLastOnTop(db, it.key(), it.value());
    }

    // Whether the database holds the op, or something learned after it, from this run.
    bool holds(const Written& op) const {
        const Ticket forgottenAt = forgotten.value(instrumentName(op.model, op.instrument), 0);
        if (op.key == kEveryKind)
            return forgottenAt >= op.ticket;
        const auto row = rows.constFind(rowName(op.model, op.instrument, op.key));
        return forgottenAt > op.ticket || (row != rows.cend() && row->ticket >= op.ticket);
    }

    // Whether it was applied: an op older than what the row holds (or than a forget of every
    // kind after it) is not.
    bool applyRow(platform::Database& db, const Written& op) {
        if (holds(op))
            return false;
        const QString name = rowName(op.model, op.instrument, op.key);
        if (op.text)
            db.Execute(
                QStringLiteral(R"(INSERT OR REPLACE INTO "StoreState" ("Model", "Instrument", "Kind", )"
                               R"("Connection", "State") VALUES (?, ?, ?, ?, ?))"),
                {op.model, op.instrument, op.key, notNull(op.connection), *op.text});
        else
            db.Execute(QStringLiteral(R"(DELETE FROM "StoreState" WHERE "Model" = ? AND "Instrument" = ? )"
                                      R"(AND "Kind" = ?)"),
                       {op.model, op.instrument, op.key});
        rememberRow(name);
        rows.insert(name, Row{op.model, op.instrument, op.key, op.connection, op.ticket, bool(op.text)});
        return true;
    }

    // Every row of the instrument older than the forget: rows learned after it stay.
    void forgetEveryKind(platform::Database& db, const Written& op) {
        if (holds(op))
            return;
        const QString instrument = instrumentName(op.model, op.instrument);
        QString sql = QStringLiteral(R"(DELETE FROM "StoreState" WHERE "Model" = ? AND "Instrument" = ?)");
        QVariantList values{op.model, op.instrument};
        QStringList later;
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (it->model != op.model || it->instrument != op.instrument)
                continue;
            if (it->ticket > op.ticket) {
                later << QStringLiteral("?");
                values << it->key;
            } else if (it->holds) {
                rememberRow(it.key());
                it->holds = false;
            }
        }
        if (!later.isEmpty())
            sql +=
                QStringLiteral(R"( AND "Kind" NOT IN ()") + later.join(QLatin1Char(',')) + QLatin1Char(')');
        db.Execute(sql, values);
        rememberForgotten(instrument);
        forgotten.insert(instrument, op.ticket);
    }

    // The instrument last kept through a connection is found by the row written last: where an
    // op learned earlier was applied after a later one of the connection (a retry), the later
    // row is written last again.
    void keepLearnedLastOnTop(platform::Database& db, const QString& modelConnection, Ticket applied) {
        const Row* latest = nullptr;
        for (const Row& row : std::as_const(rows))
            if (row.holds && row.model + QLatin1Char('/') + row.connection == modelConnection &&
                (!latest || row.ticket > latest->ticket))
                latest = &row;
        if (!latest || latest->ticket <= applied)
            return;
        db.Execute(
            QStringLiteral(R"(UPDATE "StoreState" SET rowid = (SELECT max(rowid) + 1 FROM "StoreState") )"
                           R"(WHERE "Model" = ? AND "Instrument" = ? AND "Kind" = ?)"),
            {latest->model, latest->instrument, latest->key});
    }
};

// What a job's settle found on the writer's thread, for its completion: the transaction it was
// in, and whether what the database refused is in the file beside it.
struct StoreBook::Outcome {
    std::optional<platform::DbError> failure;
    quint64 transaction = 0;
    bool beside = false;
};

StoreBook::StoreBook(const QString& path)
    : m_id(++g_booksMade), m_path(path), m_refusedPath(refused::pathBeside(path)),
      m_ledger(std::make_shared<Ledger>()) {
    m_ledger->refusedPath = m_refusedPath;
    const std::shared_ptr<Ledger> ledger = m_ledger;
    m_writer = std::make_unique<platform::DatabaseWriter>(
        path, kLockWaitMs,
        platform::DatabaseWriter::Around{
            [ledger](platform::Database& db) { ledger->begin(db); },
            [ledger](platform::Database& db, const std::optional<platform::DbError>& failure) {
                ledger->end(db, failure);
            }});
    m_lastTicket = kRunTickets;
    // What the database refused in an earlier run is newer than what it holds, and goes to it
    // again.
    adoptRefused(kReadLockWaitMs);
    retryFailed();
}

StoreBook::~StoreBook() {
    retryFailed();
    // Runs what is queued, then ends its thread; no completion reaches the book after this.
    m_writer.reset();
}

// The rows an earlier run could not write, read into the book once: false while another program
// holds their file (they are tried again later). A file that cannot be read is put aside, and
// no row this run did not write is trusted from then on.
bool StoreBook::adoptRefused(int waitMs) {
    if (m_ledger->adopted)
        return true;
    if (!QFileInfo::exists(m_refusedPath)) {
        m_refusedUnread = false;
        m_ledger->adopted = true;
        return true;
    }
    const refused::Loaded loaded = refused::load(m_refusedPath, waitMs);
    if (loaded.is == refused::Loaded::Is::Busy) {
        m_refusedUnread = true;
        return false;
    }
    m_refusedUnread = false;
    if (loaded.is == refused::Loaded::Is::Unreadable) {
        // Kept aside for whoever looks into it.
        m_refusedLost = true;
        const QString aside = m_refusedPath + QStringLiteral(".unreadable");
        QFile::remove(aside);
        QFile::rename(m_refusedPath, aside);
        m_ledger->adopted = true;
        return true;
    }
    for (const Written& row : loaded.rows) {
        // Whatever this run learned since is newer.
        const QString instrument = instrumentName(row.model, row.instrument);
        if (forgottenAt(instrument) >= kRunTickets)
            continue;
        if (row.key == kEveryKind) {
            m_forgotten.insert(instrument,
                               Op{row.model, row.instrument, kEveryKind, {}, {}, row.ticket, true});
            m_forgottenAt.insert(instrument, row.ticket);
            continue;
        }
        const QString name = rowName(row.model, row.instrument, row.key);
        if (m_learned.contains(name))
            continue;
        std::optional<KeptState> state;
        if (row.text) {
            state = parseKeptState(row.text->toUtf8());
            if (!state)
                state = KeptState{notKnown(), std::nullopt};
        }
        m_unkept.insert(name,
                        Op{row.model, row.instrument, row.key, row.connection, state, row.ticket, true});
        m_learned.insert(name, Learned{row.model, row.instrument, row.connection, row.ticket, bool(state)});
    }
    m_ledger->adopted = true;
    // A table that tells nothing is kept: what was refused of it goes too.
    if (!loaded.rows.isEmpty() && openForReading()) {
        try {
            if (!tableUsable() && m_tableDamaged)
                dropRefusedRows();
        } catch (const platform::DbError& error) {
            qCWarning(lcStoreBook) << "the table StoreState not looked at:" << error.message();
        }
    }
    return true;
}

// A table laid out otherwise reads as not known, also after the program starts again: nothing
// refused of it survives this run. What this run learned holds for this run.
void StoreBook::dropRefusedRows() {
    m_unkept.removeIf([](const auto& row) { return row.value().ticket < kRunTickets; });
    m_forgotten.removeIf([](const auto& row) { return row.value().ticket < kRunTickets; });
    m_learned.removeIf([](const auto& row) { return row.value().ticket < kRunTickets; });
    m_forgottenAt.removeIf([](const auto& row) { return row.value() < kRunTickets; });
    // On the writer's thread, where the file is used.
    m_writer->submit([](platform::Database&) {}, {},
                     [ledger = m_ledger](const std::optional<platform::DbError>&) {
                         if (ledger->adopted)
                             QFile::remove(ledger->refusedPath);
                     });
}

Ticket StoreBook::forgottenAt(const QString& instrument) const {
    return m_forgottenAt.value(instrument, 0);
}

StoreBook::Entry StoreBook::read(const QString& model, const QString& instrument, int key) {
    const QString name = rowName(model, instrument, key);
    const Ticket forgotten = forgottenAt(instrumentName(model, instrument));
    const auto unkept = m_unkept.constFind(name);
    if (unkept != m_unkept.constEnd() && unkept->ticket > forgotten) {
        // A copy: settling a filing note writes the row anew.
        const Op op = *unkept;
        if (!op.state)
            return Entry{};
        return Entry{Found::Kept, resolved(model, instrument, key, op.connection, *op.state), {}};
    }
    const auto learned = m_learned.constFind(name);
    const bool learnedSince = learned != m_learned.constEnd() && learned->ticket > forgotten;
    // Every kind was forgotten after anything learned of this one, and the disk does not know
    // yet.
    if (!learnedSince && m_forgotten.contains(instrumentName(model, instrument)))
        return Entry{};
    if (!learnedSince && forgotten < kRunTickets && (m_refusedUnread || m_refusedLost)) {
        // What an earlier run could not write is not known yet, or is lost: a row on disk may be
        // older than it.
        if (m_refusedLost || !adoptRefused(0))
            return notTrusted(name);
        return read(model, instrument, key);
    }
    return readFromDisk(model, instrument, key);
}

StoreBook::Entry StoreBook::notTrusted(const QString& name) {
    qCInfo(lcStoreBook) << "kept state of" << name << "may be older than what was learned";
    Entry entry{Found::Damaged, notKnown(), {}};
    if (!m_damageTold.contains(name)) {
        m_damageTold.insert(name);
        entry.notice = kDamaged;
    }
    return entry;
}

StoreBook::Entry StoreBook::readFromDisk(const QString& model, const QString& instrument, int key) {
    const QString name = rowName(model, instrument, key);
    Entry entry;
    entry.found = Found::Damaged;
    entry.cursor = notKnown();
    QString told = name;
    if (!m_tableDamaged && !openForReading())
        return Entry{Found::Unavailable, StoreCursor(), {}};
    try {
        if (!tableUsable()) {
            if (!m_tableDamaged)
                return Entry{}; // no table yet: nothing kept
            told.clear();       // the whole table, told once
        } else {
            const std::unique_ptr<platform::Recordset> rows =
                m_readDb.OpenQuery(QStringLiteral(R"(SELECT "State", "Connection" FROM "StoreState" )"
                                                  R"(WHERE "Model" = ? AND "Instrument" = ? AND "Kind" = ?)"),
                                   {model, instrument, key});
            if (m_readFailing) {
                m_readFailing = false;
                m_readDb.setBusyTimeout(kReadLockWaitMs);
            }
            if (rows->Eof())
                return Entry{};
            const QString connection = rows->value(QStringLiteral("Connection")).toString();
            const QString text = rows->value(QStringLiteral("State")).toString();
            if (text.size() <= kStoreStateMaxBytes)
                if (const std::optional<KeptState> kept = parseKeptState(text.toUtf8()))
                    return Entry{Found::Kept, resolved(model, instrument, key, connection, *kept), {}};
            qCWarning(lcStoreBook) << "kept state of" << name << "does not parse";
            // Kept as not known from now on, in this run and the next.
            write(model, instrument, connection, key, KeptState{entry.cursor, std::nullopt});
        }
    } catch (const platform::DbError& error) {
        qCWarning(lcStoreBook) << "kept state of" << name << "not read:" << error.message();
        m_readFailing = true;
        try {
            m_readDb.setBusyTimeout(0);
        } catch (const platform::DbError&) {
            m_readDb.Close(); // opened again, without waiting, at the next read
        }
        if (!m_trouble)
            failedToKeep(error, false);
        return Entry{Found::Unavailable, StoreCursor(), {}};
    }
    // Told once: for the row, or for the whole table that cannot be read.
    if (!m_damageTold.contains(told)) {
        m_damageTold.insert(told);
        entry.notice = kDamaged;
    }
    return entry;
}

// Whether the table is there as the book keeps it; its layout is looked at again whenever the
// database's schema changed (another program may make it anew). Throws DbError.
bool StoreBook::tableUsable() {
    if (m_tableDamaged)
        return false;
    const int version = m_readDb.OpenQuery(QStringLiteral("PRAGMA schema_version"))
                            ->value(QStringLiteral("schema_version"))
                            .toInt();
    if (m_schemaSeen == version)
        return m_tableFits;
    m_schemaSeen = version;
    switch (storeTableLayout(m_readDb)) {
    case TableLayout::Missing:
        m_tableFits = false;
        break;
    case TableLayout::Fits:
        m_tableFits = true;
        break;
    case TableLayout::Damaged:
        qCWarning(lcStoreBook) << "the table StoreState is laid out otherwise: not used";
        m_tableFits = false;
        m_tableDamaged = true;
        dropRefusedRows();
        break;
    }
    return m_tableFits;
}

bool StoreBook::openForReading() {
    if (m_readDb.isOpen())
        return true;
    try {
        m_readDb = platform::OpenDatabase(m_path, m_readFailing ? 0 : kReadLockWaitMs);
        return true;
    } catch (const platform::DbError& error) {
        qCWarning(lcStoreBook) << "settings database not opened:" << error.message();
        m_readFailing = true;
        if (!m_trouble)
            failedToKeep(error, false);
        return false;
    }
}

StoreCursor StoreBook::resolved(const QString& model, const QString& instrument, int key,
                                const QString& connection, const KeptState& state) {
    if (!state.filing)
        return state.cursor;
    // A run cut off while it put a data file in place: the file tells which of the two holds.
    const bool inFile = fileHolds(*state.filing);
    qCInfo(lcStoreBook) << "kept state of" << rowName(model, instrument, key)
                        << "was being filed:" << (inFile ? "the file is there" : "the file is not there");
    const StoreCursor cursor = inFile ? state.filing->received : state.cursor;
    write(model, instrument, connection, key, KeptState{cursor, std::nullopt});
    return cursor;
}

Ticket StoreBook::write(const QString& model, const QString& instrument, const QString& connection, int key,
                        const KeptState& state) {
    return submit({Op{model, instrument, key, notNull(connection), state, 0, false}}, false, nullptr);
}

Ticket StoreBook::forget(const QString& model, const QString& instrument,
                         const std::optional<QList<int>>& keys) {
    QList<Op> ops;
    if (keys)
        for (int key : *keys)
            ops << Op{model, instrument, key, QString(), std::nullopt, 0, false};
    else
        ops << Op{model, instrument, kEveryKind, QString(), std::nullopt, 0, false};
    return submit(ops, false, nullptr);
}

bool StoreBook::writeNow(const QString& model, const QString& instrument, const QString& connection, int key,
                         const KeptState& state) {
    std::optional<platform::DbError> failure =
        platform::DbError(platform::dberr::NoSuchItem, QStringLiteral("not written"));
    submit({Op{model, instrument, key, notNull(connection), state, 0, false}}, true, &failure);
    return !failure;
}

// In the book at once, with the ticket of this moment, for every later read.
Ticket StoreBook::learn(QList<Op> ops) {
    const Ticket ticket = ++m_lastTicket;
    for (Op& op : ops) {
        op.ticket = ticket;
        op.failed = false;
        if (op.key == kEveryKind) {
            // What was learned of the instrument's kinds before is forgotten with them.
            const QString prefix = instrumentName(op.model, op.instrument) + QLatin1Char('/');
            m_unkept.removeIf([&prefix](const auto& row) { return row.key().startsWith(prefix); });
            m_forgotten.insert(instrumentName(op.model, op.instrument), op);
            m_forgottenAt.insert(instrumentName(op.model, op.instrument), ticket);
        } else {
            const QString name = rowName(op.model, op.instrument, op.key);
            m_unkept.insert(name, op);
            m_learned.insert(name, Learned{op.model, op.instrument, op.connection, ticket, bool(op.state)});
        }
    }
    return ticket;
}

// With what waits to be written since an earlier write failed, each with its own ticket.
QList<Op> StoreBook::withWaiting(QList<Op> ops) const {
    for (const Op& op : m_forgotten)
        if (op.failed)
            ops << op;
    for (const Op& op : m_unkept)
        if (op.failed)
            ops << op;
    return ops;
}

Ticket StoreBook::submit(QList<Op> ops, bool now, std::optional<platform::DbError>* nowFailure) {
    const Ticket ticket = learn(ops);
    for (Op& op : ops)
        op.ticket = ticket;
    if (m_tableDamaged) {
        // Never written: what the window learned holds for this run only.
        failedToKeep(platform::DbError(platform::dberr::NoSuchItem,
                                       QStringLiteral("StoreState is laid out otherwise")),
                     false);
        return ticket;
    }
    if (!adoptRefused(0)) {
        // The rows refused before go to the database first: until they can be read, this waits
        // in memory.
        for (const Op& op : ops) {
            if (op.key == kEveryKind)
                m_forgotten[instrumentName(op.model, op.instrument)].failed = true;
            else
                m_unkept[rowName(op.model, op.instrument, op.key)].failed = true;
        }
        qCWarning(lcStoreBook) << "storage pointers wait for the rows refused before to be read";
        troubled(kRefusedHeld.arg(QFileInfo(m_refusedPath).fileName()));
        retryLater();
        return ticket;
    }
    const QList<Op> all = withWaiting(ops);
    for (const Op& op : all) {
        if (op.key == kEveryKind)
            m_forgotten[instrumentName(op.model, op.instrument)].failed = false;
        else
            m_unkept[rowName(op.model, op.instrument, op.key)].failed = false;
    }
    m_inFlight.insert(ticket);
    const QList<Written> written = writtenOf(all);
    auto outcome = std::make_shared<Outcome>();
    platform::DatabaseWriter::Job job = [ledger = m_ledger, written](platform::Database& db) {
        ledger->apply(db, written);
    };
    // On disk before anyone hears of the write: a request waiting on it goes out after.
    platform::DatabaseWriter::Settle settle = [ledger = m_ledger, written,
                                               outcome](const std::optional<platform::DbError>& failure) {
        outcome->transaction = ledger->transactions;
        if (!failure)
            return;
        if (failure->number() == platform::dberr::NoSuchItem) {
            // Never written to a table laid out otherwise: nothing of it outlives the run.
            ledger->limbo.clear();
            if (ledger->adopted)
                QFile::remove(ledger->refusedPath);
            return;
        }
        outcome->beside = ledger->refused(written);
    };
    if (now) {
        outcome->failure = m_writer->runNow(std::move(job), std::move(settle));
        *nowFailure = outcome->failure;
        settled(all, ticket, *outcome);
    } else {
        m_writer->submit(
            std::move(job),
            [this, all, ticket, outcome](const std::optional<platform::DbError>& failure) {
                outcome->failure = failure;
                settled(all, ticket, *outcome);
            },
            std::move(settle));
    }
    return ticket;
}

void StoreBook::settled(const QList<Op>& ops, Ticket ticket, const Outcome& outcome) {
    m_inFlight.remove(ticket);
    const std::optional<platform::DbError>& failure = outcome.failure;
    // What this write covered is on disk now, or waits for the next try; an op learned since in
    // its place is not this write's.
    for (const Op& op : ops) {
        QHash<QString, Op>& unkept = op.key == kEveryKind ? m_forgotten : m_unkept;
        const QString name = op.key == kEveryKind ? instrumentName(op.model, op.instrument)
                                                  : rowName(op.model, op.instrument, op.key);
        const auto it = unkept.find(name);
        if (it == unkept.end() || it->ticket != op.ticket)
            continue;
        if (failure)
            it->failed = true;
        else
            unkept.erase(it);
    }
    if (failure && failure->number() == platform::dberr::NoSuchItem && !m_tableDamaged) {
        m_tableDamaged = true;
        dropRefusedRows();
    }
    // The failure in force follows the writer's latest transaction, whatever order their
    // outcomes reach the book in (a write on disk at once comes before those queued ahead of it).
    if (outcome.transaction >= m_outcomesSeen) {
        m_outcomesSeen = outcome.transaction;
        if (failure)
            failedToKeep(*failure, outcome.beside);
        else
            m_trouble.reset();
    }
    if (failure)
        retryLater();
    for (std::function<void()>& done : m_waiting.take(ticket))
        done();
}

void StoreBook::failedToKeep(const platform::DbError& error, bool beside) {
    qCWarning(lcStoreBook) << "storage pointers not kept:" << error.message();
    const QString file = QFileInfo(m_refusedPath).fileName();
    if (error.number() == platform::dberr::Locked)
        troubled(beside ? kLockedBeside.arg(file) : kLockedInMemory);
    else
        troubled(beside ? kNotKeptBeside.arg(file) : kNotKept);
}

void StoreBook::troubled(const QString& notice) {
    if (!m_trouble) {
        ++m_episodes;
        m_toldInEpisode.clear();
    }
    m_trouble = Trouble{m_episodes, notice};
}

void StoreBook::retryLater() {
    if (m_retryPlanned || m_tableDamaged)
        return;
    m_retryPlanned = true;
    platform::currentClock().callAfter(kRetryMs, &m_context, [this] {
        m_retryPlanned = false;
        retryFailed();
    });
}

void StoreBook::retryFailed() {
    if (m_tableDamaged)
        return;
    if (!adoptRefused(0)) {
        retryLater();
        return;
    }
    const bool anyRow =
        std::any_of(m_unkept.cbegin(), m_unkept.cend(), [](const Op& op) { return op.failed; });
    const bool anyInstrument =
        std::any_of(m_forgotten.cbegin(), m_forgotten.cend(), [](const Op& op) { return op.failed; });
    if (anyRow || anyInstrument)
        submit({}, false, nullptr);
}

void StoreBook::whenKept(Ticket ticket, std::function<void()> done) {
    if (!m_inFlight.contains(ticket)) {
        done();
        return;
    }
    m_waiting[ticket] << std::move(done);
}

QStringList StoreBook::takeNotices() {
    if (!m_trouble || m_toldInEpisode.contains(m_trouble->notice))
        return {};
    m_toldInEpisode.insert(m_trouble->notice);
    return {m_trouble->notice};
}

std::optional<QString> StoreBook::instrumentOn(const QString& model, const QString& connection) {
    // What this program learned is newer than anything on disk: the latest row it learned
    // through the connection that still holds a state.
    const Learned* latest = nullptr;
    for (const Learned& row : std::as_const(m_learned))
        if (row.holds && row.model == model && row.connection == connection &&
            row.ticket > forgottenAt(instrumentName(row.model, row.instrument)) &&
            (!latest || row.ticket > latest->ticket))
            latest = &row;
    if (latest)
        return latest->instrument;
    if (m_tableDamaged || !openForReading())
        return std::nullopt;
    try {
        if (!tableUsable())
            return std::nullopt;
        // A row written anew gets the highest rowid: the latest instrument comes first. Rows the
        // program learned anything of since (another state, a forget) are not what they say.
        const std::unique_ptr<platform::Recordset> rows = m_readDb.OpenQuery(
            QStringLiteral(R"(SELECT "Instrument", "Kind" FROM "StoreState" WHERE "Model" = ? AND )"
                           R"("Connection" = ? ORDER BY rowid DESC)"),
            {model, connection});
        for (; !rows->Eof(); rows->MoveNext()) {
            const QString instrument = rows->value(QStringLiteral("Instrument")).toString();
            const int key = rows->value(QStringLiteral("Kind")).toInt();
            if (m_learned.contains(rowName(model, instrument, key)) ||
                m_forgottenAt.contains(instrumentName(model, instrument)))
                continue;
            return instrument;
        }
    } catch (const platform::DbError& error) {
        qCWarning(lcStoreBook) << "instrument of a connection not read:" << error.message();
    }
    return std::nullopt;
}

StoreBook* storeBook() {
    return g_book;
}

void setStoreBook(StoreBook* book) {
    g_book = book;
}

std::optional<QString> bookInstrument(StoreBook& book, const QString& model, const QString& serial,
                                      const QString& connection) {
    if (!serial.isEmpty())
        return QStringLiteral("serial ") + serial;
    if (connection.isEmpty())
        return std::nullopt;
    if (std::optional<QString> seen = book.instrumentOn(model, connection))
        return seen;
    return QStringLiteral("connection ") + connection;
}

namespace {

class BookShelf final : public StoreCursorShelf, public std::enable_shared_from_this<BookShelf> {
public:
    explicit BookShelf(ShelfOwner owner) : m_owner(std::move(owner)) {}

    std::optional<StoreCursor> read(int key) override {
        const auto place = where();
        if (!place)
            return std::nullopt;
        const StoreBook::Entry entry = place->book->read(m_owner.model, place->instrument, key);
        tell(entry.notice);
        if (entry.found == StoreBook::Found::Unavailable)
            return std::nullopt;
        return entry.cursor;
    }
    std::optional<Ticket> write(int key, const KeptState& state) override {
        const auto place = where();
        if (!place)
            return std::nullopt;
        const Ticket ticket =
            place->book->write(m_owner.model, place->instrument, m_owner.connection(), key, state);
        tellOnceKept(*place->book, ticket);
        return ticket;
    }
    std::optional<Ticket> forget(const std::optional<QList<int>>& keys) override {
        const auto place = where();
        if (!place)
            return std::nullopt;
        const Ticket ticket = place->book->forget(m_owner.model, place->instrument, keys);
        tellOnceKept(*place->book, ticket);
        return ticket;
    }
    bool writeNow(int key, const KeptState& state) override {
        const auto place = where();
        if (!place)
            return false;
        const bool kept =
            place->book->writeNow(m_owner.model, place->instrument, m_owner.connection(), key, state);
        tellTrouble(*place->book);
        return kept;
    }
    void whenKept(Ticket ticket, std::function<void()> done) override {
        StoreBook* book = storeBook();
        // A ticket of a book that has gone since is settled for good.
        if (!book || book->id() != m_place.bookId) {
            done();
            return;
        }
        book->whenKept(ticket, std::move(done));
    }

private:
    struct Place {
        StoreBook* book = nullptr;
        quint64 bookId = 0; // the book the instrument was found in; books are never told by address
        QString instrument;
        QString serial;
        QString connection;
    };
    // The book and the instrument. An instrument known by its serial number is found again
    // only when the book or the serial read changed; one known through its connection, each
    // time: another window may have kept another instrument through it since.
    std::optional<Place> where() {
        StoreBook* book = storeBook();
        if (!book)
            return std::nullopt;
        const QString serial = m_owner.serial();
        const QString connection = m_owner.connection();
        if (m_place.bookId != book->id() || m_place.serial != serial || serial.isEmpty() ||
            m_place.connection != connection || m_place.instrument.isEmpty()) {
            const std::optional<QString> instrument =
                bookInstrument(*book, m_owner.model, serial, connection);
            if (!instrument)
                return std::nullopt;
            m_place = Place{book, book->id(), *instrument, serial, connection};
        }
        return m_place;
    }
    void tell(const std::optional<QString>& notice) const {
        if (notice && m_owner.tell)
            m_owner.tell(*notice);
    }
    // Once the book knows what became of what this window kept: a failure to keep, told to it.
    void tellOnceKept(StoreBook& book, Ticket ticket) {
        book.whenKept(ticket, [weak = weak_from_this(), id = book.id()] {
            StoreBook* current = storeBook();
            if (const std::shared_ptr<BookShelf> self = weak.lock(); self && current && current->id() == id)
                self->tellTrouble(*current);
        });
    }
    // The failure to keep in force, once in each episode, to this window too.
    void tellTrouble(const StoreBook& book) {
        const std::optional<StoreBook::Trouble> trouble = book.trouble();
        if (!trouble)
            return;
        if (trouble->episode != m_episodeTold || book.id() != m_bookTold) {
            m_bookTold = book.id();
            m_episodeTold = trouble->episode;
            m_toldInEpisode.clear();
        }
        if (m_toldInEpisode.contains(trouble->notice))
            return;
        m_toldInEpisode.insert(trouble->notice);
        tell(trouble->notice);
    }

    ShelfOwner m_owner;
    Place m_place;
    quint64 m_bookTold = 0; // the book whose episode m_episodeTold is
    int m_episodeTold = 0;
    QSet<QString> m_toldInEpisode;
};

} // namespace

std::shared_ptr<StoreCursorShelf> bookShelf(ShelfOwner owner) {
    return std::make_shared<BookShelf>(std::move(owner));
}

} // namespace talvex::windows
