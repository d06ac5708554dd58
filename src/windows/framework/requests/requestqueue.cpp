#include "windows/framework/requests/requestqueue.h"

#include "platform/clock.h"
#include "protocol/replywords.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

namespace talvex::windows {

namespace {

Q_LOGGING_CATEGORY(lcQueue, "talvex.windows.requests", QtWarningMsg)

const QString kRefused{sondex::replywords::Error};

} // namespace

RequestQueue::RequestQueue(InstrumentLink& control) : m_control(&control), m_jobs(lcQueue()) {}

RequestQueue::~RequestQueue() {
    close();
    // Whoever waits for this window's work is told from a later turn: it will do no more.
    for (std::function<void()>& done : std::exchange(m_idleWaiters, {}))
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
    // A job that ended inside close() goes with m_jobs, after its last step returned.
}

void RequestQueue::setControl(InstrumentLink& control) {
    m_queued.clear();
    endInFlight(RequestsEnded::Reason::LineLost);
    m_control = &control;
}

RequestQueue::Outcome RequestQueue::submit(const QString& key, JobKind kind, Job job) {
    if (m_closed)
        return Outcome::Dropped;
    for (const Queued& waiting : m_queued)
        if (waiting.key == key)
            return Outcome::Dropped;
    // A tick of the kind in flight would only repeat it on a slow line.
    if (kind == JobKind::Tick && m_running && m_running->key == key)
        return Outcome::Dropped;
    if (m_queued.size() >= kMaxQueued) {
        qCWarning(lcQueue) << "dropped: too many procedures wait for the line:" << key;
        return Outcome::Dropped;
    }
    const bool now = !busy();
    m_queued.append({key, kind, std::move(job)});
    if (!now)
        return Outcome::Deferred;
    startNext();
    return Outcome::Ran;
}

void RequestQueue::scheduleNext() {
    QTimer::singleShot(0, &m_context, [this] { startNext(); });
}

void RequestQueue::startNext() {
    if (m_closed || m_running || m_pending || m_queued.isEmpty())
        return;
    Queued next = m_queued.takeFirst();
    m_running = Running{next.key, next.kind};
    try {
        m_jobs.start(std::move(next.job), next.key, [this] { jobEnded(); });
    } catch (...) {
        m_running.reset(); // a job that throws as it is made leaves nothing running
        throw;
    }
}

void RequestQueue::jobEnded() {
    // A failure of the job was logged by m_jobs; its frame goes after this last step.
    m_running.reset();
    if (!m_closed)
        scheduleNext();
    notifyIfIdle();
}

void RequestQueue::whenIdle(std::function<void()> done) {
    m_idleWaiters.append(std::move(done));
    notifyIfIdle();
}

void RequestQueue::notifyIfIdle() {
    if (m_idleWaiters.isEmpty())
        return;
    QTimer::singleShot(0, &m_context, [this] {
        // A job queued meanwhile, or one about to start, keeps the waiters waiting; on a closed
        // queue, a procedure still on the stack (in a modal dialog) until it has ended.
        if (busy())
            return;
        for (std::function<void()>& done : std::exchange(m_idleWaiters, {}))
            done();
    });
}

void RequestQueue::endInFlight(RequestsEnded::Reason reason) {
    ++m_waitId;
    if (m_pending) {
        m_pending = false;
        m_control->abandon();
    }
    // The await learns why it ended from its own slot: the job may catch the end of a lost
    // line and await again, which finds the queue open.
    if (Waiting* waiting = std::exchange(m_waiting, nullptr)) {
        waiting->ended = reason;
        waiting->handle.resume();
    }
}

void RequestQueue::close() {
    if (m_closed)
        return;
    m_closed = true;
    m_queued.clear();
    endInFlight(RequestsEnded::Reason::WindowClosed);
    notifyIfIdle();
}

void RequestQueue::lineLost() {
    if (m_closed)
        return;
    if (!m_queued.isEmpty())
        qCInfo(lcQueue) << "the line is lost:" << m_queued.size() << "procedures end unstarted";
    m_queued.clear();
    endInFlight(RequestsEnded::Reason::LineLost);
    notifyIfIdle();
}

void RequestQueue::interrupt() {
    if (!m_closed)
        endInFlight(RequestsEnded::Reason::Interrupted);
}

void RequestQueue::checkOpen(const std::weak_ptr<int>& alive) const {
    if (alive.expired() || m_closed)
        throw RequestsEnded(RequestsEnded::Reason::WindowClosed);
}

bool RequestQueue::takenByAnother() const {
    if (!m_pending && !m_waiting)
        return false;
    // Only a procedure awaiting the queue outside its jobs meets another one's wait. Taking
    // the waiter's place would lose its resumption, and the reply of the request in flight
    // would be written into a frame that has gone.
    qCWarning(lcQueue) << "refused: another procedure waits on the line";
    return true;
}

Task<QString> RequestQueue::request(const sondex::Request& request) {
    RequestAwaiter reply(*this, request);
    co_return co_await reply;
}

bool RequestQueue::RequestAwaiter::await_suspend(std::coroutine_handle<> waiting) {
    RequestQueue& q = m_queue;
    m_alive = q.m_alive; // also for a refusal, which resumes at once
    if (q.m_closed)
        return false;
    if (q.takenByAnother()) {
        m_refused = true;
        return false;
    }
    q.m_pending = true;
    m_waiting.handle = waiting;
    q.m_waiting = &m_waiting;
    try {
        q.m_control->start(m_request, [&q, alive = m_alive](const QString& word) {
            if (alive.expired() || !q.m_pending)
                return;
            q.m_pending = false;
            if (Waiting* resumed = std::exchange(q.m_waiting, nullptr)) {
                resumed->word = word;
                resumed->handle.resume();
            }
        });
    } catch (...) {
        q.m_pending = false;
        q.m_waiting = nullptr;
        throw;
    }
    return true;
}

QString RequestQueue::RequestAwaiter::await_resume() {
    if (m_waiting.ended)
        throw RequestsEnded(*m_waiting.ended);
    m_queue.checkOpen(m_alive);
    if (m_refused)
        return kRefused;
    return m_waiting.word;
}

RequestQueue::CallbackAwaiter RequestQueue::pause(int ms) {
    return {*this, [this, ms](std::function<void()> resume) {
                platform::currentClock().callAfter(ms, &m_context, std::move(resume));
            }};
}

bool RequestQueue::CallbackAwaiter::await_suspend(std::coroutine_handle<> waiting) {
    RequestQueue& q = m_queue;
    m_alive = q.m_alive;
    if (q.m_closed || q.takenByAnother())
        return false;
    m_waiting.handle = waiting;
    q.m_waiting = &m_waiting;
    const quint64 id = ++q.m_waitId;
    // A call inside `start` does not resume: the await does not suspend then.
    struct Call {
        bool inside = true;
        bool made = false;
    };
    const auto call = std::make_shared<Call>();
    try {
        m_start([&q, alive = m_alive, id, call] {
            if (call->inside) {
                call->made = true;
                return;
            }
            if (alive.expired() || id != q.m_waitId)
                return;
            if (Waiting* resumed = std::exchange(q.m_waiting, nullptr))
                resumed->handle.resume();
        });
    } catch (...) {
        q.m_waiting = nullptr;
        throw;
    }
    call->inside = false;
    if (!call->made)
        return true;
    q.m_waiting = nullptr;
    return false;
}

void RequestQueue::CallbackAwaiter::await_resume() {
    if (m_waiting.ended)
        throw RequestsEnded(*m_waiting.ended);
    m_queue.checkOpen(m_alive);
}

} // namespace talvex::windows
