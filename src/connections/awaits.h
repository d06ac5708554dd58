#pragma once

// What the main window's procedures (Connect, Display only, the scheduler's run) await: a
// time on the clock, the next turn of the event loop, or a callback such as a window's
// "requests idle". They run as coroutines (windows::Task) and never wait in a nested loop.
#include "platform/clock.h"

#include <QObject>

#include <coroutine>
#include <functional>
#include <memory>

namespace talvex::connections {

// Resumes after `ms` on the clock (0: at the next turn of the event loop). Nothing resumes
// once `context` is gone: the owner of the coroutine's frame goes with it and destroys it.
class ClockPause {
public:
    ClockPause(QObject& context, int ms) : m_context(context), m_ms(ms) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        platform::currentClock().callAfter(m_ms, &m_context, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}

private:
    QObject& m_context;
    int m_ms;
};

// Resumes when the callback handed to `start` is called (from a later turn). A callback that
// comes after `alive` has expired (the frame's owner is gone) resumes nothing.
class CallbackAwait {
public:
    using Start = std::function<void(std::function<void()> resume)>;
    CallbackAwait(Start start, std::weak_ptr<int> alive)
        : m_start(std::move(start)), m_alive(std::move(alive)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        m_start([waiting, alive = m_alive] {
            if (!alive.expired())
                waiting.resume();
        });
    }
    void await_resume() const noexcept {}

private:
    Start m_start;
    std::weak_ptr<int> m_alive;
};

} // namespace talvex::connections
