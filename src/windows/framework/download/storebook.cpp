#include "windows/framework/download/storebook.h"

#include "platform/clock.h"
#include "platform/db/recordset.h"
#include "platform/regularfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

namespace talvex::windows {

namespace {

Q_LOGGING_CATEGORY(lcStoreBook, "talvex.windows.storebook")

const QString kDamaged =
    QStringLiteral("The kept storage pointer could not be read: press Start to download again ");
const QString kNotKept =
    QStringLiteral("The storage pointer could not be kept for the next download: press Start next time ");
const QString kLocked = QStringLiteral("The settings database is locked by another program: storage pointers "
                                       "are kept in memory until it is free ");

// How long the book waits for another program's lock, once: a database browser left open
// holds it far longer, and every later try goes without waiting until one succeeds.
constexpr int kLockWaitMs = 1000;
// What the database refused is tried again this often, also when nothing new is written.
constexpr int kRetryMs = 60 * 1000;

StoreBook* g_book = nullptr;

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

// The rows the settings database refused (a lock of another program, a read-only file), kept
// in a file of their own beside it until the database takes them: a night cut off while a
// database browser holds the lock loses nothing the program learned. Each row carries the
// ticket of its write; a later one replaces it, and the database taking a write removes the
// rows it covers. Kind -1 is every kind of the instrument, forgotten. Used on the writer's
// thread, and read once when the program starts.
namespace refused {

struct Row {
    QString model;
    QString instrument;
    int key = 0;
    QString connection;
    std::optional<QString> text; // none: forgotten
    quint64 ticket = 0;
};
constexpr int kEveryKind = -1;

const QString kCreate = QStringLiteral(
    R"(CREATE TABLE IF NOT EXISTS "Refused" ("Model" TEXT NOT NULL, "Instrument" TEXT NOT NULL, )"
    R"("Kind" INTEGER NOT NULL, "Connection" TEXT NOT NULL, "State" TEXT, "Ticket" INTEGER NOT NULL, )"
    R"(PRIMARY KEY ("Model", "Instrument", "Kind")))");

QString pathBeside(const QString& settingsPath) {
    return settingsPath + QStringLiteral("-pending");
}

platform::Database open(const QString& path, bool create) {
    if (create && !QFileInfo::exists(path))
        platform::CreateDatabase(path).Close();
    return platform::OpenDatabase(path, 0);
}

// The database refused these: they are kept here, where no later write of theirs is.
void keep(const QString& path, const QList<Row>& rows) {
    platform::Database db = open(path, true);
    platform::Transaction transaction(db);
    db.Execute(kCreate);
    for (const Row& row : rows) {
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

// The database took these: what they cover goes; the file with its last row.
void taken(const QString& path, const QList<Row>& rows) {
    if (!QFileInfo::exists(path))
        return;
    {
        platform::Database db = open(path, false);
        platform::Transaction transaction(db);
        db.Execute(kCreate);
        for (const Row& row : rows) {
            if (row.key == kEveryKind)
                db.Execute(
                    QStringLiteral(R"(DELETE FROM "Refused" WHERE "Model" = ? AND "Instrument" = ? AND )"
                                   R"("Ticket" <= ?)"),
                    {row.model, row.instrument, row.ticket});
            else
                db.Execute(
                    QStringLiteral(R"(DELETE FROM "Refused" WHERE "Model" = ? AND "Instrument" = ? AND )"
                                   R"("Kind" = ? AND "Ticket" <= ?)"),
                    {row.model, row.instrument, row.key, row.ticket});
        }
        transaction.commit();
        if (db.OpenQuery(QStringLiteral(R"(SELECT count(*) AS n FROM "Refused")"))
                ->value(QStringLiteral("n"))
                .toInt() > 0)
            return;
    }
    QFile::remove(path);
}

// What an earlier run kept here; none when the file is there and cannot be read.
std::optional<QList<Row>> load(const QString& path) {
    QList<Row> rows;
    if (!QFileInfo::exists(path))
        return rows;
    try {
        platform::Database db = platform::OpenDatabase(path, kLockWaitMs);
        db.Execute(kCreate);
        const std::unique_ptr<platform::Recordset> found = db.OpenQuery(QStringLiteral(
            R"(SELECT "Model", "Instrument", "Kind", "Connection", "State", "Ticket" FROM "Refused" )"
            R"(ORDER BY "Ticket")"));
        for (; !found->Eof(); found->MoveNext()) {
            const QVariant text = found->value(QStringLiteral("State"));
            rows << Row{found->value(QStringLiteral("Model")).toString(),
                        found->value(QStringLiteral("Instrument")).toString(),
                        found->value(QStringLiteral("Kind")).toInt(),
                        found->value(QStringLiteral("Connection")).toString(),
                        text.isNull() ? std::nullopt : std::optional<QString>(text.toString()),
                        quint64(std::max<qlonglong>(0, found->value(QStringLiteral("Ticket")).toLongLong()))};
        }
        return rows;
    } catch (const platform::DbError& error) {
        qCWarning(lcStoreBook) << "storage pointers the settings database refused not read:"
                               << error.message();
        return std::nullopt;
    }
}

} // namespace refused

} // namespace

StoreBook::StoreBook(const QString& path)
    : m_path(path), m_refusedPath(refused::pathBeside(path)),
      m_writer(std::make_unique<platform::DatabaseWriter>(path, kLockWaitMs)) {
    // What the database refused in an earlier run is newer than what it holds, and goes to it
    // again.
    const std::optional<QList<refused::Row>> rows = refused::load(m_refusedPath);
    if (!rows) {
        // Kept aside for whoever looks into it; this run trusts no row it did not write.
        m_suspect = true;
        const QString aside = m_refusedPath + QStringLiteral(".unreadable");
        QFile::remove(aside);
        QFile::rename(m_refusedPath, aside);
        return;
    }
    for (const refused::Row& row : *rows) {
        m_lastTicket = std::max(m_lastTicket, row.ticket);
        if (row.key == refused::kEveryKind) {
            m_forgotten.insert(instrumentName(row.model, row.instrument),
                               Forgotten{row.model, row.instrument, row.ticket, true});
            continue;
        }
        std::optional<KeptState> state;
        if (row.text) {
            state = parseKeptState(row.text->toUtf8());
            if (!state)
                state = KeptState{notKnown(), std::nullopt};
        }
        m_unkept.insert(rowName(row.model, row.instrument, row.key),
                        Row{row.model, row.instrument, row.key, row.connection, state, row.ticket, true});
    }
    retryFailed();
}

StoreBook::~StoreBook() {
    retryFailed();
    // Runs what is queued, then ends its thread; no completion reaches the book after this.
    m_writer.reset();
}

StoreBook::Entry StoreBook::read(const QString& model, const QString& instrument, int key) {
    const auto unkept = m_unkept.constFind(rowName(model, instrument, key));
    if (unkept != m_unkept.constEnd()) {
        // A copy: settling a filing note writes the row anew.
        const Row row = *unkept;
        if (!row.state)
            return Entry{};
        return Entry{Found::Kept, resolved(model, instrument, key, row.connection, *row.state), {}};
    }
    if (m_forgotten.contains(instrumentName(model, instrument)))
        return Entry{};
    return readFromDisk(model, instrument, key);
}

StoreBook::Entry StoreBook::readFromDisk(const QString& model, const QString& instrument, int key) {
    const QString name = rowName(model, instrument, key);
    Entry entry;
    entry.found = Found::Damaged;
    entry.cursor = notKnown();
    QString told = name;
    if (m_tableDamaged) {
        told.clear(); // the whole table, told once
    } else {
        if (!openForReading())
            return Entry{Found::Unavailable, StoreCursor(), {}};
        try {
            if (!m_tableFits) {
                switch (storeTableLayout(m_readDb)) {
                case TableLayout::Missing:
                    return Entry{};
                case TableLayout::Damaged:
                    qCWarning(lcStoreBook) << "the table StoreState is laid out otherwise: not used";
                    m_tableDamaged = true;
                    break;
                case TableLayout::Fits:
                    m_tableFits = true;
                    break;
                }
            }
            if (m_tableDamaged) {
                told.clear();
            } else {
                const std::unique_ptr<platform::Recordset> rows = m_readDb.OpenQuery(
                    QStringLiteral(R"(SELECT "State", "Connection" FROM "StoreState" )"
                                   R"(WHERE "Model" = ? AND "Instrument" = ? AND "Kind" = ?)"),
                    {model, instrument, key});
                if (m_readFailing) {
                    m_readFailing = false;
                    m_readDb.setBusyTimeout(kLockWaitMs);
                }
                if (rows->Eof())
                    return Entry{};
                const QString connection = rows->value(QStringLiteral("Connection")).toString();
                const QString text = rows->value(QStringLiteral("State")).toString();
                // What the database refused in an earlier run could not be read: a row it wrote
                // before may be older than what that run learned.
                if (m_suspect && !m_writtenThisRun.contains(name)) {
                    qCWarning(lcStoreBook) << "kept state of" << name << "may be older than what was learned";
                } else {
                    if (text.size() <= kStoreStateMaxBytes)
                        if (const std::optional<KeptState> kept = parseKeptState(text.toUtf8()))
                            return Entry{
                                Found::Kept, resolved(model, instrument, key, connection, *kept), {}};
                    qCWarning(lcStoreBook) << "kept state of" << name << "does not parse";
                }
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
            failed(error);
            return Entry{Found::Unavailable, StoreCursor(), {}};
        }
    }
    // Told once: for the row, or for the whole table that cannot be read.
    if (!m_damageTold.contains(told)) {
        m_damageTold.insert(told);
        entry.notice = kDamaged;
    }
    return entry;
}

bool StoreBook::openForReading() {
    if (m_readDb.isOpen())
        return true;
    try {
        m_readDb = platform::OpenDatabase(m_path, m_readFailing ? 0 : kLockWaitMs);
        return true;
    } catch (const platform::DbError& error) {
        qCWarning(lcStoreBook) << "settings database not opened:" << error.message();
        m_readFailing = true;
        failed(error);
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

StoreBook::Ticket StoreBook::write(const QString& model, const QString& instrument, const QString& connection,
                                   int key, const KeptState& state) {
    return store({Row{model, instrument, key, notNull(connection), state, 0, false}}, std::nullopt);
}

StoreBook::Ticket StoreBook::forget(const QString& model, const QString& instrument,
                                    const std::optional<QList<int>>& keys) {
    if (keys) {
        QList<Row> rows;
        for (int key : *keys)
            rows << Row{model, instrument, key, QString(), std::nullopt, 0, false};
        return store(rows, std::nullopt);
    }
    // The delete of the instrument's rows covers what this program wrote of them.
    const QString prefix = instrumentName(model, instrument) + QLatin1Char('/');
    m_unkept.removeIf([&prefix](const auto& row) { return row.key().startsWith(prefix); });
    return store({}, Forgotten{model, instrument, 0, false});
}

StoreBook::Ticket StoreBook::store(QList<Row> rows, std::optional<Forgotten> forgotten) {
    const Ticket ticket = ++m_lastTicket;
    for (Row& row : rows) {
        row.ticket = ticket;
        m_unkept.insert(rowName(row.model, row.instrument, row.key), row);
    }
    QList<Forgotten> instruments;
    if (forgotten) {
        forgotten->ticket = ticket;
        m_forgotten.insert(instrumentName(forgotten->model, forgotten->instrument), *forgotten);
        instruments << *forgotten;
    }
    if (m_tableDamaged) {
        // Never written: what the window learned holds for this run only.
        failed(platform::DbError(platform::dberr::NoSuchItem,
                                 QStringLiteral("StoreState is laid out otherwise")));
        return ticket;
    }
    // What the database refused before goes with it, as it stands now.
    for (auto it = m_unkept.begin(); it != m_unkept.end(); ++it) {
        if (it->failed) {
            it->failed = false;
            it->ticket = ticket;
            rows << *it;
        }
    }
    for (auto it = m_forgotten.begin(); it != m_forgotten.end(); ++it) {
        if (it->failed) {
            it->failed = false;
            it->ticket = ticket;
            instruments << *it;
        }
    }
    m_inFlight.insert(ticket);
    // Each row's text is made once, for the database and for the file of refused rows.
    const QList<std::optional<QString>> texts = textsOf(rows);
    m_writer->submit(
        jobFor(rows, texts, instruments),
        [this, ticket](const std::optional<platform::DbError>& failure) { settled(ticket, failure); },
        settleFor(rows, texts, instruments, ticket));
    return ticket;
}

QList<std::optional<QString>> StoreBook::textsOf(const QList<Row>& rows) {
    QList<std::optional<QString>> texts;
    texts.reserve(rows.size());
    for (const Row& row : rows)
        texts << (row.state ? std::optional<QString>(QString::fromUtf8(keptStateText(*row.state))) : std::nullopt);
    return texts;
}

platform::DatabaseWriter::Settle StoreBook::settleFor(const QList<Row>& rows,
                                                      const QList<std::optional<QString>>& texts,
                                                      const QList<Forgotten>& instruments, Ticket ticket) const {
    QList<refused::Row> written;
    for (const Forgotten& instrument : instruments)
        written << refused::Row{instrument.model, instrument.instrument, refused::kEveryKind,
                                QString(),        std::nullopt,          ticket};
    for (qsizetype i = 0; i < rows.size(); ++i)
        written << refused::Row{rows[i].model, rows[i].instrument, rows[i].key, rows[i].connection, texts[i], ticket};
    return [path = m_refusedPath, written](const std::optional<platform::DbError>& failure) {
        // On disk before anyone hears of the write: a request waiting on it goes out after.
        try {
            if (failure)
                refused::keep(path, written);
            else
                refused::taken(path, written);
        } catch (const platform::DbError& error) {
            qCWarning(lcStoreBook) << "storage pointers the settings database refused not kept:"
                                   << error.message();
        }
    };
}

platform::DatabaseWriter::Job StoreBook::jobFor(const QList<Row>& rows, const QList<std::optional<QString>>& texts,
                                                const QList<Forgotten>& instruments) {
    return [rows, texts, instruments](platform::Database& db) {
        ensureStoreTable(db);
        for (const Forgotten& instrument : instruments)
            db.Execute(QStringLiteral(R"(DELETE FROM "StoreState" WHERE "Model" = ? AND "Instrument" = ?)"),
                       {instrument.model, instrument.instrument});
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            if (texts[i])
                db.Execute(
                    QStringLiteral(R"(INSERT OR REPLACE INTO "StoreState" ("Model", "Instrument", "Kind", )"
                                   R"("Connection", "State") VALUES (?, ?, ?, ?, ?))"),
                    {row.model, row.instrument, row.key, row.connection, *texts[i]});
            else
                db.Execute(
                    QStringLiteral(R"(DELETE FROM "StoreState" WHERE "Model" = ? AND "Instrument" = ? )"
                                   R"(AND "Kind" = ?)"),
                    {row.model, row.instrument, row.key});
        }
    };
}

bool StoreBook::writeNow(const QString& model, const QString& instrument, const QString& connection, int key,
                         const KeptState& state) {
    const Row row{model, instrument, key, notNull(connection), state, 0, false};
    const QString name = rowName(model, instrument, key);
    if (m_tableDamaged) {
        store({row}, std::nullopt);
        return false;
    }
    const Ticket ticket = ++m_lastTicket;
    Row kept = row;
    kept.ticket = ticket;
    m_unkept.insert(name, kept);
    m_inFlight.insert(ticket);
    const QList<std::optional<QString>> texts = textsOf({kept});
    const std::optional<platform::DbError> failure =
        m_writer->runNow(jobFor({kept}, texts, {}), settleFor({kept}, texts, {}, ticket));
    settled(ticket, failure);
    return !failure;
}

void StoreBook::settled(Ticket ticket, const std::optional<platform::DbError>& failure) {
    m_inFlight.remove(ticket);
    if (failure && failure->number() == platform::dberr::NoSuchItem)
        m_tableDamaged = true;
    // What this write covered is on disk now, or waits for the next try.
    const auto settle = [&](auto& unkept, bool remember) {
        for (auto it = unkept.begin(); it != unkept.end();) {
            if (it->ticket != ticket) {
                ++it;
            } else if (failure) {
                it->failed = true;
                ++it;
            } else {
                if (remember)
                    m_writtenThisRun.insert(it.key());
                it = unkept.erase(it);
            }
        }
    };
    settle(m_unkept, true);
    settle(m_forgotten, false);
    if (failure) {
        failed(*failure);
        retryLater();
    } else {
        // A failure after this one is a new one: told again.
        m_told.clear();
    }
    for (std::function<void()>& done : m_waiting.take(ticket))
        done();
}

void StoreBook::failed(const platform::DbError& error) {
    qCWarning(lcStoreBook) << "storage pointers not kept:" << error.message();
    const QString notice = error.number() == platform::dberr::Locked ? kLocked : kNotKept;
    if (m_told.contains(notice))
        return;
    m_told.insert(notice);
    m_notices << notice;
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
    const bool anyRow =
        std::any_of(m_unkept.cbegin(), m_unkept.cend(), [](const Row& row) { return row.failed; });
    const bool anyInstrument =
        std::any_of(m_forgotten.cbegin(), m_forgotten.cend(), [](const Forgotten& f) { return f.failed; });
    if (anyRow || anyInstrument)
        store({}, std::nullopt);
}

void StoreBook::whenKept(Ticket ticket, std::function<void()> done) {
    if (!m_inFlight.contains(ticket)) {
        done();
        return;
    }
    m_waiting[ticket] << std::move(done);
}

QStringList StoreBook::takeNotices() {
    return std::exchange(m_notices, {});
}

std::optional<QString> StoreBook::instrumentOn(const QString& model, const QString& connection) {
    // What this program wrote is newer than anything on disk.
    const Row* latest = nullptr;
    for (const Row& row : std::as_const(m_unkept))
        if (row.state && row.model == model && row.connection == connection &&
            (!latest || row.ticket > latest->ticket))
            latest = &row;
    if (latest)
        return latest->instrument;
    if (m_tableDamaged || !openForReading())
        return std::nullopt;
    try {
        if (storeTableLayout(m_readDb) != TableLayout::Fits)
            return std::nullopt;
        // A row written anew gets the highest rowid: the latest instrument comes first.
        const std::unique_ptr<platform::Recordset> rows = m_readDb.OpenQuery(
            QStringLiteral(R"(SELECT "Instrument" FROM "StoreState" WHERE "Model" = ? AND )"
                           R"("Connection" = ? ORDER BY rowid DESC LIMIT 1)"),
            {model, connection});
        if (!rows->Eof())
            return rows->value(QStringLiteral("Instrument")).toString();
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
        tellNotices(*place->book);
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
        tellNotices(*place->book);
        return ticket;
    }
    std::optional<Ticket> forget(const std::optional<QList<int>>& keys) override {
        const auto place = where();
        if (!place)
            return std::nullopt;
        const Ticket ticket = place->book->forget(m_owner.model, place->instrument, keys);
        tellNotices(*place->book);
        return ticket;
    }
    bool writeNow(int key, const KeptState& state) override {
        const auto place = where();
        if (!place)
            return false;
        const bool kept =
            place->book->writeNow(m_owner.model, place->instrument, m_owner.connection(), key, state);
        tellNotices(*place->book);
        return kept;
    }
    void whenKept(Ticket ticket, std::function<void()> done) override {
        StoreBook* book = storeBook();
        // A ticket of a book that has gone since is settled for good.
        if (!book || book != m_place.book) {
            done();
            return;
        }
        book->whenKept(ticket, [weak = weak_from_this(), book, done = std::move(done)] {
            if (const std::shared_ptr<BookShelf> self = weak.lock(); self && storeBook() == book)
                self->tellNotices(*book);
            done();
        });
    }

private:
    struct Place {
        StoreBook* book = nullptr;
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
        if (m_place.book != book || m_place.serial != serial || serial.isEmpty() ||
            m_place.connection != connection || m_place.instrument.isEmpty()) {
            const std::optional<QString> instrument =
                bookInstrument(*book, m_owner.model, serial, connection);
            if (!instrument)
                return std::nullopt;
            m_place = Place{book, *instrument, serial, connection};
        }
        return m_place;
    }
    void tell(const std::optional<QString>& notice) const {
        if (notice && m_owner.tell)
            m_owner.tell(*notice);
    }
    void tellNotices(StoreBook& book) const {
        for (const QString& notice : book.takeNotices())
            tell(notice);
    }

    ShelfOwner m_owner;
    Place m_place;
};

} // namespace

std::shared_ptr<StoreCursorShelf> bookShelf(ShelfOwner owner) {
    return std::make_shared<BookShelf>(std::move(owner));
}

} // namespace talvex::windows
