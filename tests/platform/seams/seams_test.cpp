#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "platform/waiter.h"
#include "support/testenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace talvex::platform;

TEST(MessageBoxSeam, ScriptedAnswerAndRecordedText) {
    ScriptedMessageBoxes boxes;
    MessageBoxSeam::Override use(boxes);
    boxes.answer(MsgResult::No);
    EXPECT_EQ(messageBox("Save changes ?", MsgButtons::YesNoCancel, MsgIcon::Question, "Talvex"),
              MsgResult::No);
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

// A box that may close by itself: the scripted one asks as many times as it is told, changes
// the world before each ask and closes at the first true, else answers as any box.
TEST(MessageBoxSeam, ScriptedBoxAsksItsConditionAsToldThenAnswers) {
    ScriptedMessageBoxes boxes;
    MessageBoxSeam::Override use(boxes);
    bool passed = false;
    int asks = 0;
    const auto settled = [&] {
        ++asks;
        return passed;
    };
    boxes.poll(4, [&](int poll) { passed = poll == 3; });
    boxes.poll(2);
    boxes.answer(MsgResult::Cancel);
    EXPECT_EQ(messageBoxUntil(settled, "Held", MsgButtons::RetryCancel), MsgResult::Settled);
    EXPECT_EQ(asks, 3);
    passed = false;
    EXPECT_EQ(messageBoxUntil(settled, "Held", MsgButtons::RetryCancel), MsgResult::Cancel);
    EXPECT_EQ(asks, 5);
    // Without polls it is any box: the first button.
    EXPECT_EQ(messageBoxUntil(settled, "Held", MsgButtons::RetryCancel), MsgResult::Retry);
    EXPECT_EQ(asks, 5);
    EXPECT_EQ(boxes.asked(), 5);
    EXPECT_EQ(boxes.results(), QList<MsgResult>({MsgResult::Settled, MsgResult::Cancel, MsgResult::Retry}));
    EXPECT_EQ(boxes.shown().size(), 3);
}

// The program's box, shown modal, asks on the clock in force once per interval from its own
// loop and closes at the first true; a button still closes it as pressed, and no ask comes
// once it is gone.
TEST(MessageBoxSeam, TheProgramsBoxAsksOnTheClockAndClosesByItselfOrByAButton) {
    FakeClock clock;
    ClockSeam::Override useClock(clock);
    const struct {
        const char* name;
        int settlesAt;                     // the ask that gives true; 0: none
        QMessageBox::StandardButton press; // pressed after two asks
        MsgResult result;
        QList<double> askedAt;
    } cases[] = {
        {"settles at the third ask", 3, QMessageBox::NoButton, MsgResult::Settled, {1.0, 2.0, 3.0}},
        {"Retry before it settles", 0, QMessageBox::Retry, MsgResult::Retry, {1.0, 2.0}},
        {"Cancel before it settles", 0, QMessageBox::Cancel, MsgResult::Cancel, {1.0, 2.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double start = clock.seconds();
        QObject steps;
        QList<double> askedAt;
        const auto settled = [&] {
            askedAt.append(clock.seconds() - start);
            return askedAt.size() == c.settlesAt;
        };
        QString shownText;
        // Each turn of the box's loop moves the clock half an interval, or presses the button.
        std::function<void()> step = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shownText = box->text();
            if (c.press != QMessageBox::NoButton && askedAt.size() == 2) {
                QAbstractButton* button = box->button(c.press);
                EXPECT_NE(button, nullptr);
                button ? button->click() : box->done(0);
                return;
            }
            if (clock.seconds() - start > 10.0) { // ends a hung run
                ADD_FAILURE() << "the box is still open";
                box->done(0);
                return;
            }
            clock.advanceMs(SettledPollMs / 2);
            QMetaObject::invokeMethod(&steps, step, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(&steps, step, Qt::QueuedConnection);
        EXPECT_EQ(messageBoxUntil(settled, "Held", MsgButtons::RetryCancel, MsgIcon::Exclamation, "Talvex"),
                  c.result);
        EXPECT_EQ(shownText, "Held");
        clock.advanceMs(5 * SettledPollMs);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(askedAt, c.askedAt);
    }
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

namespace {

// A timer far behind the waits under test: a wait that is still running when it fires
// did not end as it should. Timers fire in the order they are due, however busy the
// machine, so this asks for no time limit.
struct LateTimer {
    LateTimer() {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this] { fired = true; });
        timer.start(20000);
    }
    QTimer timer;
    bool fired = false;
};

} // namespace

TEST(WaiterSeam, WaitEndsEarlyOnAnEventAndRunsIt) {
    LateTimer late;
    bool fired = false;
    QTimer::singleShot(5, [&] { fired = true; });
    for (int i = 0; i < 100 && !fired; ++i)
        Waiter::production().waitEvents(60000);
    EXPECT_TRUE(fired);
    EXPECT_FALSE(late.fired);
}

TEST(WaiterSeam, WaitWithoutEventsEndsByItsLimit) {
    LateTimer late;
    Waiter::production().waitEvents(50);
    EXPECT_FALSE(late.fired);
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
