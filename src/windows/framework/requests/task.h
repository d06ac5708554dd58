#pragma once

// Qt's meta-object compiler cannot read the standard library's concepts; the headers of
// QObject classes only name the type.
#ifdef Q_MOC_RUN
namespace talvex::windows {
template <typename T> class Task;
}
#else

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

// A procedure of the window that awaits its requests: a C++20 coroutine that starts when it
// is first awaited (or run by its owner, procedures.h) and resumes its awaiter when it ends.
// An exception leaves it through its awaiter. The frame belongs to the Task object.
//
// An empty task (default-constructed or moved from) has no procedure: awaiting it, or asking
// what a run of it ended with, throws EmptyTask, and run() ends it at once (its `whenDone` is
// called before run() returns), so that an owner that logs a failed run logs this one too.
//
// The compiler this is built with (g++ 12.2) destroys twice every member of a temporary made
// by aggregate initialisation inside a full expression that holds a `co_await`: a braced
// or parenthesised aggregate (`co_await f(Request{...})`, `co_await f({...})`, a defaulted
// `= {}` argument of aggregate type), a std::array, and a lambda's by-value captures of
// non-trivially destroyed types (`co_await f([text] {...})`). It does so whether the await
// suspends or not, and also when the temporary is elsewhere in the full expression
// (`g(Agg{...}) + co_await h()`); a QString member freed twice corrupts the heap. Classes
// with a constructor (QString, QVariant, std::function, this file's Task), copies of named
// objects into by-value parameters and conversions by constructor are destroyed once. So:
// within a statement that awaits, make no aggregate or capturing lambda; name it first.
// (A braced list for an std::initializer_list there does not compile with it at all.)
//
// The one rule for awaits: a frame is never resumed once the owner of what it awaits has gone.
// Every await belongs to an owner: a request queue (its requests and pauses) or the Procedures
// that runs the frame (its clock pauses and callbacks, procedures.h). The await holds its
// owner's liveness token and resumes its frame at most once: a reply, timer or callback that
// comes later, or after the owner has gone, resumes nothing. An owner ends its waits itself:
// ended while it lives (a close, a lost line), or when a queue goes, the await resumes and
// throws RequestsEnded with the reason; a Procedures that goes destroys the frames it runs
// where they wait, so they never resume.
namespace talvex::windows {

template <typename T = void> class Task;

// What an await throws when its owner has ended it. It is no std::exception, so that a
// procedure's `catch (const std::exception&)` for its own failures cannot swallow it; it says
// whether the window is closing, its line was lost or the operator stopped the procedure, so
// nothing need ask the queue.
class RequestsEnded {
public:
    enum class Reason {
        WindowClosed, // the queue is closed (or gone): nothing of the window is touched any more
        LineLost,     // the line went down: the procedure may end its work in the window
        Interrupted,  // the operator stopped the procedure: it ends its work without the line
    };
    explicit RequestsEnded(Reason reason) : m_reason(reason) {}
    Reason reason() const { return m_reason; }
    bool lineLost() const { return m_reason == Reason::LineLost; }
    const char* what() const {
        switch (m_reason) {
        case Reason::LineLost:
            return "the window's line was lost";
        case Reason::Interrupted:
            return "the procedure was stopped";
        case Reason::WindowClosed:
            break;
        }
        return "the window is closing";
    }

private:
    Reason m_reason;
};

// What an empty task gives to whoever awaits it or asks for its result: a fault of the caller.
class EmptyTask : public std::logic_error {
public:
    EmptyTask() : std::logic_error("an empty task has no procedure to run") {}
};

namespace detail {

template <typename T> struct TaskPromiseBase {
    std::coroutine_handle<> continuation;
    std::function<void()> whenDone; // a task run by its owner, awaited by no coroutine
    std::exception_ptr error;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> done) noexcept {
            auto& promise = done.promise();
            if (promise.continuation)
                return promise.continuation;
            // The call may end the owner's interest in this frame; nothing of the frame is
            // touched after it.
            std::function<void()> whenDone = std::move(promise.whenDone);
            if (whenDone)
                whenDone();
            return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T> struct TaskPromise : TaskPromiseBase<T> {
    std::optional<T> value;
    Task<T> get_return_object() noexcept;
    template <typename U> void return_value(U&& result) { value.emplace(std::forward<U>(result)); }
    T take() {
        if (this->error)
            std::rethrow_exception(this->error);
        return std::move(*value);
    }
};

template <> struct TaskPromise<void> : TaskPromiseBase<void> {
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void take() {
        if (error)
            std::rethrow_exception(error);
    }
};

} // namespace detail

template <typename T> class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle) : m_handle(handle) {}
    Task(Task&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            destroy();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { destroy(); }

    bool valid() const { return bool(m_handle); }
    bool done() const { return !m_handle || m_handle.done(); }

    // Awaiting a task runs it; the awaiter resumes when it has ended, with its result. An
    // empty task is ready at once and throws EmptyTask.
    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
        m_handle.promise().continuation = awaiting;
        return m_handle;
    }
    T await_resume() { return promise().take(); }

    // Runs a task that no coroutine awaits: `whenDone` is called once it has ended, from
    // inside its last step; the caller destroys the task only after that step (later). An
    // empty task ends at once: `whenDone` is called from here.
    void run(std::function<void()> whenDone) {
        if (!m_handle) {
            if (whenDone)
                whenDone();
            return;
        }
        m_handle.promise().whenDone = std::move(whenDone);
        m_handle.resume();
    }
    // What a task run with run() ended with: rethrows its exception (EmptyTask for an empty
    // task).
    void result() { promise().take(); }

private:
    promise_type& promise() const {
        if (!m_handle)
            throw EmptyTask();
        return m_handle.promise();
    }
    void destroy() {
        if (m_handle)
            m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

namespace detail {
template <typename T> Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
} // namespace detail

} // namespace talvex::windows

#endif // Q_MOC_RUN
