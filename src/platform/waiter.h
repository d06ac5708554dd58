#pragma once

#include "platform/seam.h"

#include <functional>

namespace talvex::platform {

class FakeClock;

// Waiting without blocking the one user-interface thread's event handling.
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

// Lets events run for up to `ms` on the clock, ending early once `done` holds, so the
// program stays responsive while it waits.
void waitWithEvents(int ms, const std::function<bool()>& done = {});

// Whether a pass of waitSecondChanges handles events while it waits or only sleeps.
enum class PassEvents { Run, Hold };

// Waits, in passes of up to passMs that (with PassEvents::Run) handle events meanwhile
// instead of sleeping, until the wall clock's second has changed `changes` times or, after
// a pass, `done` holds. It ends one second past that many changes of a moving clock at the
// latest, and after the passes that time would take when the clock stands still.
void waitSecondChanges(int changes, int passMs, PassEvents events, const std::function<bool()>& done = {});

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
