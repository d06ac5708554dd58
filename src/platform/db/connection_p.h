#pragma once

// Inside the database engine: the Qt SQL connection behind a Database and its cursors,
// the mapping of SQLite failures to the engine's error numbers, and the conversion of
// values to and from the column types.

#include "platform/db/database.h"

#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>

Q_DECLARE_LOGGING_CATEGORY(lcDb)

namespace talvex::platform::dbdetail {

class Connection {
public:
    // Registers a Qt connection of its own name; open() then opens the file.
    explicit Connection(const QString& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the existing file `path_` (read-write where the file allows), waiting up to
    // `busyTimeoutMs` for other programs' locks, and reads its schema once so that a file
    // that is no database fails here. Its commits are durable against a power cut
    // (synchronous EXTRA, in the rollback journal's delete mode).
    void open(int busyTimeoutMs);
    bool isOpen() const { return open_; }
    void close();
    const QString& path() const { return path_; }
    // The wait for other programs' locks from now on (see open()).
    void setBusyTimeout(int ms);

    // Runs one statement with bound values. Throws DbError (3420 when closed). Every
    // statement run here counts as one that may have changed rows (see generation()).
    QSqlQuery run(const QString& sql, const QVariantList& values = {}) const;
    // The same for a statement of the engine's own that only reads.
    QSqlQuery read(const QString& sql, const QVariantList& values = {}) const;

    // How a cursor tells whether rows may have come or gone since it last looked: the
    // number of statements run through this connection that may have written (a rollback
    // too), and the file's change count for commits of other connections.
    quint64 generation() const { return generation_; }
    qint64 dataVersion() const;

    // Transactions, nested as savepoints. begin() and commit() throw DbError; rollback()
    // only logs a failure (it runs while a failure is already on its way).
    void begin();
    void commit();
    void rollback() noexcept;

    // The stored spelling of a table name (tables are found in any letter case), or "".
    QString tableName(const QString& name) const;
    QList<FieldDef> columns(const QString& table) const;
    // True when a write to one row of `table` can neither remove nor add another row of
    // it, nor give the row another id: no trigger in the file, and no key, unique or
    // reference constraint on the table (the engine's own tables have none of these).
    bool rowsStandAlone(const QString& table) const;

private:
    // Runs a statement. One that meets a lock while the program's own database writer holds
    // a transaction on the file runs again until the writer is done (bounded); any other lock
    // fails it after the connection's wait.
    QSqlQuery exec(const QString& sql, const QVariantList& values) const;
    void waitForLocks(int ms) const;
    // The program's database writer: connections off the user-interface thread count their
    // open transactions, which the others' statements wait for.
    void countTransaction(bool open);
    bool ownWriterHoldsFile() const;

    QString name_;
    QString path_;
    QString file_; // the absolute path, as the writer's transactions are counted
    QSqlDatabase db_;
    bool open_ = false;
    int depth_ = 0; // transactions open
    int busyTimeoutMs_ = 0;
    bool writer_ = false;
    bool counted_ = false;
    mutable quint64 generation_ = 0;
};

// The engine error for a failure reported by SQLite on the file `path`.
DbError engineError(const QSqlError& error, const QString& path);

QString declaredType(FieldType type);
FieldType fieldTypeOf(const QString& declaredType);
// A column as it is written in CREATE TABLE and ALTER TABLE ... ADD COLUMN.
QString columnDefinition(const FieldDef& field);
bool isTextType(FieldType type);

// A value set by a caller, converted to what the column stores (null stays null;
// Boolean is never null).
QVariant toColumnValue(const FieldDef& field, const QVariant& value);
// A stored value as the column's type.
QVariant fromColumnValue(const FieldDef& field, const QVariant& stored);

} // namespace talvex::platform::dbdetail
