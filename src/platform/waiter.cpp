#include "platform/waiter.h"

#include "platform/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace talvex::platform {

namespace {

class EventLoopWaiter : public Waiter {
public:
    void sleep(int ms) override {
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
    }
    void pumpEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
    void waitEvents(int maxMs) override {
        // The timer wakes the loop when nothing else does; any event ends the wait early.
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(maxMs < 0 ? 0 : maxMs);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        wake.stop();
    }
};

} // namespace

template <> Waiter* Seam<Waiter>::override_ = nullptr;

Waiter& Waiter::production() {
    static EventLoopWaiter waiter;
    return waiter;
}

void waitWithEvents(int ms, const std::function<bool()>& done) {
    Clock& clock = currentClock();
    Waiter& waiter = currentWaiter();
    double now = clock.seconds();
    const double end = now + ms / 1000.0;
    // A clock that stands still cannot hold the wait: at most `ms` passes without it moving.
    int still = 0;
    while (now < end && !(done && done()) && still <= ms) {
        waiter.waitEvents(std::max(1, static_cast<int>(std::ceil((end - now) * 1000))));
        const double then = now;
        now = clock.seconds();
        still = now > then ? 0 : still + 1;
    }
}

void waitSecondChanges(int changes, int passMs, PassEvents events, const std::function<bool()>& done) {
    Clock& clock = currentClock();
    Waiter& waiter = currentWaiter();
    passMs = std::max(1, passMs);
    // A moving clock ends the wait one second past the wanted changes at the latest; passes
    // in which a clock stands still end it after as many as that time would take.
    const double start = clock.seconds();
    const int maxStillPasses = (changes + 1) * 1000 / passMs;
    qint64 remembered = clock.now().toSecsSinceEpoch();
    double last = start;
    int seen = 0;
    int still = 0;
    for (;;) {
        if (events == PassEvents::Run) {
            // Events are handled while the pass lasts; an event may end a pass early.
            waiter.pumpEvents();
            waiter.waitEvents(passMs);
        } else {
            waiter.sleep(passMs);
        }
        const qint64 now = clock.now().toSecsSinceEpoch();
        if (now != remembered) {
            ++seen;
            remembered = now;
        }
        if (seen >= changes || (done && done()))
            return;
        const double t = clock.seconds();
        if (t - start >= changes + 1)
            return;
        still = t > last ? 0 : still + 1;
        if (still >= maxStillPasses)
            return;
        last = t;
    }
}

void FakeClockWaiter::sleep(int ms) {
    clock_.advanceMs(ms);
}

void FakeClockWaiter::pumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void FakeClockWaiter::waitEvents(int maxMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    clock_.advanceMs(maxMs);
}

} // namespace talvex::platform
