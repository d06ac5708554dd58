#pragma once

// The settings database engine: one SQLite file reached through Qt SQL, offering the
// operations the program's settings code uses (table definitions, cursors, find-first,
// add/edit/update, UPDATE statements), each failure with its error number.
//
// Usage:
//   Database db = CreateDatabase(path);            // DbError 3204 when the file exists
//   TableDef t = db.CreateTableDef("Group");
//   t.AppendField(t.CreateField("GroupName", FieldType::Text, /*AllowZeroLength*/ true));
//   db.AppendTableDef(t);
//   Database db2 = OpenDatabase(path);
//   auto cursor = db2.OpenRecordset("Group");      // editable, sees its own additions
//   cursor->FindFirst("Key", key);                 // the value is bound, never pasted
//   if (!cursor->NoMatch()) QString name = cursor->value("Text").toString();
//   db2.Execute(R"(UPDATE "AKSettings" SET "FontName" = ?)", {fontName});
//
// Column types in the file (PRAGMA table_info shows them): Boolean BOOLEAN, Integer
// SMALLINT (16-bit), Long INTEGER (32-bit), Single REAL, Double DOUBLE, Text VARCHAR(255),
// Memo TEXT. A Text or Memo column without AllowZeroLength carries a CHECK that refuses "",
// a Text column one that refuses more than 255 characters; both hold for every writer.
// Every failure throws DbError (platform/db/dberror.h).

#include "platform/db/dberror.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace talvex::platform {

namespace dbdetail {
class Connection;
}
class Recordset;

enum class FieldType { Boolean = 1, Integer = 3, Long = 4, Single = 6, Double = 7, Text = 10, Memo = 12 };

// The longest text a Text column holds.
inline constexpr int TextFieldMaxLength = 255;

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    // Text and Memo only: the column may hold "".
    bool AllowZeroLength = false;
};

enum class RecordsetAccess { Editable, ReadOnly };

// A table definition: new (from CreateTableDef, not yet in the database) or one of the
// database's tables (from TableDef). Appending a column to an existing table adds it to
// the file at once, after the columns it already has.
class TableDef {
public:
    const QString& name() const { return name_; }
    FieldDef CreateField(const QString& name, FieldType type, bool allowZeroLength = false) const;
    // DbError 3367 when a column of that name (any letter case) is there already.
    void AppendField(const FieldDef& field);
    // DbError 3265 when there is no such column.
    FieldDef Field(const QString& name) const;
    const QList<FieldDef>& Fields() const { return fields_; }

private:
    friend class Database;
    std::shared_ptr<dbdetail::Connection> connection_;
    QString name_;
    QList<FieldDef> fields_;
};

// An open database. A default-constructed Database is unset (every operation: DbError 91).
// Copies share the one connection; Close() closes it for all copies and for every cursor
// opened from it (their later use: DbError 3420).
class Database {
public:
    Database();
    ~Database();
    Database(const Database&);
    Database& operator=(const Database&);

    bool isSet() const { return connection_ != nullptr; }
    bool isOpen() const;
    QString path() const;

    TableDef CreateTableDef(const QString& name) const;
    // Creates the table from the definition; DbError 3010 when the name is taken.
    void AppendTableDef(TableDef& definition);
    // One of the database's tables; DbError 3265 when there is none of that name.
    TableDef TableDefItem(const QString& name) const;
    QStringList TableDefNames() const;
    bool hasTable(const QString& name) const;
    // The list of tables is always current; kept for callers that refresh it.
    void RefreshTableDefs() {}

    // A cursor over a whole table in insertion order, standing on its first row.
    // DbError 3078 when the table does not exist.
    std::unique_ptr<Recordset> OpenRecordset(const QString& table,
                                             RecordsetAccess access = RecordsetAccess::Editable) const;
    // A cursor over the rows of `table` whose `column` equals `value` (bound).
    std::unique_ptr<Recordset> OpenRecordset(const QString& table, const QString& column,
                                             const QVariant& value,
                                             RecordsetAccess access = RecordsetAccess::Editable) const;
    // A read-only cursor over the result of a SELECT written by the program; every value
    // that comes from outside goes in `values` for the statement's "?" placeholders.
    std::unique_ptr<Recordset> OpenQuery(const QString& selectSql, const QVariantList& values = {}) const;

    // Runs an UPDATE (or DELETE) with bound values; returns the number of rows changed.
    int Execute(const QString& sql, const QVariantList& values = {}) const;

    void Close();

    // How long the connection's operations wait for another program's lock on the file
    // before they fail with DbError 3260 (ms below 0 count as 0).
    void setBusyTimeout(int ms);

    // The application id stamped into the file by CreateDatabase (0 for files made otherwise).
    qint32 applicationId() const;
    // DbError 3049 when the file's pages are damaged.
    void checkIntegrity() const;
    // True when the file and its folder accept writes.
    bool isWritable() const;

private:
    friend class Transaction;
    friend Database CreateDatabase(const QString&);
    friend Database OpenDatabase(const QString&, int);
    explicit Database(std::shared_ptr<dbdetail::Connection> connection);
    dbdetail::Connection& connection() const;
    std::shared_ptr<dbdetail::Connection> connection_;
};

// One transaction: the writes made through the database (and its cursors) between its
// start and commit() are stored together or not at all. Destroyed without commit() (a
// failure threw past it, or the program ended), it undoes them. Transactions nest: an inner
// one is undone alone, stored only with the outer one.
//
//   Transaction transaction(db);
//   ... several writes ...
//   transaction.commit();
class Transaction {
public:
    explicit Transaction(const Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    std::shared_ptr<dbdetail::Connection> connection_;
    bool finished_ = false;
};

// The application id of the files this program creates.
inline constexpr qint32 TalvexApplicationId = 0x54565144;
// How long an operation waits for another program's lock on the file before it fails.
inline constexpr int DefaultBusyTimeoutMs = 3000;

// Creates a new, empty database file and returns it open. DbError 3204 when the file
// exists, 3044 when its folder does not, 3051 when the folder cannot be written.
Database CreateDatabase(const QString& path);
// Opens an existing database file shared and read-write (read-only when the file cannot
// be written); a commit through it, or through a database CreateDatabase made, is on disk
// to stay, through a power cut, once it has returned. DbError 3024 when it is missing, 3049 when it is not a
// database or is damaged, 3260 when another program keeps it locked longer than `busyTimeoutMs`.
Database OpenDatabase(const QString& path, int busyTimeoutMs = DefaultBusyTimeoutMs);

// An identifier as SQL text, double-quoted ("Group" is a keyword).
QString quoteIdentifier(const QString& name);

} // namespace talvex::platform
