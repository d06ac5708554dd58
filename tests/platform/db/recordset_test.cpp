// Cursor behaviour the settings code relies on: order, the current row through adding,
// editing and deleting, finding, and how values are converted to the column types.
#include "dbtestutil.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace talvex::platform;
using talvex::testing::dbErrorOf;

namespace {

// Gives each test a new database file in its own temporary folder, with table T holding one Text,
// one Integer and one Boolean column.
class Cursors : public ::testing::Test {
protected:
    void SetUp() override {
        db = CreateDatabase(QDir(dir.path()).filePath("cursors.mdb"));
        TableDef t = db.CreateTableDef("T");
        t.AppendField(t.CreateField("Name", FieldType::Text));
        t.AppendField(t.CreateField("N", FieldType::Integer));
        t.AppendField(t.CreateField("Flag", FieldType::Boolean));
        db.AppendTableDef(t);
    }
    // Adds one row and leaves Flag without a value. The cursor does not move to the new row, as
    // the tests below rely on.
    void add(Recordset& cursor, const QString& name, int n) {
        cursor.AddNew();
        cursor.setValue("Name", name);
        cursor.setValue("N", n);
        cursor.Update();
    }
    // Walks from the first row to Eof, so it leaves the cursor past the last row. The RecordCount
    // check avoids MoveFirst on an empty cursor, where it throws NoCurrentRow.
    QStringList names(Recordset& cursor) {
        QStringList all;
        if (cursor.RecordCount() == 0)
            return all;
        for (cursor.MoveFirst(); !cursor.Eof(); cursor.MoveNext())
            all.append(cursor.value("Name").toString());
        return all;
    }
    QTemporaryDir dir;
    Database db;
};

} // namespace

TEST_F(Cursors, AnEmptyCursorHasNoCurrentRowAndAddingKeepsItSo) {
    auto cursor = db.OpenRecordset("T");
    EXPECT_TRUE(cursor->Eof());
    EXPECT_TRUE(cursor->Bof());
    // An unknown column is reported before the missing row.
    EXPECT_EQ(dbErrorOf([&] { cursor->value("Nope"); }), dberr::NoSuchItem);
    // Eof and Bof both hold on an empty cursor, so reading, MoveFirst and Edit all report
    // NoCurrentRow.
    EXPECT_EQ(dbErrorOf([&] { cursor->value("Name"); }), dberr::NoCurrentRow);
    EXPECT_EQ(dbErrorOf([&] { cursor->MoveFirst(); }), dberr::NoCurrentRow);
    EXPECT_EQ(dbErrorOf([&] { cursor->Edit(); }), dberr::NoCurrentRow);

    add(*cursor, "first", 1);
    EXPECT_EQ(cursor->RecordCount(), 1);
    // Adding a row leaves the cursor where it was, here still without a current row; only
    // MoveFirst puts it on "first".
    EXPECT_EQ(dbErrorOf([&] { cursor->value("Name"); }), dberr::NoCurrentRow);
    cursor->MoveFirst();
    EXPECT_EQ(cursor->value("Name").toString(), "first");
}

TEST_F(Cursors, RowsKeepInsertionOrderAndUpdateLeavesTheCurrentRow) {
    auto cursor = db.OpenRecordset("T");
    // The rows are inserted out of alphabetical order to show that a walk returns them in
    // insertion order.
    for (const char* name : {"b", "a", "c"})
        add(*cursor, name, 0);
    EXPECT_EQ(names(*cursor), QStringList({"b", "a", "c"}));

    // A newly opened cursor stands on its first row.
    auto fresh = db.OpenRecordset("T");
    EXPECT_EQ(fresh->value("Name").toString(), "b");
    fresh->MoveNext();
    // The cursor stands on "a" when adding and stays there; the new row "d" is appended at the
    // end.
    add(*fresh, "d", 0);
    EXPECT_EQ(fresh->value("Name").toString(), "a");
    fresh->Edit();
    fresh->setValue("N", 5);
    // Update after Edit stores N=5 and keeps "a" as the current row.
    fresh->Update();
    EXPECT_EQ(fresh->value("Name").toString(), "a");
    EXPECT_EQ(fresh->value("N").toInt(), 5);
    fresh->MoveLast();
    EXPECT_EQ(fresh->value("Name").toString(), "d");
    // From "d", the first MoveNext reaches Eof and the second throws NoCurrentRow; Eof stays true.
    EXPECT_EQ(dbErrorOf([&] {
                  fresh->MoveNext();
                  fresh->MoveNext();
              }),
              dberr::NoCurrentRow);
    EXPECT_TRUE(fresh->Eof());
}

TEST_F(Cursors, FindFirstTakesTheFirstMatchAndLeavesTheRowOnNoMatch) {
    auto cursor = db.OpenRecordset("T");
    add(*cursor, "k", 1);
    // A value containing a quote mark must be found like any other value.
    add(*cursor, "it's", 2);
    add(*cursor, "k", 3);
    cursor->FindFirst("Name", "k");
    EXPECT_FALSE(cursor->NoMatch());
    EXPECT_EQ(cursor->value("N").toInt(), 1);
    cursor->FindFirst("Name", "it's");
    EXPECT_FALSE(cursor->NoMatch());
    EXPECT_EQ(cursor->value("N").toInt(), 2);
    cursor->FindFirst("Name", "K"); // exact comparison
    EXPECT_TRUE(cursor->NoMatch());
    // After no match the cursor stays on the row it was on, the one with N=2.
    EXPECT_EQ(cursor->value("N").toInt(), 2);
    // Searching the integer column for 3 finds the third row, which is also named "k".
    cursor->FindFirst("N", 3);
    EXPECT_EQ(cursor->value("Name").toString(), "k");
    // An unknown column throws NoSuchItem instead of setting NoMatch.
    EXPECT_EQ(dbErrorOf([&] { cursor->FindFirst("Nope", 1); }), dberr::NoSuchItem);
}

TEST_F(Cursors, DeletingWhileWalkingAndRowsDeletedByOthers) {
    auto cursor = db.OpenRecordset("T");
    for (int i = 0; i < 5; ++i)
        add(*cursor, QString("r%1").arg(i), i);
    // The classic clearing loop: delete, move on, until the end.
    auto filtered = db.OpenRecordset("T", "N", 2);
    // This cursor holds only r2. It is opened before the deletions below and is used later to
    // delete that row.
    ASSERT_EQ(filtered->RecordCount(), 1);
    auto odd = db.OpenQuery(R"(SELECT "Name" FROM "T" WHERE "N" % 2 = 1)");
    // Any SELECT can back a cursor; N % 2 = 1 matches r1 and r3.
    EXPECT_EQ(odd->RecordCount(), 2);

    cursor->MoveFirst();
    cursor->MoveNext();
    // Deletes r1. The cursor keeps standing on the deleted row, so reading it throws RowDeleted
    // until the cursor moves.
    cursor->Delete();
    EXPECT_EQ(dbErrorOf([&] { cursor->value("Name"); }), dberr::RowDeleted);
    cursor->MoveNext();
    // MoveNext from the deleted r1 lands on its successor, r2.
    EXPECT_EQ(cursor->value("Name").toString(), "r2");

    // Another cursor deletes the current row and the last one.
    filtered->Delete();
    // filtered deletes r2, the main cursor's current row, and the statement deletes r4. Five rows
    // minus r1, r2 and r4 leaves r0 and r3, so RecordCount is 2.
    db.Execute(R"(DELETE FROM "T" WHERE "N" = ?)", {4});
    EXPECT_EQ(dbErrorOf([&] { cursor->value("Name"); }), dberr::RowDeleted);
    EXPECT_EQ(cursor->RecordCount(), 2);
    // Moving on from the deleted r2 reaches r3.
    cursor->MoveNext();
    EXPECT_EQ(cursor->value("Name").toString(), "r3");
    EXPECT_EQ(names(*cursor), QStringList({"r0", "r3"}));

    auto all = db.OpenRecordset("T");
    // Each Delete leaves the cursor on the deleted row, and MoveNext steps to the next remaining
    // one until Eof is reached after the last.
    while (!all->Eof()) {
        all->Delete();
        all->MoveNext();
    }
    EXPECT_EQ(db.OpenRecordset("T")->RecordCount(), 0);
}

TEST_F(Cursors, ChangesNeedAddNewOrEditAndReadOnlyCursorsRefuseThem) {
    auto cursor = db.OpenRecordset("T");
    // Without a prior AddNew or Edit, both setValue and Update throw UpdateWithoutEdit.
    EXPECT_EQ(dbErrorOf([&] { cursor->setValue("N", 1); }), dberr::UpdateWithoutEdit);
    EXPECT_EQ(dbErrorOf([&] { cursor->Update(); }), dberr::UpdateWithoutEdit);
    add(*cursor, "x", 1);

    auto readOnly = db.OpenRecordset("T", RecordsetAccess::ReadOnly);
    auto query = db.OpenQuery(R"(SELECT "Name" FROM "T")");
    // A cursor opened ReadOnly and one over a query both refuse every change with ReadOnlyCursor,
    // yet both stand on "x" and read it.
    for (Recordset* r : {readOnly.get(), query.get()}) {
        EXPECT_EQ(dbErrorOf([&] { r->AddNew(); }), dberr::ReadOnlyCursor);
        EXPECT_EQ(dbErrorOf([&] { r->Edit(); }), dberr::ReadOnlyCursor);
        EXPECT_EQ(dbErrorOf([&] { r->Delete(); }), dberr::ReadOnlyCursor);
        EXPECT_EQ(r->value("Name").toString(), "x");
    }

    // A refused row stays pending until cancelled or moved away from; nothing is stored.
    cursor->AddNew();
    cursor->setValue("Name", "");
    // An empty Name is refused with ZeroLength. The row stays pending, so the later setValue and
    // Update calls retry the same new row.
    EXPECT_EQ(dbErrorOf([&] { cursor->Update(); }), dberr::ZeroLength);
    cursor->setValue("Name", QString(TextFieldMaxLength + 1, 'y'));
    EXPECT_EQ(dbErrorOf([&] { cursor->Update(); }), dberr::ValueTooLong);
    // Exactly TextFieldMaxLength characters are accepted; one more gives ValueTooLong. Only one
    // row is added, so RecordCount becomes 2.
    cursor->setValue("Name", QString(TextFieldMaxLength, 'y'));
    cursor->Update();
    EXPECT_EQ(cursor->RecordCount(), 2);

    cursor->MoveFirst();
    cursor->Edit();
    cursor->setValue("N", 9);
    EXPECT_EQ(cursor->value("N").toInt(), 9); // the pending value reads back
    cursor->MoveFirst();                      // moving discards it
    // The first row's stored N, 1, reads back because the pending 9 was dropped by the move.
    EXPECT_EQ(cursor->value("N").toInt(), 1);

    cursor->Close();
    // After Close, every access throws ObjectClosed.
    EXPECT_EQ(dbErrorOf([&] { cursor->value("N"); }), dberr::ObjectClosed);
}

TEST_F(Cursors, ValuesAreConvertedToTheColumnType) {
    TableDef t = db.CreateTableDef("V");
    for (FieldType type : {FieldType::Boolean, FieldType::Integer, FieldType::Long, FieldType::Single,
                           FieldType::Double, FieldType::Text, FieldType::Memo})
        t.AppendField(t.CreateField(QString("F%1").arg(int(type)), type, true));
    db.AppendTableDef(t);
    auto cursor = db.OpenRecordset("V");
    const auto column = [](FieldType type) { return QString("F%1").arg(int(type)); };

    // Integer accepts -32768..32767, so 32768 overflows. Long overflows at 2147483648, and Single
    // overflows at 1e39. Fractions round half to even (2.5 gives 2, 3.5 gives 4), and true is
    // stored as -1. Strings are trimmed and parsed, and Text stores numbers and booleans as text.
    const struct {
        FieldType type;
        QVariant in;
        QVariant out; // invalid: refused with `error`
        int error;
    } cases[] = {
        {FieldType::Integer, 32767, 32767, 0},
        {FieldType::Integer, -32768, -32768, 0},
        {FieldType::Integer, 32768, {}, dberr::NumericOverflow},
        {FieldType::Integer, " 12 ", 12, 0},
        {FieldType::Integer, 2.5, 2, 0}, // half to even
        {FieldType::Integer, 3.5, 4, 0},
        {FieldType::Integer, true, -1, 0},
        {FieldType::Integer, "abc", {}, dberr::ConversionError},
        {FieldType::Long, 2147483647, 2147483647, 0},
        {FieldType::Long, qint64(2147483648), {}, dberr::NumericOverflow},
        {FieldType::Single, 9.75, 9.75f, 0},
        {FieldType::Single, "9.5", 9.5f, 0},
        {FieldType::Single, 1e39, {}, dberr::NumericOverflow},
        {FieldType::Double, 0.1 + 0.2, 0.1 + 0.2, 0},
        {FieldType::Boolean, 5, true, 0},
        {FieldType::Boolean, 0, false, 0},
        {FieldType::Boolean, "False", false, 0},
        {FieldType::Boolean, "maybe", {}, dberr::ConversionError},
        {FieldType::Text, 9.5, "9.5", 0},
        {FieldType::Text, true, "True", 0},
        {FieldType::Text, QString(), "", 0}, // text, also when empty, is never "no value"
        {FieldType::Memo, QString(4000, 'm'), QString(4000, 'm'), 0},
    };
    // Each case starts its own AddNew. On success MoveLast reaches the row just stored, since
    // Update leaves the cursor where it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 <- %2").arg(column(c.type), c.in.toString()).toStdString());
        cursor->AddNew();
        const int error = dbErrorOf([&] {
            cursor->setValue(column(c.type), c.in);
            cursor->Update();
        });
        EXPECT_EQ(error, c.error);
        if (error)
            continue;
        cursor->MoveLast();
        const QVariant read = cursor->value(column(c.type));
        EXPECT_EQ(read, c.out) << read.typeName();
        // The type is compared too, so a Single must read back as float rather than double.
        EXPECT_EQ(read.metaType(), c.out.metaType());
    }

    // No value: numbers and text read as null, a Boolean as false.
    cursor->AddNew();
    // Only the Long column is set, and it is set to null; the other columns get no value at all.
    cursor->setValue(column(FieldType::Long), QVariant());
    cursor->Update();
    cursor->MoveLast();
    EXPECT_TRUE(cursor->value(column(FieldType::Long)).isNull());
    EXPECT_TRUE(cursor->value(column(FieldType::Text)).isNull());
    EXPECT_EQ(cursor->value(column(FieldType::Boolean)), QVariant(false));
}

TEST_F(Cursors, RowsDeletedThroughAnotherConnectionAreDroppedAtTheNextMove) {
    auto cursor = db.OpenRecordset("T");
    for (int i = 0; i < 4; ++i)
        add(*cursor, QString("r%1").arg(i), i);
    cursor->MoveFirst();
    cursor->MoveNext();

    // A second connection to the same file, so its changes reach the cursor only through the file.
    Database other = OpenDatabase(db.path());
    // Removes r1, the cursor's current row, and r2, its successor.
    other.Execute(R"(DELETE FROM "T" WHERE "N" IN (1, 2))");
    auto elsewhere = other.OpenRecordset("T");
    add(*elsewhere, "added elsewhere", 9);

    // The cursor notices that r1 is gone. The next move skips r2 too and lands on r3.
    EXPECT_EQ(dbErrorOf([&] { cursor->value("Name"); }), dberr::RowDeleted);
    cursor->MoveNext();
    EXPECT_EQ(cursor->value("Name").toString(), "r3");
    // The row added through the other connection does not appear in this cursor's walk.
    EXPECT_EQ(names(*cursor), QStringList({"r0", "r3"}));
}

// A cursor's own write may reach rows besides its own: through a trigger, a unique column
// that replaces, or a new row id. The cursor lists what such a write left.
TEST_F(Cursors, OwnWritesThatReachOtherRowsAreSeenAtTheNextMove) {
    // Returns a write that adds one row with the given name; it fills the table and also serves as
    // a case's write.
    const auto addName = [](const char* name) {
        return [name](Recordset& cursor) {
            cursor.AddNew();
            cursor.setValue("Name", name);
            cursor.Update();
        };
    };
    // For each case, W is rebuilt with rows a, b and c, and the write is applied with the cursor
    // on a. The result is then compared with the cursor's own list and with the list of a newly
    // opened cursor.
    const struct {
        const char* what;
        const char* table;
        const char* trigger;                   // or nullptr
        std::function<void(Recordset&)> write; // on the first row
        QStringList left;
        QStringList reopened; // as a cursor opened afterwards lists them
    } cases[] = {
        {"a trigger keeps one row per name",
         R"(CREATE TABLE "W" ("Name" TEXT))",
         R"(CREATE TRIGGER "one per name" AFTER INSERT ON "W" BEGIN
              DELETE FROM "W" WHERE "Name" = NEW."Name" AND rowid <> NEW.rowid; END)",
         addName("b"),
         {"a", "c", "b"},
         {"a", "c", "b"}},
        {"a unique name replaces the row holding it",
         R"(CREATE TABLE "W" ("Name" TEXT UNIQUE ON CONFLICT REPLACE))",
         nullptr,
         addName("b"),
         {"a", "c", "b"},
         {"a", "c", "b"}},
        {"a trigger deletes the row after a deleted one",
         R"(CREATE TABLE "W" ("Name" TEXT))",
         R"(CREATE TRIGGER "with the next" AFTER DELETE ON "W" BEGIN
              DELETE FROM "W" WHERE rowid = OLD.rowid + 1; END)",
         [](Recordset& cursor) { cursor.Delete(); },
         {"c"},
         {"c"}},
        {"a new row id takes the row out of the cursor",
         R"(CREATE TABLE "W" ("Id" INTEGER PRIMARY KEY, "Name" TEXT))",
         nullptr,
         [](Recordset& cursor) {
             // Giving a the id 10 places it after c in id order. This cursor drops it, while a
             // cursor opened afterwards lists it last.
             cursor.Edit();
             cursor.setValue("Id", 10);
             cursor.Update();
         },
         {"b", "c"},
         {"b", "c", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Dropping the table also drops its triggers, so each case starts from its own definition.
        db.Execute(R"(DROP TABLE IF EXISTS "W")");
        db.Execute(c.table);
        if (c.trigger)
            db.Execute(c.trigger);
        auto cursor = db.OpenRecordset("W");
        for (const char* name : {"a", "b", "c"})
            addName(name)(*cursor);
        // Every case's write acts on a, the first row.
        cursor->MoveFirst();
        c.write(*cursor);
        EXPECT_EQ(names(*cursor), c.left);
        // A new cursor shows what the file holds; in the id case this differs from what the old
        // cursor kept.
        EXPECT_EQ(names(*db.OpenRecordset("W")), c.reopened);
    }
}
