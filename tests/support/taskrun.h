#pragma once

// Runs a window procedure (a Task) from a test to its end, letting events run meanwhile
// through the waiter in force (a fake clock moves as its waiter decides), and waits for a
// window's request queue to fall idle.
#include "testenv.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/requests/task.h"

#include <QApplication>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace talvex::testing {

namespace detail {

template <typename T> struct TaskOutcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename T> windows::Task<void> awaitInto(windows::Task<T> task, TaskOutcome<T>& outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome.value = true;
        } else {
            outcome.value.emplace(co_await task);
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    outcome.done = true;
}

} // namespace detail

template <typename T> T finishTask(windows::Task<T> task, int maxMs = 30000) {
    auto outcome = std::make_shared<detail::TaskOutcome<T>>();
    auto runner = std::make_unique<windows::Task<void>>(detail::awaitInto(std::move(task), *outcome));
    runner->run([] {});
    if (!waitUntil([&] { return outcome->done; }, maxMs)) {
        // Still awaiting: its frame is left alive, so that a late reply finds it.
        runner.release();
        new std::shared_ptr<detail::TaskOutcome<T>>(outcome);
        throw std::runtime_error("the procedure did not end in time");
    }
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// Whether the queues of every instrument window ran dry within maxMs: what the windows' ticks,
// tools and tab reads started has been answered.
inline bool settleWindows(int maxMs = 30000) {
    return waitUntil(
        [] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* window = qobject_cast<windows::InstrumentWindow*>(widget))
                    if (window->requests().busy())
                        return false;
            return true;
        },
        maxMs);
}

// Whether the window's queue ran dry (nothing queued, running or in flight) within maxMs.
inline bool waitForRequests(windows::InstrumentWindow& window, int maxMs = 30000) {
    return waitUntil([&] { return !window.requests().busy(); }, maxMs);
}

// Whether the work of the tools pressed on the window so far has ended within maxMs: its queue
// fell idle after them and said so (RequestQueue::whenIdle), as a tool's own lock learns it.
inline bool waitForToolWork(windows::InstrumentWindow& window, int maxMs = 30000) {
    auto told = std::make_shared<bool>(false);
    window.requests().whenIdle([told] { *told = true; });
    return waitUntil([&] { return *told; }, maxMs);
}

// Calls the window's Display and waits until its job has ended (displayEnded), events
// running meanwhile; false when it had not ended within maxMs. The window may be gone by
// then when something closed it meanwhile.
inline bool displayWindow(windows::InstrumentWindow& window, int maxMs = 30000) {
    auto ended = std::make_shared<bool>(false);
    QObject witness;
    QObject::connect(&window, &windows::InstrumentWindow::displayEnded, &witness, [ended] { *ended = true; });
    window.Display();
    return waitUntil([&] { return *ended; }, maxMs);
}

} // namespace talvex::testing
