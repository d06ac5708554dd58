#pragma once

#include <coroutine>
#include <utility>

namespace talvex::testing {

// Where a coroutine waits until the test lets it go on; the frame waiting, if any.
struct Gate {
    std::coroutine_handle<> waiting;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept { waiting = h; }
    void await_resume() const noexcept {}
    void open() { std::exchange(waiting, {}).resume(); }
    // For a coroutine lambda: the compiler in use awaits a copy of a gate reached through a
    // capture, so such a lambda awaits this instead.
    struct At {
        Gate* gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept { gate->waiting = h; }
        void await_resume() const noexcept {}
    };
    At at() { return {this}; }
};

} // namespace talvex::testing
