/*
 * Implements the cursor over a whole table or over a query result. A table cursor keeps the row
 * ids it holds in keys_ and reads each column live by rowid, while a query cursor (empty table_)
 * reads from rows held in snapshot_. Field objects route reads and writes through readColumn and
 * writeColumn, which show the pending values of AddNew or Edit until Update stores them or a move
 * discards them. Before moves, finds, Edit, Delete and RecordCount, prune drops row ids others
 * deleted, reading the table only when the connection's generation or data version has moved since
 * its last look. place_ records whether the cursor stands on a row, before the first, after the
 * last, or where a deleted row was.
 */
#include "platform/db/recordset.h"

#include "platform/db/connection_p.h"

#include <QSet>

namespace talvex::platform {

namespace {

// Null or invalid on either side never matches. Two values that are not text and both convert to
// numbers compare as doubles, so 2 and 2.0 match. When either side is text they compare as
// strings, so "2" matches 2 but "2.0" does not.
bool sameValue(const QVariant& stored, const QVariant& wanted) {
    if (!stored.isValid() || stored.isNull() || !wanted.isValid() || wanted.isNull())
        return false;
    bool storedIsNumber = false;
    bool wantedIsNumber = false;
    const double a = stored.toDouble(&storedIsNumber);
    const double b = wanted.toDouble(&wantedIsNumber);
    const auto isText = [](const QVariant& v) { return v.metaType().id() == QMetaType::QString; };
    if (storedIsNumber && wantedIsNumber && !isText(stored) && !isText(wanted))
        return a == b;
    return stored.toString() == wanted.toString();
}

} // namespace

// ---- Field ----

QVariant Recordset::Field::Value() const {
    // Goes through readColumn, so a value set since AddNew or Edit is read back before the stored
    // one.
    return owner_->readColumn(column_);
}
void Recordset::Field::setValue(const QVariant& value) {
    owner_->writeColumn(column_, value);
}
const QString& Recordset::Field::name() const {
    // column_ was found by columnIndex when the Field was made, so the index needs no check here.
    return owner_->columns_[column_].name;
}
FieldType Recordset::Field::type() const {
    return owner_->columns_[column_].type;
}

// ---- Recordset ----

Recordset::~Recordset() = default;

// Both this cursor's own Close and a Close of the shared database give DbError 3420. Eof, Bof,
// fieldNames, hasField, CancelUpdate and Close work without this check.
void Recordset::requireOpen() const {
    if (closed_)
        throw DbError(dberr::ObjectClosed, QStringLiteral("The cursor is closed."));
    if (!connection_->isOpen())
        throw DbError(dberr::ObjectClosed, QStringLiteral("The database of the cursor is closed."));
}

// Names match without regard to letter case and the first match wins; no match throws 3265 rather
// than returning -1.
int Recordset::columnIndex(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw DbError(dberr::NoSuchItem, QStringLiteral("There is no column %1 here.").arg(name));
}

Recordset::Field Recordset::Fields(const QString& name) {
    requireOpen();
    return Field(this, columnIndex(name));
}

QStringList Recordset::fieldNames() const {
    QStringList names;
    for (const FieldDef& field : columns_)
        names.append(field.name);
    return names;
}

bool Recordset::hasField(const QString& name) const {
    for (const FieldDef& field : columns_)
        if (field.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A query cursor counts its snapshot rows, a table cursor its row ids; rows others deleted still
// count until prune drops them.
int Recordset::rowCount() const {
    return int(table_.isEmpty() ? snapshot_.size() : keys_.size());
}

// An index out of range becomes BeforeFirst (negative) or AfterLast, with position_ reset to 0.
// With 3 rows, placeAt(3) gives AfterLast and placeAt(-1) gives BeforeFirst.
void Recordset::placeAt(int index) {
    if (index >= 0 && index < rowCount()) {
        place_ = Place::Row;
        position_ = index;
    } else {
        place_ = index < 0 ? Place::BeforeFirst : Place::AfterLast;
        position_ = 0;
    }
}

// Valid only while position_ indexes keys_; callers check for a Row place first.
qint64 Recordset::currentKey() const {
    return keys_[position_];
}

// Drops the rows that others deleted since the cursor was opened, keeping the cursor on
// its row (or where its row was). Reading every row id of the table is left to the moves
// after which rows may have gone: a walk then costs a step per row, not a table per row.
void Recordset::prune() {
    if (table_.isEmpty())
        return;
    const quint64 generation = connection_->generation();
    const qint64 dataVersion = connection_->dataVersion();
    // When both values equal those remembered at the last look, keys_ is taken as current and the
    // table is not read.
    if (generation == seenGeneration_ && dataVersion == seenDataVersion_)
        return;
    dropGoneRows();
    rememberLook(generation, dataVersion);
}

void Recordset::rememberLook(quint64 generation, qint64 dataVersion) {
    seenGeneration_ = generation;
    seenDataVersion_ = dataVersion;
    // standAlone_ is kept for tracksOwnWrite, which lets an own write keep the look current only
    // when it is true.
    standAlone_ = connection_->rowsStandAlone(table_);
}

// After a look nothing has changed but what the cursor's own writes did to the rows they
// name, which the cursor applies to its row ids itself: its ids are then still those a
// look would leave (each there, each once).
bool Recordset::tracksOwnWrite() const {
    return standAlone_ && connection_->generation() == seenGeneration_;
}

void Recordset::ownWriteDone(bool tracked) {
    // Adopts the generation the cursor's own write left, so the next prune skips the table read.
    // An untracked write keeps the old generation, and the next prune reads the ids.
    if (tracked)
        seenGeneration_ = connection_->generation();
}

void Recordset::dropGoneRows() {
    // Reads every row id now in the table; keys_ keeps its own order and is only filtered by this
    // set.
    QSet<qint64> alive;
    {
        QSqlQuery query =
            connection_->read(QStringLiteral("SELECT rowid FROM %1").arg(quoteIdentifier(table_)));
        while (query.next())
            alive.insert(query.value(0).toLongLong());
    }
    // Removed counts as on a row: its position_ marks where the deleted row stood, and that must
    // shift too.
    const bool onRow = place_ == Place::Row || place_ == Place::Removed;
    QList<qint64> kept;
    int newPosition = 0;
    bool currentGone = false;
    // A row added by a transaction that was undone leaves its row id to the next row added:
    // only the last place of a row id is its row.
    QSet<qint64> later;
    // Walking backwards keeps only the last place of a repeated id. With keys 5,7,5 and both ids
    // alive, 7 and the second 5 are kept.
    QList<bool> keep(keys_.size());
    for (qsizetype i = keys_.size() - 1; i >= 0; --i) {
        keep[i] = alive.contains(keys_[i]) && !later.contains(keys_[i]);
        later.insert(keys_[i]);
    }
    for (int i = 0; i < keys_.size(); ++i) {
        // The new position is the number of kept ids before the current one. With keys 4,5,6,
        // position 2 and id 5 gone, the cursor ends at 1, on row 6.
        if (onRow && i == position_) {
            newPosition = int(kept.size());
            currentGone = !keep[i];
        }
        if (keep[i])
            kept.append(keys_[i]);
    }
    // After a Delete of the last row, position_ equals the old size; it then points past every
    // kept id.
    if (onRow && position_ >= keys_.size())
        newPosition = int(kept.size());
    keys_ = kept;
    if (onRow) {
        position_ = newPosition;
        // The current row itself vanished, so MoveNext will land on the row that slid into
        // position_.
        if (currentGone)
            place_ = Place::Removed;
    }
}

// Every move, find, AddNew, Edit and Delete calls this, so leaving a row drops any unsaved values
// without a word.
void Recordset::discardChange() {
    editMode_ = EditMode::None;
    changes_.clear();
}

void Recordset::FindFirst(const QString& column, const QVariant& value) {
    requireOpen();
    const int index = columnIndex(column);
    discardChange();
    // A query cursor searches its snapshot with sameValue; a table cursor asks the database,
    // binding the value converted to the column's type.
    if (table_.isEmpty()) {
        for (int i = 0; i < snapshot_.size(); ++i) {
            if (sameValue(snapshot_[i].value(index), value)) {
                noMatch_ = false;
                placeAt(i);
                return;
            }
        }
        noMatch_ = true;
        return;
    }
    // Pruning first means the search walks only ids still in the table.
    prune();
    QSet<qint64> matching;
    {
        const FieldDef& field = columns_[index];
        QSqlQuery query = connection_->read(QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?")
                                                .arg(quoteIdentifier(table_), quoteIdentifier(field.name)),
                                            {dbdetail::toColumnValue(field, value)});
        while (query.next())
            matching.insert(query.value(0).toLongLong());
    }
    // The first match in the cursor's own order wins; ids the query returns that keys_ lacks are
    // skipped.
    for (int i = 0; i < keys_.size(); ++i) {
        if (matching.contains(keys_[i])) {
            noMatch_ = false;
            placeAt(i);
            return;
        }
    }
    // On no match the cursor stays where it was; only noMatch_ changes.
    noMatch_ = true;
}

void Recordset::MoveFirst() {
    requireOpen();
    discardChange();
    prune();
    // An empty cursor throws 3021 here rather than going to AfterLast.
    if (rowCount() == 0)
        throw DbError(dberr::NoCurrentRow, QStringLiteral("There is no row to move to."));
    placeAt(0);
}

void Recordset::MoveLast() {
    requireOpen();
    discardChange();
    prune();
    if (rowCount() == 0)
        throw DbError(dberr::NoCurrentRow, QStringLiteral("There is no row to move to."));
    placeAt(rowCount() - 1);
}

void Recordset::MoveNext() {
    requireOpen();
    discardChange();
    prune();
    // From the last row, placeAt(position_ + 1) gives AfterLast, so Eof turns true and the next
    // MoveNext throws 3021.
    switch (place_) {
    case Place::AfterLast:
        throw DbError(dberr::NoCurrentRow, QStringLiteral("The cursor is past its last row."));
    case Place::BeforeFirst:
        placeAt(0);
        break;
    case Place::Row:
        placeAt(position_ + 1);
        break;
    case Place::Removed:
        // The row after a removed one took its place.
        placeAt(position_);
        break;
    }
}

void Recordset::MovePrevious() {
    requireOpen();
    discardChange();
    prune();
    // From a Removed place, position_ - 1 is the row before the deleted one; from the first row it
    // gives BeforeFirst.
    switch (place_) {
    case Place::BeforeFirst:
        throw DbError(dberr::NoCurrentRow, QStringLiteral("The cursor is before its first row."));
    case Place::AfterLast:
        placeAt(rowCount() - 1);
        break;
    case Place::Row:
    case Place::Removed:
        placeAt(position_ - 1);
        break;
    }
}

// An empty cursor is both Eof and Bof whatever place_ says. Neither prunes, so rows others deleted
// still count until the next move.
bool Recordset::Eof() const {
    return place_ == Place::AfterLast || rowCount() == 0;
}
bool Recordset::Bof() const {
    return place_ == Place::BeforeFirst || rowCount() == 0;
}
int Recordset::RecordCount() {
    requireOpen();
    prune();
    return rowCount();
}

// The order matters: a pending value wins, a row being added reads as what fromColumnValue makes
// of no value, then the place is checked, then the snapshot or a fresh SELECT by rowid answers.
QVariant Recordset::readColumn(int column) const {
    requireOpen();
    const FieldDef& field = columns_[column];
    if (editMode_ != EditMode::None && changes_.contains(column))
        return dbdetail::fromColumnValue(field, changes_.value(column));
    if (editMode_ == EditMode::Adding)
        return dbdetail::fromColumnValue(field, QVariant());
    if (place_ == Place::Removed)
        throw DbError(dberr::RowDeleted, QStringLiteral("The current row was deleted."));
    if (place_ != Place::Row)
        throw DbError(dberr::NoCurrentRow, QStringLiteral("There is no current row."));
    if (table_.isEmpty())
        return snapshot_[position_].value(column);
    // While editing, editKey_ is read, so the row chosen at Edit answers.
    QSqlQuery query = connection_->read(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                            .arg(quoteIdentifier(field.name), quoteIdentifier(table_)),
                                        {editMode_ == EditMode::Editing ? editKey_ : currentKey()});
    // No row with that id means it was deleted since the cursor last pruned.
    if (!query.next())
        throw DbError(dberr::RowDeleted, QStringLiteral("The current row was deleted."));
    return dbdetail::fromColumnValue(field, query.value(0));
}

// The value is converted when set, so whatever toColumnValue rejects fails here rather than at
// Update; a second write to a column replaces the first.
void Recordset::writeColumn(int column, const QVariant& value) {
    requireOpen();
    if (readOnly_)
        throw DbError(dberr::ReadOnlyCursor, QStringLiteral("This cursor cannot change rows."));
    if (editMode_ == EditMode::None)
        throw DbError(dberr::UpdateWithoutEdit, QStringLiteral("No row is being added or edited."));
    changes_.insert(column, dbdetail::toColumnValue(columns_[column], value));
}

void Recordset::AddNew() {
    requireOpen();
    if (readOnly_)
        throw DbError(dberr::ReadOnlyCursor, QStringLiteral("This cursor cannot add rows."));
    // AddNew needs no current row and leaves the place untouched.
    discardChange();
    editMode_ = EditMode::Adding;
}

void Recordset::Edit() {
    requireOpen();
    if (readOnly_)
        throw DbError(dberr::ReadOnlyCursor, QStringLiteral("This cursor cannot change rows."));
    discardChange();
    prune();
    if (place_ == Place::Removed)
        throw DbError(dberr::RowDeleted, QStringLiteral("The current row was deleted."));
    if (place_ != Place::Row)
        throw DbError(dberr::NoCurrentRow, QStringLiteral("There is no current row to edit."));
    editMode_ = EditMode::Editing;
    // The row id is captured now, and Update writes to that id.
    editKey_ = currentKey();
}

void Recordset::Update() {
    requireOpen();
    if (editMode_ == EditMode::None)
        throw DbError(dberr::UpdateWithoutEdit, QStringLiteral("No row is being added or edited."));
    const QString table = quoteIdentifier(table_);
    if (editMode_ == EditMode::Adding) {
        // Boolean columns hold false rather than no value, also when not set.
        QHash<int, QVariant> row = changes_;
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].type == FieldType::Boolean && !row.contains(i))
                row.insert(i, 0);
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (int i = 0; i < columns_.size(); ++i) {
            if (!row.contains(i))
                continue;
            names.append(quoteIdentifier(columns_[i].name));
            marks.append(QStringLiteral("?"));
            values.append(row.value(i));
        }
        // With no values to store, DEFAULT VALUES still inserts a row, since the column list
        // cannot be empty.
        const QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                  .arg(table, names.join(QLatin1String(", ")),
                                                       marks.join(QLatin1String(", ")));
        // Taken before run(), since ownWriteDone then adopts whatever generation the write leaves.
        const bool tracked = tracksOwnWrite();
        QSqlQuery query = connection_->run(sql, values);
        // The new row joins the end of this cursor's ids so moves reach it; the cursor stays where
        // it was.
        keys_.append(query.lastInsertId().toLongLong());
        ownWriteDone(tracked);
        discardChange();
        return;
    }
    // An Edit with no values set stores nothing and succeeds.
    if (!changes_.isEmpty()) {
        QStringList assignments;
        QVariantList values;
        for (auto it = changes_.cbegin(); it != changes_.cend(); ++it) {
            assignments.append(QStringLiteral("%1 = ?").arg(quoteIdentifier(columns_[it.key()].name)));
            values.append(it.value());
        }
        values.append(editKey_);
        const bool tracked = tracksOwnWrite();
        QSqlQuery query = connection_->run(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                               .arg(table, assignments.join(QLatin1String(", "))),
                                           values);
        // Zero rows changed means the row was deleted between Edit and Update; the throw skips
        // discardChange, so the pending values stay.
        if (query.numRowsAffected() == 0)
            throw DbError(dberr::RowDeleted, QStringLiteral("The row being edited was deleted."));
        ownWriteDone(tracked);
    }
    discardChange();
}

void Recordset::CancelUpdate() {
    // Skips requireOpen, so it also works on a closed cursor.
    discardChange();
}

void Recordset::Delete() {
    requireOpen();
    if (readOnly_)
        throw DbError(dberr::ReadOnlyCursor, QStringLiteral("This cursor cannot delete rows."));
    discardChange();
    prune();
    if (place_ == Place::Removed)
        throw DbError(dberr::RowDeleted, QStringLiteral("The current row was deleted."));
    if (place_ != Place::Row)
        throw DbError(dberr::NoCurrentRow, QStringLiteral("There is no current row to delete."));
    const bool tracked = tracksOwnWrite();
    connection_->run(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdentifier(table_)),
                     {currentKey()});
    // The id leaves keys_ at once while position_ stays, so the following row now sits at
    // position_ and MoveNext lands there.
    keys_.removeAt(position_);
    ownWriteDone(tracked);
    place_ = Place::Removed;
}

void Recordset::Close() {
    // Only this cursor closes; the shared connection stays open for the database and its other
    // cursors.
    closed_ = true;
    discardChange();
}

bool Recordset::isOpen() const {
    return !closed_ && connection_ && connection_->isOpen();
}

} // namespace talvex::platform
