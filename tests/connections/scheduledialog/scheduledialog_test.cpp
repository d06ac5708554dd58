/*
 * Tests the schedule dialog that the ID_Sched tool opens for the selected connection. The cases
 * cover which record-kind boxes each model shows, how a stored Schedule row is loaded into the
 * day, time, storage and folder controls, and how OK writes the row back while Cancel writes
 * nothing. Only one dialog is open at a time and it is reached through
 * ScheduleDialog::openDialog(); opening it pauses the scheduler, OK or Cancel resumes it, and
 * ScheduleChanged is set only by a successful store. Further tests cover TimeOfDayEdit's minute
 * steps and typed input, a failed store and a store blocked by another program's lock. A last test
 * covers the scheduling commands that fill the schedule list from the main window's timer.
 */
#include "app/programstate.h"
#include "app/settingsdb.h"
#include "connections/scheduler/schedulefixture.h"
#include "dbtestutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace talvex::testing {
namespace {

using connections::ScheduleDialog;

class ScheduleDialogTest : public ScheduleTest {
protected:
    // Selects the row, presses the tool and returns the open dialog. Throwing keeps a test from
    // dereferencing null when the press opened nothing, and gtest reports the exception as a
    // failure.
    ScheduleDialog& openFor(const QString& key) {
        select(key);
        press("ID_Sched");
        ScheduleDialog* dialog = ScheduleDialog::openDialog();
        if (!dialog)
            throw std::runtime_error("no schedule dialog");
        return *dialog;
    }
    int rowCount(const QString& key) {
        // Counting with SQL instead of the cursor shows a duplicate left by an insert where an
        // update was due; the single value is read by the query's first field name.
        auto rows = app::settingsDb().database().OpenQuery(
            R"(SELECT COUNT(*) FROM "Schedule" WHERE "Key" = ?)", {key});
        return rows->value(rows->fieldNames().first()).toInt();
    }
    // The stored row of a key, column by column.
    QVariant stored(const QString& key, const QString& column) {
        // FindFirst moves the shared ScheduleCursor to the key's row; NoMatch flags a key that has
        // no row.
        platform::Recordset& cursor = app::settingsDb().ScheduleCursor();
        cursor.FindFirst("Key", key);
        EXPECT_FALSE(cursor.NoMatch()) << key.toStdString();
        return cursor.value(column);
    }
    QStringList shownKinds(const ScheduleDialog& dialog) {
        QStringList shown;
        // Each of the six boxes is given as its text when visible and as "-" when hidden.
        // isVisibleTo checks against the dialog, so the result holds even before the dialog is on
        // screen.
        for (int i = 0; i < 6; ++i)
            shown << (dialog.Check3(i)->isVisibleTo(&dialog) ? dialog.Check3(i)->text() : QString("-"));
        return shown;
    }
};

TEST_F(ScheduleDialogTest, EmptyListOpensNothing) {
    press("ID_Sched");
    // With no connection to select, no dialog opens and the scheduler is not paused.
    EXPECT_EQ(ScheduleDialog::openDialog(), nullptr);
    EXPECT_FALSE(app::SchedulerPaused);
}

TEST_F(ScheduleDialogTest, RecordKindBoxesFollowTheModel) {
    struct Case {
        const char* model;
        QStringList shown; // "-" for a hidden box
    };
    // design holds the six texts the boxes have before any model adjusts them; an unknown model
    // keeps all of them shown.
    const QStringList design{"Filter Data", "Interval Data", "Input Data",
                             "Input Data",  "Input Data",    "Input Data"};
    const Case cases[] = {
        {"3310", {"-", "-", "-", "-", "-", "-"}},
        {"3315", {"-", "-", "-", "-", "-", "-"}},
        {"3350", {"-", "-", "-", "-", "-", "-"}},
        {"5120FRM", {"Filter Data", "Interval Data", "-", "-", "-", "-"}},
        {"5120D", {"Filter Data", "Interval Data", "-", "-", "-", "-"}},
        {"5120HUB", {"Filter Data", "Interval Data", "-", "-", "-", "-"}},
        {"5110", {"Filter Data", "Input Data", "-", "-", "-", "-"}},
        {"5125", {"Filter Data", "Interval Data", "Input Data", "-", "-", "-"}},
        {"5130", {"Filter Data", "Interval Data", "Input Data", "-", "-", "-"}},
        {"6630", {"Set Point Data", "Carbon Conc", "Cal/Audit Data", "-", "-", "-"}},
        {"6610", {"Cycle Data", "Data Logger", "System Log", "-", "-", "-"}},
        {"6650", {"Cycle Data", "Data Logger", "Flash Data", "Audit Data", "Aqueous Data", "-"}},
        {"9999", design}, // unknown: left as designed
    };
    for (const Case& c : cases) {
        // Each case gets its own key from its index, zero-padded to two digits, so connections
        // added in earlier rounds stay distinct.
        const QString key = QString("12-09-2026 10:00:%1").arg(&c - cases, 2, 10, QChar('0'));
        addConnection(QString("Site ") + c.model, key, c.model);
        ScheduleDialog& dialog = openFor(key);
        EXPECT_EQ(shownKinds(dialog), c.shown) << c.model;
        // The first box starts ticked only for models beginning with "33", even though those
        // models hide it.
        EXPECT_EQ(dialog.Check3(0)->isChecked(), QString(c.model).startsWith("33")) << c.model;
        dialog.Command1_Click(1); // each opening starts from the design
        // Deferred deletions are delivered now, so the closed dialog is gone before the next round
        // opens its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ScheduleDialogTest, NewScheduleStartsFromTheDesignAndOkAddsItsRow) {
    const QString key = "12-09-2026 08:00:00";
    addConnection("Roof 3310", key, "3310");
    ScheduleDialog& dialog = openFor(key);

    // With no row, the caption is the connection's name and Tag holds its key.
    EXPECT_EQ(dialog.Caption(), "Roof 3310");
    EXPECT_EQ(dialog.Tag(), key);
    // Opening the dialog pauses the scheduler until OK or Cancel.
    EXPECT_TRUE(app::SchedulerPaused);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()); // a fixed border
    // Each day box is at least as wide as its text needs, and the fourth one ends inside Frame1.
    for (int i = 0; i < 7; ++i)
        EXPECT_GE(dialog.Check1(i)->width(), dialog.Check1(i)->sizeHint().width());
    EXPECT_LE(dialog.Check1(3)->geometry().right(), dialog.Frame1()->width());
    EXPECT_GE(dialog.Option1(1)->width(), dialog.Option1(1)->sizeHint().width());
    EXPECT_EQ(dialog.Frame1()->title(), "Days");
    EXPECT_EQ(dialog.Frame2()->title(), "Times");
    EXPECT_EQ(dialog.Check1(0)->text(), "Sunday");
    EXPECT_EQ(dialog.Check1(6)->text(), "Saturday");
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(dialog.Check1(i)->isChecked());
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(dialog.Check2(i)->isChecked());
        // Times are fractions of a day shown as h:mm, so 0 shows as 0:00.
        EXPECT_EQ(dialog.CWNumEdit1(i)->Value(), 0.0);
        EXPECT_EQ(dialog.CWNumEdit1(i)->text(), "0:00");
    }
    EXPECT_TRUE(dialog.Option1(0)->isChecked());
    EXPECT_EQ(dialog.Option1(0)->text(), "Down load all data");
    EXPECT_EQ(dialog.Option1(1)->text(), "Down load from storage pointer");
    // With no row, the folder starts at the current directory.
    EXPECT_EQ(dialog.Dir1()->text(), QDir::currentPath());
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.close()); // only OK and Cancel end it

    dialog.Command1(0)->click();
    EXPECT_TRUE(app::ScheduleChanged);
    EXPECT_FALSE(app::SchedulerPaused);
    EXPECT_EQ(ScheduleDialog::openDialog(), nullptr);
    EXPECT_EQ(rowCount(key), 1);
    EXPECT_EQ(stored(key, "Text").toString(), "Roof 3310");
    // The first kind is stored as ticked because the 3310 model ticks it, even though it is
    // hidden.
    EXPECT_EQ(stored(key, "Complete1").toInt(), 1); // ticked, though hidden
    for (int i = 2; i <= 6; ++i)
        EXPECT_EQ(stored(key, QString("Complete%1").arg(i)).toInt(), 0);
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(stored(key, QString("Days%1").arg(i)).toInt(), 0);
    EXPECT_EQ(stored(key, "Times1").toDouble(), 0.0);
    EXPECT_EQ(stored(key, "TimesC4").toInt(), 0);
    // Option1(0), the option checked by default, is stored as Storage true; Option1(1) stores
    // false.
    EXPECT_TRUE(stored(key, "Storage").toBool());
    // The folder goes whole into Path, and Drive is left empty.
    EXPECT_EQ(stored(key, "Drive").toString(), "");
    EXPECT_EQ(stored(key, "Path").toString(), QDir::currentPath());
}

TEST_F(ScheduleDialogTest, ExistingRowIsLoadedAndUpdatedInPlace) {
    QTemporaryDir folder;
    const QString key = "12-09-2026 08:00:00";
    addConnection("Yard", key, "5125");
    // The row's fields, in order, are the text, the key, seven days, four times as day fractions,
    // four time ticks, six kinds, the storage flag and the folder.
    ScheduleRow row{"Old name",
                    key,
                    {1, 0, 1, 0, 0, 0, 1},
                    {dayFraction(8, 30), 0.5, dayFraction(23, 59), 0},
                    {1, 0, 1, 0},
                    {0, 1, 1, 0, 1, 1},
                    false,
                    folder.path()};
    writeScheduleRow(row);

    ScheduleDialog& dialog = openFor(key);
    EXPECT_EQ(dialog.Caption(), "Old name"); // the row's Text, once loaded
    EXPECT_TRUE(dialog.Check1(0)->isChecked());
    EXPECT_FALSE(dialog.Check1(1)->isChecked());
    EXPECT_TRUE(dialog.Check1(6)->isChecked());
    EXPECT_EQ(dialog.CWNumEdit1(0)->text(), "8:30");
    // 0.5 of a day shows as 12:00.
    EXPECT_EQ(dialog.CWNumEdit1(1)->text(), "12:00");
    EXPECT_EQ(dialog.CWNumEdit1(2)->text(), "23:59");
    EXPECT_TRUE(dialog.Check2(0)->isChecked());
    EXPECT_FALSE(dialog.Check2(1)->isChecked());
    EXPECT_TRUE(dialog.Option1(1)->isChecked());
    EXPECT_EQ(dialog.Dir1()->text(), folder.path());
    EXPECT_FALSE(dialog.Check3(0)->isChecked());
    EXPECT_TRUE(dialog.Check3(1)->isChecked());
    EXPECT_TRUE(dialog.Check3(4)->isChecked()); // hidden for this model, kept as stored

    dialog.Check1(1)->click();
    dialog.Check2(1)->click();
    dialog.CWNumEdit1(1)->stepBy(1); // one minute
    dialog.Option1(0)->click();
    dialog.Command1_Click(0);

    EXPECT_EQ(rowCount(key), 1);
    EXPECT_EQ(stored(key, "Days2").toInt(), 1);
    EXPECT_EQ(stored(key, "TimesC2").toInt(), 1);
    // 12:00 plus one minute is stored as the day fraction for 12:01.
    EXPECT_DOUBLE_EQ(stored(key, "Times2").toDouble(), dayFraction(12, 1));
    EXPECT_DOUBLE_EQ(stored(key, "Times1").toDouble(), dayFraction(8, 30)); // untouched, exact
    // Clicking Option1(0) turns Storage back to true.
    EXPECT_TRUE(stored(key, "Storage").toBool());
    EXPECT_EQ(stored(key, "Complete5").toInt(), 1);
    EXPECT_EQ(stored(key, "Complete6").toInt(), 1);
    // Text keeps the loaded name, and OK does not replace it with the connection's name.
    EXPECT_EQ(stored(key, "Text").toString(), "Old name");
}

TEST_F(ScheduleDialogTest, MassMonitorKeepsItsStoredHiddenKind) {
    const QString key = "12-09-2026 08:00:00";
    addConnection("Mass", key, "3350");
    // Complete1 is stored as 0 for a 3350, a model whose first box is ticked on opening.
    writeScheduleRow(ScheduleRow{"Mass", key, {}, {}, {}, {0, 0, 0, 0, 0, 0}, true, ""});
    ScheduleDialog& dialog = openFor(key);
    EXPECT_FALSE(dialog.Check3(0)->isChecked()); // ticked by the model, then loaded from the row
    dialog.Command1_Click(0);
    EXPECT_EQ(stored(key, "Complete1").toInt(), 0);
}

TEST_F(ScheduleDialogTest, CancelStoresNothingAndKeepsARequestedRebuild) {
    const QString key = "12-09-2026 08:00:00";
    addConnection("Yard", key, "5110");
    app::ScheduleChanged = true; // asked for by another command before the dialog opened
    ScheduleDialog& dialog = openFor(key);
    dialog.Check1(3)->click();
    // Cancel after a change writes no row, resumes the scheduler and leaves the earlier
    // ScheduleChanged request set instead of clearing it.
    dialog.Command1(1)->click();
    EXPECT_EQ(rowCount(key), 0);
    EXPECT_FALSE(app::SchedulerPaused);
    EXPECT_TRUE(app::ScheduleChanged);
    EXPECT_EQ(ScheduleDialog::openDialog(), nullptr);
}

TEST_F(ScheduleDialogTest, CommandAgainWhileOpenMovesTheShownValuesToTheOtherConnection) {
    const QString first = "12-09-2026 08:00:00";
    const QString second = "12-09-2026 08:00:01";
    addConnection("Sampler", first, "5120D");
    addConnection("Carbon", second, "6630");
    writeScheduleRow(ScheduleRow{"Sampler",
                                 first,
                                 {0, 1, 0, 0, 0, 0, 0},
                                 {dayFraction(6, 0), 0, 0, 0},
                                 {1, 0, 0, 0},
                                 {1, 1, 0, 0, 0, 0},
                                 false,
                                 ""});
    ScheduleDialog& dialog = openFor(first);
    // Pressing the tool again while the dialog is open reuses the same dialog for the second
    // connection.
    ScheduleDialog& again = openFor(second);
    EXPECT_EQ(&dialog, &again);
    EXPECT_EQ(again.Caption(), "Carbon");
    EXPECT_EQ(again.Tag(), second);
    // The kind boxes follow the second model, but the days, time and option still show what was
    // loaded for the first, because the second connection has no row.
    EXPECT_EQ(shownKinds(again),
              QStringList({"Set Point Data", "Carbon Conc", "Cal/Audit Data", "-", "-", "-"}));
    EXPECT_TRUE(again.Check1(1)->isChecked());
    EXPECT_EQ(again.CWNumEdit1(0)->text(), "6:00");
    EXPECT_TRUE(again.Option1(1)->isChecked());
    again.Command1_Click(0);
    EXPECT_EQ(rowCount(second), 1);
    EXPECT_EQ(stored(second, "Days2").toInt(), 1);
    EXPECT_EQ(stored(second, "Text").toString(), "Carbon");
    // The first connection's row is left as it was, still a single row.
    EXPECT_EQ(rowCount(first), 1);
}

TEST_F(ScheduleDialogTest, FolderIsChosenInTheFolderDialog) {
    QTemporaryDir folder;
    const QString key = "12-09-2026 08:00:00";
    addConnection("Yard", key, "6610");
    ScheduleDialog& dialog = openFor(key);
    const QString before = dialog.Dir1()->text();

    dialog.chooseFolderButton()->click(); // cancelled: unchanged
    EXPECT_EQ(dialog.Dir1()->text(), before);
    // The folder dialog is given this answer and records where it started.
    dialogs.folderAnswers << folder.path();
    dialog.chooseFolderButton()->click();
    // The folder dialog starts in the folder currently shown.
    EXPECT_EQ(dialogs.startedIn.last(), before);
    EXPECT_EQ(dialog.Dir1()->text(), folder.path());
    dialog.Command1_Click(0);
    EXPECT_EQ(stored(key, "Path").toString(), folder.path());
    EXPECT_EQ(stored(key, "Drive").toString(), "");
}

TEST_F(ScheduleDialogTest, StoredValuesTheControlsCannotTakeLeaveThemAsTheyAre) {
    const QString key = "12-09-2026 08:00:00";
    addConnection("Yard", key, "5130");
    // A folder that is gone, a greyed day, a day value no box can show, a time past a day.
    writeScheduleRow(ScheduleRow{
        "Yard", key, {2, 7, 0, 0, 0, 0, 0}, {1.25, -0.5, 0, 0}, {}, {}, true, "/no/such/folder/here"});
    ScheduleDialog& dialog = openFor(key);
    // A stored day value of 2 shows as partly checked, and 7 shows as unchecked.
    EXPECT_EQ(dialog.Check1(0)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(dialog.Check1(1)->checkState(), Qt::Unchecked);
    // A folder that does not exist falls back to the current directory.
    EXPECT_EQ(dialog.Dir1()->text(), QDir::currentPath());
    // 1.25 days keeps only its fraction, 0.25, shown as 6:00; -0.5 shows as 0.
    EXPECT_EQ(dialog.CWNumEdit1(0)->text(), "6:00");
    EXPECT_DOUBLE_EQ(dialog.CWNumEdit1(0)->Value(), 0.25);
    EXPECT_EQ(dialog.CWNumEdit1(1)->Value(), 0.0);
    dialog.Command1_Click(0);
    // OK keeps the stored 2 unchanged and stores the time as shown, 0.25.
    EXPECT_EQ(stored(key, "Days1").toInt(), 2);
    EXPECT_DOUBLE_EQ(stored(key, "Times1").toDouble(), 0.25);
}

TEST_F(ScheduleDialogTest, TimeEditStepsByMinutesWithinOneDay) {
    connections::TimeOfDayEdit edit;
    // 23:58 plus one minute gives 23:59; the next step would reach 24:00, so it is held at 23:59.
    edit.setValue(dayFraction(23, 58));
    edit.stepBy(1);
    EXPECT_EQ(edit.text(), "23:59");
    EXPECT_DOUBLE_EQ(edit.Value(), dayFraction(23, 59));
    edit.stepBy(1); // stays within the day
    EXPECT_EQ(edit.text(), "23:59");
    EXPECT_LT(edit.Value(), 1.0);
    edit.setValue(dayFraction(9, 15));
    edit.findChild<QLineEdit*>()->setCursorPosition(0); // a step is a minute wherever the cursor is
    edit.stepBy(-2);
    EXPECT_EQ(edit.text(), "9:13");
    EXPECT_DOUBLE_EQ(edit.Value(), dayFraction(9, 13));
    edit.setValue(0.0);
    // A step below 0 is held at 0.
    edit.stepBy(-1);
    EXPECT_EQ(edit.Value(), 0.0);
    edit.setValue(std::nan(""));
    // NaN is taken as 0.
    EXPECT_EQ(edit.Value(), 0.0);
}

// Sends the keys of `text` to `widget` as the keyboard would.
void typeKeys(QWidget* widget, const QString& text) {
    // Digits map to Qt::Key_0 onward and a colon to Qt::Key_Colon; any other character is sent as
    // a space key carrying its own text. Each key gets a press and a release, both sent
    // synchronously.
    for (const QChar c : text) {
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c == u':' ? Qt::Key_Colon : Qt::Key_Space;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

void pressKey(QWidget* widget, int key) {
    // Only a press is sent, and the tests expect the editor to act on Return and Backspace from
    // the press alone.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

TEST_F(ScheduleDialogTest, TimeIsTypedOverTheFieldInOneGo) {
    struct Case {
        const char* typed;
        const char* shown; // after Enter
        int hours, minutes;
    };
    // Keys that cannot lead to a time are refused as they are typed: "24:00" keeps "2:00".
    const Case cases[] = {{"20:21", "20:21", 20, 21}, {"7:05", "7:05", 7, 5},  {"07:05", "7:05", 7, 5},
                          {"23:59", "23:59", 23, 59}, {"20", "20:00", 20, 0},  {"20:", "20:00", 20, 0},
                          {"20:7", "20:07", 20, 7},   {"24:00", "2:00", 2, 0}, {"9:60", "9:06", 9, 6},
                          {"", "12:00", 12, 0}};
    // Each case starts at 0.5 with everything selected, so typing replaces the field. In "9:60"
    // the 0 is refused and 9:6 shows as 9:06. The empty case erases the field with Backspace, and
    // after Return it shows 12:00, the starting 0.5.
    for (const Case& c : cases) {
        connections::TimeOfDayEdit edit;
        edit.setValue(0.5);
        edit.show();
        edit.selectAll(); // as entering the field with Tab does
        typeKeys(&edit, QString::fromLatin1(c.typed));
        if (QString::fromLatin1(c.typed).isEmpty())
            pressKey(&edit, Qt::Key_Backspace);
        pressKey(&edit, Qt::Key_Return);
        EXPECT_EQ(edit.text(), c.shown) << c.typed;
        EXPECT_DOUBLE_EQ(edit.Value(), dayFraction(c.hours, c.minutes)) << c.typed;
    }

    // A complete time counts as soon as it is typed; leaving the field completes the rest.
    const QString key = "12-09-2026 08:00:00";
    addConnection("Yard", key, "5125");
    ScheduleDialog& dialog = openFor(key);
    connections::TimeOfDayEdit* first = dialog.CWNumEdit1(0);
    first->selectAll();
    typeKeys(first, "18:45");
    // No Return or focus change has happened yet; the value is checked straight after the last
    // key.
    EXPECT_DOUBLE_EQ(first->Value(), dayFraction(18, 45));
    connections::TimeOfDayEdit* second = dialog.CWNumEdit1(1);
    second->selectAll();
    typeKeys(second, "6");
    Q_EMIT second->editingFinished(); // as the focus leaving the field raises it
    EXPECT_EQ(second->text(), "6:00");
    dialog.Command1_Click(0);
    // Both typed times reach the row on OK.
    EXPECT_DOUBLE_EQ(stored(key, "Times1").toDouble(), dayFraction(18, 45));
    EXPECT_DOUBLE_EQ(stored(key, "Times2").toDouble(), dayFraction(6, 0));
}

TEST_F(ScheduleDialogTest, FailedStoreIsReportedAndTheDialogStaysOpen) {
    const QString key = "12-09-2026 08:00:00";
    addConnection("Yard", key, "5130");
    ScheduleDialog& dialog = openFor(key);
    dialog.setCaption(QString(300, 'x')); // longer than the Text column holds
    dialog.Command1_Click(0);
    // The failure is shown in one of the fixture's boxes; the dialog stays open, the scheduler
    // stays paused and no row is written.
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(ScheduleDialog::openDialog(), &dialog);
    EXPECT_TRUE(app::SchedulerPaused);
    EXPECT_FALSE(app::ScheduleChanged);
    EXPECT_EQ(rowCount(key), 0);
    dialog.setCaption("Yard");
    // With a short caption, OK on the same dialog then stores the row.
    dialog.Command1_Click(0);
    EXPECT_EQ(rowCount(key), 1);
}

// Another program holds the settings database when the operator presses OK: the dialog says
// so and keeps what was entered, offered again until it is stored once the lock has gone.
TEST_F(ScheduleDialogTest, OkUnderAnotherProgramsLockKeepsWhatWasEnteredUntilItIsStored) {
    using talvex::testing::HeldLock;
    // The exact text expected, with the database path written in the platform's separators.
    const QString lockBox =
        "The database " + QDir::toNativeSeparators(app::settingsDatabasePath()) +
        " is locked by another program.\n\nThe schedule could not be saved: press Retry once "
        "the other program lets the database go, or Cancel to leave the dialog open as it is.";
    // Both an insert (no row beforehand) and an update (a row beforehand) are tried, one under a
    // write lock and one under an exclusive lock.
    const struct {
        const char* name;
        HeldLock::Kind lock;
        bool rowBefore;
    } cases[] = {
        {"write lock, new row", HeldLock::Write, false},
        {"exclusive lock, row to update", HeldLock::Exclusive, true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = QString("12-09-2026 08:00:%1").arg(index++, 2, 10, QChar('0'));
        addConnection("Yard", key, "5125");
        if (c.rowBefore)
            writeScheduleRow(ScheduleRow{"Yard", key, {}, {}, {}, {}, true, ""});
        ScheduleDialog& dialog = openFor(key);
        dialog.Check1(2)->click();
        dialog.Check2(0)->click();
        dialog.CWNumEdit1(0)->setValue(dayFraction(20, 15));
        dialog.Option1(1)->click();
        // ScheduleChanged is cleared so the check after the refused OK shows that the refusal did
        // not set it.
        app::ScheduleChanged = false;

        // The lock is taken only after the controls are set, so only the store runs into it.
        HeldLock lock(app::settingsDatabasePath(), c.lock);
        ASSERT_TRUE(lock.held());
        talvex::testing::MessageBoxSteps steps;
        platform::MessageBoxSeam::Override useSteps(steps);
        // Cancel on the lock box leaves the dialog open with the entered values and the scheduler
        // still paused.
        steps.then(platform::MsgResult::Cancel);
        dialog.Command1_Click(0);
        ASSERT_EQ(steps.shown().size(), 1);
        EXPECT_EQ(steps.shown()[0].text, lockBox);
        EXPECT_EQ(steps.shown()[0].buttons, platform::MsgButtons::RetryCancel);
        EXPECT_EQ(steps.shown()[0].title, window->windowTitle());
        EXPECT_EQ(ScheduleDialog::openDialog(), &dialog);
        EXPECT_TRUE(app::SchedulerPaused);
        EXPECT_FALSE(app::ScheduleChanged);
        EXPECT_TRUE(dialog.Check1(2)->isChecked());
        EXPECT_EQ(dialog.CWNumEdit1(0)->text(), "20:15");
        EXPECT_TRUE(dialog.Option1(1)->isChecked());

        steps.then(platform::MsgResult::Retry); // still locked: offered again
        steps.then([&](const platform::MessageRequest&) {
            lock.release();
            return platform::MsgResult::Retry;
        });
        dialog.Command1_Click(0);
        // Three boxes in all: the Cancel from the first OK and the two Retries from this one.
        EXPECT_EQ(steps.shown().size(), 3);
        EXPECT_EQ(steps.unexpected(), 0);
        EXPECT_EQ(ScheduleDialog::openDialog(), nullptr);
        EXPECT_TRUE(app::ScheduleChanged);
        EXPECT_FALSE(app::SchedulerPaused);
        EXPECT_EQ(rowCount(key), 1);
        EXPECT_EQ(stored(key, "Days3").toInt(), 1);
        EXPECT_EQ(stored(key, "TimesC1").toInt(), 1);
        EXPECT_DOUBLE_EQ(stored(key, "Times1").toDouble(), dayFraction(20, 15));
        // Option1(1) was chosen, so Storage is stored as false.
        EXPECT_FALSE(stored(key, "Storage").toBool());
        // The closed dialog is deleted before the next round opens a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Every box went to steps, so the fixture's boxes saw none.
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(ScheduleDialogTest, ConnectionWithoutRowStillPausesTheScheduler) {
    const QString key = "12-09-2026 08:00:00";
    addConnection("Yard", key, "5130");
    // Opening alone pauses the scheduler, with or without a stored row.
    openFor(key);
    EXPECT_TRUE(app::SchedulerPaused);
}

} // namespace
} // namespace talvex::testing

namespace talvex::testing {
namespace {

TEST_F(ScheduleTest, SchedulingCommandsCarryTheScheduleCommandAndTheTick) {
    // makeSchedulingCommands replaces the fixture's RecordingCommands, so tool presses and timer
    // ticks now act.
    window->setConnectionCommands(connections::makeSchedulingCommands());
    addConnection("Yard", "12-09-2026 08:00:00", "5130");
    writeScheduleRow(ScheduleRow{
        "Yard", "12-09-2026 08:00:00", {1, 1, 1, 1, 1, 1, 1}, {0.75, 0, 0, 0}, {1, 0, 0, 0}, {}, true, ""});
    app::ScheduleChanged = true;
    // The clock is set to noon; the stored time of 0.75 of a day is 18:00, which is the next run
    // listed since every day is ticked.
    clock.setNow(QDateTime(QDate(2026, 12, 9), QTime(12, 0)));
    // A 1 ms interval lets the rebuild that ScheduleChanged asks for happen within the wait.
    window->Schedule().setInterval(1);
    window->Schedule().start(); // the main window's own timer
    // Waits for up to 100 rounds of 20 ms and stops as soon as the list has an entry.
    for (int i = 0; i < 100 && tool("ID_SchedList").listCount() == 0; ++i)
        platform::Waiter::production().waitEvents(20);
    window->Schedule().stop();
    // The entry is a leading space, the date, the 18:00 time and the connection's text.
    EXPECT_EQ(tool("ID_SchedList").listItem(0), " 12/09/2026 18:00 Yard");
    press("ID_Sched");
    // With the scheduling commands in place, ID_Sched still opens the dialog.
    EXPECT_NE(connections::ScheduleDialog::openDialog(), nullptr);
}

} // namespace
} // namespace talvex::testing
