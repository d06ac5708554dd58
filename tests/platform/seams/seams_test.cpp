#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "platform/waiter.h"
#include "support/testenv.h"

#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace talvex::platform;

TEST(MessageBoxSeam, ScriptedAnswerAndRecordedText) {
    ScriptedMessageBoxes boxes;
    MessageBoxSeam::Override use(boxes);
    boxes.answer(MsgResult::No);
    EXPECT_EQ(messageBox("Save changes ?", MsgButtons::YesNoCancel, MsgIcon::Question, "Talvex"), MsgResult::No);
    // An empty script answers the first button.
    EXPECT_EQ(messageBox("Quit Talvex ?", MsgButtons::YesNo), MsgResult::Yes);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].text, "Save changes ?");
    EXPECT_EQ(boxes.shown()[0].title, "Talvex");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Question);
    EXPECT_EQ(boxes.lastText(), "Quit Talvex ?");
}

TEST(MessageBoxSeam, OverridesNestAndRestore) {
    ScriptedMessageBoxes outer, inner;
    {
        MessageBoxSeam::Override a(outer);
        {
            MessageBoxSeam::Override b(inner);
            messageBox("inner");
        }
        messageBox("outer");
    }
    EXPECT_EQ(inner.lastText(), "inner");
    EXPECT_EQ(outer.lastText(), "outer");
    EXPECT_EQ(outer.shown().size(), 1);
}

TEST(DialogSeam, ScriptedAnswersAndCancel) {
    ScriptedDialogs dialogs;
    DialogSeam::Override use(dialogs);
    dialogs.saveAnswers.append("/tmp/x.TXT");
    EXPECT_EQ(DialogSeam::get().saveFileName(nullptr, "Save", "/data", "*.TXT"), "/tmp/x.TXT");
    EXPECT_TRUE(DialogSeam::get().openFileName(nullptr, "Open", "/data", "*").isEmpty());
    EXPECT_FALSE(DialogSeam::get().chooseFont(nullptr, QFont()).has_value());
    EXPECT_EQ(dialogs.startedIn, QStringList({"/data", "/data"}));
}

TEST(ClockSeam, FakeClockMovesOnlyWhenTold) {
    FakeClock fake(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    ClockSeam::Override use(fake);
    const double start = currentClock().seconds();
    FakeClockWaiter wait(fake);
    WaiterSeam::Override useWait(wait);
    currentWaiter().waitEvents(10);
    currentWaiter().sleep(990);
    EXPECT_DOUBLE_EQ(currentClock().seconds() - start, 1.0);
    EXPECT_EQ(currentClock().now(), QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)));
    fake.setNow(QDateTime(QDate(2026, 6, 1), QTime(8, 0, 0)));
    fake.advanceMs(1500);
    EXPECT_EQ(currentClock().now(), QDateTime(QDate(2026, 6, 1), QTime(8, 0, 1, 500)));
}

TEST(WaiterSeam, WaitEndsEarlyOnAnEventAndRunsIt) {
    bool fired = false;
    QTimer::singleShot(5, [&] { fired = true; });
    const double start = Clock::production().seconds();
    for (int i = 0; i < 100 && !fired; ++i)
        Waiter::production().waitEvents(2000);
    EXPECT_TRUE(fired);
    EXPECT_LT(Clock::production().seconds() - start, 1.5);
}

TEST(WaiterSeam, WaitWithoutEventsEndsByItsLimit) {
    const double start = Clock::production().seconds();
    Waiter::production().waitEvents(50);
    EXPECT_LT(Clock::production().seconds() - start, 1.0);
}

TEST(BeepSeam, CountsBeeps) {
    CountingBeeper beeper;
    BeepSeam::Override use(beeper);
    beep();
    beep();
    EXPECT_EQ(beeper.count, 2);
}

TEST(ProgramFolder, FollowsTalvexHome) {
    EXPECT_EQ(programFolder(), QDir(talvex::testing::TestEnvironment::programFolder()).absolutePath());
    EXPECT_EQ(programFile("VQdb.mdb"), QDir(programFolder()).filePath("VQdb.mdb"));
}

TEST(UserSettings, StayInTheRedirectedFolder) {
    {
        auto s = userSettings();
        s->setValue("Active Groups/Group 1", "North");
    }
    auto s = userSettings();
    EXPECT_EQ(s->value("Active Groups/Group 1").toString(), "North");
    EXPECT_TRUE(s->fileName().startsWith(talvex::testing::TestEnvironment::userSettingsFolder()));
}
