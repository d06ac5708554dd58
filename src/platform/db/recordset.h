#pragma once

// A cursor over a table of the settings database (editable or read-only), or over the
// result of a SELECT (read-only). Rows stand in insertion order. A newly opened cursor
// stands on its first row (on none when it is empty).
//
// Usage:
//   cursor.FindFirst("Key", key);                    // first row whose Key equals key
//   if (cursor.NoMatch()) cursor.AddNew(); else cursor.Edit();
//   cursor.setValue("Location", 1);                  // or cursor.Fields("Location").setValue(1)
//   cursor.Update();                                 // stores; the current row stays where it was
//   for (cursor.MoveFirst(); !cursor.Eof(); cursor.MoveNext()) ... cursor.value("Text")
//
// Values read are typed by the column: Boolean bool (never null), Integer and Long int,
// Single float, Double double, Text and Memo QString; a column without value reads as a
// null QVariant. Values set are converted to the column's type (DbError 3421 when they
// cannot be, 3349 when out of range); "" in a column that does not allow it and text
// longer than a Text column holds are refused when the row is stored (3315, 3163).
// Moving, finding, AddNew and Edit discard a change not yet stored.

#include "platform/db/database.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace talvex::platform {

class Recordset {
public:
    // One column of the cursor, reached by name: reads and sets the current row's value.
    class Field {
    public:
        QVariant Value() const;
        void setValue(const QVariant& value);
        const QString& name() const;
        FieldType type() const;

    private:
        friend class Recordset;
        Field(Recordset* owner, int column) : owner_(owner), column_(column) {}
        Recordset* owner_;
        int column_;
    };

    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // DbError 3265 when the cursor has no column of that name (any letter case); this is
    // tested before the current row, so it also holds on an empty cursor.
    Field Fields(const QString& name);
    QVariant value(const QString& name) { return Fields(name).Value(); }
    void setValue(const QString& name, const QVariant& value) { Fields(name).setValue(value); }
    QStringList fieldNames() const;
    bool hasField(const QString& name) const;

    // Moves to the first row whose `column` equals `value`; NoMatch() tells when there is
    // none, and the current row then stays where it was.
    void FindFirst(const QString& column, const QVariant& value);
    bool NoMatch() const { return noMatch_; }

    // DbError 3021 when there is no row to move to (MoveFirst/MoveLast on an empty cursor,
    // MoveNext at the end, MovePrevious at the start).
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    bool Eof() const;
    bool Bof() const;
    int RecordCount();

    // DbError 3027 on a read-only cursor.
    void AddNew();
    void Edit();   // DbError 3021 without a current row
    void Update(); // DbError 3020 without AddNew or Edit; a failed Update keeps the change
    void CancelUpdate();
    void Delete(); // removes the current row; the cursor then stands on no row

    void Close();
    bool isOpen() const;

private:
    friend class Database;
    enum class Place { Row, BeforeFirst, AfterLast, Removed };
    enum class EditMode { None, Adding, Editing };

    Recordset() = default;
    void requireOpen() const;
    int columnIndex(const QString& name) const;
    int rowCount() const;
    void prune();
    void dropGoneRows();
    void rememberLook(quint64 generation, qint64 dataVersion);
    bool tracksOwnWrite() const;
    void ownWriteDone(bool tracked);
    void discardChange();
    void placeAt(int index);
    QVariant readColumn(int column) const;
    void writeColumn(int column, const QVariant& value);
    qint64 currentKey() const;

    std::shared_ptr<dbdetail::Connection> connection_;
    QString table_;           // empty for a query cursor
    QList<FieldDef> columns_; // as at opening
    bool readOnly_ = false;
    bool closed_ = false;

    QList<qint64> keys_; // table cursor: the row ids it covers, in order
    // When the cursor last read which of its rows are there (see prune()), and whether its
    // own writes then change no row but the one they name.
    quint64 seenGeneration_ = 0;
    qint64 seenDataVersion_ = -1;
    bool standAlone_ = false;
    QList<QVariantList> snapshot_; // query cursor: its rows

    Place place_ = Place::BeforeFirst;
    int position_ = 0;
    bool noMatch_ = false;

    EditMode editMode_ = EditMode::None;
    qint64 editKey_ = 0;
    QHash<int, QVariant> changes_;
};

} // namespace talvex::platform
