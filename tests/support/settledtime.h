#pragma once

// A fake clock for a window talking to the simulator on a pseudo-terminal: replies arrive in
// real time, but a silent instrument times out at once. The clock stands still while a
// request is on its way or unanswered for less than a short real settling time, then every
// wait moves it on by the time that wait would have taken.
#include "aksim/aksim.h"
#include "platform/clock.h"
#include "platform/waiter.h"
#include "windows/framework/instrumentlink.h"

#include <QElapsedTimer>

#include <memory>

namespace talvex::testing {

// Forwards every request to the program's link and counts the ones that wait for a reply.
class CountingLink final : public windows::InstrumentLink {
public:
    CountingLink(std::unique_ptr<windows::InstrumentLink> inner, int& sent)
        : m_inner(std::move(inner)), m_sent(sent) {}

    // Counted before the request goes out, so that the wait knows one is on its way.
    void start(const sondex::Request& request, Done done) override {
        ++m_sent;
        m_inner->start(request, std::move(done));
    }
    void abandon() override { m_inner->abandon(); }
    QString SoftwareVersion() const override { return m_inner->SoftwareVersion(); }
    QVariant PRCValue() const override { return m_inner->PRCValue(); }
    QVariant InstrumentConfiguration() const override { return m_inner->InstrumentConfiguration(); }
    qint16 RecordCount() const override { return m_inner->RecordCount(); }
    QVariant Records(int type) const override { return m_inner->Records(type); }
    QVariant Headers(qint16 index, int type) const override { return m_inner->Headers(index, type); }

private:
    std::unique_ptr<windows::InstrumentLink> m_inner;
    int& m_sent;
};

class SettledWaiter : public platform::Waiter {
public:
    SettledWaiter(platform::FakeClock& clock, const int& sent) : m_clock(clock), m_sent(sent) {}
    void watch(const aksim::Simulator* sim) { m_sim = sim; }
    void sleep(int ms) override {
        platform::Waiter::production().sleep(1);
        pass(ms);
    }
    void pumpEvents() override { platform::Waiter::production().pumpEvents(); }
    void waitEvents(int maxMs) override {
        platform::Waiter::production().waitEvents(1);
        pass(maxMs);
    }

private:
    void pass(int ms) {
        const qsizetype logged = m_sim ? m_sim->requests().size() : m_sent;
        if (logged != m_logged) {
            m_logged = logged;
            m_quiet.restart();
            return;
        }
        // Long enough for any reply of the simulator to have arrived; a request that never
        // reached it times out after a longer real wait, so that no test waits without end.
        if (m_quiet.elapsed() >= (logged < m_sent ? kLostMs : kSettleMs))
            m_clock.advanceMs(ms);
    }
    static constexpr int kSettleMs = 150;
    static constexpr int kLostMs = 5000;
    platform::FakeClock& m_clock;
    const int& m_sent;
    const aksim::Simulator* m_sim = nullptr;
    qsizetype m_logged = -1;
    QElapsedTimer m_quiet;
};

// The fake clock and its waiter, installed for the life of the object.
struct SettledTime {
    int sent = 0;
    platform::FakeClock clock;
    SettledWaiter waiter{clock, sent};
    platform::ClockSeam::Override useClock{clock};
    platform::WaiterSeam::Override useWaiter{waiter};
};

} // namespace talvex::testing
