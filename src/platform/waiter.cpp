/*
 * Provides the two implementations behind the Waiter seam. The production waiter, handed out by
 * Waiter::production as one function-local static, blocks the thread or Qt's event loop for real.
 * FakeClockWaiter only pumps pending events and moves its FakeClock by the requested time instead.
 */
#include "platform/waiter.h"

#include "platform/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace talvex::platform {

namespace {

class EventLoopWaiter : public Waiter {
public:
    void sleep(int ms) override {
        // Zero or negative times return at once without sleeping.
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
    }
    void pumpEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
    void waitEvents(int maxMs) override {
        // The timer wakes the loop when nothing else does; any event ends the wait early.
        QTimer wake;
        wake.setSingleShot(true);
        // A negative maxMs is clamped to 0, so the timer is due at the next loop pass and the wait
        // does not block on some unrelated event.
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

void FakeClockWaiter::sleep(int ms) {
    clock_.advanceMs(ms);
}

void FakeClockWaiter::pumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void FakeClockWaiter::waitEvents(int maxMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The clock moves by the full maxMs even when events were handled, because this waiter never
    // blocks to learn how long a real wait would have lasted.
    clock_.advanceMs(maxMs);
}

} // namespace talvex::platform
