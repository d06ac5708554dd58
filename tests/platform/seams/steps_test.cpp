#include "platform/clock.h"
#include "platform/skiponerror.h"
#include "platform/waiter.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace talvex::platform;

namespace {

Q_LOGGING_CATEGORY(lcStepsTest, "talvex.test.steps")

// Sleeps without moving any clock: a clock that stands still for the wait.
class StillWaiter : public Waiter {
public:
    void sleep(int) override { ++sleeps; }
    void pumpEvents() override { ++pumps; }
    void waitEvents(int) override { ++waits; }
    int sleeps = 0;
    int pumps = 0;
    int waits = 0;
};

struct FakeTime {
    explicit FakeTime(QTime start) : clock(QDateTime(QDate(2026, 12, 9), start)) {}
    FakeClock clock;
    FakeClockWaiter waiter{clock};
    ClockSeam::Override useClock{clock};
    WaiterSeam::Override useWaiter{waiter};
};

} // namespace

TEST(WaitSecondChanges, EndsAtTheWantedChangeOfTheClocksSecond) {
    struct Case {
        int changes;
        int passMs;
        QTime start;
        double waited; // seconds on the fake clock
    };
    const Case cases[] = {
        {1, 100, QTime(17, 7, 4, 0), 1.0},
        {1, 100, QTime(17, 7, 4, 950), 0.1},
        {5, 20, QTime(17, 7, 4, 300), 4.7},
        {10, 100, QTime(17, 7, 4, 0), 10.0},
    };
    for (const Case& c : cases) {
        FakeTime time(c.start);
        const double start = time.clock.seconds();
        waitSecondChanges(c.changes, c.passMs, PassEvents::Hold);
        EXPECT_NEAR(time.clock.seconds() - start, c.waited, 1e-9)
            << c.changes << " changes from " << c.start.msec();
    }
}

TEST(WaitSecondChanges, EndsWhenDoneHoldsAfterAPass) {
    FakeTime time(QTime(17, 7, 4, 0));
    int looks = 0;
    waitSecondChanges(10, 100, PassEvents::Hold, [&] { return ++looks == 3; });
    EXPECT_EQ(looks, 3);
    EXPECT_NEAR(time.clock.seconds(), 0.3, 1e-9);
}

TEST(WaitSecondChanges, RunsEventsOnlyWhenAsked) {
    for (PassEvents events : {PassEvents::Run, PassEvents::Hold}) {
        FakeTime time(QTime(17, 7, 4, 0));
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        waitSecondChanges(1, 100, events);
        EXPECT_EQ(ran, events == PassEvents::Run);
        QCoreApplication::processEvents(); // the timer of the held case fires here, not later
    }
}

TEST(WaitSecondChanges, AClockThatStandsStillCannotHoldTheWait) {
    FakeClock clock;
    ClockSeam::Override useClock(clock);
    StillWaiter waiter;
    WaiterSeam::Override useWaiter(waiter);
    waitSecondChanges(10, 100, PassEvents::Run);
    // As many passes as eleven seconds of waiting: past any ten changes of a moving clock.
    // Each pass handles events instead of sleeping.
    EXPECT_EQ(waiter.waits, 110);
    EXPECT_EQ(waiter.pumps, 110);
    EXPECT_EQ(waiter.sleeps, 0);
}

TEST(SkipOnError, AFailingStepIsPassedOverAndTheNextOneRuns) {
    QStringList ran;
    skipOnError(lcStepsTest(), "standard", [&] {
        ran << "standard";
        throw std::runtime_error("refused");
    });
    skipOnError(lcStepsTest(), QtWarningMsg, "other", [&] {
        ran << "other";
        throw 42; // not a standard exception
    });
    skipOnError(lcStepsTest(), "last", [&] { ran << "last"; });
    EXPECT_EQ(ran, QStringList({"standard", "other", "last"}));
}
