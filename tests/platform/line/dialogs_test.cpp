// The line's own dialogs, driven through their real widgets.
#include "platform/line/dialingrulesdialog.h"
#include "platform/line/lineinfo.h"
#include "platform/line/portdialog.h"
#include "platform/line/serialline.h"

#include "cleanconfig.h"
#include "qtprint.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace talvex::platform;

namespace {

using LineDialogTest = talvex::testing::CleanLineConfig;

// Runs `act` on the next modal dialog once it shows (it must close the dialog).
void whenModalShows(const std::function<void(QDialog*)>& act, int triesLeft = 500) {
    // The first try is posted with no delay so it runs once the caller's modal loop starts; later
    // tries poll every 10 ms, up to 500 more times, after which act is dropped without running.
    QTimer::singleShot(triesLeft == 500 ? 0 : 10, [act, triesLeft] {
        // The visibility check makes the helper wait until the modal dialog is actually shown
        // before acting on it.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            dialog && dialog->isVisible())
            act(dialog);
        else if (triesLeft > 0)
            whenModalShows(act, triesLeft - 1);
    });
}

// Looks a child widget up by object name and fails the test with that name when none is found; the
// null is still returned.
template <typename T> T* child(QWidget* parent, const char* name) {
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Clicks the standard button through the dialog's button box, taking the same clicked path as a
// user would.
void press(QDialog* dialog, QDialogButtonBox::StandardButton which) {
    dialog->findChild<QDialogButtonBox*>()->button(which)->click();
}

} // namespace

TEST_F(LineDialogTest, PortDialogShowsAndReturnsTheLineSettings) {
    setModemEntries({{"Field modem", "ttyS9", "ATZ"}});
    SerialLine line;
    line.setCommport("Field modem");
    line.setSettings("19200,e,7,2");
    line.setHandShaking(1);
    line.setPhoneNumber("555-1234");
    line.setConfig("ATM0");

    QStringList shown;
    // The callback runs inside showPortDialog's modal loop, reading the values shown before
    // changing them.
    whenModalShows([&](QDialog* dialog) {
        shown << child<QComboBox>(dialog, "device")->currentText()
              << child<QComboBox>(dialog, "baudRate")->currentText()
              << child<QComboBox>(dialog, "parity")->currentText()
              << child<QComboBox>(dialog, "dataBits")->currentText()
              << child<QComboBox>(dialog, "stopBits")->currentText()
              << child<QComboBox>(dialog, "handShaking")->currentText()
              << child<QLineEdit>(dialog, "phoneNumber")->text()
              << child<QLineEdit>(dialog, "config")->text();
        // The configured modem's name is offered among the devices.
        EXPECT_GE(child<QComboBox>(dialog, "device")->findText("Field modem"), 0);
        // A device path typed in place of a modem name is accepted and becomes the new Commport.
        child<QComboBox>(dialog, "device")->setCurrentText("/dev/pts/77");
        child<QComboBox>(dialog, "baudRate")->setCurrentText("38400");
        auto* parity = child<QComboBox>(dialog, "parity");
        // Parity and handshaking are picked by item data rather than text: the stored letter "n"
        // and handshaking 2 are data, while the texts shown read like "Even" and "XOn/XOff".
        parity->setCurrentIndex(parity->findData("n"));
        child<QComboBox>(dialog, "dataBits")->setCurrentText("8");
        child<QComboBox>(dialog, "stopBits")->setCurrentText("1");
        auto* hand = child<QComboBox>(dialog, "handShaking");
        hand->setCurrentIndex(hand->findData(2));
        child<QLineEdit>(dialog, "phoneNumber")->setText("+1 (123) 456-7890");
        // An empty config is saved as empty, not replaced by the previous "ATM0".
        child<QLineEdit>(dialog, "config")->setText("");
        press(dialog, QDialogButtonBox::Ok);
    });
    ASSERT_TRUE(line.showPortDialog(nullptr));
    // The stored "19200,e,7,2" and handshaking 1 appear as "Even" and "XOn/XOff"; the edits come
    // back as "38400,n,8,1" and 2.
    EXPECT_EQ(shown, QStringList({"Field modem", "19200", "Even", "7", "2", "XOn/XOff", "555-1234", "ATM0"}));
    EXPECT_EQ(line.Commport(), "/dev/pts/77");
    EXPECT_EQ(line.Settings(), "38400,n,8,1");
    EXPECT_EQ(line.HandShaking(), 2);
    EXPECT_EQ(line.PhoneNumber(), "+1 (123) 456-7890");
    EXPECT_EQ(line.Config(), "");
}

TEST_F(LineDialogTest, PortDialogCancelAndUnusableSpeed) {
    SerialLine line;
    line.setCommport("ttyS0");
    line.setSettings(",,,"); // nothing stored yet: the dialog offers the usual defaults
    bool okEnabledForBadSpeed = true;
    QString offered;
    whenModalShows([&](QDialog* dialog) {
        // The parity is read as item data, so the offered defaults compare in the same form as
        // Settings.
        offered = child<QComboBox>(dialog, "baudRate")->currentText() + "," +
                  child<QComboBox>(dialog, "parity")->currentData().toString() + "," +
                  child<QComboBox>(dialog, "dataBits")->currentText() + "," +
                  child<QComboBox>(dialog, "stopBits")->currentText();
        // An empty speed is unusable, so OK should turn disabled.
        child<QComboBox>(dialog, "baudRate")->setCurrentText("");
        // OK is read right after clearing the speed, so its state reflects the empty speed alone.
        okEnabledForBadSpeed =
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
        // The device is changed before cancelling to show that Cancel discards edits.
        child<QComboBox>(dialog, "device")->setCurrentText("ttyS5");
        press(dialog, QDialogButtonBox::Cancel);
    });
    // Cancel makes showPortDialog return false and leaves the stored device and settings as they
    // were.
    EXPECT_FALSE(line.showPortDialog(nullptr));
    EXPECT_EQ(offered, "9600,n,8,1");
    EXPECT_FALSE(okEnabledForBadSpeed);
    EXPECT_EQ(line.Commport(), "ttyS0");
    EXPECT_EQ(line.Settings(), ",,,");
}

TEST_F(LineDialogTest, ModemsDialogAddsEntriesThatBecomeDevices) {
    ModemsDialog dialog;
    // Each add appends one row whose cells are edited below, column 0 the name, 1 the device and 2
    // the initialization.
    auto* table = child<QTableWidget>(&dialog, "modemTable");
    child<QPushButton>(&dialog, "add")->click();
    child<QPushButton>(&dialog, "add")->click();
    ASSERT_EQ(table->rowCount(), 2);
    table->item(0, 0)->setText("Lab modem");
    table->item(0, 1)->setText("/dev/ttyACM0");
    table->item(0, 2)->setText("AT&F E0");
    table->item(1, 0)->setText("Lab modem"); // the same name twice cannot be saved
    table->item(1, 1)->setText("/dev/ttyACM1");
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // A repeated name disables OK and fills the problem label with a message.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(child<QLabel>(&dialog, "problem")->text().isEmpty());
    // accept is called directly while OK is disabled, to check the dialog itself still refuses to
    // save the repeated name.
    dialog.accept();
    EXPECT_TRUE(modemEntries().isEmpty());

    // Selecting and removing the second row clears the repeat, so OK turns enabled again.
    table->selectRow(1);
    child<QPushButton>(&dialog, "remove")->click();
    EXPECT_TRUE(ok->isEnabled());
    dialog.accept();
    ASSERT_EQ(modemEntries().size(), 1);
    EXPECT_EQ(modemEntries()[0].name, "Lab modem");
    EXPECT_EQ(modemEntries()[0].device, "/dev/ttyACM0");
    EXPECT_EQ(modemEntries()[0].init, "AT&F E0");
    SerialLine line;
    // A saved entry's name is then known to the line as a modem, port type 2.
    EXPECT_EQ(line.GetPortType("Lab modem"), 2);
}

TEST_F(LineDialogTest, DialingRulesChooseAndEditLocations) {
    setModemEntries({{"Field modem", "ttyS9", ""}});
    setDialingLocations({{"Office", "9,", true}, {"Home", "", true}});
    SerialLine line;
    line.setCommport("Field modem");
    line.setPhoneNumber("555-1234");
    line.setLocation("Home");

    QString selectedAtStart;
    QString previewOffice;
    whenModalShows([&](QDialog* dialog) {
        auto* list = child<QListWidget>(dialog, "locations");
        // The dialog opens with the line's current location, Home, selected.
        selectedAtStart = list->currentItem()->text();
        list->setCurrentRow(0);
        // With Office chosen, its outside line "9," and tone dialing give ATDT9,5551234, the dash
        // in 555-1234 dropped.
        previewOffice = child<QLabel>(dialog, "preview")->text();
        child<QPushButton>(dialog, "add")->click();
        child<QLineEdit>(dialog, "name")->setText("Depot");
        child<QLineEdit>(dialog, "outsideLine")->setText("0,");
        // The cleared checkbox is saved as toneDialing false on the new location.
        child<QCheckBox>(dialog, "toneDialing")->setChecked(false);
        press(dialog, QDialogButtonBox::Ok);
    });
    // OK stores the added location and makes it the line's choice.
    ASSERT_TRUE(line.showDialingRules(nullptr));
    EXPECT_EQ(selectedAtStart, "Home");
    EXPECT_TRUE(previewOffice.contains("ATDT9,5551234")) << previewOffice.toStdString();
    EXPECT_EQ(line.Location(), "Depot");
    // The added location is third in the list, so Locations counts from 1.
    EXPECT_EQ(line.Locations(3), "Depot");
    ASSERT_EQ(dialingLocations().size(), 3);
    EXPECT_EQ(dialingLocations()[2].outsideLine, "0,");
    EXPECT_FALSE(dialingLocations()[2].toneDialing);

    // Cancel keeps the locations and the choice.
    whenModalShows([&](QDialog* dialog) {
        // A location is removed and then cancelled, which must leave the stored list and the
        // line's choice as they were.
        child<QPushButton>(dialog, "remove")->click();
        press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_FALSE(line.showDialingRules(nullptr));
    EXPECT_EQ(line.Location(), "Depot");
    EXPECT_EQ(dialingLocations().size(), 3);
}

TEST_F(LineDialogTest, DialingRulesRefuseNamelessOrRepeatedLocations) {
    // Built directly for device ttyS0, which is no configured modem, so the preview says so in
    // place of a dial string.
    DialingRulesDialog dialog("ttyS0", false, "555", QString());
    child<QPushButton>(&dialog, "add")->click();
    child<QPushButton>(&dialog, "add")->click();
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // Two freshly added locations still leave OK enabled.
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(child<QLabel>(&dialog, "preview")->text().contains("not a modem"));
    child<QLineEdit>(&dialog, "name")->setText("New Location");
    // Renaming the current location to "New Location" or to blanks disables OK; the test treats
    // these as a repeated and a nameless name.
    EXPECT_FALSE(ok->isEnabled());
    child<QLineEdit>(&dialog, "name")->setText("  ");
    EXPECT_FALSE(ok->isEnabled());
    // accept while OK is disabled stores no locations.
    dialog.accept();
    EXPECT_TRUE(dialingLocations().isEmpty());
    child<QLineEdit>(&dialog, "name")->setText("Depot");
    EXPECT_TRUE(ok->isEnabled());
    // Sixty adds overshoot kMaxDialingLocations; the list stops at the limit and the add button
    // turns disabled.
    for (int i = 0; i < 60; ++i)
        child<QPushButton>(&dialog, "add")->click();
    EXPECT_EQ(child<QListWidget>(&dialog, "locations")->count(), kMaxDialingLocations);
    EXPECT_FALSE(child<QPushButton>(&dialog, "add")->isEnabled());
}

TEST_F(LineDialogTest, InformationDisplayReportsTheLineAndIsReused) {
    setModemEntries({{"Field modem", "ttyS9", "AT&F"}});
    setDialingLocations({{"Office", "9,", true}});
    SerialLine line;
    line.setCommport("Field modem");
    line.setSettings("19200,n,8,1");
    // showInformation leaves the window open and returns, so no modal helper is needed here.
    line.showInformation(nullptr);
    QWidget* window = line.informationWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The static_cast relies on informationWindow returning the LineInfoDialog that
    // showInformation opened.
    const QString text = static_cast<LineInfoDialog*>(window)->text();
    for (const char* expected : {"Field modem (modem)", "19200,n,8,1", "on ttyS9, initialization \"AT&F\"",
                                 "1. Office: outside line \"9,\", tone dialing", "Status: Closed (not open)"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    line.showInformation(nullptr);
    // A second showInformation reuses the open window rather than opening another.
    EXPECT_EQ(line.informationWindow(), window);
    window->close();
    // The window is only destroyed once posted deferred deletes run; after that the line's pointer
    // reads null, so the line follows the window's destruction.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(line.informationWindow(), nullptr);
}
