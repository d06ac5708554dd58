#include "windows/framework/download/storebook.h"

#include "platform/db/recordset.h"

#include <QLoggingCategory>

namespace talvex::windows {

namespace {

Q_LOGGING_CATEGORY(lcStoreBook, "talvex.windows.storebook")

const QString kDamaged =
    QStringLiteral("The kept storage pointer could not be read: press Start to download again ");
const QString kNotKept =
    QStringLiteral("The storage pointer could not be kept for the next download: press Start next time ");

StoreBook* g_book = nullptr;

QString rowName(const QString& model, const QString& instrument, int key) {
    return model + QLatin1Char('/') + instrument + QLatin1Char('/') + QString::number(key);
}

// Not known, with nothing to compare a step back with: only a Start or a storage tool
// settles it.
StoreCursor notKnown() {
    StoreCursor cursor;
    cursor.pointer.reset();
    cursor.tail = QStringList();
    return cursor;
}

} // namespace

StoreBook::StoreBook(platform::Database db) : m_db(std::move(db)) {}

void StoreBook::ensureTable() {
    if (m_tableReady)
        return;
    m_db.Execute(
        QStringLiteral(R"(CREATE TABLE IF NOT EXISTS "StoreState" ()"
                       R"("Model" TEXT NOT NULL, "Instrument" TEXT NOT NULL, "Kind" INTEGER NOT NULL, )"
                       R"("Connection" TEXT NOT NULL, "State" TEXT NOT NULL, )"
                       R"(PRIMARY KEY ("Model", "Instrument", "Kind")))"));
    // A table of that name laid out otherwise would take every name in a query for a text.
    QStringList columns;
    const std::unique_ptr<platform::Recordset> layout =
        m_db.OpenQuery(QStringLiteral("SELECT name FROM pragma_table_info('StoreState') ORDER BY cid"));
    for (; !layout->Eof(); layout->MoveNext())
        columns << layout->value(QStringLiteral("name")).toString();
    if (columns != QStringList{"Model", "Instrument", "Kind", "Connection", "State"})
        throw platform::DbError(
            platform::dberr::NoSuchItem,
            QStringLiteral("The table StoreState has the columns %1.").arg(columns.join(", ")));
    m_tableReady = true;
}

std::optional<QString> StoreBook::failedOnce(const char* what, const QString& reason) {
    qCWarning(lcStoreBook) << what << "failed:" << reason;
    if (m_failureTold)
        return std::nullopt;
    m_failureTold = true;
    return kNotKept;
}

StoreBook::Entry StoreBook::read(const QString& model, const QString& instrument, int key) {
    Entry entry;
    const QString name = rowName(model, instrument, key);
    QString connection;
    bool tableRead = false;
    try {
        ensureTable();
        const std::unique_ptr<platform::Recordset> rows =
            m_db.OpenQuery(QStringLiteral(R"(SELECT "State", "Connection" FROM "StoreState" )"
                                          R"(WHERE "Model" = ? AND "Instrument" = ? AND "Kind" = ?)"),
                           {model, instrument, key});
        tableRead = true;
        if (rows->Eof())
            return entry;
        connection = rows->value(QStringLiteral("Connection")).toString();
        const QString text = rows->value(QStringLiteral("State")).toString();
        if (text.size() <= kStoreStateMaxBytes) {
            if (const std::optional<StoreCursor> kept = parseStoreCursor(text.toUtf8())) {
                entry.found = Found::Kept;
                entry.cursor = *kept;
                return entry;
            }
        }
        qCWarning(lcStoreBook) << "kept state of" << name << "does not parse";
    } catch (const platform::DbError& error) {
        qCWarning(lcStoreBook) << "kept state of" << name << "not read:" << error.message();
    }
    entry.found = Found::Damaged;
    entry.cursor = notKnown();
    // Told once: for the row, or for the whole table that cannot be read.
    const QString told = tableRead ? name : QString();
    if (!m_damageTold.contains(told)) {
        m_damageTold.insert(told);
        entry.notice = kDamaged;
    }
    // Kept as not known from now on, in this run and the next.
    if (tableRead)
        write(model, instrument, connection, key, entry.cursor);
    return entry;
}

std::optional<QString> StoreBook::write(const QString& model, const QString& instrument,
                                        const QString& connection, int key, const StoreCursor& cursor) {
    try {
        ensureTable();
        platform::Transaction transaction(m_db);
        m_db.Execute(QStringLiteral(R"(INSERT OR REPLACE INTO "StoreState" ("Model", "Instrument", "Kind", )"
                                    R"("Connection", "State") VALUES (?, ?, ?, ?, ?))"),
                     {model, instrument, key, connection.isNull() ? QStringLiteral("") : connection,
                      QString::fromUtf8(storeCursorText(cursor))});
        transaction.commit();
        return std::nullopt;
    } catch (const platform::DbError& error) {
        return failedOnce("keeping a storage pointer", error.message());
    }
}

std::optional<QString> StoreBook::forget(const QString& model, const QString& instrument,
                                         const std::optional<QList<int>>& keys) {
    try {
        ensureTable();
        platform::Transaction transaction(m_db);
        if (!keys) {
            m_db.Execute(QStringLiteral(R"(DELETE FROM "StoreState" WHERE "Model" = ? AND "Instrument" = ?)"),
                         {model, instrument});
        } else {
            for (int key : *keys)
                m_db.Execute(
                    QStringLiteral(
                        R"(DELETE FROM "StoreState" WHERE "Model" = ? AND "Instrument" = ? AND "Kind" = ?)"),
                    {model, instrument, key});
        }
        transaction.commit();
        return std::nullopt;
    } catch (const platform::DbError& error) {
        return failedOnce("forgetting a storage pointer", error.message());
    }
}

std::optional<QString> StoreBook::instrumentOn(const QString& model, const QString& connection) {
    try {
        ensureTable();
        // A row written anew gets the highest rowid: the latest instrument comes first.
        const std::unique_ptr<platform::Recordset> rows =
            m_db.OpenQuery(QStringLiteral(R"(SELECT "Instrument" FROM "StoreState" WHERE "Model" = ? AND )"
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

class BookShelf final : public StoreCursorShelf {
public:
    explicit BookShelf(ShelfOwner owner) : m_owner(std::move(owner)) {}

    std::optional<StoreCursor> read(int key) override {
        const auto place = where();
        if (!place)
            return std::nullopt;
        StoreBook::Entry entry = place->book->read(m_owner.model, place->instrument, key);
        tell(entry.notice);
        return entry.cursor;
    }
    bool write(int key, const StoreCursor& cursor) override {
        const auto place = where();
        if (!place)
            return false;
        tell(place->book->write(m_owner.model, place->instrument, m_owner.connection(), key, cursor));
        return true;
    }
    bool forget(const std::optional<QList<int>>& keys) override {
        const auto place = where();
        if (!place)
            return false;
        tell(place->book->forget(m_owner.model, place->instrument, keys));
        return true;
    }

private:
    struct Place {
        StoreBook* book;
        QString instrument;
    };
    std::optional<Place> where() const {
        StoreBook* book = storeBook();
        if (!book)
            return std::nullopt;
        const std::optional<QString> instrument =
            bookInstrument(*book, m_owner.model, m_owner.serial(), m_owner.connection());
        if (!instrument)
            return std::nullopt;
        return Place{book, *instrument};
    }
    void tell(const std::optional<QString>& notice) const {
        if (notice && m_owner.tell)
            m_owner.tell(*notice);
    }

    ShelfOwner m_owner;
};

} // namespace

std::shared_ptr<StoreCursorShelf> bookShelf(ShelfOwner owner) {
    return std::make_shared<BookShelf>(std::move(owner));
}

} // namespace talvex::windows
