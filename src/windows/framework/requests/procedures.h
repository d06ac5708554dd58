#pragma once

#include "windows/framework/requests/task.h"

#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

// The one owner of running procedures: coroutines that no other coroutine awaits, run to their
// end while the program goes on. A window's request queue runs its jobs here, the connection
// commands their Connect and Display only, the scheduler its unattended run.
//
// start() runs a procedure up to its first await and keeps its frame (and the callable that
// made it, with its captures) until its last step has returned; the frame is destroyed at a
// later turn of the event loop, never from inside that step. A failure that escapes a
// procedure is logged once, in the owner's category, as "<what> failed: <reason>";
// RequestsEnded is an end, not a failure. `ended` is called from its last step, once it has
// ended. An owner that goes destroys what still runs where it waits: nothing resumes it, and
// its `ended` is not called. The owner must not be destroyed from inside one of its own
// procedures.
//
// The procedures await the owner's clock pauses and callbacks (pause, whenCalled), which
// follow the awaiter rule of task.h; a window's procedures await its request queue.
namespace talvex::windows {

class Procedures {
public:
    explicit Procedures(const QLoggingCategory& category);
    ~Procedures();
    Procedures(const Procedures&) = delete;
    Procedures& operator=(const Procedures&) = delete;

    using Id = quint64;
    using Job = std::function<Task<void>()>;
    using Ended = std::function<void()>;

    // Runs `procedure`; 0 when the owner is going (it is destroyed unstarted).
    Id start(Task<void> procedure, const QString& what, Ended ended = {});
    // Runs the procedure that `job` makes; a job that throws there starts nothing and the
    // exception passes to the caller.
    Id start(Job job, const QString& what, Ended ended = {});

    // Whether the procedure has not ended yet.
    bool running(Id id) const;
    // How many have not ended yet.
    int count() const;

    // --- Awaits of the procedures run here ---
    // Resumes after `ms` on the clock (0: at the next turn of the event loop).
    class PauseAwaiter {
    public:
        PauseAwaiter(Procedures& owner, int ms) : m_owner(owner), m_ms(ms) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting);
        void await_resume() const;

    private:
        Procedures& m_owner;
        int m_ms;
        std::weak_ptr<int> m_alive;
    };
    PauseAwaiter pause(int ms) { return {*this, ms}; }

    // Resumes when the callback handed to `start` is first called (at once when it is called
    // inside `start`); a second call, or one after the owner has gone, resumes nothing.
    using Start = std::function<void(std::function<void()> resume)>;
    class CallbackAwaiter {
    public:
        CallbackAwaiter(Procedures& owner, Start start) : m_owner(owner), m_start(std::move(start)) {}
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> waiting);
        void await_resume() const;

    private:
        Procedures& m_owner;
        Start m_start;
        std::weak_ptr<int> m_alive;
    };
    // The callable is named before the statement that awaits it (task.h).
    CallbackAwaiter whenCalled(const Start& start) { return {*this, start}; }

    // The context of timers that should go with the owner (a pending timer dies with it).
    QObject* context() { return &m_context; }

private:
    struct Entry;
    Id run(std::unique_ptr<Entry> entry);
    void finished(Entry& entry);
    void sweep();
    struct Resumption;
    static void checkAlive(const std::weak_ptr<int>& alive);

    const QLoggingCategory& m_category;
    std::vector<std::unique_ptr<Entry>> m_entries;
    Id m_lastId = 0;
    bool m_sweepPosted = false;
    QObject m_context; // posted sweeps and the pauses' timers go with the owner
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace talvex::windows
