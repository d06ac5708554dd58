#include "windows/framework/requests/procedures.h"

#include "platform/clock.h"

#include <QTimer>

#include <algorithm>
#include <exception>

namespace talvex::windows {

struct Procedures::Entry {
    Id id = 0;
    QString what;
    Ended ended;
    Job job;         // a procedure written as a coroutine lambda keeps its captures here ...
    Task<void> task; // ... for as long as its frame (destroyed first)
    bool done = false;
};

// The resumption a suspended await hands out, shared by every copy of it: it resumes the frame
// once, while the owner lives; called while the await is still suspending, it only marks it.
struct Procedures::Resumption {
    std::coroutine_handle<> waiting;
    std::weak_ptr<int> alive;
    bool called = false;
    bool suspending = false;

    static std::function<void()> make(const std::shared_ptr<Resumption>& state) {
        return [state] {
            if (state->called || state->alive.expired())
                return;
            state->called = true;
            if (!state->suspending)
                state->waiting.resume();
        };
    }
};

Procedures::Procedures(const QLoggingCategory& category) : m_category(category) {}

Procedures::~Procedures() {
    // Nothing resumes, reports or starts from here on; the frames still waiting go, the
    // latest first.
    m_alive.reset();
    std::vector<std::unique_ptr<Entry>> all = std::move(m_entries);
    m_entries.clear();
    while (!all.empty())
        all.pop_back();
}

Procedures::Id Procedures::start(Task<void> procedure, const QString& what, Ended ended) {
    auto entry = std::make_unique<Entry>();
    entry->what = what;
    entry->ended = std::move(ended);
    entry->task = std::move(procedure);
    return run(std::move(entry));
}

Procedures::Id Procedures::start(Job job, const QString& what, Ended ended) {
    if (!m_alive)
        return 0;
    auto entry = std::make_unique<Entry>();
    entry->what = what;
    entry->ended = std::move(ended);
    entry->job = std::move(job);
    entry->task = entry->job();
    return run(std::move(entry));
}

Procedures::Id Procedures::run(std::unique_ptr<Entry> entry) {
    if (!m_alive)
        return 0;
    Entry& running = *entry;
    running.id = ++m_lastId;
    m_entries.push_back(std::move(entry));
    const std::weak_ptr<int> alive = m_alive;
    running.task.run([this, alive, &running] {
        if (!alive.expired())
            finished(running);
    });
    return running.id;
}

void Procedures::finished(Entry& entry) {
    entry.done = true;
    try {
        entry.task.result();
    } catch (const RequestsEnded&) {
        // Ended by its owner (a close, a lost line): nothing to report.
    } catch (const std::exception& failure) {
        qCWarning(m_category) << entry.what << "failed:" << failure.what();
    } catch (...) {
        qCWarning(m_category) << entry.what << "failed";
    }
    if (!m_sweepPosted) {
        m_sweepPosted = true;
        QTimer::singleShot(0, &m_context, [this] { sweep(); });
    }
    if (Ended ended = std::move(entry.ended))
        ended();
}

void Procedures::sweep() {
    m_sweepPosted = false;
    // Taken out first: what a frame's parameters do as they go may start another procedure.
    std::vector<std::unique_ptr<Entry>> gone;
    for (std::unique_ptr<Entry>& entry : m_entries)
        if (entry->done)
            gone.push_back(std::move(entry));
    std::erase(m_entries, nullptr);
}

bool Procedures::running(Id id) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [id](const std::unique_ptr<Entry>& entry) { return entry->id == id && !entry->done; });
}

int Procedures::count() const {
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const std::unique_ptr<Entry>& entry) { return !entry->done; }));
}

void Procedures::checkAlive(const std::weak_ptr<int>& alive) {
    if (alive.expired())
        throw RequestsEnded(RequestsEnded::Reason::WindowClosed);
}

void Procedures::PauseAwaiter::await_suspend(std::coroutine_handle<> waiting) {
    m_alive = m_owner.m_alive;
    auto state = std::make_shared<Resumption>(Resumption{waiting, m_alive});
    platform::currentClock().callAfter(m_ms, &m_owner.m_context, Resumption::make(state));
}

void Procedures::PauseAwaiter::await_resume() const {
    checkAlive(m_alive);
}

bool Procedures::CallbackAwaiter::await_suspend(std::coroutine_handle<> waiting) {
    m_alive = m_owner.m_alive;
    auto state = std::make_shared<Resumption>(Resumption{waiting, m_alive});
    state->suspending = true;
    m_start(Resumption::make(state));
    state->suspending = false;
    // Called inside `start`: the frame goes on at once instead of suspending.
    return !state->called;
}

void Procedures::CallbackAwaiter::await_resume() const {
    checkAlive(m_alive);
}

} // namespace talvex::windows
