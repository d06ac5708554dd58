#pragma once

#include "protocol/vqsondex.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/requests/procedures.h"
#include "windows/framework/requests/task.h"

#include <QList>
#include <QObject>
#include <QString>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

// The window's one request queue: one request in flight on its line, and the procedures that
// send them run one after another.
//
// A procedure is a job: a coroutine that awaits its requests (`co_await queue.request(r)`)
// and holds the queue from its start to its end, so that nothing interleaves with its
// requests. The queue's Procedures keep the running job (procedures.h). Jobs start in the
// order they were submitted, once the job before them has ended:
//
// - a timer tick is a job of its tick kind; it is dropped while a job of the same kind is
//   queued or running, so a slow line never piles up ticks;
// - a command (a tool) waits its turn behind the job in flight; pressing it again while it
//   waits adds nothing;
// - closing the window (close) ends every queued job unstarted and ends the running job at
//   its next await, where the awaited request throws RequestsEnded (WindowClosed): nothing is
//   sent after it, and no job resumes into a window that is going away. Losing the line ends
//   what is queued and throws RequestsEnded (LineLost) at the running job's await in
//   flight; that job may go on (a download reports the kind it was reading, or waits for the
//   line to come back), and the queue takes jobs again afterwards. Interrupting a job (the
//   download's Abort) ends only its await in flight, with RequestsEnded (Interrupted).
namespace talvex::windows {

class RequestQueue {
public:
    explicit RequestQueue(InstrumentLink& control);
    ~RequestQueue();
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;

    // What the last replies left (values, records, headers): read after an awaited request.
    const InstrumentLink& results() const { return *m_control; }
    // Puts another control behind the queue (a test's scripted instrument); what was queued
    // or in flight for the one before ends.
    void setControl(InstrumentLink& control);

    // A request pending, or a job running or waiting.
    bool busy() const { return m_pending || m_running || !m_queued.isEmpty(); }

    // --- Jobs ---
    enum class JobKind { Tick, Command };
    using Job = std::function<Task<void>()>;
    enum class Outcome {
        Ran,      // started at once (it may still be awaiting its first reply)
        Deferred, // it starts once the jobs before it have ended
        Dropped,  // one of its key waits or (a tick) runs already, too many wait, or the queue is closed
    };
    Outcome submit(const QString& key, JobKind kind, Job job);
    static constexpr int kMaxQueued = 8;

    // Inside a job: `co_await queue.request(read)` sends the request and resumes with its
    // reply word.
    // What the queue knows of the await in flight: whom to resume, and with what.
    struct Waiting {
        std::coroutine_handle<> handle;
        QString word;
        std::optional<RequestsEnded::Reason> ended; // set when the queue ended the await
    };
    class RequestAwaiter {
    public:
        RequestAwaiter(RequestQueue& queue, sondex::Request request)
            : m_queue(queue), m_request(std::move(request)) {}
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> waiting);
        // The one guard of every await: a queue ended meanwhile throws instead of resuming
        // the procedure. A request asked for while another procedure waits on the queue (a
        // request in flight, a pause) is refused: "Error" at once, nothing sent.
        QString await_resume();

    private:
        RequestQueue& m_queue;
        sondex::Request m_request;
        Waiting m_waiting;
        bool m_refused = false;
        std::weak_ptr<int> m_alive;
    };
    // The request is an aggregate: name it before the statement that awaits it (task.h).
    Task<QString> request(const sondex::Request& request);
    // Inside a job: resumes once the callback handed to `start` is called (at once when it is
    // called inside `start`), for work the window waits on that is not the line's (a write of
    // the store book). Ended as a request is; asked for while another procedure waits on the
    // queue, it is passed over.
    using Start = std::function<void(std::function<void()> resume)>;
    class CallbackAwaiter {
    public:
        CallbackAwaiter(RequestQueue& queue, Start start) : m_queue(queue), m_start(std::move(start)) {}
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> waiting);
        void await_resume();

    private:
        RequestQueue& m_queue;
        Start m_start;
        Waiting m_waiting;
        std::weak_ptr<int> m_alive;
    };
    // The callable is named before the statement that awaits it (task.h).
    CallbackAwaiter whenCalled(const Start& start) { return {*this, start}; }
    // Inside a job: resumes after `ms` on the clock (a pause the instrument needs); ended and
    // passed over (resumes at once) as whenCalled is.
    CallbackAwaiter pause(int ms);

    // Calls `done` from a later turn of the event loop once nothing is queued, running or
    // in flight: the work of the tools pressed before has ended. A queue
    // closed meanwhile calls it too, once the procedure it ended has unwound (then nothing
    // more will run); a queue destroyed meanwhile calls it from a later turn.
    void whenIdle(std::function<void()> done);

    // Ends every job and refuses everything after: the window is closing.
    void close();
    bool closed() const { return m_closed; }
    // The line is gone: what is queued and in flight ends, later jobs are taken again.
    void lineLost();
    // The operator stopped the procedure that waits: its await in flight (a request, also
    // while it waits for a quiet line, or a pause) ends at once with RequestsEnded
    // (Interrupted). Nothing else changes.
    void interrupt();

private:
    struct Queued {
        QString key;
        JobKind kind;
        Job job;
    };
    struct Running {
        QString key;
        JobKind kind;
    };

    void scheduleNext();
    void startNext();
    void jobEnded();
    void endInFlight(RequestsEnded::Reason reason);
    // Throws when the queue cannot take an await now (closed, or gone).
    void checkOpen(const std::weak_ptr<int>& alive) const;
    void notifyIfIdle();
    // Whether another procedure waits on the queue already (a request in flight, a pause).
    bool takenByAnother() const;

    InstrumentLink* m_control;
    QList<Queued> m_queued;
    std::optional<Running> m_running;
    Waiting* m_waiting = nullptr; // the await in flight (a request, a pause or a callback)
    bool m_pending = false;
    bool m_closed = false;
    quint64 m_waitId = 0; // the latest pause or callback await; an end voids those before it
    QList<std::function<void()>> m_idleWaiters;
    QObject m_context; // posted steps die with the queue
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    Procedures m_jobs; // last: a job still waiting goes first, with the queue whole
};

} // namespace talvex::windows
