// The settings database file: creation in an empty program folder, the upgrade of older
// files by exactly the steps their schema calls for, and files that cannot be used.
#include "app/settingsdb.h"
#include "dbtestutil.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace talvex::app;
using namespace talvex::platform;
using talvex::testing::dbErrorOf;
using talvex::testing::rawColumns;
using talvex::testing::rawQuery;
using talvex::testing::readFileBytes;

namespace {

// One column of the expected schema; allowZeroLength marks text columns that accept empty strings
// and is false by default.
struct Column {
    QString name;
    FieldType type;
    bool allowZeroLength = false;
};
using Schema = QList<std::pair<QString, QList<Column>>>;

// The tables of a file that has been through every upgrade, in column order.
Schema currentSchema() {
    // Short aliases for the field types used in the lists below.
    const auto T = FieldType::Text;
    const auto I = FieldType::Integer;
    const auto B = FieldType::Boolean;
    const auto D = FieldType::Double;
    // Schedule ends with Complete5 and Complete6, the columns that step 1 adds.
    QList<Column> schedule = {{"Text", T, true}, {"Key", T, true}, {"Enabled", I}, {"Active", B}};
    for (int i = 1; i <= 4; ++i)
        schedule.append({QString("Complete%1").arg(i), I});
    for (int i = 1; i <= 7; ++i)
        schedule.append({QString("Days%1").arg(i), I});
    for (int i = 1; i <= 4; ++i)
        schedule.append({QString("Times%1").arg(i), D});
    for (int i = 1; i <= 4; ++i)
        schedule.append({QString("TimesC%1").arg(i), I});
    schedule +=
        QList<Column>{{"Storage", B},   {"Drive", T, true}, {"Path", T, true}, {"ActivateTime", T, true},
                      {"Complete5", I}, {"Complete6", I}};
    const QList<Column> font = {{"FontName", T, true},           {"FontBold", B},       {"FontItalic", B},
                                {"FontSize", FieldType::Single}, {"FontStrikeThru", B}, {"FontUnderline", B}};
    // Key, StationNumber and both channels are text columns that refuse empty strings. With the
    // six font columns appended below, the table has 22 + 6 = 28 columns.
    QList<Column> akSettings = {{"Key", T},
                                {"StationNumber", T},
                                {"SUDown", I},
                                {"Channel1", T},
                                {"C1UpDown", I},
                                {"Channel2", T},
                                {"C2UpDown", I},
                                {"Commport", I},
                                {"Other1", I},
                                {"Other2", I},
                                {"Other3", I},
                                {"Other4", I},
                                {"Active", B},
                                {"Modem", B},
                                {"Location", FieldType::Long},
                                {"ModemName", T, true},
                                {"PhoneNumber", T, true},
                                {"DialingString", T, true},
                                {"AutoConnectTime", T, true},
                                {"Config", FieldType::Memo, true},
                                {"PortSettings", T, true},
                                {"HandShaking", I}};
    akSettings += font;
    const QList<Column> group = {
        {"GroupName", T, true}, {"Text", T, true},     {"Key", T, true},     {"Icon", I},
        {"SmallIcon", I},       {"SubItem1", T, true}, {"SubItem2", T, true}};
    // The tables in creation order, the order TableDefNames is expected to report.
    return {{"AKSettings", akSettings}, {"Group", group}, {"Schedule", schedule}, {"Font", font}};
}

// Maps each field type to the SQL type name rawColumns reports; Integer is a SMALLINT and Long an
// INTEGER.
QString sqlType(FieldType type) {
    switch (type) {
    case FieldType::Boolean:
        return "BOOLEAN";
    case FieldType::Integer:
        return "SMALLINT";
    case FieldType::Long:
        return "INTEGER";
    case FieldType::Single:
        return "REAL";
    case FieldType::Double:
        return "DOUBLE";
    case FieldType::Text:
        return "VARCHAR(255)";
    case FieldType::Memo:
        return "TEXT";
    }
    // Reached only for a value outside the listed types, giving an empty type.
    return {};
}

// Each entry is "name TYPE", the form rawColumns returns.
QStringList expectedColumns(const QList<Column>& columns) {
    QStringList all;
    for (const Column& c : columns)
        all.append(c.name + " " + sqlType(c.type));
    return all;
}

// Used to drop every font column from AKSettings for the cases whose files lack them.
const QStringList fontColumnNames = {"FontName", "FontBold",       "FontItalic",
                                     "FontSize", "FontStrikeThru", "FontUnderline"};

// An older file: the current schema without the named columns ("Table.Column") and tables,
// two connection rows, one schedule row, and `fontRows` rows in Font.
void makeFixture(const QString& path, const QStringList& without, int fontRows) {
    // Built directly with CreateDatabase, bypassing the settings database's own creation, so the
    // test decides which columns exist.
    Database db = CreateDatabase(path);
    for (const auto& [table, columns] : currentSchema()) {
        // A bare table name in the list leaves out the whole table.
        if (without.contains(table))
            continue;
        TableDef def = db.CreateTableDef(table);
        // A column is left out when its "Table.Column" name is listed.
        for (const Column& c : columns)
            if (!without.contains(table + "." + c.name))
                def.AppendField(def.CreateField(c.name, c.type, c.allowZeroLength));
        db.AppendTableDef(def);
    }
    // fill skips a left-out table and any value whose column is missing, so one set of values
    // serves every fixture shape.
    const auto fill = [&](const QString& table, const QList<std::pair<QString, QVariant>>& values) {
        if (without.contains(table))
            return;
        auto cursor = db.OpenRecordset(table);
        cursor->AddNew();
        for (const auto& [column, value] : values)
            if (cursor->hasField(column))
                cursor->setValue(column, value);
        cursor->Update();
    };
    // The two connection rows differ only in key; their port, location and font values differ from
    // the upgrade defaults so the checks can tell kept values from added ones.
    for (const char* key : {"01-02-2020 10:00:00", "03-04-2021 11:30:00"})
        fill("AKSettings", {{"Key", key},
                            {"StationNumber", "52"},
                            {"ModemName", "COM3"},
                            {"Location", 4},
                            {"PortSettings", "19200,e,7,1"},
                            {"FontName", "Courier"},
                            {"FontSize", 12.0}});
    // Complete4 = 3 lets the checks see whether step 1 reset it.
    fill("Schedule", {{"Key", "01-02-2020 10:00:00"}, {"Complete4", 3}, {"Complete5", 1}, {"Days2", 1}});
    // With fontRows 0 the Font table exists but is empty.
    for (int i = 0; i < fontRows; ++i)
        fill("Font", {{"FontName", "Fixedsys"}, {"FontSize", 10.0}});
}

// Each test gets its own temporary folder, and boxes records message boxes instead of showing
// them.
class SettingsFile : public ::testing::Test {
protected:
    QString path() const { return QDir(dir.path()).filePath("VQdb.mdb"); }
    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    MessageBoxSeam::Override useBoxes{boxes};
};

} // namespace

namespace {

// The program folder of one test alone; the program-wide database is closed on leaving.
class ProgramFolderOf {
public:
    // TALVEX_HOME is pointed at the folder; the previous value is kept for the destructor.
    explicit ProgramFolderOf(const QString& folder) : previous_(qgetenv("TALVEX_HOME")) {
        qputenv("TALVEX_HOME", folder.toLocal8Bit());
    }
    ~ProgramFolderOf() {
        // The program-wide database is closed before restoring, so it does not keep a file of this
        // test open into the next one.
        settingsDb().Close();
        qputenv("TALVEX_HOME", previous_);
    }

private:
    QByteArray previous_;
};

} // namespace

TEST_F(SettingsFile, AFirstStartMakesTheCurrentSchemaAndASecondChangesNothing) {
    ProgramFolderOf folder(dir.path());
    // The settings path follows the overridden folder.
    ASSERT_EQ(settingsDatabasePath(), programFile("VQdb.mdb"));
    ASSERT_FALSE(settingsDatabaseExists());
    EXPECT_TRUE(CreateSettingsDatabase());
    EXPECT_TRUE(settingsDatabaseExists());
    OpenSettingsDatabase();
    SettingsDatabase& db = settingsDb();
    // A new file needs the same steps as the "first release" case below, with step 5 running
    // before step 2.
    EXPECT_EQ(db.upgradeStepsRun(), QList<int>({0, 1, 5, 2}));

    for (const auto& [table, columns] : currentSchema()) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(rawColumns(path(), table), expectedColumns(columns));
        const TableDef def = db.database().TableDefItem(table);
        // Each column's zero-length flag is checked as well as its type.
        for (const Column& c : columns)
            EXPECT_EQ(def.Field(c.name).AllowZeroLength, c.allowZeroLength) << c.name.toStdString();
    }
    EXPECT_EQ(db.database().TableDefNames(), QStringList({"AKSettings", "Group", "Schedule", "Font"}));
    // One default Font row, in column order FontName, FontBold, FontItalic, FontSize,
    // FontStrikeThru, FontUnderline.
    EXPECT_EQ(rawQuery(path(), R"(SELECT * FROM "Font")"), QStringList({"Terminal|0|0|9|0|0"}));
    for (const char* table : {"AKSettings", "Group", "Schedule"})
        EXPECT_EQ(rawQuery(path(), QString(R"(SELECT count(*) FROM "%1")").arg(table)), QStringList({"0"}));
    // The added font row is not current until the cursor is moved to it.
    EXPECT_EQ(dbErrorOf([&] { db.FontCursor().value("FontName"); }), dberr::NoCurrentRow);
    db.FontCursor().MoveFirst();
    EXPECT_EQ(db.FontCursor().value("FontName").toString(), "Terminal");
    // FontSize is a Single column and reads back as a float.
    EXPECT_EQ(db.FontCursor().value("FontSize"), QVariant(9.0f));

    const QStringList fontBefore = rawQuery(path(), R"(SELECT * FROM "Font")");
    // A second open on the upgraded file runs no step and leaves the Font row as it was.
    OpenSettingsDatabase();
    EXPECT_TRUE(settingsDb().upgradeStepsRun().isEmpty());
    EXPECT_EQ(rawQuery(path(), R"(SELECT * FROM "Font")"), fontBefore);
    // 22 connection columns plus the 6 font columns.
    EXPECT_EQ(rawColumns(path(), "AKSettings").size(), 28);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
}

TEST_F(SettingsFile, OlderFilesAreUpgradedByExactlyTheirSteps) {
    QStringList akFont;
    for (const QString& c : fontColumnNames)
        akFont.append("AKSettings." + c);
    // The columns that steps 0 and 1 add; leaving them out makes a file call for those steps.
    const QStringList stepZero = {"AKSettings.Config", "AKSettings.PortSettings", "AKSettings.HandShaking"};
    const QStringList stepOne = {"Schedule.Complete5", "Schedule.Complete6"};

    const struct {
        const char* name;
        QStringList without;
        int fontRows;
        // The steps opening is expected to run, in order.
        QList<int> steps;
    } cases[] = {
        {"current file", {}, 1, {}},
        {"current file, empty connection and schedule tables", {}, 1, {}},
        {"no Config", stepZero, 1, {0}},
        {"no Complete5", stepOne, 1, {1}},
        {"no table Font", {"Font"}, 0, {4}},
        {"empty Font", {}, 0, {5}},
        {"no font columns", akFont, 1, {2}},
        {"no font columns and no Location", akFont + QStringList{"AKSettings.Location"}, 1, {2, 3}},
        {"no Location", {"AKSettings.Location"}, 1, {3}},
        {"first release", stepZero + stepOne + akFont, 0, {0, 1, 5, 2}},
    };
    // A new file name per case, so no case reuses a file another case upgraded.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QDir(dir.path()).filePath(QString("fixture%1.mdb").arg(index++));
        makeFixture(file, c.without, c.fontRows);
        // This case also empties the connection and schedule tables, and still expects no step.
        if (QString(c.name).contains("empty connection")) {
            Database emptied = OpenDatabase(file);
            emptied.Execute(R"(DELETE FROM "AKSettings")");
            emptied.Execute(R"(DELETE FROM "Schedule")");
        }
        // Snapshot of Complete4, compared below when step 1 has not run.
        const QStringList scheduleBefore = rawQuery(file, R"(SELECT "Complete4" FROM "Schedule")");
        const QStringList fontBefore = rawQuery(file, R"(SELECT * FROM "Font")");

        SettingsDatabase db;
        db.Open(file);
        EXPECT_EQ(db.upgradeStepsRun(), c.steps);
        // ran tells whether the expected steps include a given step, which picks the expectation
        // for each column.
        const auto ran = [&](int step) { return c.steps.contains(step); };

        // Every table has every column now, and every cursor its row.
        for (const auto& [table, columns] : currentSchema()) {
            QStringList names;
            // rawColumns gives "name TYPE"; only the part before the first space is compared.
            for (const QString& column : rawColumns(file, table))
                names.append(column.section(' ', 0, 0));
            for (const Column& column : columns)
                EXPECT_TRUE(names.contains(column.name))
                    << table.toStdString() << "." << column.name.toStdString();
        }
        const QStringList connections = rawQuery(
            file, R"(SELECT "PortSettings", "Config", "HandShaking", "Location", "FontName", "FontBold",
                                     "FontSize", "FontStrikeThru" FROM "AKSettings")");
        for (const QString& row : connections) {
            const QStringList v = row.split('|');
            // Step 0 adds PortSettings, Config and HandShaking, so they hold that step's values;
            // without it the fixture's port text stays, and Config and HandShaking, never filled,
            // are NULL, shown as "<null>".
            EXPECT_EQ(v[0], ran(0) ? "9600,n,8,1" : "19200,e,7,1");
            EXPECT_EQ(v[1], ran(0) ? "" : "<null>");
            EXPECT_EQ(v[2], ran(0) ? "0" : "<null>");
            // Step 3 adds Location as 1; without it the fixture's 4 stays.
            EXPECT_EQ(v[3], ran(3) ? "1" : "4");
            // Step 2's font values are Terminal at size 9, not those of the Fixedsys row in the
            // Font table, so the step does not copy from Font.
            EXPECT_EQ(v.mid(4).join('|'), ran(2) ? "Terminal|0|9|0" : "Courier|0|12|0");
        }
        // Step 1 sets Complete4 to Complete6 to 0, replacing the fixture's 3; without it Complete4
        // keeps its value, Complete5 its 1, and Complete6 stays NULL.
        const QStringList schedule =
            rawQuery(file, R"(SELECT "Complete4", "Complete5", "Complete6" FROM "Schedule")");
        // With the schedule table emptied there is no row to change.
        if (scheduleBefore.isEmpty())
            EXPECT_TRUE(schedule.isEmpty());
        else
            EXPECT_EQ(schedule,
                      ran(1) ? QStringList({"0|0|0"}) : QStringList({scheduleBefore.first() + "|1|<null>"}));
        const QStringList font = rawQuery(file, R"(SELECT * FROM "Font")");
        // Steps 4 and 5 leave one default Font row that is not the cursor's current row, as on a
        // first start.
        if (ran(4) || ran(5)) {
            EXPECT_EQ(font, QStringList({"Terminal|0|0|9|0|0"}));
            EXPECT_EQ(dbErrorOf([&] { db.FontCursor().value("FontName"); }), dberr::NoCurrentRow);
        } else {
            EXPECT_EQ(font, fontBefore);
        }
        // Reading the last column through a new recordset shows each table opens with its full
        // column list.
        for (const auto& [table, columns] : currentSchema())
            EXPECT_NO_THROW(db.database().OpenRecordset(table)->Fields(columns.last().name));
        db.Close();

        // Each step runs once: the upgraded file calls for none.
        SettingsDatabase again;
        again.Open(file);
        EXPECT_TRUE(again.upgradeStepsRun().isEmpty());
    }
    // No case showed a box.
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
}

TEST_F(SettingsFile, AStepThatFailsEndsThereAndLeavesItsCursorClosed) {
    // PortSettings missing but Config present: step 0 fails at adding Config again, so the
    // cursor it closed is not reopened and the later probes on it find nothing to do.
    makeFixture(path(), {"AKSettings.PortSettings", "AKSettings.Location"}, 1);
    SettingsDatabase db;
    db.Open(path());
    // Location is missing too, yet step 3 is not listed, so no step ran after the failure.
    EXPECT_EQ(db.upgradeStepsRun(), QList<int>({0}));
    EXPECT_FALSE(rawColumns(path(), "AKSettings").join(',').contains("PortSettings"));
    // ObjectClosed here, unlike the ObjectNotSet of a database that never opened.
    EXPECT_EQ(dbErrorOf([&] { db.AKSettingsCursor().value("Key"); }), dberr::ObjectClosed);
    // The failed step raises no box.
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(SettingsFile, CreatingReplacesOnlyAnIntactSettingsDatabase) {
    makeFixture(path(), {}, 1);
    EXPECT_TRUE(CreateSettingsDatabase(path()));
    EXPECT_TRUE(boxes.shown().isEmpty());
    for (const char* table : {"AKSettings", "Group", "Schedule", "Font"})
        EXPECT_EQ(rawQuery(path(), QString(R"(SELECT count(*) FROM "%1")").arg(table)), QStringList({"0"}));
    // 19 columns: the 28 of the current schema less the six font columns and the three that step 0
    // adds, so creation writes the schema from before any upgrade.
    EXPECT_EQ(rawColumns(path(), "AKSettings").size(), 19);
}

TEST_F(SettingsFile, FilesThatAreNoSettingsDatabaseAreReportedAndLeftAlone) {
    makeFixture(path(), {}, 1);
    QByteArray damaged = readFileBytes(path());
    // Overwrites bytes 100 to 4095 of a valid settings file.
    for (int i = 100; i < 4096; ++i)
        damaged[i] = char(0x5A);
    {
        Database other = CreateDatabase(QDir(dir.path()).filePath("other.mdb"));
        // A well-formed database file of another program, with one unrelated table.
        other.Execute("PRAGMA application_id = 0");
        TableDef t = other.CreateTableDef("Invoices");
        t.AppendField(t.CreateField("Amount", FieldType::Double));
        other.AppendTableDef(t);
    }
    const QByteArray otherProgram = readFileBytes(QDir(dir.path()).filePath("other.mdb"));

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"text file", QByteArray("[Settings]\r\nName=value\r\n").repeated(40)},
        {"empty file", QByteArray()},
        {"damaged settings database", damaged},
        {"database of another program", otherProgram},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block closes the file before it is opened below.
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
        }
        // Cleared so the count covers this case alone.
        boxes.clear();
        SettingsDatabase db;
        db.Open(path());
        ASSERT_EQ(boxes.shown().size(), 1);
        const MessageRequest& box = boxes.shown().first();
        EXPECT_EQ(box.icon, MsgIcon::Exclamation);
        EXPECT_EQ(box.title, "Talvex");
        EXPECT_TRUE(box.text.startsWith("Error 3049: ")) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(path()))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains("left unchanged")) << box.text.toStdString();
        // The database stays unset, so every later use, reads and writes alike, fails with
        // ObjectNotSet.
        EXPECT_FALSE(db.database().isSet());
        EXPECT_EQ(dbErrorOf([&] { db.AKSettingsCursor(); }), dberr::ObjectNotSet);
        EXPECT_EQ(dbErrorOf([&] { db.database().Execute(R"(UPDATE "Font" SET "FontBold" = 0)"); }),
                  dberr::ObjectNotSet);

        boxes.clear();
        // Creation also refuses such a file and leaves its bytes exactly as written.
        EXPECT_FALSE(CreateSettingsDatabase(path()));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.lastText().startsWith("Error 3049: ")) << boxes.lastText().toStdString();
        EXPECT_EQ(readFileBytes(path()), c.bytes);
    }
}

TEST_F(SettingsFile, ALockedDatabaseIsReportedAndUsableOnceReleased) {
    makeFixture(path(), {}, 1);
    const QByteArray before = readFileBytes(path());
    {
        talvex::testing::ExclusiveLock lock(path());
        ASSERT_TRUE(lock.held());
        // The box that reports the lock is answered with Cancel.
        boxes.answer(MsgResult::Cancel);
        SettingsDatabase db;
        db.Open(path(), 100);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.lastText().startsWith("Error 3260: ")) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains("locked")) << boxes.lastText().toStdString();
        // After Cancel the database is left unset.
        EXPECT_FALSE(db.database().isSet());
    }
    // The attempt under the lock did not change the file.
    EXPECT_EQ(readFileBytes(path()), before);
    boxes.clear();
    SettingsDatabase db;
    // With the lock gone at the end of the block, the same file opens without a box and its rows
    // can be found.
    db.Open(path(), 100);
    EXPECT_TRUE(boxes.shown().isEmpty());
    db.AKSettingsCursor().FindFirst("Key", "03-04-2021 11:30:00");
    EXPECT_FALSE(db.AKSettingsCursor().NoMatch());
}

namespace {

using talvex::testing::HeldLock;

// Locks of another program that a file's opening meets.
const struct LockAtOpening {
    const char* name;
    HeldLock::Kind lock;
    QStringList without; // the file's missing columns, for an upgrade
    // The upgrade steps opening is expected to run once past the lock.
    QList<int> steps;
} lockAtOpeningCases[] = {
    {"exclusive lock", HeldLock::Exclusive, {}, {}},
    {"exclusive lock on a file to upgrade",
     HeldLock::Exclusive,
     {"Schedule.Complete5", "Schedule.Complete6"},
     {1}},
    {"write lock on a file to upgrade", HeldLock::Write, {"AKSettings.Location"}, {3}},
};

// The fixture's schedule row, read through the opened file's cursors, in the current schema.
void expectOpenedWhole(SettingsDatabase& db, const LockAtOpening& c) {
    // The open counts as whole only if the expected steps ran, the fixture's schedule row is found
    // and the columns those steps add are present.
    ASSERT_TRUE(db.isOpen());
    EXPECT_EQ(db.upgradeStepsRun(), c.steps);
    db.ScheduleCursor().FindFirst("Key", "01-02-2020 10:00:00");
    EXPECT_FALSE(db.ScheduleCursor().NoMatch());
    EXPECT_EQ(db.ScheduleCursor().value("Days2").toInt(), 1);
    EXPECT_TRUE(db.ScheduleCursor().hasField("Complete5"));
    EXPECT_TRUE(db.AKSettingsCursor().hasField("Location"));
}

} // namespace

// Another program's lock is named as a lock, never as a file to give up: the operator tries
// again once it has gone, or goes on without settings with the file as it was.
TEST_F(SettingsFile, ALockAtOpeningIsNamedAndTheFileOpensWhenRetriedAfterIt) {
    // The sentence every box of this test must contain, built from the file's native path.
    const QString lockText = QDir::toNativeSeparators(path()) + " is locked by another program.";
    for (const auto& c : lockAtOpeningCases) {
        SCOPED_TRACE(c.name);
        // The file is rebuilt for each case with that case's missing columns.
        QFile::remove(path());
        makeFixture(path(), c.without, 1);
        // Snapshot for the Cancel pass, which must leave the file unchanged.
        const QByteArray before = readFileBytes(path());
        // Each case runs twice on the same file: once answered with Cancel, once with Retry.
        for (const bool retry : {false, true}) {
            SCOPED_TRACE(retry ? "Retry" : "Cancel");
            // A new lock for each pass, since the Retry pass releases it.
            HeldLock lock(path(), c.lock);
            ASSERT_TRUE(lock.held());
            talvex::testing::MessageBoxSteps steps;
            MessageBoxSeam::Override useSteps(steps);
            if (retry) {
                steps.then(MsgResult::Retry); // still locked: asked again
                // The second box lets the lock go before answering Retry, so the open succeeds
                // after two boxes.
                steps.then([&](const MessageRequest&) {
                    lock.release();
                    return MsgResult::Retry;
                });
            } else {
                steps.then(MsgResult::Cancel);
            }
            SettingsDatabase db;
            db.Open(path());
            ASSERT_EQ(steps.shown().size(), retry ? 2 : 1);
            // No box was shown beyond the scripted steps.
            EXPECT_EQ(steps.unexpected(), 0);
            for (const MessageRequest& box : steps.shown()) {
                EXPECT_EQ(box.buttons, MsgButtons::RetryCancel);
                EXPECT_EQ(box.icon, MsgIcon::Exclamation);
                EXPECT_EQ(box.title, "Talvex");
                EXPECT_EQ(box.text,
                          "Error 3260: The database " + lockText +
                              "\n\nIts connections, groups and schedules are read once the other "
                              "program lets it go, and the start goes on by itself; Retry tries again "
                              "at once. Cancel goes on without saved settings until the next start; "
                              "the file is left as it is.");
            }
            if (!retry) {
                EXPECT_FALSE(db.database().isSet());
                EXPECT_EQ(dbErrorOf([&] { db.ScheduleCursor(); }), dberr::ObjectNotSet);
                lock.release();
                // Cancel leaves the file byte for byte as it was, even when it needed an upgrade.
                EXPECT_EQ(readFileBytes(path()), before);
                continue;
            }
            // The Retry pass ends with the file open and upgraded.
            expectOpenedWhole(db, c);
        }
    }
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
}

// While the box shows, the file is tried again and again: a try that meets the lock holds
// nothing of it and changes nothing, and the first try after the other program let go opens
// it whole, without an answer. A lock that outlasts the tries leaves the answer to the operator.
TEST_F(SettingsFile, ALockLetGoWhileItsBoxShowsOpensTheFileWithoutAnAnswer) {
    for (const auto& c : lockAtOpeningCases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        makeFixture(path(), c.without, 1);
        const QByteArray before = readFileBytes(path());
        HeldLock lock(path(), c.lock);
        ASSERT_TRUE(lock.held());
        SettingsDatabase db;
        int setDuringTries = 0;
        // Counts the tries during which the database object is set; the count is expected to stay
        // 0, so a try that meets the lock leaves nothing open.
        const auto countSet = [&](int) { setDuringTries += db.database().isSet() ? 1 : 0; };

        boxes.clear();
        // Three tries are scripted with the lock held throughout; the expectations are three
        // tries, then the Cancel answer, with nothing opened.
        boxes.poll(3, countSet);
        boxes.answer(MsgResult::Cancel);
        db.Open(path());
        EXPECT_EQ(boxes.asked(), 3);
        EXPECT_EQ(boxes.results(), QList<MsgResult>{MsgResult::Cancel});
        EXPECT_FALSE(db.database().isSet());
        EXPECT_EQ(readFileBytes(path()), before);

        boxes.clear();
        // Five tries are scripted and the lock goes during the second; the tries stop there, and
        // the box ends as Settled rather than with an answer.
        boxes.poll(5, [&](int poll) {
            countSet(poll);
            if (poll == 2)
                lock.release();
        });
        db.Open(path());
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.lastText().startsWith("Error 3260: ")) << boxes.lastText().toStdString();
        EXPECT_EQ(boxes.results(), QList<MsgResult>{MsgResult::Settled});
        EXPECT_EQ(boxes.asked(), 2);
        EXPECT_EQ(setDuringTries, 0);
        expectOpenedWhole(db, c);
    }
}

TEST_F(SettingsFile, AWriteLockOnAFileThatNeedsNoUpgradeIsNoLockToTheProgram) {
    makeFixture(path(), {}, 1);
    talvex::testing::HeldLock lock(path(), talvex::testing::HeldLock::Write);
    ASSERT_TRUE(lock.held());
    SettingsDatabase db;
    // A write lock does not stop reading, and this file needs no upgrade, so it opens without a
    // box.
    db.Open(path());
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
    ASSERT_TRUE(db.isOpen());
    db.AKSettingsCursor().FindFirst("Key", "03-04-2021 11:30:00");
    EXPECT_EQ(db.AKSettingsCursor().value("ModemName").toString(), "COM3");
    // Its writes wait only a moment for the lock.
    EXPECT_EQ(db.database().OpenQuery("PRAGMA busy_timeout")->value("timeout").toInt(), SettingsLockWaitMs);
}

TEST_F(SettingsFile, ALockedFileIsNeverReplacedNorAdvisedAway) {
    makeFixture(path(), {}, 1);
    const QByteArray before = readFileBytes(path());
    talvex::testing::ExclusiveLock lock(path());
    ASSERT_TRUE(lock.held());
    // A locked file is not replaced by creation.
    EXPECT_FALSE(CreateSettingsDatabase(path()));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.lastText().startsWith("Error 3260: ")) << boxes.lastText().toStdString();
    EXPECT_TRUE(boxes.lastText().endsWith("\n\nThe file has been left as it is."))
        << boxes.lastText().toStdString();
    lock.release();
    // The file is unchanged once the lock is gone.
    EXPECT_EQ(readFileBytes(path()), before);
}

// A settings write made while another program holds the database: the operator is told,
// may try again once it has gone, and Cancel writes nothing.
TEST_F(SettingsFile, AWriteUnderAnotherProgramsLockIsOfferedAgainUntilItGoes) {
    makeFixture(path(), {}, 1);
    // The program-wide database uses this test's folder and is closed when the test ends.
    ProgramFolderOf folder(dir.path());
    OpenSettingsDatabase();
    ASSERT_TRUE(settingsDb().isOpen());
    // The write goes through the program-wide database, whose file the locks below hold.
    const auto write = [] {
        settingsDb().database().Execute(R"(UPDATE "AKSettings" SET "ModemName" = ?)", {QString("COM9")});
    };
    // notSavedWhileLocked builds the advice paragraph from what was not saved and what Cancel
    // keeps.
    const QString notSaved = notSavedWhileLocked("The port", "to keep it as it was");
    EXPECT_EQ(notSaved,
              "The port could not be saved: press Retry once the other program lets the database go, "
              "or Cancel to keep it as it was.");
    for (const auto kind : {talvex::testing::HeldLock::Write, talvex::testing::HeldLock::Exclusive}) {
        SCOPED_TRACE(kind == talvex::testing::HeldLock::Write ? "write lock" : "exclusive lock");
        // Resets every row to COM3, since the previous pass ended with COM9.
        settingsDb().database().Execute(R"(UPDATE "AKSettings" SET "ModemName" = 'COM3')");
        talvex::testing::HeldLock lock(path(), kind);
        ASSERT_TRUE(lock.held());
        talvex::testing::MessageBoxSteps steps;
        MessageBoxSeam::Override useSteps(steps);
        steps.then(MsgResult::Cancel);
        // Cancel gives false and writes nothing.
        EXPECT_FALSE(retryWhileLocked(write, notSaved, nullptr, "Roof"));
        ASSERT_EQ(steps.shown().size(), 1);
        const MessageRequest& box = steps.shown().first();
        // The box joins the lock sentence and the advice with a blank line, and the title is the
        // caller's, not "Talvex".
        EXPECT_EQ(box.text, "The database " + QDir::toNativeSeparators(path()) +
                                " is locked by another program.\n\n" + notSaved);
        EXPECT_EQ(box.buttons, MsgButtons::RetryCancel);
        EXPECT_EQ(box.icon, MsgIcon::Exclamation);
        EXPECT_EQ(box.title, "Roof");

        // One Retry with the lock still held, then a box that releases it and retries: two more
        // boxes, three in all with the Cancel one.
        steps.then(MsgResult::Retry);
        steps.then([&](const MessageRequest&) {
            if (kind == talvex::testing::HeldLock::Write) { // others still read: nothing was written
                EXPECT_EQ(rawQuery(path(), R"(SELECT DISTINCT "ModemName" FROM "AKSettings")"),
                          QStringList({"COM3"}));
            }
            lock.release();
            return MsgResult::Retry;
        });
        EXPECT_TRUE(retryWhileLocked(write, notSaved, nullptr, "Roof"));
        EXPECT_EQ(steps.shown().size(), 3);
        EXPECT_EQ(steps.unexpected(), 0);
        // The retried write reached every row.
        EXPECT_EQ(rawQuery(path(), R"(SELECT DISTINCT "ModemName" FROM "AKSettings")"),
                  QStringList({"COM9"}));
    }
    // Any other failure is the caller's, without a word here.
    EXPECT_EQ(dbErrorOf([&] {
                  // A missing table is no lock, so its EngineFailure reaches the caller.
                  retryWhileLocked([] { settingsDb().database().Execute(R"(UPDATE "Nowhere" SET "X" = 1)"); },
                                   notSaved, nullptr, "Roof");
              }),
              dberr::EngineFailure);
    // No box reached the fixture's recorder during the whole test.
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
}

TEST_F(SettingsFile, AReadOnlyProgramFolderGetsOneClearMessage) {
    talvex::testing::WriteProtection protect(dir.path());
    // Skipped where the write protection has no effect.
    if (!protect.active())
        GTEST_SKIP() << "this system lets the test write into protected folders";
    EXPECT_FALSE(CreateSettingsDatabase(path()));
    ASSERT_EQ(boxes.shown().size(), 1);
    const MessageRequest& box = boxes.shown().first();
    EXPECT_EQ(box.icon, MsgIcon::Exclamation);
    EXPECT_EQ(box.title, "Talvex");
    EXPECT_TRUE(box.text.startsWith("Error 3051: ")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(path()))) << box.text.toStdString();
    // Creation leaves no file behind.
    EXPECT_FALSE(QFile::exists(path()));

    // Opening the missing file then says nothing more; every use fails plainly.
    SettingsDatabase db;
    db.Open(path());
    EXPECT_EQ(boxes.shown().size(), 1);
    // Uses fail with ObjectNotSet, as for a file that could not be opened.
    EXPECT_EQ(dbErrorOf([&] { db.ScheduleCursor(); }), dberr::ObjectNotSet);
}

TEST_F(SettingsFile, AReadOnlyDatabaseIsReportedOnceAndStillRead) {
    makeFixture(path(), {}, 1);
    talvex::testing::WriteProtection protect(path());
    if (!protect.active())
        GTEST_SKIP() << "this system lets the test write into protected files";
    SettingsDatabase db;
    db.Open(path());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.lastText().startsWith("Error 3051: ")) << boxes.lastText().toStdString();
    // The read-only file is reported once, with a note that changes will not be saved.
    EXPECT_TRUE(boxes.lastText().contains("will not be saved")) << boxes.lastText().toStdString();
    db.AKSettingsCursor().FindFirst("Key", "01-02-2020 10:00:00");
    // Reading still works.
    EXPECT_EQ(db.AKSettingsCursor().value("ModemName").toString(), "COM3");
    db.AKSettingsCursor().Edit();
    db.AKSettingsCursor().setValue("ModemName", "COM4");
    // The edit is accepted on the cursor, and the refusal comes only at Update, as CannotWrite.
    EXPECT_EQ(dbErrorOf([&] { db.AKSettingsCursor().Update(); }), dberr::CannotWrite);
}
