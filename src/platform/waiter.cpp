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
    const double end = clock.seconds() + ms / 1000.0;
    for (double left = end - clock.seconds(); left > 0 && !(done && done()); left = end - clock.seconds())
        waiter.waitEvents(std::max(1, static_cast<int>(std::ceil(left * 1000))));
}

void waitSecondChanges(int changes, int passMs, PassEvents events, const std::function<bool()>& done) {
    Clock& clock = currentClock();
    Waiter& waiter = currentWaiter();
    // Waiting passMs each, this many passes outlast the wanted changes of a clock that moves.
    const int maxPasses = (changes + 1) * 1000 / std::max(1, passMs);
    qint64 remembered = clock.now().toSecsSinceEpoch();
    int seen = 0;
    for (int pass = 0; pass < maxPasses; ++pass) {
        if (done && done())
            return;
        if (events == PassEvents::Run)
            waitWithEvents(passMs, done);
        else
            waiter.sleep(passMs);
        const qint64 now = clock.now().toSecsSinceEpoch();
        if (now != remembered) {
            ++seen;
            remembered = now;
        }
        if (seen >= changes || (done && done()))
            return;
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
