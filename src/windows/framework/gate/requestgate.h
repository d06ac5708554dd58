#pragma once

#include "windows/framework/instrumentlink.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// One request at a time per window. The protocol control holds one pending request, and
// every request lets events run while it waits, so a timer tick or a click of the same
// window can arrive in the middle of one. The window sends every request through the
// gate's link and runs its timer ticks and line-using tools through the gate:
//
// - a tick (tryRun) is skipped while a request is pending or a run (the previous tick, a
//   tool, Display) still goes on;
// - a tool (runWhenFree) that arrives then is deferred and runs once the gate is free,
//   never in between: the run it waits for lies beneath it on the one thread's stack and
//   cannot finish while the tool waits, so waiting in place would hold both;
// - a request sent past the gate while another waits is refused, as the control would.
namespace talvex::windows {

class RequestGate {
public:
    explicit RequestGate(InstrumentLink& control);
    ~RequestGate();
    RequestGate(const RequestGate&) = delete;
    RequestGate& operator=(const RequestGate&) = delete;

    // The link the window sends through: each request marks the gate while it waits.
    InstrumentLink& link();

    bool requestPending() const { return m_pending; }
    // A request pending or a run going on.
    bool busy() const { return m_pending || m_runs > 0; }

    // Runs `work` holding the gate, unless it is busy: then nothing runs and false returns.
    bool tryRun(const std::function<void()>& work);

    enum class Outcome {
        Ran,      // the gate was free: the work ran
        Deferred, // it runs once the gate is free, after those deferred before it
        Dropped,  // the same key waits already, or too many wait
    };
    // Runs `work` holding the gate now, or as soon as the gate is free. `key` names the
    // command (a tool ID): pressing it again while it waits adds nothing.
    Outcome runWhenFree(const QString& key, std::function<void()> work);
    int deferredCount() const { return int(m_deferred.size()); }
    static constexpr int kMaxDeferred = 8;

    // Holds the gate for a scope that sends several requests (Display, the download), so
    // that no tick or tool runs between them.
    class Hold {
    public:
        explicit Hold(RequestGate& gate);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        RequestGate* m_gate;
        std::weak_ptr<int> m_alive;
    };

private:
    class GatedLink;
    friend class GatedLink;
    struct Deferred {
        QString key;
        std::function<void()> work;
    };

    void enter() { ++m_runs; }
    void leave();
    void requestEnded();
    void drain();

    std::unique_ptr<GatedLink> m_link;
    QList<Deferred> m_deferred;
    bool m_pending = false;
    int m_runs = 0;
    bool m_draining = false;
    QObject m_context; // cancels a posted drain with the gate
    // A run may close the window and destroy the gate under it: checked after each run.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace talvex::windows
