// Connection settings: the slot table's defaults and the round trip of a record through
// the AKSettings table (one row per key, the Location rule, keys with quotes, refusals).
#include "app/connectionsettings.h"
#include "app/programstate.h"
#include "app/settingsdb.h"
#include "dbtestutil.h"
#include "platform/clock.h"
#include "platform/line/serialline.h"
#include "platform/messagebox.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace talvex::app;
using namespace talvex::platform;
using talvex::testing::dbErrorOf;
using talvex::testing::rawQuery;

namespace {

// Builds a record that differs from the start-up defaults in most fields, so a round trip that
// drops a field or falls back to a default shows up as a mismatch.
ConnectionSettings sample(const QString& key) {
    ConnectionSettings s = defaultConnectionSettings(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    s.Key = key;
    s.StationNumber = "53";
    s.SUDown = 5;
    s.Channel1 = "76";
    // A negative value here, and Other4 at 32767, the top of a SMALLINT column, test the range of
    // the integer columns.
    s.C1UpDown = -76;
    s.Channel2 = "49";
    s.C2UpDown = 49;
    s.Commport = 7;
    s.Other1 = 1;
    s.Other2 = 2;
    s.Other3 = 3;
    s.Other4 = 32767;
    s.Active = true;
    s.Modem = false;
    s.ModemName = "/dev/ttyUSB0";
    s.PhoneNumber = "0123 456";
    s.DialingString = "";
    // Mixes a control character with characters beyond ASCII so the round trip shows text is
    // stored and read back unchanged.
    s.AutoConnectTime = QString("\x01") + "AB" + QChar(0xE9) + QChar(0xFF);
    s.Config = "cfg 9600";
    s.PortSettings = "19200,e,7,2";
    s.Location = 3;
    s.HandShaking = 2;
    s.FontName = "Courier New";
    s.FontBold = true;
    s.FontItalic = true;
    // 9.75 is exact in a float, so equality still holds after the value passes through a REAL
    // column.
    s.FontSize = 9.75f;
    s.FontStrikeThru = true;
    s.FontUnderline = true;
    return s;
}

// Each test gets a new settings file in its own temporary folder, and message boxes go to boxes
// instead of being shown.
class ConnectionRows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateSettingsDatabase(path()));
        db.Open(path());
        // Creating and opening a new file must not raise any box.
        ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
    }
    QString path() const { return QDir(dir.path()).filePath("VQdb.mdb"); }
    Recordset& cursor() { return db.AKSettingsCursor(); }
    // Counts rows with a separate query on the file, independent of the cursor under test.
    int rows() { return rawQuery(path(), R"(SELECT count(*) FROM "AKSettings")").value(0).toInt(); }

    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    MessageBoxSeam::Override useBoxes{boxes};
    // Declared last so it is destroyed first, while the box override and the temporary folder
    // still exist.
    SettingsDatabase db;
};

} // namespace

TEST(ConnectionSlots, StartUpFillsEverySlotWithTheDefaults) {
    FakeClock clock;
    ClockSeam::Override useClock(clock);
    // A changed slot shows that fillDefaults overwrites existing values, checked after the loop.
    ConnectionSlots()[5].Active = true;
    ConnectionSlots().fillDefaults();
    // -1 and 100 are the ends of the valid range; -2 and 101 throw below, which makes 102 slots.
    for (int index : {-1, 0, 100}) {
        const ConnectionSettings& s = ConnectionSlots()[index];
        // The key is the fake clock's current time in the key format of connectionKeyAt.
        EXPECT_EQ(s.Key, "12-09-2026 17:07:04");
        EXPECT_EQ(s.StationNumber, QVariant("52"));
        EXPECT_EQ(s.SUDown, 4);
        EXPECT_EQ(s.Channel1, QVariant("75"));
        EXPECT_EQ(s.C1UpDown, 75);
        EXPECT_EQ(s.Channel2, QVariant("48"));
        EXPECT_EQ(s.C2UpDown, 48);
        EXPECT_EQ(s.Commport, 1);
        EXPECT_FALSE(s.Active);
        EXPECT_TRUE(s.Modem);
        // The first device of this machine, not a name from another system.
        EXPECT_EQ(s.ModemName, SerialLine::deviceNames().value(0));
        EXPECT_EQ(s.PhoneNumber, "");
        // Config holds no value at all, unlike the empty strings of the text fields.
        EXPECT_FALSE(s.Config.isValid());
        EXPECT_EQ(s.PortSettings, "9600,n,8,1");
        EXPECT_EQ(s.Location, 1);
        EXPECT_EQ(s.HandShaking, 0);
        EXPECT_EQ(s.FontName, "Terminal");
        EXPECT_EQ(s.FontSize, 9.0f);
        EXPECT_FALSE(s.FontBold || s.FontItalic || s.FontStrikeThru || s.FontUnderline);
    }
    EXPECT_FALSE(ConnectionSlots()[5].Active);
    EXPECT_THROW(ConnectionSlots()[-2], std::out_of_range);
    EXPECT_THROW(ConnectionSlots()[101], std::out_of_range);
    // A key is the moment of creation, hours on the 24-hour clock.
    EXPECT_EQ(connectionKeyAt(QDateTime(QDate(2026, 12, 31), QTime(23, 5, 9))), "12-31-2026 23:05:09");
}

TEST_F(ConnectionRows, AMissingKeyLoadsAnEmptyRecord) {
    const ConnectionSettings s = LoadConnectionSettings(cursor(), "01-01-2000 00:00:00");
    // A missing key gives a default-constructed record, not the start-up defaults: Modem is false
    // here but true in the slot defaults.
    EXPECT_EQ(s, ConnectionSettings());
    EXPECT_FALSE(s.Modem);
}

TEST_F(ConnectionRows, SavingAddsOneRowThenEditsItAndEveryFieldRoundTrips) {
    ConnectionSettings s = sample("05-06-2026 07:08:09");
    SaveConnectionSettings(cursor(), s);
    // The first save adds a row.
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(LoadConnectionSettings(cursor(), s.Key), s);

    s.ModemName = "COM9";
    s.Config = QVariant();
    s.FontSize = 11.0f;
    SaveConnectionSettings(cursor(), s);
    // Saving the same key again edits that row instead of adding another.
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(LoadConnectionSettings(cursor(), s.Key), s);
    // The loaded row becomes the cursor's current row.
    EXPECT_EQ(cursor().value("ModemName").toString(), "COM9");

    // Loading and saving unchanged leaves every column as it was.
    const QStringList before = rawQuery(path(), R"(SELECT * FROM "AKSettings")");
    // Loading and then saving unchanged must write back exactly what was read, including the float
    // and the empty Config.
    SaveConnectionSettings(cursor(), LoadConnectionSettings(cursor(), s.Key));
    EXPECT_EQ(rawQuery(path(), R"(SELECT * FROM "AKSettings")"), before);
}

TEST_F(ConnectionRows, LocationsBelowOneAreStoredAsOne) {
    // Locations of 0 and -5 come back as 1; 1 and 5 are kept.
    const struct {
        qint32 given;
        qint32 stored;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {5, 5}};
    for (const auto& c : cases) {
        // A distinct key per case, so each save adds its own row.
        ConnectionSettings s = sample(QString("key %1").arg(c.given));
        s.Location = c.given;
        SaveConnectionSettings(cursor(), s);
        EXPECT_EQ(LoadConnectionSettings(cursor(), s.Key).Location, c.stored) << c.given;
    }
}

TEST_F(ConnectionRows, KeysWithQuotesAreKeysLikeAnyOther) {
    SaveConnectionSettings(cursor(), sample("plain"));
    // Each key contains quote characters, one of them shaped like an SQL condition; each must
    // match only itself.
    const QStringList keys = {"it's", "x' OR '1'='1", "a\"b", "'"};
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        // Before its own save, no key finds a row, not even the "plain" one.
        EXPECT_EQ(LoadConnectionSettings(cursor(), key), ConnectionSettings());
        ConnectionSettings s = sample(key);
        SaveConnectionSettings(cursor(), s);
        s.PhoneNumber = "99";
        // The second save edits the row the first one added, so each key adds one row: 1 + 4 = 5
        // in all.
        SaveConnectionSettings(cursor(), s);
        EXPECT_EQ(LoadConnectionSettings(cursor(), key), s);
    }
    EXPECT_EQ(rows(), 1 + keys.size());
    // Saves under the other keys left the plain row unchanged.
    EXPECT_EQ(LoadConnectionSettings(cursor(), "plain").PhoneNumber, "0123 456");
}

TEST_F(ConnectionRows, ARefusedSaveStoresNothingAndLeavesNoPendingRow) {
    SaveConnectionSettings(cursor(), sample("existing"));
    const QStringList before = rawQuery(path(), R"(SELECT * FROM "AKSettings")");
    const struct {
        const char* name;
        std::function<void(ConnectionSettings&)> change;
        int error;
    } cases[] = {
        {"empty key", [](ConnectionSettings& s) { s.Key = ""; }, dberr::ZeroLength},
        {"empty station", [](ConnectionSettings& s) { s.StationNumber = ""; }, dberr::ZeroLength},
        {"empty channel", [](ConnectionSettings& s) { s.Channel2 = ""; }, dberr::ZeroLength},
        {"handshaking beyond the column", [](ConnectionSettings& s) { s.HandShaking = 70000; },
         dberr::NumericOverflow},
        {"command too long", [](ConnectionSettings& s) { s.AutoConnectTime = QString(256, 'c'); },
         dberr::ValueTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each refusal is tried on a new key, which would add a row, and on the existing key,
        // which would edit one.
        for (const char* key : {"new", "existing"}) {
            ConnectionSettings s = sample(key);
            c.change(s);
            EXPECT_EQ(dbErrorOf([&] { SaveConnectionSettings(cursor(), s); }), c.error);
            // The table must match the snapshot after every refusal.
            EXPECT_EQ(rawQuery(path(), R"(SELECT * FROM "AKSettings")"), before);
        }
    }
    // Empty text where the column allows it, and no value in the variants, are fine.
    ConnectionSettings s = sample("new");
    s.ModemName = "";
    // A variant with no value is accepted where an empty string is refused.
    s.StationNumber = QVariant();
    // This save succeeds after all the refusals, so none of them left an add or edit pending on
    // the cursor.
    SaveConnectionSettings(cursor(), s);
    EXPECT_EQ(LoadConnectionSettings(cursor(), "new"), s);
}

TEST_F(ConnectionRows, TwoRowsWithOneKeyUseTheFirst) {
    for (const char* modem : {"first", "second"}) {
        cursor().AddNew();
        cursor().setValue("Key", "twice");
        cursor().setValue("StationNumber", "52");
        cursor().setValue("ModemName", modem);
        // The numeric and text columns are filled because a column without a value fails the load,
        // as the NULL test below shows.
        for (const char* column : {"SUDown", "C1UpDown", "C2UpDown", "Commport", "Other1", "Other2", "Other3",
                                   "Other4", "Location", "HandShaking", "FontSize"})
            cursor().setValue(column, 1);
        for (const char* column :
             {"PhoneNumber", "DialingString", "AutoConnectTime", "PortSettings", "FontName"})
            cursor().setValue(column, "");
        cursor().Update();
    }
    ConnectionSettings s = LoadConnectionSettings(cursor(), "twice");
    // With two rows under one key, the load finds the first one added.
    EXPECT_EQ(s.ModemName, "first");
    s.ModemName = "changed";
    SaveConnectionSettings(cursor(), s);
    // The save edits only the row the load found; the second keeps its name.
    EXPECT_EQ(rawQuery(path(), R"(SELECT "ModemName" FROM "AKSettings")"),
              QStringList({"changed", "second"}));
}

TEST_F(ConnectionRows, AColumnWithoutValueFailsTheLoad) {
    SaveConnectionSettings(cursor(), sample("k"));
    db.database().Execute(R"(UPDATE "AKSettings" SET "PhoneNumber" = NULL)");
    // A NULL text column raises InvalidUseOfNull rather than loading as empty text.
    EXPECT_EQ(dbErrorOf([&] { LoadConnectionSettings(cursor(), "k"); }), dberr::InvalidUseOfNull);
}

TEST_F(ConnectionRows, TheProgramWideFunctionsUseTheOpenSettingsDatabase) {
    settingsDb().Close();
    // With the program-wide database closed, the overloads without a cursor fail with
    // ObjectNotSet.
    EXPECT_EQ(dbErrorOf([] { LoadConnectionSettings("k"); }), dberr::ObjectNotSet);
    EXPECT_EQ(dbErrorOf([] { SaveConnectionSettings(sample("k")); }), dberr::ObjectNotSet);
    // The fixture's own connection is closed first so only the program-wide database has the file
    // open.
    db.Close();
    settingsDb().Open(path());
    SaveConnectionSettings(sample("k"));
    EXPECT_EQ(LoadConnectionSettings("k"), sample("k"));
    settingsDb().Close();
    // After closing, the file holds the single row saved through the program-wide functions.
    EXPECT_EQ(rows(), 1);
}
