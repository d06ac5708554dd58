/*
 * Tests how the main window quits, both through the Exit tool and by closing the window. The cases
 * cover the quit question, the refusal while any connection is Active, the save-changes question
 * and its group-name dialog, and the update of the four-entry recent-group list in the per-user
 * settings. Each test queues message-box answers in the order the boxes appear. It then checks the
 * texts shown, whether close() was accepted, whether the schedule timer still runs and how many
 * times programEnding was emitted.
 */
#include "app/programstate.h"
#include "dbtestutil.h"
#include "mainwindowfixture.h"
#include "platform/db/dberror.h"

#include <QSignalSpy>

using namespace talvex;
using namespace talvex::testing;
using platform::MsgResult;

namespace {

// Writes straight into the keys "Active Groups/Group 1" onward, which app::recentGroups reads
// back; only the first names.size() slots are written, so the others stay as SetUp cleared them.
void setRecent(const QStringList& names) {
    auto settings = platform::userSettings();
    for (int i = 0; i < names.size(); ++i)
        settings->setValue(QStringLiteral("Active Groups/Group %1").arg(i + 1), names[i]);
}

// The list always comes back with four entries, and empty strings fill unused slots, as the {"",
// "", "", ""} expectations show.
QStringList recent() {
    QStringList names;
    for (const QString& name : app::recentGroups())
        names << name;
    return names;
}

} // namespace

class QuitTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window->show();
        // A count of 1 means the program went on to end; 0 means the quit was refused or
        // cancelled.
        ending = std::make_unique<QSignalSpy>(window.get(), &connections::MainWindow::programEnding);
    }
    std::unique_ptr<QSignalSpy> ending;
};

TEST_F(QuitTest, AnActiveConnectionRefusesBothWaysOut) {
    addItem("Site A", "k1", "5125", "Inactive");
    addItem("Site B", "k2", "5125", "Active");

    // Exit refuses at once with a single box and asks no quit question, because one row's status
    // is Active.
    press("ID_Exit");
    EXPECT_EQ(shownTexts(), QStringList({"Close all connections before exiting program"}));
    EXPECT_EQ(boxes.shown()[0].title, "Talvex");
    EXPECT_TRUE(window->isVisible());

    boxes.clear();
    // Closing the window asks first; after a Yes, the active connection still stops the quit with
    // a second, differently worded box.
    boxes.answer(MsgResult::Yes);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(shownTexts(), QStringList({"Quit Talvex ?", "Close connections before exiting program"}));
    EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_TRUE(window->isVisible());
    // The schedule timer keeps running whenever the quit is refused.
    EXPECT_TRUE(window->Schedule().isActive());
    EXPECT_EQ(ending->count(), 0);
}

TEST_F(QuitTest, NoToTheQuitQuestionChangesNothing) {
    app::CurrentGroup = "Site A";
    app::GroupChanged = true;
    // After a No, GroupChanged is never acted on: no save question is asked and the recent list
    // stays empty.
    boxes.answer(MsgResult::No);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(shownTexts(), QStringList({"Quit Talvex ?"}));
    EXPECT_TRUE(window->Schedule().isActive());
    EXPECT_EQ(recent(), QStringList({"", "", "", ""}));
}

TEST_F(QuitTest, SaveChangesCancelAndADialogLeftWithCancelKeepTheWindow) {
    setRecent({"One", "Two"});
    addItem("Site A", "k1", "5125", "Display Only");
    app::CurrentGroup = "Roof";
    app::GroupChanged = true;

    // Yes to quitting and then Cancel to "Save changes ?" aborts the close.
    boxes.answer(MsgResult::Yes);
    boxes.answer(MsgResult::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(shownTexts(), QStringList({"Quit Talvex ?", "Save changes ?"}));
    EXPECT_EQ(boxes.shown()[1].buttons, platform::MsgButtons::YesNoCancel);

    boxes.clear();
    boxes.answer(MsgResult::Yes);
    boxes.answer(MsgResult::Yes);
    // In the second round, Yes and Yes lead to the group-name dialog, and cancelling it also keeps
    // the window and saves nothing; the recent list keeps only what setRecent wrote, padded to
    // four.
    groupDialogs.cancel();
    EXPECT_FALSE(window->close());

    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Schedule().isActive());
    EXPECT_EQ(app::GroupNames(), QStringList());
    EXPECT_EQ(recent(), QStringList({"One", "Two", "", ""}));
    EXPECT_EQ(ending->count(), 0);
}

TEST_F(QuitTest, SaveChangesNoEndsWithTheGroupOnTopOfTheRecentList) {
    setRecent({"One", "Two", "Three", "Four"});
    addItem("Site A", "k1", "5125", "Display Only"); // not refused
    app::CurrentGroup = "Roof";
    app::GroupChanged = true;
    boxes.answer(MsgResult::Yes);
    // Answering No to saving still ends the program; the current group goes on top of the list and
    // the fourth old entry drops off.
    boxes.answer(MsgResult::No);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ending->count(), 1);
    EXPECT_EQ(app::GroupNames(), QStringList());
    EXPECT_EQ(recent(), QStringList({"Roof", "One", "Two", "Three"}));

    // Written to the per-user settings file itself.
    const QString file = platform::userSettings()->fileName();
    // Reading the file checks that the value reached the disk and not only the in-memory settings;
    // QSettings writes the spaces in the group and key names as %20.
    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly)) << file.toStdString();
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("[Active%20Groups]")) << text.constData();
    EXPECT_TRUE(text.contains("Group%201=Roof")) << text.constData();
}

TEST_F(QuitTest, SaveChangesYesSavesUnderTheNameChosen) {
    addItem("Site A", "k1", "5125", "Inactive");
    app::GroupChanged = true;
    boxes.answer(MsgResult::Yes);
    boxes.answer(MsgResult::Yes);
    // A name containing apostrophes checks that quoting leaves it unchanged in the group list, the
    // window title and the recent list.
    groupDialogs.answer("O'Brien's roof");
    EXPECT_TRUE(window->close());
    EXPECT_EQ(app::CurrentGroup, "O'Brien's roof");
    EXPECT_EQ(window->windowTitle(), "Talvex     Connection List    Group O'Brien's roof");
    EXPECT_EQ(app::GroupNames(), QStringList({"O'Brien's roof"}));
    EXPECT_EQ(recent(), QStringList({"O'Brien's roof", "", "", ""}));
    EXPECT_EQ(ending->count(), 1);
}

TEST_F(QuitTest, AGroupAlreadyAmongTheFourKeepsItsPlace) {
    // changed says whether the recent list is expected to move. An exact match and an empty group
    // leave the list alone, while "three" differs from "Three" only in case and is still pushed on
    // top, so the match is case-sensitive.
    const struct {
        QString current;
        bool changed;
    } cases[] = {{"Three", false}, {"", false}, {"three", true}};
    for (const auto& c : cases) {
        setRecent({"One", "Two", "Three", "Four"});
        // A new window is made for each case, because each case closes its window and the close is
        // accepted.
        auto fresh = std::make_unique<connections::MainWindow>();
        app::CurrentGroup = c.current;
        app::GroupChanged = false;
        boxes.clear();
        EXPECT_TRUE(fresh->close()); // no save question: Yes to quit only
        EXPECT_EQ(shownTexts(), QStringList({"Quit Talvex ?"}));
        const QStringList expected = c.changed ? QStringList({c.current, "One", "Two", "Three"})
                                               : QStringList({"One", "Two", "Three", "Four"});
        EXPECT_EQ(recent(), expected) << c.current.toStdString();
    }
}

TEST_F(QuitTest, AFailingSaveIsReportedByNumberAndTheProgramStillEnds) {
    setRecent({"One"});
    addItem("Site A", "k1", "5125", "Inactive");
    app::CurrentGroup = "Roof";
    app::GroupChanged = true;
    app::settingsDb().Close(); // the save cannot reach the database
    boxes.answer(MsgResult::Yes);
    boxes.answer(MsgResult::Yes);
    groupDialogs.answer("Roof");
    EXPECT_TRUE(window->close());
    // The three boxes are the quit question, the save question and the error, whose text is only
    // the ObjectNotSet number.
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[2].text, QString::number(platform::dberr::ObjectNotSet));
    EXPECT_EQ(boxes.shown()[2].title, "Flist Error");
    EXPECT_EQ(ending->count(), 1);
    EXPECT_EQ(recent(), QStringList({"One", "", "", ""})); // the steps after the failure are not done
}

// The group the operator chose to save at the quit is not lost to another program's lock:
// Cancel goes back to the program, which runs on with the list unsaved.
TEST_F(QuitTest, ASaveRefusedByAnotherProgramsLockKeepsTheProgramRunningUntilItIsSaved) {
    addItem("Site A", "k1", "5125", "Inactive");
    app::GroupChanged = true;
    // HeldLock takes a write lock on the settings database file, so the save meets a lock it
    // cannot get past.
    HeldLock lock(app::settingsDatabasePath(), HeldLock::Write);
    ASSERT_TRUE(lock.held());
    // MessageBoxSteps takes over from boxes through its own override; its answers are given step
    // by step, and unexpected() counts any extra box.
    MessageBoxSteps steps;
    platform::MessageBoxSeam::Override useSteps(steps);
    steps.then(MsgResult::Yes); // Quit Talvex ?
    steps.then(MsgResult::Yes); // Save changes ?
    // Cancel on the lock box refuses close(), leaves GroupChanged set and leaves the recent list
    // untouched, so no part of the save was done.
    steps.then(MsgResult::Cancel);
    groupDialogs.answer("Roof");
    EXPECT_FALSE(window->close());
    ASSERT_EQ(steps.shown().size(), 3);
    EXPECT_TRUE(
        steps.shown()[2].text.endsWith("The group \"Roof\" could not be saved: press Retry once the other "
                                       "program lets the database go, or Cancel to go back without "
                                       "quitting."))
        << steps.shown()[2].text.toStdString();
    EXPECT_EQ(ending->count(), 0);
    EXPECT_TRUE(window->Schedule().isActive());
    EXPECT_TRUE(app::GroupChanged);
    EXPECT_EQ(recent(), QStringList({"", "", "", ""}));

    steps.then(MsgResult::Yes);
    steps.then(MsgResult::Yes);
    // The lock is released from inside the third box, so the Retry that follows finds the database
    // free and the save completes during the same close.
    steps.then([&](const platform::MessageRequest&) {
        lock.release();
        return MsgResult::Retry;
    });
    groupDialogs.answer("Roof");
    EXPECT_TRUE(window->close());
    // Zero unexpected boxes means no further box appeared after the Retry.
    EXPECT_EQ(steps.unexpected(), 0);
    EXPECT_EQ(app::GroupNames(), QStringList({"Roof"}));
    EXPECT_EQ(recent(), QStringList({"Roof", "", "", ""}));
    EXPECT_EQ(ending->count(), 1);
}
