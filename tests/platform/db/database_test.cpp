// The engine's files and table definitions: creating and opening files, the column types
// and constraints written into them, and the errors for files that are not databases.
#include "dbtestutil.h"
#include "platform/db/database.h"
#include "platform/db/databasewriter.h"
#include "platform/db/recordset.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>

using namespace talvex::platform;
using talvex::testing::dbErrorOf;
using talvex::testing::rawColumns;
using talvex::testing::rawQuery;
using talvex::testing::readFileBytes;

namespace {

// The ASSERT only returns from this helper, so a failed open records the failure but the calling
// test goes on and writes nothing.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A new file with one table "T" of one column "N" (Long), open.
Database makeNumbersFile(const QString& path) {
    Database db = CreateDatabase(path);
    TableDef t = db.CreateTableDef("T");
    t.AppendField(t.CreateField("N", FieldType::Long));
    db.AppendTableDef(t);
    return db;
}

// Each test gets its own temporary folder, and QTemporaryDir removes it with everything in it when
// the fixture is destroyed.
class DatabaseFiles : public ::testing::Test {
protected:
    // This only builds a path inside the test's folder; nothing is created on disk.
    QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(DatabaseFiles, CreateMakesAFileThatOpensAndRefusesAnExistingOne) {
    const QString path = file("new.mdb");
    {
        Database db = CreateDatabase(path);
        EXPECT_TRUE(db.isOpen());
        EXPECT_EQ(db.applicationId(), TalvexApplicationId);
        EXPECT_TRUE(db.TableDefNames().isEmpty());
    }
    // A refused create must leave the file untouched, so the whole content is compared, not only
    // the error number.
    const QByteArray before = readFileBytes(path);
    EXPECT_EQ(dbErrorOf([&] { CreateDatabase(path); }), dberr::AlreadyExists);
    EXPECT_EQ(readFileBytes(path), before);
    // Opening again after the refused create shows the file still works and still carries the
    // application id.
    Database again = OpenDatabase(path);
    EXPECT_TRUE(again.isOpen());
    EXPECT_EQ(again.applicationId(), TalvexApplicationId);
}

TEST_F(DatabaseFiles, FilesThatAreNoDatabaseAreRefusedAndLeftAlone) {
    EXPECT_EQ(dbErrorOf([&] { OpenDatabase(file("missing.mdb")); }), dberr::FileNotFound);
    // The error alone cannot show this, because a create-on-open would still leave an empty
    // database file behind.
    EXPECT_FALSE(QFile::exists(file("missing.mdb"))) << "opening must never create the file";
    // A missing folder gives InvalidPath, while an existing folder that cannot be written gives
    // CannotWrite in the last test.
    EXPECT_EQ(dbErrorOf([&] { CreateDatabase(file("no-such-folder/new.mdb")); }), dberr::InvalidPath);

    // The damaged case starts from a real database so that its header is genuine and only the
    // bytes after it are ruined.
    QByteArray damaged;
    {
        Database db = CreateDatabase(file("source.mdb"));
        TableDef t = db.CreateTableDef("T");
        t.AppendField(t.CreateField("A", FieldType::Memo, true));
        db.AppendTableDef(t);
        // Three rows of 100 characters give the file a table with data in it, not just an empty
        // schema.
        for (int i = 0; i < 3; ++i)
            db.Execute(R"(INSERT INTO "T" ("A") VALUES (?))", {QString(100, QChar('x'))});
    }
    // The bytes are read after the block, so every write made through `db` is already in them.
    damaged = readFileBytes(file("source.mdb"));
    // The schema page overwritten: the file still starts like a database.
    for (int i = 100; i < 4096; ++i)
        damaged[i] = char(0xA5);

    // Every case becomes a file of its own, and each must be refused with NotADatabase and stay
    // byte for byte as written.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"text file", QByteArray("Key=value\r\nAnother line of an unrelated text file\r\n").repeated(20)},
        {"random bytes", QByteArray::fromHex("00ff13377ac0ffee").repeated(512)},
        {"damaged database", damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.name) + ".mdb");
        writeFile(path, c.bytes);
        // Opening alone may succeed on a file whose header looks right, so the integrity check
        // runs in the same call. dbErrorOf gives 0 when nothing is thrown, which makes a file that
        // opens and passes the check fail the expectation.
        const int error = dbErrorOf([&] {
            Database db = OpenDatabase(path);
            db.checkIntegrity();
        });
        EXPECT_EQ(error, dberr::NotADatabase);
        // Neither the open nor the check may rewrite the file, not even to repair it.
        EXPECT_EQ(readFileBytes(path), c.bytes);
    }
}

TEST_F(DatabaseFiles, ColumnsCarryTheirTypesAndTheRefusalOfEmptyText) {
    const QString path = file("types.mdb");
    Database db = CreateDatabase(path);
    TableDef t = db.CreateTableDef("Types");
    // The declared column types below map Boolean to BOOLEAN, Integer to SMALLINT, Long to
    // INTEGER, Single to REAL, Double to DOUBLE, Text to VARCHAR(255) and Memo to TEXT.
    t.AppendField(t.CreateField("B", FieldType::Boolean));
    t.AppendField(t.CreateField("I", FieldType::Integer));
    t.AppendField(t.CreateField("L", FieldType::Long));
    t.AppendField(t.CreateField("S", FieldType::Single));
    t.AppendField(t.CreateField("D", FieldType::Double));
    t.AppendField(t.CreateField("T", FieldType::Text));
    t.AppendField(t.CreateField("TZ", FieldType::Text, true));
    t.AppendField(t.CreateField("M", FieldType::Memo));
    db.AppendTableDef(t);
    // Adding a field to a definition read from the file changes the stored table, which is why MZ
    // shows up last in the columns below.
    TableDef existing = db.TableDefItem("types"); // names are found in any letter case
    existing.AppendField(existing.CreateField("MZ", FieldType::Memo, true));

    // The declared types carry no zero-length flag: T and TZ both read VARCHAR(255), so
    // AllowZeroLength has to be kept apart from the column type.
    EXPECT_EQ(rawColumns(path, "Types"),
              QStringList({"B BOOLEAN", "I SMALLINT", "L INTEGER", "S REAL", "D DOUBLE", "T VARCHAR(255)",
                           "TZ VARCHAR(255)", "M TEXT", "MZ TEXT"}));
    // Reading the definition back gives Integer and Single as their own types, not as the wider
    // Long and Double stored beside them.
    const TableDef reread = db.TableDefItem("Types");
    ASSERT_EQ(reread.Fields().size(), 9);
    EXPECT_EQ(reread.Field("I").type, FieldType::Integer);
    EXPECT_EQ(reread.Field("S").type, FieldType::Single);
    EXPECT_FALSE(reread.Field("T").AllowZeroLength);
    EXPECT_TRUE(reread.Field("TZ").AllowZeroLength);
    EXPECT_FALSE(reread.Field("M").AllowZeroLength);
    EXPECT_TRUE(reread.Field("MZ").AllowZeroLength);

    // The refusals hold for statements as well as for cursors.
    db.Execute(R"(INSERT INTO "Types" ("T", "M") VALUES (?, ?))", {"t", "m"});
    // T and M were created without AllowZeroLength, so an empty string is refused even in a plain
    // statement that does not go through a cursor.
    EXPECT_EQ(dbErrorOf([&] { db.Execute(R"(UPDATE "Types" SET "T" = ?)", {""}); }), dberr::ZeroLength);
    EXPECT_EQ(dbErrorOf([&] { db.Execute(R"(UPDATE "Types" SET "M" = ?)", {""}); }), dberr::ZeroLength);
    // 256 characters is one more than the 255 that VARCHAR(255) allows, so the value is refused as
    // too long.
    EXPECT_EQ(dbErrorOf([&] { db.Execute(R"(UPDATE "Types" SET "T" = ?)", {QString(256, 'x')}); }),
              dberr::ValueTooLong);
    // Execute returns the number of rows changed. The table holds one row, hence 1. Memo has no
    // 255 limit, so 5000 characters are accepted.
    EXPECT_EQ(db.Execute(R"(UPDATE "Types" SET "TZ" = ?, "MZ" = ?, "M" = ?)", {"", "", QString(5000, 'x')}),
              1);
    // Trace: T still reads "t" because the refused updates changed nothing, M has length 5000, and
    // TZ is empty, which gives "t|5000|".
    EXPECT_EQ(rawQuery(path, R"(SELECT "T", length("M"), "TZ" FROM "Types")"), QStringList({"t|5000|"}));
}

TEST_F(DatabaseFiles, DefinitionErrorsCarryTheirNumbers) {
    Database db = CreateDatabase(file("defs.mdb"));
    TableDef t = db.CreateTableDef("T");
    t.AppendField(t.CreateField("A", FieldType::Integer));
    // Field names are compared without regard to case: "a" clashes with "A" inside the same
    // definition before it is ever appended.
    EXPECT_EQ(dbErrorOf([&] { t.AppendField(t.CreateField("a", FieldType::Long)); }), dberr::NameInUse);
    db.AppendTableDef(t);
    // The clash between "t" and "T" is not found when the definition is made, only when it is
    // appended to the database.
    TableDef again = db.CreateTableDef("t");
    again.AppendField(again.CreateField("X", FieldType::Integer));
    EXPECT_EQ(dbErrorOf([&] { db.AppendTableDef(again); }), dberr::TableExists);
    // A missing definition or field gives NoSuchItem, while opening a cursor on a missing table
    // gives TableNotFound.
    EXPECT_EQ(dbErrorOf([&] { db.TableDefItem("Nope"); }), dberr::NoSuchItem);
    EXPECT_EQ(dbErrorOf([&] { db.TableDefItem("T").Field("Nope"); }), dberr::NoSuchItem);
    EXPECT_EQ(dbErrorOf([&] { db.OpenRecordset("Nope"); }), dberr::TableNotFound);
    TableDef existing = db.TableDefItem("T");
    EXPECT_EQ(dbErrorOf([&] { existing.AppendField(existing.CreateField("A", FieldType::Text)); }),
              dberr::NameInUse);

    // A default-constructed Database has no file behind it, so it reports ObjectNotSet, which
    // differs from the ObjectClosed of a closed one.
    Database unset;
    EXPECT_EQ(dbErrorOf([&] { unset.OpenRecordset("T"); }), dberr::ObjectNotSet);
    EXPECT_EQ(dbErrorOf([&] { unset.Execute("UPDATE \"T\" SET \"A\" = 1"); }), dberr::ObjectNotSet);

    auto cursor = db.OpenRecordset("T");
    // The copy shares the connection with `db`: closing the copy closes `db` too, and also the
    // cursor opened through it before.
    Database copy = db;
    copy.Close();
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(dbErrorOf([&] { db.Execute("UPDATE \"T\" SET \"A\" = 1"); }), dberr::ObjectClosed);
    EXPECT_EQ(dbErrorOf([&] { cursor->AddNew(); }), dberr::ObjectClosed);
}

TEST_F(DatabaseFiles, NamesWithQuotesAreIdentifiersAndValuesAreNeverSql) {
    const QString path = file("quotes.mdb");
    Database db = CreateDatabase(path);
    TableDef t = db.CreateTableDef("Group"); // a keyword
    // The quote inside the name stays as it is in API calls. In SQL text it is doubled within the
    // quoted identifier, as in "Na""me".
    t.AppendField(t.CreateField("Na\"me", FieldType::Text, true));
    t.AppendField(t.CreateField("Val", FieldType::Integer));
    db.AppendTableDef(t);
    const QStringList hostile = {"it's", "x' OR '1'='1", "a\"b", "'; DROP TABLE \"Group\"; --"};
    for (const QString& value : hostile)
        db.Execute(R"(INSERT INTO "Group" ("Na""me", "Val") VALUES (?, 1))", {value});
    for (const QString& value : hostile) {
        SCOPED_TRACE(value.toStdString());
        // The table holds four rows. Each hostile value must match only its own row, whereas "x'
        // OR '1'='1" spliced into SQL would match all four.
        auto cursor = db.OpenRecordset("Group", "Na\"me", value);
        EXPECT_EQ(cursor->RecordCount(), 1);
        EXPECT_EQ(cursor->value("Na\"me").toString(), value);
        auto query = db.OpenQuery(R"(SELECT "Val" FROM "Group" WHERE "Na""me" = ?)", {value});
        EXPECT_EQ(query->RecordCount(), 1);
    }
    // The update changes exactly one row, and the raw count below confirms that no other row got
    // Val 2.
    EXPECT_EQ(db.Execute(R"(UPDATE "Group" SET "Val" = 2 WHERE "Na""me" = ?)", {"x' OR '1'='1"}), 1);
    EXPECT_EQ(rawQuery(path, R"(SELECT count(*) FROM "Group" WHERE "Val" = 2)"), QStringList({"1"}));
}

TEST_F(DatabaseFiles, SeveralDatabasesAndCursorsAtOnce) {
    Database a = CreateDatabase(file("a.mdb"));
    Database b = CreateDatabase(file("b.mdb"));
    for (Database* db : {&a, &b}) {
        TableDef t = db->CreateTableDef("T");
        t.AppendField(t.CreateField("N", FieldType::Long));
        db->AppendTableDef(t);
    }
    // `a2` is a second connection to the file of `a`, not another name for it.
    Database a2 = OpenDatabase(file("a.mdb")); // a second connection to the same file
    auto first = a.OpenRecordset("T");
    auto second = a2.OpenRecordset("T");
    auto other = b.OpenRecordset("T");
    // AddNew, setValue and Update add one row through the cursor.
    first->AddNew();
    first->setValue("N", 1);
    first->Update();
    other->AddNew();
    other->setValue("N", 99);
    other->Update();
    EXPECT_EQ(first->RecordCount(), 1);
    EXPECT_EQ(other->RecordCount(), 1);
    // A cursor opened before a row was added elsewhere does not take it in, but sees
    // changes to the rows it has.
    EXPECT_EQ(second->RecordCount(), 0);
    // Opened after the row was added, `third` takes it in, unlike `second`.
    auto third = a2.OpenRecordset("T");
    ASSERT_EQ(third->RecordCount(), 1);
    // The update goes through `a`, and `third` on `a2` reads the new value without being moved.
    a.Execute(R"(UPDATE "T" SET "N" = ?)", {7});
    EXPECT_EQ(third->value("N").toInt(), 7);
    // The update went to a.mdb only, so the row in b.mdb still reads 99.
    other->MoveFirst();
    EXPECT_EQ(other->value("N").toInt(), 99);
}

TEST_F(DatabaseFiles, ALockHeldByAnotherProgramIsReportedAsSuch) {
    const QString path = file("locked.mdb");
    // The returned connection is dropped at once; only the file with its table is needed here.
    makeNumbersFile(path);
    // The second argument is the wait for locks in milliseconds. This connection is opened before
    // the lock is taken, so both an existing connection and a new open are tested.
    Database before = OpenDatabase(path, 100);
    talvex::testing::ExclusiveLock lock(path);
    // Without the lock held, the errors below would not be about locking at all.
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(dbErrorOf([&] { OpenDatabase(path, 100); }), dberr::Locked);
    EXPECT_EQ(dbErrorOf([&] { before.Execute(R"(UPDATE "T" SET "N" = 1)"); }), dberr::Locked);
}

// A commit is on disk to stay once it has returned, through a power cut too: every connection
// syncs in full, the folder included once the journal is gone, and keeps the rollback journal
// other programs can open the file beside.
TEST_F(DatabaseFiles, EveryConnectionCommitsDurablyInARollbackJournal) {
    const QString path = file("durable.mdb");
    // Each connection's settings are read through that same connection, as the synchronous level
    // and the journal mode joined by a space.
    const auto settingsOf = [](const Database& db) {
        return (db.OpenQuery("PRAGMA synchronous")->value("synchronous").toString() + " " +
                db.OpenQuery("PRAGMA journal_mode")->value("journal_mode").toString())
            .toStdString();
    };
    const std::string extraInDeleteMode = "3 delete"; // EXTRA
    // The connection that created the file is checked as well as ones that open it later.
    EXPECT_EQ(settingsOf(makeNumbersFile(path)), extraInDeleteMode);
    Database opened = OpenDatabase(path);
    EXPECT_EQ(settingsOf(opened), extraInDeleteMode);
    {
        // Both inserts of the explicit transaction are committed together.
        Transaction transaction(opened);
        opened.Execute(R"(INSERT INTO "T" ("N") VALUES (1))");
        opened.Execute(R"(INSERT INTO "T" ("N") VALUES (2))");
        transaction.commit();
    }
    std::string onWriter;
    {
        // The writer uses a connection of its own, so its settings are checked from inside a job.
        DatabaseWriter writer(path, 100);
        const std::optional<DbError> failure = writer.runNow([&](Database& db) {
            onWriter = settingsOf(db);
            db.Execute(R"(INSERT INTO "T" ("N") VALUES (3))");
        });
        // The streamed message is only evaluated when the expectation fails, that is, when
        // `failure` holds a value.
        EXPECT_FALSE(failure.has_value()) << failure->message().toStdString();
    }
    EXPECT_EQ(onWriter, extraInDeleteMode);
    EXPECT_EQ(rawQuery(path, R"(SELECT "N" FROM "T" ORDER BY "N")"), QStringList({"1", "2", "3"}));
    // Nothing is left beside the file once the commits are done.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"durable.mdb"}));
}

namespace {

// Only ends a hung run.
constexpr int HangMs = 60000;

// Calls `seen` on the thread that logs a message of the engine containing `text`.
class EngineLog {
public:
    // The text and callback live in statics because a Qt message handler is a plain function with
    // no context, so only one EngineLog may exist at a time.
    EngineLog(const char* text, std::function<void()> seen) {
        s_text = text;
        s_seen = std::move(seen);
        // Debug output of the engine's logging category is off by default, and the message watched
        // for is only logged when it is enabled.
        QLoggingCategory::setFilterRules(QStringLiteral("talvex.db.debug=true"));
        m_previous = qInstallMessageHandler(&EngineLog::handle);
    }
    // Restores the earlier handler and clears the filter rules, so later tests neither log engine
    // debug messages nor call a dead callback.
    ~EngineLog() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        s_seen = {};
    }

private:
    // Runs on whichever thread logs. Messages are not passed on to the earlier handler while this
    // one is installed.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (message.contains(QLatin1String(s_text)) && s_seen)
            s_seen();
    }
    static inline const char* s_text = "";
    static inline std::function<void()> s_seen;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// The program's own database writer holding a transaction (a commit on its way to the disk)
// is waited for, however short the waiting connection's wait for locks; another program's
// lock is not, so that the user-interface thread stays free of it.
TEST_F(DatabaseFiles, AStatementWaitsForTheProgramsOwnWriterAndNotForAnotherProgram) {
    const QString path = file("shared.mdb");
    makeNumbersFile(path);
    // The UI connection's lock wait is far shorter than the writer's transaction will last.
    constexpr int ShortWaitMs = 50;
    Database ui = OpenDatabase(path, ShortWaitMs);
    DatabaseWriter writer(path, 1000);
    std::promise<void> inside;
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    std::once_flag once;
    // The log callback and the line after the block may both open the gate, and call_once keeps
    // set_value from being called twice, which would throw.
    const auto letGo = [&] { std::call_once(once, [&] { open.set_value(); }); };
    // The job inserts a row and then keeps its transaction open until it is let go, or until
    // HangMs passes.
    writer.submit([&inside, opened](Database& db) {
        db.Execute(R"(INSERT INTO "T" ("N") VALUES (1))");
        inside.set_value();
        opened.wait_for(std::chrono::milliseconds(HangMs));
    });
    // Only once the writer holds its transaction can the UI statement meet the program's own lock.
    ASSERT_EQ(inside.get_future().wait_for(std::chrono::milliseconds(HangMs)), std::future_status::ready);
    int waits = 0;
    {
        // The writer lets go once the statement has met its lock.
        EngineLog log("waiting for the program's own write", [&] {
            ++waits;
            letGo();
        });
        EXPECT_EQ(dbErrorOf([&] { ui.Execute(R"(INSERT INTO "T" ("N") VALUES (2))"); }), 0);
    }
    // If the log message never came, this frees the writer instead of leaving it waiting for
    // HangMs.
    letGo();
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(rawQuery(path, R"(SELECT "N" FROM "T" ORDER BY "N")"), QStringList({"1", "2"}));
    // The connection's own wait for locks still reads 50 after the statement, so it was not raised
    // to wait for the writer.
    EXPECT_EQ(ui.OpenQuery("PRAGMA busy_timeout")->value("timeout").toInt(), ShortWaitMs);

    talvex::testing::HeldLock other(path, talvex::testing::HeldLock::Write);
    ASSERT_TRUE(other.held());
    // Another program's write lock is met with the short wait alone and then reported as Locked.
    EXPECT_EQ(dbErrorOf([&] { ui.Execute(R"(INSERT INTO "T" ("N") VALUES (3))"); }), dberr::Locked);
}

TEST_F(DatabaseFiles, AFileThatCannotBeWrittenIsReadButRefusesChanges) {
    const QString path = file("readonly.mdb");
    {
        Database db = CreateDatabase(path);
        TableDef t = db.CreateTableDef("T");
        t.AppendField(t.CreateField("N", FieldType::Long));
        db.AppendTableDef(t);
        db.Execute(R"(INSERT INTO "T" ("N") VALUES (5))");
    }
    talvex::testing::WriteProtection protect(path);
    // Protection that the system lets the test ignore would make the refusal below unreachable.
    if (!protect.active())
        GTEST_SKIP() << "this system lets the test write into protected files";
    Database db = OpenDatabase(path);
    EXPECT_FALSE(db.isWritable());
    auto cursor = db.OpenRecordset("T");
    EXPECT_EQ(cursor->value("N").toInt(), 5);
    // Edit and setValue are accepted on a read-only file; the refusal comes only when Update
    // writes.
    cursor->Edit();
    cursor->setValue("N", 6);
    EXPECT_EQ(dbErrorOf([&] { cursor->Update(); }), dberr::CannotWrite);
}

TEST_F(DatabaseFiles, CreatingInAFolderThatCannotBeWrittenFailsClearly) {
    talvex::testing::WriteProtection protect(dir.path());
    if (!protect.active())
        GTEST_SKIP() << "this system lets the test write into protected folders";
    // The try block lets the error's description be checked, not only its number, and FAIL catches
    // a create that returns.
    try {
        CreateDatabase(file("new.mdb"));
        FAIL() << "created in a read-only folder";
    } catch (const DbError& error) {
        EXPECT_EQ(error.number(), dberr::CannotWrite);
        // The description names the file, so a user can tell which file could not be made.
        EXPECT_TRUE(error.description().contains("new.mdb")) << error.description().toStdString();
    }
    // A failed create leaves no partial file behind.
    EXPECT_FALSE(QFile::exists(file("new.mdb")));
}
