#pragma once

// A fake clock with a waiter of the test's choosing on it, installed for the life of the
// object; the waiter decides how waits move the clock.
#include "platform/clock.h"
#include "platform/waiter.h"

namespace talvex::testing {

template <typename ClockWaiter> struct FakeTime {
    platform::FakeClock clock;
    ClockWaiter waiter{clock};
    platform::ClockSeam::Override useClock{clock};
    platform::WaiterSeam::Override useWaiter{waiter};
};

} // namespace talvex::testing
