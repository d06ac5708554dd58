/*
 * Opens a SQLite file through a Qt SQL connection, runs statements on it, nests transactions as
 * savepoints, maps SQLite failures to the engine's error numbers, and converts values to and from
 * the column types. Statements go through run() or read() into exec(). exec() retries a statement
 * that met a lock while another connection off the user-interface thread holds a transaction on
 * the same file. That check relies on a process-wide count kept per absolute path under a mutex.
 * The column rules written by columnDefinition() are read back by columns() and by
 * constraintError(), so the constraint names they share must stay in step.
 */
#include "platform/db/connection_p.h"

#include "platform/variants.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>
#include <mutex>

Q_LOGGING_CATEGORY(lcDb, "talvex.db")

namespace talvex::platform::dbdetail {

namespace {

// SQLite's primary result codes that the engine tells apart.
enum SqliteCode {
    SqlitePerm = 3,
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteReadOnly = 8,
    SqliteIoError = 10,
    SqliteCorrupt = 11,
    SqliteFull = 13,
    SqliteCantOpen = 14,
    SqliteConstraint = 19,
    SqliteAuth = 23,
    SqliteNotADb = 26,
};

// These suffixes name the CHECK constraints in columnDefinition(); columns() and constraintError()
// find them by the same text.
const QString notEmptySuffix = QStringLiteral(" not empty");
const QString maxLengthSuffix = QStringLiteral(" max length");

QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Strips the CHECK prefix and a known suffix from the engine's text to name the column. For
// example, "CHECK constraint failed: title not empty" gives ZeroLength for the column title. Any
// other text, or any other constraint, becomes EngineFailure with the engine's own words.
DbError constraintError(const QString& engineText) {
    static const QString prefix = QStringLiteral("CHECK constraint failed: ");
    const qsizetype at = engineText.indexOf(prefix);
    if (at >= 0) {
        const QString constraint = engineText.mid(at + prefix.size()).trimmed();
        if (constraint.endsWith(notEmptySuffix))
            return DbError(dberr::ZeroLength, QStringLiteral("The column %1 cannot hold empty text.")
                                                  .arg(constraint.chopped(notEmptySuffix.size())));
        if (constraint.endsWith(maxLengthSuffix))
            return DbError(dberr::ValueTooLong,
                           QStringLiteral("The text for the column %1 is longer than %2 characters.")
                               .arg(constraint.chopped(maxLengthSuffix.size()))
                               .arg(TextFieldMaxLength));
    }
    return DbError(dberr::EngineFailure, QStringLiteral("A value was refused: %1").arg(engineText));
}

enum class ValueKind { Null, Boolean, Whole, Fraction, Text };

// A value that isWholeNumber accepts is taken as Whole before its type id is looked at. Any type
// not listed below counts as Text, and numberOf then parses it as text.
ValueKind kindOf(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return ValueKind::Null;
    if (isWholeNumber(value))
        return ValueKind::Whole;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return ValueKind::Boolean;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueKind::Fraction;
    default:
        return ValueKind::Text;
    }
}

[[noreturn]] void conversionFailure(const FieldDef& field, const QVariant& value) {
    throw DbError(dberr::ConversionError,
                  QStringLiteral("The value \"%1\" cannot be stored in the column %2.")
                      .arg(value.toString(), field.name));
}

[[noreturn]] void overflow(const FieldDef& field, const QVariant& value) {
    throw DbError(dberr::NumericOverflow, QStringLiteral("The value %1 is out of the range of the column %2.")
                                              .arg(value.toString(), field.name));
}

// A number from a value of any kind, as the classic conversions read it (True is -1).
double numberOf(const FieldDef& field, const QVariant& value) {
    switch (kindOf(value)) {
    case ValueKind::Boolean:
        return value.toBool() ? -1.0 : 0.0;
    case ValueKind::Whole:
    case ValueKind::Fraction:
        return value.toDouble();
    default: {
        bool ok = false;
        const double number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        if (!ok || !std::isfinite(number))
            conversionFailure(field, value);
        return number;
    }
    }
}

// Converts a value to a whole number within [low, high] and returns it as an int. Values of type
// ULongLong take the double path, so a huge unsigned value is reported as an overflow instead of
// wrapping when cast to qint64.
QVariant wholeNumber(const FieldDef& field, const QVariant& value, qint64 low, qint64 high) {
    qint64 whole = 0;
    if (kindOf(value) == ValueKind::Whole && value.metaType().id() != QMetaType::ULongLong) {
        whole = value.toLongLong();
    } else {
        // Fractions round half to even, as the classic integer conversion does.
        const double rounded = std::nearbyint(numberOf(field, value));
        // The range is tested on the double before the cast, because casting a double outside the
        // qint64 range is undefined.
        if (!std::isfinite(rounded) || rounded < double(low) || rounded > double(high))
            overflow(field, value);
        whole = qint64(rounded);
    }
    if (whole < low || whole > high)
        overflow(field, value);
    return QVariant(int(whole));
}

// Accepts "True" or "False" in any letter case and with spaces around it. Any other value is read
// as a number, where non-zero is true. Text such as "yes" is therefore a conversion failure.
bool truthOf(const FieldDef& field, const QVariant& value) {
    if (kindOf(value) == ValueKind::Text) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return numberOf(field, value) != 0.0;
}

// Transactions open on each file (by absolute path) through connections off the
// user-interface thread: the program's database writer. A lock met while one of them is open
// is most likely the program's own, which ends within the writer's own bounded wait; it is
// waited for, where another program's lock fails the statement after the connection's wait.
std::mutex g_writerMutex;
// Maps each absolute path to the number of writer connections that have a transaction open on it.
// It is guarded by g_writerMutex, and an entry is removed when its count reaches zero.
QHash<QString, int> g_writerTransactions;

// How long a statement waits for the program's own writer at most.
constexpr int OwnWriterWaitMs = 3000;
// The steps of that wait: what is left of a step once the writer is done may be spent on
// another program's lock.
constexpr int OwnWriterStepMs = 50;

// With no application object, every thread counts as the user-interface thread, so no connection
// is counted as a writer.
bool onUserInterfaceThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

bool isBusy(const QSqlError& error) {
    // The low byte of an extended SQLite result code is its primary code, so every variant of the
    // busy code matches here.
    return (error.nativeErrorCode().toInt() & 0xff) == SqliteBusy;
}

} // namespace

Connection::Connection(const QString& path) : path_(path) {
    // The counter is atomic, so connections made on different threads never share a Qt connection
    // name.
    static std::atomic<quint64> counter{0};
    name_ = QStringLiteral("talvex-db-%1").arg(++counter);
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
}

Connection::~Connection() {
    close();
    // The handle is dropped before removeDatabase, because Qt warns about, and keeps, a connection
    // that is still referenced.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

void Connection::open(int busyTimeoutMs) {
    file_ = QFileInfo(path_).absoluteFilePath();
    // The stored timeout is restored by exec() after it has shortened the engine's wait to wait
    // for the program's own writer.
    busyTimeoutMs_ = qMax(0, busyTimeoutMs);
    // Whether this connection is a writer is fixed by the thread that opens it.
    writer_ = !onUserInterfaceThread();
    // mode=rw: never create a file here; a missing file is an error of its own.
    QString uri = QUrl::fromLocalFile(file_).toString(QUrl::FullyEncoded);
    uri += QStringLiteral("?mode=rw");
    db_.setDatabaseName(uri);
    db_.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(0, busyTimeoutMs)));
    if (!db_.open())
        throw engineError(db_.lastError(), path_);
    open_ = true;
    // A commit lasts through a power cut: the journal stays a rollback journal deleted at each
    // commit (other programs open the file, and a write-ahead log would leave files beside it
    // that read-only openers cannot use), and EXTRA also syncs the folder once the journal is
    // gone, without which the commit might be rolled back at the next opening.
    read(QStringLiteral("PRAGMA synchronous = EXTRA"));
    // Reading the schema forces SQLite to read the file header, so a file that is no database
    // fails here and not at a later statement.
    run(QStringLiteral("SELECT count(*) FROM sqlite_master"));
}

void Connection::close() {
    if (!open_)
        return;
    open_ = false;
    // SQLite drops a transaction left open when the file closes.
    depth_ = 0;
    // The writer count is released as well, or other connections would keep waiting for a
    // transaction that no longer exists.
    countTransaction(false);
    db_.close();
}

void Connection::setBusyTimeout(int ms) {
    read(QStringLiteral("PRAGMA busy_timeout = %1").arg(qMax(0, ms)));
    busyTimeoutMs_ = qMax(0, ms);
}

void Connection::countTransaction(bool open) {
    // counted_ makes a connection count once however deep its savepoints go. Connections that are
    // not writers are never counted.
    if (!writer_ || counted_ == open)
        return;
    counted_ = open;
    std::lock_guard lock(g_writerMutex);
    int& count = g_writerTransactions[file_];
    count += open ? 1 : -1;
    if (count <= 0)
        g_writerTransactions.remove(file_);
}

bool Connection::ownWriterHoldsFile() const {
    std::lock_guard lock(g_writerMutex);
    // The connection's own transaction is subtracted, so a writer never waits for itself.
    return g_writerTransactions.value(file_) - (counted_ ? 1 : 0) > 0;
}

namespace {

QString savepoint(int level) {
    return QStringLiteral("talvex_%1").arg(level);
}

} // namespace

void Connection::begin() {
    // The outer one takes the write lock at once, so that it cannot fail half-way for a
    // reader of another program.
    run(depth_ == 0 ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT ") + savepoint(depth_));
    ++depth_;
    countTransaction(true);
}

void Connection::commit() {
    // Expects an open transaction. From depth 2 this releases talvex_1; from depth 1 it commits.
    // If run throws, depth_ and the count stay as they were, and a later rollback() can still end
    // the transaction.
    const int level = depth_ - 1;
    run(level == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepoint(level));
    depth_ = level;
    countTransaction(depth_ > 0);
}

void Connection::rollback() noexcept {
    if (depth_ == 0)
        return;
    const int level = --depth_;
    // Ended also when the rollback fails: the engine then undid it itself.
    countTransaction(depth_ > 0);
    try {
        if (level == 0) {
            run(QStringLiteral("ROLLBACK"));
        } else {
            // ROLLBACK TO undoes the changes but keeps the savepoint open, so RELEASE is needed to
            // remove it.
            run(QStringLiteral("ROLLBACK TO ") + savepoint(level));
            run(QStringLiteral("RELEASE ") + savepoint(level));
        }
    } catch (const DbError& error) {
        // The engine may have undone the transaction itself (a full disk, a failing write).
        qCWarning(lcDb) << "rollback failed:" << error.message();
    }
}

QSqlQuery Connection::run(const QString& sql, const QVariantList& values) const {
    // Counted before it runs: a statement that fails may still have changed rows (a
    // failing commit undoes the transaction).
    ++generation_;
    // read() does the same without the count, for statements that cannot change rows.
    return exec(sql, values);
}

QSqlQuery Connection::read(const QString& sql, const QVariantList& values) const {
    return exec(sql, values);
}

qint64 Connection::dataVersion() const {
    QSqlQuery query = read(QStringLiteral("PRAGMA data_version"));
    return query.next() ? query.value(0).toLongLong() : -1;
}

QSqlQuery Connection::exec(const QString& sql, const QVariantList& values) const {
    if (!open_)
        throw DbError(dberr::ObjectClosed,
                      QStringLiteral("The database %1 is closed.").arg(nativePath(path_)));
    QElapsedTimer waited;
    // Each attempt prepares a new forward-only query, so a statement that met a lock starts again
    // from nothing.
    for (;;) {
        QSqlQuery query(db_);
        query.setForwardOnly(true);
        bool done = query.prepare(sql);
        if (done) {
            for (const QVariant& value : values)
                query.addBindValue(value);
            done = query.exec();
        }
        if (done) {
            // A statement that had to wait shortened the engine's wait, so the connection's own
            // wait is restored before returning.
            if (waited.isValid())
                waitForLocks(busyTimeoutMs_);
            return query;
        }
        // A statement that met a lock changed nothing and runs again as it was.
        const QSqlError error = query.lastError();
        // The statement fails at once unless four things hold: it met a busy lock, the program's
        // own writer holds the file, and the own-writer wait has either not started or run for
        // less than OwnWriterWaitMs. For example, a statement on the user-interface thread keeps
        // retrying while a writer thread commits. Each retry waits up to 50 ms inside the engine,
        // and it gives up after 3000 ms.
        if (!isBusy(error) || !ownWriterHoldsFile() ||
            (waited.isValid() && waited.elapsed() >= OwnWriterWaitMs)) {
            if (waited.isValid())
                waitForLocks(busyTimeoutMs_);
            throw engineError(error, path_);
        }
        if (!waited.isValid()) {
            qCDebug(lcDb) << "waiting for the program's own write to" << nativePath(path_);
            waited.start();
            // Shortens the engine's wait to one step, so each retry returns soon enough to check
            // whether the writer is done.
            waitForLocks(OwnWriterStepMs);
        }
    }
}

void Connection::waitForLocks(int ms) const {
    // The engine's own wait, set without a statement of the connection's.
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms)))
        qCWarning(lcDb) << "the wait for locks could not be set:" << query.lastError().text();
}

QString Connection::tableName(const QString& name) const {
    // COLLATE NOCASE finds a table in any letter case. The name stored in the file is returned,
    // and callers use that spelling from then on.
    QSqlQuery query = read(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? "
                                          "COLLATE NOCASE"),
                           {name});
    return query.next() ? query.value(0).toString() : QString();
}

QList<FieldDef> Connection::columns(const QString& table) const {
    QString tableSql;
    {
        QSqlQuery query =
            read(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table});
        if (query.next())
            tableSql = query.value(0).toString();
    }
    QList<FieldDef> fields;
    QSqlQuery query =
        read(QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"), {table});
    while (query.next()) {
        FieldDef field;
        field.name = query.value(0).toString();
        field.type = fieldTypeOf(query.value(1).toString());
        // The refusal of "" is a named CHECK written with the column (see columnDefinition).
        field.AllowZeroLength =
            isTextType(field.type) && !tableSql.contains(quoteIdentifier(field.name + notEmptySuffix));
        fields.append(field);
    }
    return fields;
}

bool Connection::rowsStandAlone(const QString& table) const {
    QSqlQuery query =
        read(QStringLiteral("SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'trigger'), "
                            "(SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?)"),
             {table});
    // Any trigger in the file, or no row at all, rules out the shortcut.
    if (!query.next() || query.value(0).toLongLong() != 0)
        return false;
    // Read as words of the statement; a column named so only costs the shortcut.
    const QString tableSql = query.value(1).toString();
    for (const char* word : {"PRIMARY", "UNIQUE", "REFERENCES", "REPLACE"})
        if (tableSql.contains(QLatin1String(word), Qt::CaseInsensitive))
            return false;
    // An empty SQL text means there is no such table, which also gives false.
    return !tableSql.isEmpty();
}

DbError engineError(const QSqlError& error, const QString& path) {
    // Only the primary code picks the case. The engine's own text is preferred over the driver's
    // combined text.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    const QString engineText = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString file = nativePath(path);
    qCWarning(lcDb) << "database" << file << "failed:" << code << engineText;
    switch (code) {
    case SqliteBusy:
    case SqliteLocked:
        return DbError(dberr::Locked,
                       QStringLiteral("The database %1 is locked by another program.").arg(file));
    case SqlitePerm:
    case SqliteReadOnly:
    case SqliteAuth:
        return DbError(
            dberr::CannotWrite,
            QStringLiteral("The database %1 cannot be written: the file or its folder is read-only.")
                .arg(file));
    case SqliteCantOpen:
        return DbError(
            dberr::CannotWrite,
            QStringLiteral("The database %1 cannot be opened or written (%2).").arg(file, engineText));
    case SqliteCorrupt:
    case SqliteNotADb:
        return DbError(dberr::NotADatabase,
                       QStringLiteral("The file %1 is damaged or is not a database.").arg(file));
    case SqliteFull:
        return DbError(dberr::DiskFull,
                       QStringLiteral("There is no room left on the disk for %1.").arg(file));
    case SqliteIoError:
        return DbError(dberr::DiskError,
                       QStringLiteral("The disk failed while using %1 (%2).").arg(file, engineText));
    case SqliteConstraint:
        return constraintError(engineText);
    default:
        return DbError(dberr::EngineFailure,
                       QStringLiteral("The database %1 failed: %2").arg(file, engineText));
    }
}

// Each declared type is read back to its own FieldType by fieldTypeOf. For example, SMALLINT gives
// Integer, INTEGER gives Long, VARCHAR gives Text and TEXT gives Memo.
QString declaredType(FieldType type) {
    switch (type) {
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::Integer:
        return QStringLiteral("SMALLINT");
    case FieldType::Long:
        return QStringLiteral("INTEGER");
    case FieldType::Single:
        return QStringLiteral("REAL");
    case FieldType::Double:
        return QStringLiteral("DOUBLE");
    case FieldType::Text:
        return QStringLiteral("VARCHAR(%1)").arg(TextFieldMaxLength);
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

// The order of the tests matters. SMALLINT, TINYINT and INT2 are matched exactly before the
// broader INT substring test that gives Long. Any type matching no test becomes Memo.
FieldType fieldTypeOf(const QString& declared) {
    const QString type = declared.trimmed().toUpper();
    if (type.startsWith(QLatin1String("BOOL")))
        return FieldType::Boolean;
    if (type == QLatin1String("SMALLINT") || type == QLatin1String("TINYINT") ||
        type == QLatin1String("INT2"))
        return FieldType::Integer;
    if (type.contains(QLatin1String("INT")) || type == QLatin1String("LONG"))
        return FieldType::Long;
    if (type == QLatin1String("REAL") || type == QLatin1String("SINGLE"))
        return FieldType::Single;
    if (type.startsWith(QLatin1String("DOUB")) || type.startsWith(QLatin1String("FLOA")) ||
        type.startsWith(QLatin1String("NUMERIC")) || type.startsWith(QLatin1String("DECIMAL")))
        return FieldType::Double;
    if (type.contains(QLatin1String("CHAR")))
        return FieldType::Text;
    return FieldType::Memo;
}

bool isTextType(FieldType type) {
    return type == FieldType::Text || type == FieldType::Memo;
}

// For a Text column named title that refuses empty text, this gives "title" VARCHAR(N), then the
// constraint "title not empty" CHECK ("title" <> ''), then the constraint "title max length" CHECK
// (length("title") <= N). Here N is TextFieldMaxLength.
QString columnDefinition(const FieldDef& field) {
    const QString column = quoteIdentifier(field.name);
    QString definition = column + QLatin1Char(' ') + declaredType(field.type);
    if (isTextType(field.type) && !field.AllowZeroLength)
        definition += QStringLiteral(" CONSTRAINT %1 CHECK (%2 <> '')")
                          .arg(quoteIdentifier(field.name + notEmptySuffix), column);
    if (field.type == FieldType::Text)
        definition += QStringLiteral(" CONSTRAINT %1 CHECK (length(%2) <= %3)")
                          .arg(quoteIdentifier(field.name + maxLengthSuffix), column)
                          .arg(TextFieldMaxLength);
    return definition;
}

QVariant toColumnValue(const FieldDef& field, const QVariant& value) {
    if (kindOf(value) == ValueKind::Null)
        return field.type == FieldType::Boolean ? QVariant(0) : QVariant();
    switch (field.type) {
    case FieldType::Boolean:
        // Stores true as 1, although numberOf reads true as -1.
        return QVariant(truthOf(field, value) ? 1 : 0);
    case FieldType::Integer:
        return wholeNumber(field, value, std::numeric_limits<qint16>::min(),
                           std::numeric_limits<qint16>::max());
    case FieldType::Long:
        return wholeNumber(field, value, std::numeric_limits<qint32>::min(),
                           std::numeric_limits<qint32>::max());
    case FieldType::Single: {
        const double number = numberOf(field, value);
        // The check is made before the cast to float, because casting a double beyond FLT_MAX to
        // float is undefined. The value is kept at single precision but bound as a double.
        if (std::fabs(number) > double(FLT_MAX))
            overflow(field, value);
        return QVariant(double(float(number)));
    }
    case FieldType::Double:
        return QVariant(numberOf(field, value));
    case FieldType::Text:
    case FieldType::Memo:
        switch (kindOf(value)) {
        case ValueKind::Boolean:
            return QVariant(value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        case ValueKind::Fraction:
            // Uses the shortest text that reads back as the same double, for example "0.1" and not
            // "0.10000000000000001".
            return QVariant(QLocale::c().toString(value.toDouble(), 'g', QLocale::FloatingPointShortest));
        default:
            if (!value.canConvert<QString>())
                conversionFailure(field, value);
            // A null QString would be bound as "no value"; text is text, also when empty.
            return QVariant(value.toString().isNull() ? QStringLiteral("") : value.toString());
        }
    }
    // Only reached for a FieldType outside the cases above.
    conversionFailure(field, value);
}

QVariant fromColumnValue(const FieldDef& field, const QVariant& stored) {
    if (kindOf(stored) == ValueKind::Null)
        return field.type == FieldType::Boolean ? QVariant(false) : QVariant();
    switch (field.type) {
    case FieldType::Boolean:
        return QVariant(truthOf(field, stored));
    case FieldType::Integer:
    case FieldType::Long:
        // Integer and Long are both read back with the 32-bit range.
        return wholeNumber(field, stored, std::numeric_limits<qint32>::min(),
                           std::numeric_limits<qint32>::max());
    case FieldType::Single:
        return QVariant(float(numberOf(field, stored)));
    case FieldType::Double:
        return QVariant(numberOf(field, stored));
    case FieldType::Text:
    case FieldType::Memo:
        return QVariant(stored.toString());
    }
    return stored;
}

} // namespace talvex::platform::dbdetail
