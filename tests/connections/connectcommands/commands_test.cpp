/*
 * Exercises the main window's connection commands (new, edit, delete and properties) on the
 * ConnectTest base. Each modal dialog is answered by a handler that is queued before the command
 * that opens it is pressed. The checks cover the list items' key, text, model and status columns
 * and their icons, the GroupChanged and ScheduleChanged flags, message boxes, and the stored
 * settings rows, which are read back with LoadConnectionSettings or counted in the AKSettings
 * table. A fake clock fixes the time from which new connection keys are built.
 */
#include "connectfixture.h"

#include "app/models/modelprofile.h"
#include "app/programstate.h"
#include "connections/commandeditor.h"
#include "connections/mainwindow/modelicons.h"
#include "platform/line/modemconfig.h"
#include "platform/line/serialline.h"

#include <QLabel>
#include <QPushButton>

using namespace talvex;
using namespace talvex::testing;
using connections::ModelColumn;
using connections::StatusColumn;
using platform::MsgResult;

namespace {

// Chooses option `index` of the connection type dialog and presses OK (or Cancel).
void chooseType(int index, bool ok = true) {
    // The handler is queued for the next ModelChoiceDialog, so chooseType must be called before
    // the command that opens it. A negative index leaves the preselected option alone; Command1 0
    // is OK and 1 is Cancel.
    onNextModal<app::ModelChoiceDialog>([index, ok](app::ModelChoiceDialog& dialog) {
        if (index >= 0)
            dialog.Option1(index)->click();
        dialog.Command1(ok ? 0 : 1)->click();
    });
}

int settingsRows(const QString& key) {
    // Counts, read-only, the rows whose Key equals the key. 0 means no row was written, and more
    // than 1 would be duplicates.
    auto rows = app::settingsDb().database().OpenRecordset("AKSettings", "Key", key,
                                                           platform::RecordsetAccess::ReadOnly);
    return rows->RecordCount();
}

} // namespace

using ConnectionCommandsTest = ConnectTest;

TEST_F(ConnectionCommandsTest, NewConnectionOkAtOnce) {
    platform::FakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)));
    // While the override lives, this fixed time is used, so the key is predictable: 4 March 2026
    // 09:05:07 becomes "03-04-2026 09:05:07", with the month first.
    platform::ClockSeam::Override useClock(clock);
    // Configured after start-up, so the machine lists at least this device when the
    // connection is made.
    platform::setModemEntries({{QStringLiteral("Bench Modem"), QStringLiteral("/dev/null"), QString()}});
    // -1 keeps the default choice, which the checks below show is model 5125 with icon 1.
    chooseType(-1);
    press("ID_NewConn");
    ASSERT_EQ(list().count(), 1);
    const ListItem item = list().item(0);
    EXPECT_EQ(item.key(), "03-04-2026 09:05:07");
    EXPECT_EQ(item.text(), "New Connection");
    EXPECT_EQ(item.subItem(ModelColumn), "5125");
    EXPECT_EQ(item.subItem(StatusColumn), "Inactive");
    EXPECT_EQ(item.icon(), 1);
    EXPECT_EQ(item.smallIcon(), 1);
    // A new connection marks the group as changed but not the schedule.
    EXPECT_TRUE(app::GroupChanged);
    EXPECT_FALSE(app::ScheduleChanged);
    const app::ConnectionSettings row = app::LoadConnectionSettings(item.key());
    EXPECT_EQ(row.Key, item.key());
    EXPECT_TRUE(row.Modem);
    EXPECT_EQ(row.StationNumber.toString(), "52");
    EXPECT_EQ(row.PortSettings, "9600,n,8,1");
    // The first device the machine lists (its serial ports come before the modems).
    const QStringList devices = platform::SerialLine::deviceNames();
    ASSERT_TRUE(devices.contains("Bench Modem"));
    // ModemName is whatever name deviceNames lists first, which need not be Bench Modem.
    EXPECT_EQ(row.ModemName, devices.first());
    platform::setModemEntries({});
}

TEST_F(ConnectionCommandsTest, NewConnectionsInOneSecondGetTheNextFreeKey) {
    platform::FakeClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    platform::ClockSeam::Override useClock(clock);
    // All three are made at the same fixed second, so each later one takes the next free second,
    // rolling past midnight into the new year.
    for (int model : {6, 9, 3}) {
        chooseType(model);
        press("ID_NewConnection");
    }
    ASSERT_EQ(list().count(), 3);
    EXPECT_EQ(list().item(0).key(), "12-31-2026 23:59:59");
    EXPECT_EQ(list().item(1).key(), "01-01-2027 00:00:00");
    EXPECT_EQ(list().item(2).key(), "01-01-2027 00:00:01");
    // The second connection, made with option 9, shows model 6610 and icon 6.
    EXPECT_EQ(list().item(1).subItem(ModelColumn), "6610");
    EXPECT_EQ(list().item(1).icon(), 6);
    // No message box appears and each key has exactly one settings row, so the keys did not
    // collide.
    EXPECT_TRUE(boxes.shown().isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(settingsRows(list().item(i).key()), 1);
}

TEST_F(ConnectionCommandsTest, NewConnectionCancelledLeavesTheListAsItWas) {
    addConnection("Roof", "01-01-2026 00:00:00", "5110", "/dev/null");
    chooseType(8, false);
    press("ID_NewConn");
    EXPECT_EQ(list().count(), 1);
    EXPECT_EQ(list().item(0).text(), "Roof");
    EXPECT_FALSE(app::GroupChanged);
}

TEST_F(ConnectionCommandsTest, SettingsSavedFromTheTypeDialogStayWhateverItsOutcome) {
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // The seconds differ between the two passes, so the Cancel run and the OK run get
        // different keys.
        platform::FakeClock clock(QDateTime(QDate(2026, 5, 6), QTime(7, 8, ok ? 10 : 9)));
        platform::ClockSeam::Override useClock(clock);
        // The handlers nest. The type dialog's handler queues one for the properties dialog and
        // presses "Settings >>"; that handler sets the first up-down to 7 and presses OK, and the
        // type dialog is still open afterwards.
        onNextModal<app::ModelChoiceDialog>([ok](app::ModelChoiceDialog& type) {
            onNextModal<connections::ConnectionPropertiesDialog>(
                [](connections::ConnectionPropertiesDialog& setup) {
                    setup.UpDown1(0)->setValue(7);
                    setup.Command2(0)->click();
                });
            type.Command1(2)->click(); // "Settings >>"
            EXPECT_TRUE(type.isVisible());
            type.Command1(ok ? 0 : 1)->click();
        });
        press("ID_NewConn");
        // CurrentKey holds the key made for this attempt, even when Cancel leaves no list item.
        const QString key = app::CurrentKey;
        EXPECT_EQ(list().findItem(key).isValid(), ok);
        const app::ConnectionSettings row = app::LoadConnectionSettings(key);
        EXPECT_EQ(row.Key, key);
        // The row saved from the properties dialog stays as it is, whether the type dialog ends
        // with OK or Cancel, and it is the only row.
        EXPECT_EQ(row.StationNumber.toString(), "055"); // the saved row is left as it is
        EXPECT_EQ(settingsRows(key), 1);
    }
}

TEST_F(ConnectionCommandsTest, EditChangesModelAndIcon) {
    const struct {
        const char* from;
        int icon;
        int option;
        const char* to;
        int newIcon;
    } cases[] = {{"5125", 1, 3, "3310", 1},
                 {"3310", 1, 6, "6630", 5},
                 {"6630", 5, 1, "5110", 7},
                 {"5110", 7, 12, "3315", 2}};
    // Each case goes from one model and icon to another; for example, 5110 with icon 7 and option
    // 12 becomes 3315 with icon 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        list().clear();
        ListItem item = addConnection("Roof", "02-02-2026 02:02:02", c.from, "/dev/null");
        item.setIcon(c.icon);
        item.setSmallIcon(c.icon);
        // The status is set by hand so the check can show that an edit resets it to Inactive.
        item.setSubItem(StatusColumn, "Active"); // as a saved group may hold it; no window is open
        app::GroupChanged = false;
        chooseType(c.option);
        press("ID_EditConnection");
        EXPECT_EQ(item.subItem(ModelColumn), c.to);
        EXPECT_EQ(item.subItem(StatusColumn), "Inactive");
        EXPECT_EQ(item.icon(), c.newIcon);
        EXPECT_EQ(item.smallIcon(), c.newIcon);
        EXPECT_TRUE(app::GroupChanged);
        EXPECT_TRUE(app::ScheduleChanged);
    }
}

// An edit starts from the connection's own model, so OK without another choice keeps it,
// also after the properties were changed on the way ("Settings >>", another port, OK).
TEST_F(ConnectionCommandsTest, EditKeepsTheModelUnlessAnotherIsChosen) {
    for (const app::ModelProfile& model : app::modelProfiles()) {
        for (bool viaSettings : {false, true}) {
            const QString name(model.model);
            SCOPED_TRACE((name + (viaSettings ? " via Settings" : "")).toStdString());
            list().clear();
            ListItem item = addConnection("Roof", "02-02-2026 02:02:02", name, "/dev/null");
            bool pressedOnOpening = false;
            // Records whether the option for the connection's own model is already checked when
            // the dialog opens. It optionally changes the port through the properties dialog, then
            // presses OK.
            onNextModal<app::ModelChoiceDialog>([&](app::ModelChoiceDialog& type) {
                pressedOnOpening = type.Option1(model.choice.option)->isChecked();
                if (viaSettings) {
                    onNextModal<connections::ConnectionPropertiesDialog>(
                        [](connections::ConnectionPropertiesDialog& setup) {
                            setup.Combo1()->setEditText("/dev/ttyTEST1");
                            setup.Command2(0)->click();
                        });
                    type.Command1(2)->click();
                }
                type.Command1(0)->click();
            });
            press("ID_EditConnection");
            EXPECT_TRUE(pressedOnOpening);
            EXPECT_EQ(item.subItem(ModelColumn).toStdString(), name.toStdString());
            // A port chosen through "Settings >>" is saved; otherwise the port given to
            // addConnection stays.
            EXPECT_EQ(app::LoadConnectionSettings(item.key()).ModemName,
                      viaSettings ? "/dev/ttyTEST1" : "/dev/null");
        }
    }
    // Another choice in the same dialog still changes the model.
    ListItem item = addConnection("Stack", "02-02-2026 02:02:05", "5130", "/dev/null");
    select(item);
    // Option 4 gives 3350 and icon 2.
    chooseType(4); // 3350
    press("ID_EditConnection");
    EXPECT_EQ(item.subItem(ModelColumn), "3350");
    EXPECT_EQ(item.icon(), 2);
}

TEST_F(ConnectionCommandsTest, EditCancelledChangesOnlyTheScheduleFlag) {
    ListItem item = addConnection("Roof", "02-02-2026 02:02:03", "6650", "/dev/null");
    // Cancelling an edit keeps the model, but it still resets the status and sets the schedule
    // flag; the group flag stays unset.
    chooseType(3, false);
    press("ID_EditConnection");
    EXPECT_EQ(item.subItem(ModelColumn), "6650");
    EXPECT_EQ(item.subItem(StatusColumn), "Inactive");
    EXPECT_FALSE(app::GroupChanged);
    EXPECT_TRUE(app::ScheduleChanged);
    // A key without settings gets its row at the next confirmed edit.
    ListItem bare = list().add("Bare", "02-02-2026 02:02:04", 1, 1);
    select(bare);
    chooseType(-1);
    press("ID_EditConnection");
    EXPECT_EQ(settingsRows("02-02-2026 02:02:04"), 1);
}

TEST_F(ConnectionCommandsTest, DeleteRefusesActiveAndAsksOtherwise) {
    ListItem active = addConnection("Active one", "03-03-2026 03:03:03", "5125", "/dev/null");
    active.setSubItem(StatusColumn, "Active");
    ListItem shown = addConnection("Shown", "03-03-2026 03:03:04", "5125", "/dev/null");
    shown.setSubItem(StatusColumn, "Display Only");

    // An Active connection is refused with one message box titled like the main window, and
    // neither the list nor the flags change.
    select(active);
    press("ID_DeleteConnection");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.lastText(), "Can not remove active connection.");
    EXPECT_EQ(boxes.shown()[0].title, window->windowTitle());
    EXPECT_EQ(list().count(), 2);
    EXPECT_FALSE(app::GroupChanged);
    EXPECT_FALSE(app::ScheduleChanged);

    select(shown);
    // The No answer is queued before the command. The question offers Yes and No, and after No
    // both flags are set even though the item stays.
    boxes.answer(MsgResult::No);
    press("ID_DeleteConnection");
    EXPECT_EQ(boxes.lastText(), "Remove selected connection ?");
    EXPECT_EQ(boxes.shown().last().buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(list().count(), 2);
    EXPECT_TRUE(app::GroupChanged);
    EXPECT_TRUE(app::ScheduleChanged);

    // With Yes the item is removed from the list, but its settings row remains in AKSettings.
    boxes.answer(MsgResult::Yes);
    press("ID_DeleteConnection");
    EXPECT_EQ(list().count(), 1);
    EXPECT_FALSE(list().findItem("03-03-2026 03:03:04").isValid());
    EXPECT_EQ(settingsRows("03-03-2026 03:03:04"), 1); // the settings row stays
}

TEST_F(ConnectionCommandsTest, CommandsOnAnEmptyListDoNothing) {
    // With nothing in the list, each command returns without a message box, a flag change or use
    // of connection slot 0, and the status text stays "Not Connected".
    for (const char* id : {"ID_EditConnection", "ID_DeleteConnection", "ID_Properties", "ID_Connect",
                           "ID_Display", "ID_Disconnect"})
        press(id);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(window->statusText(), "Not Connected");
    EXPECT_FALSE(app::GroupChanged);
    EXPECT_FALSE(app::ScheduleChanged);
    EXPECT_FALSE(slotTaken(0));
}

TEST_F(ConnectionCommandsTest, PropertiesOkWritesTheRowAndCancelNothing) {
    ListItem item = list().add("Roof monitor", "04-04-2026 04:04:04", 1, 1);
    item.setSubItem(ModelColumn, "5125");
    select(item);

    // Cancel (Command2 1) after changing a value writes no row at all.
    onNextModal<connections::ConnectionPropertiesDialog>([](connections::ConnectionPropertiesDialog& setup) {
        setup.UpDown1(0)->setValue(1);
        setup.Command2(1)->click();
    });
    press("ID_Properties");
    EXPECT_EQ(settingsRows(item.key()), 0);

    QString caption;
    // The dialog is captioned with the connection's text. OK after changing only the port stores
    // the other fields with the values shown: station 052, channels 075 and 048, and modem on.
    onNextModal<connections::ConnectionPropertiesDialog>([&](connections::ConnectionPropertiesDialog& setup) {
        caption = setup.windowTitle();
        setup.Combo1()->setEditText("/dev/ttyTEST0");
        setup.Command2(0)->click();
    });
    press("ID_Properties");
    EXPECT_EQ(caption, "Roof monitor");
    const app::ConnectionSettings row = app::LoadConnectionSettings(item.key());
    EXPECT_EQ(row.Key, item.key());
    EXPECT_EQ(row.StationNumber.toString(), "052");
    EXPECT_EQ(row.Channel1.toString(), "075");
    EXPECT_EQ(row.Channel2.toString(), "048");
    EXPECT_TRUE(row.Modem);
    EXPECT_EQ(row.ModemName, "/dev/ttyTEST0");
    // Properties alone changes neither flag.
    EXPECT_FALSE(app::GroupChanged);
    EXPECT_FALSE(app::ScheduleChanged);
}
