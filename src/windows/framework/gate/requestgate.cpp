/*
 * Keeps one request at a time per window by counting runs and marking a pending request. Requests
 * pass through GatedLink, whose send sets m_pending for the call and clears it through
 * requestEnded. Ticks enter through tryRun and tools through runWhenFree, each holding the gate
 * with a Hold that raises m_runs. Tools that find the gate busy wait in m_deferred and run in
 * order from drain, which starts at the last leave of a run or on a zero-delay timer once a
 * request ends outside any run.
 */
#include "windows/framework/gate/requestgate.h"

#include <QLoggingCategory>
#include <QTimer>

namespace talvex::windows {

namespace {

Q_LOGGING_CATEGORY(lcGate, "talvex.windows.gate", QtWarningMsg)

const QString kRefused = QStringLiteral("Error");

} // namespace

// Forwards every request to the control while marking the gate; a request made while
// another waits does not reach the control.
class RequestGate::GatedLink final : public InstrumentLink {
public:
    GatedLink(RequestGate& gate, InstrumentLink& control) : m_gate(gate), m_control(control) {}

    QVariant RawOutput(const QString& OutputData, bool Wait) override {
        return send([&] { return m_control.RawOutput(OutputData, Wait); }, QVariant(kRefused));
    }
    QString AKID() override {
        return send([&] { return m_control.AKID(); });
    }
    QString AREG(const QVariant& PRC) override {
        return send([&] { return m_control.AREG(PRC); });
    }
    QString EREG(const QVariant& PRC, const QVariant& Value) override {
        return send([&] { return m_control.EREG(PRC, Value); });
    }
    QString SSTO(const QVariant& Action) override {
        return send([&] { return m_control.SSTO(Action); });
    }
    QString ASTO(const QVariant& nRecords, int ASTOType) override {
        return send([&] { return m_control.ASTO(nRecords, ASTOType); });
    }
    QString LDHD(qint16 Index) override {
        return send([&] { return m_control.LDHD(Index); });
    }
    QString LCFG() override {
        return send([&] { return m_control.LCFG(); });
    }
    QString SCRF() override {
        return send([&] { return m_control.SCRF(); });
    }
    QString SCUP() override {
        return send([&] { return m_control.SCUP(); });
    }
    QString CRSR() override {
        return send([&] { return m_control.CRSR(); });
    }
    QString KEYB(const QString& KeyString) override {
        return send([&] { return m_control.KEYB(KeyString); });
    }

    // These accessors pass straight through without marking the gate, so they answer even while a
    // request waits.
    QString SoftwareVersion() const override { return m_control.SoftwareVersion(); }
    QVariant PRCValue() const override { return m_control.PRCValue(); }
    QVariant InstrumentConfiguration() const override { return m_control.InstrumentConfiguration(); }
    qint16 RecordCount() const override { return m_control.RecordCount(); }
    QVariant Records(int ListType) const override { return m_control.Records(ListType); }
    QVariant Headers(qint16 Index, int ListType) const override { return m_control.Headers(Index, ListType); }

private:
    // Result is deduced from the lambda, so the QString requests return kRefused as their refused
    // text unless a caller passes its own.
    template <typename Request, typename Result = std::invoke_result_t<Request>>
    Result send(Request request, Result refused = Result(kRefused)) {
        if (m_gate.m_pending) {
            qCWarning(lcGate) << "request refused: another request of this window is waiting";
            return refused;
        }
        // Taken before the request, since the request lets events run and a close of the window
        // may destroy the gate; when that happens the gate is not touched again.
        const std::weak_ptr<int> alive = m_gate.m_alive;
        m_gate.m_pending = true;
        Result result = request();
        if (!alive.expired())
            m_gate.requestEnded();
        return result;
    }

    RequestGate& m_gate;
    InstrumentLink& m_control;
};

RequestGate::RequestGate(InstrumentLink& control) : m_link(std::make_unique<GatedLink>(*this, control)) {}

RequestGate::~RequestGate() = default;

InstrumentLink& RequestGate::link() {
    return *m_link;
}

bool RequestGate::tryRun(const std::function<void()>& work) {
    if (busy())
        return false;
    Hold hold(*this);
    work();
    return true;
}

RequestGate::Outcome RequestGate::runWhenFree(const QString& key, std::function<void()> work) {
    // A free gate with commands still queued defers this one too, so a new command never overtakes
    // those that have waited longer.
    if (!busy() && m_deferred.isEmpty()) {
        Hold hold(*this);
        work();
        return Outcome::Ran;
    }
    // A tool pressed twice while a request waits runs only once.
    for (const Deferred& waiting : m_deferred)
        if (waiting.key == key)
            return Outcome::Dropped;
    if (m_deferred.size() >= kMaxDeferred) {
        qCWarning(lcGate) << "command dropped: too many commands wait for the line:" << key;
        return Outcome::Dropped;
    }
    m_deferred.append({key, std::move(work)});
    // The gate is free but the queue is not empty: a zero-delay timer drains it, tied to m_context
    // so the timer dies with the gate.
    if (!busy())
        QTimer::singleShot(0, &m_context, [this] { drain(); });
    return Outcome::Deferred;
}

RequestGate::Hold::Hold(RequestGate& gate) : m_gate(&gate), m_alive(gate.m_alive) {
    gate.enter();
}

RequestGate::Hold::~Hold() {
    if (!m_alive.expired())
        m_gate->leave();
}

void RequestGate::leave() {
    // Only the outermost run drains, and only when no request waits; otherwise requestEnded posts
    // the drain.
    if (--m_runs == 0 && !m_pending)
        drain();
}

void RequestGate::requestEnded() {
    m_pending = false;
    // A request outside a run: its sender still reads the results, so the deferred
    // commands wait for the next pass of the event loop.
    if (m_runs == 0 && !m_deferred.isEmpty())
        QTimer::singleShot(0, &m_context, [this] { drain(); });
}

void RequestGate::drain() {
    // Each work's Hold calls leave, which calls drain again; this guard returns there so the outer
    // loop keeps the order.
    if (m_draining)
        return;
    const std::weak_ptr<int> alive = m_alive;
    m_draining = true;
    while (!m_deferred.isEmpty() && !busy()) {
        const Deferred next = m_deferred.takeFirst();
        {
            Hold hold(*this);
            next.work();
            // The work may have closed the window, so return without touching any member,
            // m_draining included.
            if (alive.expired())
                return;
        }
    }
    m_draining = false;
}

} // namespace talvex::windows
