// Transactions: writes between start and commit are stored together or not at all, as a
// second connection to the file sees it; nested ones are undone alone.
#include "dbtestutil.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace talvex::platform;
using talvex::testing::dbErrorOf;
using talvex::testing::rawQuery;

namespace {

class Transactions : public ::testing::Test {
protected:
    void SetUp() override {
        path = QDir(dir.path()).filePath("transactions.mdb");
        db = CreateDatabase(path);
        TableDef t = db.CreateTableDef("T");
        t.AppendField(t.CreateField("Name", FieldType::Text));
        db.AppendTableDef(t);
        cursor = db.OpenRecordset("T");
        add("old");
    }
    void add(const QString& name) {
        cursor->AddNew();
        cursor->setValue("Name", name);
        cursor->Update();
    }
    // The rows as another program sees the file.
    QStringList stored() const { return rawQuery(path, R"(SELECT "Name" FROM "T" ORDER BY rowid)"); }
    QStringList seenByCursor() {
        QStringList names;
        if (cursor->RecordCount() == 0)
            return names;
        for (cursor->MoveFirst(); !cursor->Eof(); cursor->MoveNext())
            names.append(cursor->value("Name").toString());
        return names;
    }

    QTemporaryDir dir;
    QString path;
    Database db;
    std::unique_ptr<Recordset> cursor;
};

} // namespace

TEST_F(Transactions, AFailureHalfWayLeavesTheOldRowsAndACommitStoresAll) {
    // Many rows, the last refused (text longer than a Text column holds): none is stored.
    const int error = dbErrorOf([&] {
        Transaction transaction(db);
        db.Execute(R"(DELETE FROM "T")");
        for (int i = 0; i < 500; ++i)
            add(QString("new %1").arg(i));
        EXPECT_EQ(stored(), QStringList({"old"})) << "nothing is seen before the commit";
        add(QString(300, u'x'));
        transaction.commit();
    });
    EXPECT_EQ(error, dberr::ValueTooLong);
    EXPECT_EQ(stored(), QStringList({"old"}));
    EXPECT_EQ(seenByCursor(), QStringList({"old"}));

    // The cursor covers the rows added after the undone ones once each.
    {
        Transaction transaction(db);
        add("a");
        add("b");
        transaction.commit();
    }
    EXPECT_EQ(stored(), QStringList({"old", "a", "b"}));
    EXPECT_EQ(seenByCursor(), QStringList({"old", "a", "b"}));
}

TEST_F(Transactions, AnInnerTransactionIsUndoneAloneAndStoredOnlyWithTheOuter) {
    {
        Transaction outer(db);
        add("outer 1");
        {
            Transaction inner(db);
            add("inner, undone");
        }
        {
            Transaction inner(db);
            add("inner, kept");
            inner.commit();
        }
        add("outer 2");
        EXPECT_EQ(stored(), QStringList({"old"}));
        outer.commit();
    }
    EXPECT_EQ(stored(), QStringList({"old", "outer 1", "inner, kept", "outer 2"}));

    // A transaction whose database closed under it ends without a word; the next one works.
    {
        Transaction cut(db);
        add("lost");
        db.Close();
    }
    db = OpenDatabase(path);
    cursor = db.OpenRecordset("T");
    EXPECT_EQ(stored(), QStringList({"old", "outer 1", "inner, kept", "outer 2"}));
    Transaction again(db);
    add("after");
    again.commit();
    EXPECT_EQ(stored().last(), "after");
    EXPECT_EQ(dbErrorOf([] { Transaction unset{Database()}; }), dberr::ObjectNotSet);
}

TEST_F(Transactions, RowsAddedWhileWalkingAndUndoneLeaveTheWalkOnce) {
    // The cursor looks at its rows after the undo, or first adds the rows that take the
    // undone rows' ids.
    for (const bool lookAfterUndo : {true, false}) {
        SCOPED_TRACE(lookAfterUndo ? "looked after the undo" : "added at once");
        db.Execute(R"(DELETE FROM "T")");
        cursor = db.OpenRecordset("T");
        add("old");
        cursor->MoveFirst();
        {
            Transaction transaction(db);
            add("undone 1");
            add("undone 2");
            cursor->MoveLast();
            EXPECT_EQ(cursor->value("Name").toString(), "undone 2");
        }
        EXPECT_EQ(dbErrorOf([&] { cursor->value("Name"); }), dberr::RowDeleted);
        if (lookAfterUndo) {
            EXPECT_EQ(cursor->RecordCount(), 1);
        }
        add("kept 1");
        add("kept 2");
        EXPECT_EQ(seenByCursor(), QStringList({"old", "kept 1", "kept 2"}));
        EXPECT_EQ(stored(), QStringList({"old", "kept 1", "kept 2"}));
    }
}
