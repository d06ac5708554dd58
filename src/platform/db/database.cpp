/*
 * Provides the public database API over a dbdetail::Connection held by shared_ptr, so copies of a
 * Database, its attached TableDefs, cursors and Transactions all use one connection. A TableDef
 * without a connection is a pending definition that collects columns until AppendTableDef creates
 * the table. After that it is attached, and its columns are re-read from the file. A Recordset
 * over a table keeps the ids of the rows it found, together with the generation and data version
 * read before the search. A query cursor keeps a copy of every row. A Transaction begins in its
 * constructor and rolls back in its destructor unless it was committed.
 */
#include "platform/db/database.h"

#include "platform/db/connection_p.h"
#include "platform/db/recordset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>

namespace talvex::platform {

using dbdetail::Connection;

namespace {

QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void requireName(const QString& name, const char* what) {
    // A name made only of spaces counts as empty.
    if (name.trimmed().isEmpty())
        throw DbError(dberr::InvalidName, QStringLiteral("A %1 needs a name.").arg(QLatin1String(what)));
}

int indexOfField(const QList<FieldDef>& fields, const QString& name) {
    // Column names are compared without letter case, so "Name" and "NAME" are the same column.
    // Returns -1 when there is none.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::shared_ptr<Connection> openConnection(const QString& path, int busyTimeoutMs) {
    auto connection = std::make_shared<Connection>(path);
    connection->open(busyTimeoutMs);
    return connection;
}

} // namespace

QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    // Doubles embedded quotes, so the name a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// ---- TableDef ----

FieldDef TableDef::CreateField(const QString& name, FieldType type, bool allowZeroLength) const {
    requireName(name, "column");
    // Empty text is allowed only for text types, whatever the caller passes.
    return FieldDef{name, type, allowZeroLength && dbdetail::isTextType(type)};
}

void TableDef::AppendField(const FieldDef& field) {
    requireName(field.name, "column");
    // The duplicate test ignores letter case, just as SQLite does for column names.
    if (indexOfField(fields_, field.name) >= 0)
        throw DbError(dberr::NameInUse,
                      QStringLiteral("The table %1 has a column %2 already.").arg(name_, field.name));
    if (connection_) {
        // On an attached definition the column is added to the file at once. The column list is
        // then re-read so that it shows the stored types and flags.
        connection_->run(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                             .arg(quoteIdentifier(name_), dbdetail::columnDefinition(field)));
        fields_ = connection_->columns(name_);
        return;
    }
    fields_.append(field);
}

FieldDef TableDef::Field(const QString& name) const {
    const int index = indexOfField(fields_, name);
    if (index < 0)
        throw DbError(dberr::NoSuchItem, QStringLiteral("The table %1 has no column %2.").arg(name_, name));
    return fields_[index];
}

// ---- Database ----

Database::Database() = default;
Database::~Database() = default;
Database::Database(const Database&) = default;
Database& Database::operator=(const Database&) = default;
Database::Database(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

Connection& Database::connection() const {
    // A default-constructed Database has no connection, and every use of it throws here.
    if (!connection_)
        throw DbError(dberr::ObjectNotSet, QStringLiteral("The database is not open."));
    return *connection_;
}

bool Database::isOpen() const {
    return connection_ && connection_->isOpen();
}

QString Database::path() const {
    return connection_ ? connection_->path() : QString();
}

TableDef Database::CreateTableDef(const QString& name) const {
    // Called only for its check, so an unopened Database refuses before the name is checked.
    connection();
    requireName(name, "table");
    TableDef definition;
    definition.name_ = name;
    return definition;
}

void Database::AppendTableDef(TableDef& definition) {
    Connection& db = connection();
    if (definition.connection_)
        throw DbError(dberr::TableExists,
                      QStringLiteral("The table %1 exists already.").arg(definition.name_));
    if (!db.tableName(definition.name_).isEmpty())
        throw DbError(dberr::TableExists,
                      QStringLiteral("The table %1 exists already.").arg(definition.name_));
    // SQLite cannot create a table without columns, so this is refused here with a message of the
    // engine's own.
    if (definition.fields_.isEmpty())
        throw DbError(dberr::EngineFailure,
                      QStringLiteral("The table %1 has no columns to create.").arg(definition.name_));
    QStringList columns;
    for (const FieldDef& field : definition.fields_)
        columns.append(dbdetail::columnDefinition(field));
    db.run(QStringLiteral("CREATE TABLE %1 (%2)")
               .arg(quoteIdentifier(definition.name_), columns.join(QLatin1String(", "))));
    // The definition is attached only after CREATE TABLE has succeeded. Its columns are then
    // re-read from the file.
    definition.connection_ = connection_;
    definition.fields_ = db.columns(definition.name_);
}

TableDef Database::TableDefItem(const QString& name) const {
    Connection& db = connection();
    const QString stored = db.tableName(name);
    if (stored.isEmpty())
        throw DbError(dberr::NoSuchItem, QStringLiteral("There is no table %1.").arg(name));
    TableDef definition;
    definition.connection_ = connection_;
    definition.name_ = stored;
    definition.fields_ = db.columns(stored);
    return definition;
}

QStringList Database::TableDefNames() const {
    QSqlQuery query =
        connection().read(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                         "LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    QStringList names;
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}

bool Database::hasTable(const QString& name) const {
    return !connection().tableName(name).isEmpty();
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString& table, RecordsetAccess access) const {
    return OpenRecordset(table, QString(), QVariant(), access);
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString& table, const QString& column,
                                                   const QVariant& value, RecordsetAccess access) const {
    Connection& db = connection();
    const QString stored = db.tableName(table);
    if (stored.isEmpty())
        throw DbError(dberr::TableNotFound, QStringLiteral("There is no table %1.").arg(table));
    std::unique_ptr<Recordset> cursor(new Recordset());
    cursor->connection_ = connection_;
    cursor->table_ = stored;
    cursor->columns_ = db.columns(stored);
    cursor->readOnly_ = access == RecordsetAccess::ReadOnly;
    // Only row ids are read here. The cursor keeps them in keys_ and orders them by rowid.
    QString sql = QStringLiteral("SELECT rowid FROM %1").arg(quoteIdentifier(stored));
    QVariantList values;
    if (!column.isEmpty()) {
        const FieldDef field = cursor->columns_.value(cursor->columnIndex(column));
        sql += QStringLiteral(" WHERE %1 = ?").arg(quoteIdentifier(field.name));
        // The filter value is converted as a stored value would be, so that it compares equal to
        // the stored form. For example, true in a Boolean column becomes 1.
        values.append(dbdetail::toColumnValue(field, value));
    }
    sql += QStringLiteral(" ORDER BY rowid");
    // Both counters are read before the SELECT, so a change that lands during or after it shows as
    // a later change and is not missed.
    const quint64 generation = db.generation();
    const qint64 dataVersion = db.dataVersion();
    QSqlQuery query = db.read(sql, values);
    while (query.next())
        cursor->keys_.append(query.value(0).toLongLong());
    cursor->rememberLook(generation, dataVersion);
    cursor->placeAt(0);
    return cursor;
}

std::unique_ptr<Recordset> Database::OpenQuery(const QString& selectSql, const QVariantList& values) const {
    Connection& db = connection();
    // Uses run and not read, because the caller's SQL may write, and the generation must count it.
    QSqlQuery query = db.run(selectSql, values);
    if (!query.isSelect())
        throw DbError(dberr::EngineFailure, QStringLiteral("Only a SELECT statement opens a cursor."));
    std::unique_ptr<Recordset> cursor(new Recordset());
    cursor->connection_ = connection_;
    cursor->readOnly_ = true;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        cursor->columns_.append(FieldDef{record.fieldName(i), FieldType::Memo, true});
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < record.count(); ++i) {
            const QVariant value = query.value(i);
            // A null result becomes an invalid QVariant, so every null looks the same to the
            // cursor.
            row.append(value.isNull() ? QVariant() : value);
        }
        cursor->snapshot_.append(row);
    }
    cursor->placeAt(0);
    return cursor;
}

int Database::Execute(const QString& sql, const QVariantList& values) const {
    QSqlQuery query = connection().run(sql, values);
    return query.numRowsAffected();
}

void Database::Close() {
    if (connection_)
        connection_->close();
}

void Database::setBusyTimeout(int ms) {
    connection().setBusyTimeout(ms);
}

qint32 Database::applicationId() const {
    QSqlQuery query = connection().read(QStringLiteral("PRAGMA application_id"));
    return query.next() ? query.value(0).toInt() : 0;
}

void Database::checkIntegrity() const {
    QSqlQuery query = connection().read(QStringLiteral("PRAGMA quick_check"));
    const QString verdict = query.next() ? query.value(0).toString() : QString();
    // A sound file gives the single row "ok". Otherwise the first message is reported, and an
    // empty verdict also throws.
    if (verdict != QLatin1String("ok"))
        throw DbError(dberr::NotADatabase,
                      QStringLiteral("The database %1 is damaged (%2).").arg(nativePath(path()), verdict));
}

bool Database::isWritable() const {
    const QFileInfo file(connection().path());
    // The folder must be writable too, because the rollback journal is created beside the file.
    return file.isWritable() && QFileInfo(file.absolutePath()).isWritable();
}

// ---- Transaction ----

Transaction::Transaction(const Database& db) : connection_(db.connection_) {
    db.connection().begin();
}

Transaction::~Transaction() {
    if (!finished_ && connection_)
        connection_->rollback();
}

void Transaction::commit() {
    if (finished_)
        return;
    // finished_ is set only after a successful commit, so a commit that throws still leaves the
    // destructor to roll back.
    connection_->commit();
    finished_ = true;
}

// ---- creating and opening files ----

Database CreateDatabase(const QString& path) {
    const QFileInfo info(path);
    if (!QFileInfo(info.absolutePath()).isDir())
        throw DbError(dberr::InvalidPath,
                      QStringLiteral("The folder %1 does not exist.").arg(nativePath(info.absolutePath())));
    // exists() is false for a symbolic link that points nowhere, so isSymLink() catches that case
    // as well.
    if (info.exists() || info.isSymLink())
        throw DbError(dberr::AlreadyExists,
                      QStringLiteral("The database %1 exists already.").arg(nativePath(path)));
    // Making the empty file first claims the name: it fails, rather than replaces, when
    // another file appeared meanwhile, and tells a folder that cannot be written.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // If the exclusive create failed and the path now exists, another file took the name in
        // the meantime.
        if (QFileInfo::exists(path))
            throw DbError(dberr::AlreadyExists,
                          QStringLiteral("The database %1 exists already.").arg(nativePath(path)));
        throw DbError(dberr::CannotWrite, QStringLiteral("The database %1 cannot be created: %2.")
                                              .arg(nativePath(path), file.errorString()));
    }
    file.close();
    try {
        // The file exists now, so the connection's mode=rw opening finds it, and it stays empty
        // until the first write.
        auto connection = openConnection(path, DefaultBusyTimeoutMs);
        // Stamps the file with the program's application id, which applicationId() reads back.
        connection->run(QStringLiteral("PRAGMA application_id = %1").arg(TalvexApplicationId));
        return Database(std::move(connection));
    } catch (const DbError&) {
        // Only the empty file made just above goes; nothing of anyone else's.
        QFile::remove(path);
        throw;
    }
}

Database OpenDatabase(const QString& path, int busyTimeoutMs) {
    const QFileInfo info(path);
    // The connection opens with mode=rw and never creates a file, so a missing path is reported
    // here with an error of its own.
    if (!info.exists())
        throw DbError(dberr::FileNotFound,
                      QStringLiteral("The database %1 does not exist.").arg(nativePath(path)));
    if (!info.isFile())
        throw DbError(dberr::NotADatabase,
                      QStringLiteral("%1 is not a database file.").arg(nativePath(path)));
    return Database(openConnection(path, busyTimeoutMs));
}

} // namespace talvex::platform
