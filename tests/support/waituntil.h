#pragma once

#include "platform/waiter.h"

#include <QElapsedTimer>

#include <functional>

namespace talvex::testing {

// Runs the event loop until `done` holds or `maxMs` have passed; whether it holds.
inline bool waitUntil(const std::function<bool()>& done, int maxMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() >= maxMs)
            return false;
        platform::currentWaiter().waitEvents(10);
    }
    return true;
}

} // namespace talvex::testing
