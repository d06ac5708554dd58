#pragma once

#include "platform/seam.h"

namespace talvex::platform {

class FakeClock;

// The wait of the protocol control's synchronous members (the automation surface that
// outside callers and tools/akcli use): they run the event loop until their reply has come.
// Nothing else in the program waits through it; the windows await their requests through
// their request queue.
class Waiter {
public:
    virtual ~Waiter() = default;
    // Sleeps without handling events.
    virtual void sleep(int ms) = 0;
    // Lets the pending events run once.
    virtual void pumpEvents() = 0;
    // Runs the event loop until an event has been handled or maxMs have passed.
    virtual void waitEvents(int maxMs) = 0;
    static Waiter& production();
};

using WaiterSeam = Seam<Waiter>;
template <> Waiter* Seam<Waiter>::override_;

inline Waiter& currentWaiter() {
    return WaiterSeam::get();
}

// Test stand-in: handles pending events without waiting, and moves a fake clock by the
// time a real wait would have taken, so time-outs run instantly.
class FakeClockWaiter : public Waiter {
public:
    explicit FakeClockWaiter(FakeClock& clock) : clock_(clock) {}
    void sleep(int ms) override;
    void pumpEvents() override;
    void waitEvents(int maxMs) override;

private:
    FakeClock& clock_;
};

} // namespace talvex::platform
