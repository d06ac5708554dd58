/*
 * Exercises the connection properties dialog against a fresh settings database. Display loads the
 * row for the dialog's tag, or default values when the key has no row. The up-downs, device box,
 * phone text, command grid and delay box show and edit that row. Command2(0) writes it back, while
 * Command2(1) or Esc writes nothing. Each test sets the tag, calls Display, works the controls and
 * then reads the AKSettings table through LoadConnectionSettings or a row count. Nested dialogs
 * such as port setup and dialing rules are answered by a timer that waits for the next modal
 * dialog other than the one under test.
 */
#include "connections/connectionpropertiesdialog.h"

#include "app/connectionsettings.h"
#include "app/modelchoicedialog.h"
#include "app/programstate.h"
#include "app/settingsdb.h"
#include "connections/commandeditor.h"
#include "platform/line/modemconfig.h"
#include "platform/line/portdialog.h"
#include "platform/line/serialline.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace talvex;
using namespace talvex::connections;

namespace {

const QString kModem = QStringLiteral("AAA Office Modem");
// Used both as the dialog's tag and as the Key of every stored row, so all tests address one row.
const QString kKey = QStringLiteral("03-04-2026 10:11:12");

// A fresh settings database in the test's program folder, and one configured modem, so the
// device box always holds at least one known entry (sorted first).
class PropertiesDialog : public ::testing::Test {
protected:
    void SetUp() override {
        app::settingsDb().Close();
        // The database file is deleted before it is created again, so each test starts with no
        // AKSettings rows.
        QFile::remove(app::settingsDatabasePath());
        ASSERT_TRUE(app::CreateSettingsDatabase());
        app::OpenSettingsDatabase();
        ASSERT_TRUE(app::settingsDb().isOpen());
        platform::setModemEntries({{kModem, QStringLiteral("/dev/null"), QString()}});
        // Two dialing locations, listed in order; the rules dialog's row 0 ("Home") is stored as
        // location 1.
        platform::setDialingLocations({{QStringLiteral("Home"), QString(), true},
                                       {QStringLiteral("Office"), QStringLiteral("9,"), true}});
        // Some cases change SelectedModel, and each test starts again from 5125.
        app::SelectedModel = QStringLiteral("5125");
    }
    void TearDown() override { app::settingsDb().Close(); }

    static int rowCount() {
        auto rows = app::settingsDb().database().OpenQuery(R"(SELECT COUNT(*) AS "n" FROM "AKSettings")");
        // The count is read through the "n" alias given in the query.
        return rows->value("n").toInt();
    }
    static app::ConnectionSettings stored(const QString& key) { return app::LoadConnectionSettings(key); }

    // A complete row whose up-down fields agree with their texts (SUDown 4 with station "52",
    // C1UpDown 65 with "65", C2UpDown 49 with "049"); the station is stored without a leading zero
    // to show that unchanged values are written back as stored.
    static app::ConnectionSettings storedRow(const QString& device) {
        app::ConnectionSettings s = app::defaultConnectionSettings(QDateTime::currentDateTime());
        s.Key = kKey;
        s.StationNumber = QStringLiteral("52");
        s.SUDown = 4;
        s.Channel1 = QStringLiteral("65");
        s.C1UpDown = 65;
        s.Channel2 = QStringLiteral("049");
        s.C2UpDown = 49;
        s.Other1 = 7;
        s.ModemName = device;
        s.PhoneNumber = QStringLiteral("+1 (123) 456-7890");
        s.AutoConnectTime = QStringLiteral("AT\r");
        s.PortSettings = QStringLiteral("4800,e,7,1");
        s.Location = 2;
        return s;
    }
};

// Answers the next modal dialog that opens (other than `except`) with `act`.
void onNextModal(QWidget* except, std::function<void(QDialog*)> act) {
    // The timer polls every 10 ms, stops at the first match and deletes itself with deleteLater,
    // so each call answers exactly one dialog.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, except, act] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The dialog under test is itself modal once shown, so it is skipped to reach the dialog
        // it opens.
        if (!modal || modal == except)
            return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

void pressOk(QDialog* dialog) {
    // Dialogs with a button box are accepted through their Ok button so that its handlers run;
    // others are accepted directly.
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
        buttons->button(QDialogButtonBox::Ok)->click();
    else
        dialog->accept();
}

} // namespace

TEST_F(PropertiesDialog, KeyWithoutRowShowsDesignValuesAndOkAddsTheRow) {
    ConnectionPropertiesDialog dialog;
    dialog.setTag(kKey);
    dialog.Display();
    EXPECT_EQ(dialog.windowTitle(), "AK Protocol Setup");
    // The defaults show station digit 4 and the codes "052", "075", "048"; each code is the
    // up-down value written with three digits.
    EXPECT_EQ(dialog.Label2(0)->text(), "4");
    EXPECT_EQ(dialog.Label2(1)->text(), "052");
    EXPECT_EQ(dialog.Label2(2)->text(), "075");
    EXPECT_EQ(dialog.Label2(3)->text(), "048");
    EXPECT_EQ(dialog.CWDelay()->value(), 1);
    EXPECT_EQ(dialog.Text1()->text(), "");
    EXPECT_EQ(dialog.GridToString(), "");
    EXPECT_EQ(dialog.Combo1()->currentIndex(), 0);
    EXPECT_EQ(dialog.Combo1()->currentText(), kModem);
    // List1 is filled with 256 entries.
    EXPECT_EQ(dialog.List1()->count(), 256);
    ASSERT_EQ(rowCount(), 0);

    dialog.Command2(0)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // OK on a key without a row inserts exactly one row.
    ASSERT_EQ(rowCount(), 1);
    const app::ConnectionSettings row = stored(kKey);
    EXPECT_EQ(row.Key, kKey);
    EXPECT_EQ(row.StationNumber.toString(), "052");
    EXPECT_EQ(row.Channel1.toString(), "075");
    EXPECT_EQ(row.Channel2.toString(), "048");
    EXPECT_EQ(row.SUDown, 4);
    EXPECT_EQ(row.C1UpDown, 75);
    EXPECT_EQ(row.C2UpDown, 48);
    // Other1 takes the delay box's value, which defaults to 1.
    EXPECT_EQ(row.Other1, 1);
    EXPECT_TRUE(row.Modem);
    EXPECT_EQ(row.ModemName, kModem);
    EXPECT_EQ(row.Commport, 0);
    EXPECT_EQ(row.Location, 1); // stored as 1 from the empty record's 0
    EXPECT_EQ(row.AutoConnectTime, "");
    EXPECT_EQ(row.PortSettings, "");
}

TEST_F(PropertiesDialog, StoredValuesShownAndWrittenBackUnchanged) {
    app::SaveConnectionSettings(storedRow(kModem));
    ConnectionPropertiesDialog dialog;
    dialog.setTag(kKey);
    dialog.Display();
    // The up-down would give "052" for 4, but the stored text "52" is shown unchanged until the
    // value is edited.
    EXPECT_EQ(dialog.Label2(1)->text(), "52"); // shown as stored while the value is not changed
    EXPECT_EQ(dialog.Label2(2)->text(), "065");
    EXPECT_EQ(dialog.Label2(3)->text(), "049");
    EXPECT_EQ(dialog.UpDown1(1)->value(), 65);
    EXPECT_EQ(dialog.CWDelay()->value(), 7);
    EXPECT_EQ(dialog.Text1()->text(), "+1 (123) 456-7890");
    EXPECT_EQ(dialog.GridToString(), QStringLiteral("AT\r"));
    // The grid's third cell holds the carriage return of "AT\r", written as a backslash and its
    // three-digit decimal code.
    EXPECT_EQ(dialog.Grid1()->TextMatrix(2), "\\013");
    EXPECT_TRUE(dialog.Command3()->isEnabled()); // a modem

    dialog.Command2(0)->click();
    const app::ConnectionSettings row = stored(kKey);
    EXPECT_EQ(row.StationNumber.toString(), "52");
    EXPECT_EQ(row.Channel1.toString(), "065");
    EXPECT_EQ(row.Other1, 7);
    EXPECT_EQ(row.PortSettings, "4800,e,7,1");
    EXPECT_EQ(row.Location, 2);
    EXPECT_EQ(row.AutoConnectTime, QStringLiteral("AT\r"));
    // Writing back an existing key updates its row instead of adding a second one.
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(PropertiesDialog, UpDownsWriteThreeDigitCodesAndStopAtTheirEnds) {
    ConnectionPropertiesDialog dialog;
    dialog.setTag(kKey);
    dialog.Display();
    const struct {
        int index;
        int value;
        int label;
        const char* text;
    } cases[] = {{0, 0, 1, "048"},  {0, 9, 1, "057"},  {0, 12, 1, "057"}, {1, 40, 2, "048"},
                 {1, 96, 2, "096"}, {1, 99, 2, "096"}, {2, 65, 3, "065"}, {2, 0, 3, "048"}};
    for (const auto& c : cases) {
        dialog.UpDown1(c.index)->setValue(c.value);
        EXPECT_EQ(dialog.Label2(c.label)->text(), c.text) << c.index << " " << c.value;
    }
    // The last station value set was 12, clamped to 9, so the station digit label reads "9".
    EXPECT_EQ(dialog.Label2(0)->text(), "9");
    // The arrows step by one.
    dialog.UpDown1(0)->setValue(4);
    // A key press steps the up-down from 4 to 5, which shows as "053".
    QTest::keyClick(dialog.UpDown1(0), Qt::Key_Up);
    EXPECT_EQ(dialog.Label2(1)->text(), "053");
    dialog.Command2(0)->click();
    const app::ConnectionSettings row = stored(kKey);
    EXPECT_EQ(row.StationNumber.toString(), "053");
    EXPECT_EQ(row.SUDown, 5);
    // Channel 2 keeps "048" from its last case, where 0 was clamped to 48.
    EXPECT_EQ(row.Channel2.toString(), "048");
}

TEST_F(PropertiesDialog, DeviceBoxChoiceAndTypedPath) {
    {
        SCOPED_TRACE("no stored device: the first entry is chosen and stored");
        app::SaveConnectionSettings(storedRow(QString()));
        ConnectionPropertiesDialog dialog;
        dialog.setTag(kKey);
        dialog.Display();
        EXPECT_EQ(dialog.Combo1()->currentText(), kModem);
        dialog.Command2(0)->click();
        EXPECT_EQ(stored(kKey).ModemName, kModem);
        // Commport is 0 when the device comes from the list and 1 when the path was typed.
        EXPECT_EQ(stored(kKey).Commport, 0);
    }
    {
        SCOPED_TRACE("a device path typed into the box is stored as typed");
        ConnectionPropertiesDialog dialog;
        dialog.setTag(kKey);
        dialog.Display();
        dialog.Combo1()->setEditText(QStringLiteral("/dev/pts/77"));
        dialog.Command2(0)->click();
        EXPECT_EQ(stored(kKey).ModemName, "/dev/pts/77");
        EXPECT_EQ(stored(kKey).Commport, 1);
    }
    {
        SCOPED_TRACE("a stored device the list does not hold comes back as typed");
        ConnectionPropertiesDialog dialog;
        dialog.setTag(kKey);
        dialog.Display();
        EXPECT_EQ(dialog.Combo1()->currentText(), "/dev/pts/77");
        // The rules button is enabled only for a modem entry, and a typed path is not one.
        EXPECT_FALSE(dialog.Command3()->isEnabled());
        dialog.Command2(0)->click();
        EXPECT_EQ(stored(kKey).ModemName, "/dev/pts/77");
    }
}

TEST_F(PropertiesDialog, DialingRulesOnlyForModems) {
    ConnectionPropertiesDialog dialog;
    dialog.setTag(kKey);
    dialog.Display();
    EXPECT_TRUE(dialog.Command3()->isEnabled());
    // Typed non-modem name: a click only disables the button.
    dialog.Combo1()->setEditText(QStringLiteral("/dev/pts/77"));
    // The handlers are called directly; with a typed name the click opens no rules dialog and only
    // disables the button.
    dialog.Command3_Click();
    EXPECT_FALSE(dialog.Command3()->isEnabled());
    // Choosing the modem entry enables it again.
    dialog.Combo1()->setCurrentIndex(0);
    dialog.Combo1_Click();
    EXPECT_TRUE(dialog.Command3()->isEnabled());
}

TEST_F(PropertiesDialog, DialingRulesChooseTheLocationByName) {
    app::SaveConnectionSettings(storedRow(kModem));
    ConnectionPropertiesDialog dialog;
    dialog.setTag(kKey);
    dialog.Display();
    // The dialog is shown so that it is the active modal widget that onNextModal has to skip.
    dialog.show();
    onNextModal(&dialog, [](QDialog* rules) {
        auto* list = rules->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        list->setCurrentRow(0); // "Home", location 1
        pressOk(rules);
    });
    dialog.Command3()->click();
    // Choosing "Home" in the rules dialog sets the edited Location to 1 before anything is stored.
    EXPECT_EQ(dialog.EditedSettings.Location, 1);
    dialog.Command2(0)->click();
    EXPECT_EQ(stored(kKey).Location, 1);
}

TEST_F(PropertiesDialog, CancelWritesNothing) {
    {
        ConnectionPropertiesDialog dialog;
        dialog.setTag(kKey);
        dialog.Display();
        dialog.UpDown1(0)->setValue(7);
        // Command2(1) is Cancel: the changed station is dropped and the key still has no row.
        dialog.Command2(1)->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(rowCount(), 0);
    }
    app::SaveConnectionSettings(storedRow(kModem));
    ConnectionPropertiesDialog dialog;
    dialog.setTag(kKey);
    dialog.Display();
    dialog.show();
    dialog.Text1()->setText(QStringLiteral("555"));
    onNextModal(&dialog, pressOk);
    // Port setup is accepted over the stored row and then the whole dialog is cancelled, so
    // neither the phone text nor the port result may be written.
    dialog.Command1(0)->click();
    QTest::keyClick(&dialog, Qt::Key_Escape); // Esc is Cancel
    EXPECT_FALSE(dialog.isVisible());
    // The row read back must equal the stored row field for field.
    EXPECT_EQ(stored(kKey), storedRow(kModem));
}

TEST_F(PropertiesDialog, CommSetupStartsFromTheStoredOrDefaultSettings) {
    const struct {
        const char* name;
        QString stored;
        QString model;
        QString expected;
    } cases[] = {
        {"no settings", QStringLiteral(",,,"), QStringLiteral("5125"), QStringLiteral("9600,n,8,1")},
        {"no settings, 6610", QString(), QStringLiteral("6610"), QStringLiteral("9600,n,8,1")},
        {"stored", QStringLiteral("4800,e,7,1"), QStringLiteral("5125"), QStringLiteral("4800,e,7,1")},
        {"stored, latest model 6610", QStringLiteral("4800,e,7,1"), QStringLiteral("6610"),
         QStringLiteral("19200,n,8,1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app::ConnectionSettings row = storedRow(kModem);
        row.PortSettings = c.stored;
        app::SaveConnectionSettings(row);
        app::SelectedModel = c.model;
        ConnectionPropertiesDialog dialog;
        dialog.setTag(kKey);
        dialog.Display();
        dialog.show();
        bool controlsDisabled = false;
        onNextModal(&dialog, [&](QDialog* port) {
            // Read while the port dialog is open: OK and the device box must be disabled for its
            // whole life.
            controlsDisabled = !dialog.Command2(0)->isEnabled() && !dialog.Combo1()->isEnabled();
            EXPECT_TRUE(port->isEnabled());
            pressOk(port);
        });
        dialog.Command1(0)->click();
        EXPECT_TRUE(controlsDisabled);
        // OK is enabled again once the port dialog has closed.
        EXPECT_TRUE(dialog.Command2(0)->isEnabled());
        EXPECT_EQ(dialog.EditedSettings.PortSettings, c.expected);
        dialog.Command2(0)->click();
        EXPECT_EQ(stored(kKey).PortSettings, c.expected);
    }
}

TEST_F(PropertiesDialog, CommSetupKeepsTheEditsMadeBeforeIt) {
    app::SaveConnectionSettings(storedRow(kModem));
    ConnectionPropertiesDialog dialog;
    dialog.setTag(kKey);
    dialog.Display();
    dialog.show();
    // Station 2 and channel 80 are edited, then a character is inserted at grid column 3, after
    // the three characters of "AT\r".
    dialog.UpDown1(0)->setValue(2);
    dialog.UpDown1(1)->setValue(80);
    dialog.CWDelay()->setValue(30);
    dialog.Grid1()->setCurrentCol(3);
    dialog.Grid1()->insertFromMap('X');
    onNextModal(&dialog, pressOk);
    dialog.Command1(0)->click();
    // Opening and closing port setup must not reload the row over these edits.
    EXPECT_EQ(dialog.Label2(1)->text(), "050");
    EXPECT_EQ(dialog.Label2(2)->text(), "080");
    EXPECT_EQ(dialog.CWDelay()->value(), 30);
    EXPECT_EQ(dialog.GridToString(), QStringLiteral("AT\rX"));
    dialog.Command2(0)->click();
    const app::ConnectionSettings row = stored(kKey);
    EXPECT_EQ(row.StationNumber.toString(), "050");
    EXPECT_EQ(row.Channel1.toString(), "080");
    EXPECT_EQ(row.Other1, 30);
    EXPECT_EQ(row.AutoConnectTime, QStringLiteral("AT\rX"));
}

TEST_F(PropertiesDialog, ShownFromTheTypeDialogsSettingsButton) {
    app::SaveConnectionSettings(storedRow(kModem));
    app::CurrentKey = kKey;
    // The handler is global to ModelChoiceDialog, so it is reset at the end of the test.
    app::ModelChoiceDialog::setSettingsHandler(
        [](QWidget* owner, const QString& key) { showConnectionProperties(owner, key); });
    app::ModelChoiceDialog type;
    type.show();
    QString caption;
    onNextModal(&type, [&](QDialog* setup) {
        caption = setup->windowTitle();
        auto* properties = qobject_cast<ConnectionPropertiesDialog*>(setup);
        ASSERT_NE(properties, nullptr);
        EXPECT_EQ(properties->Tag(), kKey);
        EXPECT_EQ(properties->Label2(2)->text(), "065");
        // The properties dialog is cancelled, which returns control to the type dialog.
        properties->Command2(1)->click();
    });
    QTest::keyClick(&type, Qt::Key_Escape);
    EXPECT_EQ(caption, "AK Protocol Setup");
    // Cancelling the properties dialog leaves the type dialog open.
    EXPECT_TRUE(type.isVisible());
    app::ModelChoiceDialog::setSettingsHandler({});
}
