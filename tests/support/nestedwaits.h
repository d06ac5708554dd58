#pragma once

#include "platform/waiter.h"

#include <QObject>

namespace talvex::testing {

// Watches the waits that run events (the protocol control's synchronous members, and a
// test's own waitUntil): installed through the waiter seam for its lifetime, it hands every
// wait on to the waiter in force before it, counts how deep waits are nested now, and counts
// the requests of the watched controls written while a wait ran, and while a wait ran
// inside another one. A test that calls a member itself looks at the first count; a test
// that waits for windows looks at the second: a member called from a window's handler would
// wait inside the test's wait, and the windows never do.
class NestedWaits : public platform::Waiter {
public:
    NestedWaits() = default;
    NestedWaits(const NestedWaits&) = delete;
    NestedWaits& operator=(const NestedWaits&) = delete;

    // Counts the control's requests (any class with the protocol control's requestStarted).
    template <typename Control> void watch(Control* control) {
        QObject::connect(control, &Control::requestStarted, &m_context, [this](int) {
            if (m_depth > 0)
                ++m_startsInWaits;
            if (m_depth > 1)
                ++m_startsInNestedWaits;
        });
    }
    int depth() const { return m_depth; }
    int startsInWaits() const { return m_startsInWaits; }
    int startsInNestedWaits() const { return m_startsInNestedWaits; }

    void sleep(int ms) override {
        const Depth inside(m_depth);
        m_inner.sleep(ms);
    }
    void pumpEvents() override {
        const Depth inside(m_depth);
        m_inner.pumpEvents();
    }
    void waitEvents(int maxMs) override {
        const Depth inside(m_depth);
        m_inner.waitEvents(maxMs);
    }

private:
    struct Depth {
        explicit Depth(int& depth) : m_depth(depth) { ++m_depth; }
        ~Depth() { --m_depth; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
        int& m_depth;
    };

    platform::Waiter& m_inner = platform::currentWaiter();
    platform::WaiterSeam::Override m_override{*this};
    // Owns the connections, so that no signal reaches a watch that has gone.
    QObject m_context;
    int m_depth = 0;
    int m_startsInWaits = 0;
    int m_startsInNestedWaits = 0;
};

} // namespace talvex::testing
