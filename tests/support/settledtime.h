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

    void start(const sondex::Request& request, Done done) override {
        ++m_sent;
        m_inner->start(request, std::move(done));
    }
    void abandon() override { m_inner->abandon(); }
    QVariant RawOutput(const QString& data, bool wait) override { return m_inner->RawOutput(data, wait); }
    QString AKID() override {
        return sent([&] { return m_inner->AKID(); });
    }
    QString AREG(const QVariant& prc) override {
        return sent([&] { return m_inner->AREG(prc); });
    }
    QString EREG(const QVariant& prc, const QVariant& value) override {
        return sent([&] { return m_inner->EREG(prc, value); });
    }
    QString SSTO(const QVariant& action) override {
        return sent([&] { return m_inner->SSTO(action); });
    }
    QString ASTO(const QVariant& n, int type) override {
        return sent([&] { return m_inner->ASTO(n, type); });
    }
    QString LDHD(qint16 index) override {
        return sent([&] { return m_inner->LDHD(index); });
    }
    QString LCFG() override {
        return sent([&] { return m_inner->LCFG(); });
    }
    QString SCRF() override {
        return sent([&] { return m_inner->SCRF(); });
    }
    QString SCUP() override {
        return sent([&] { return m_inner->SCUP(); });
    }
    QString CRSR() override {
        return sent([&] { return m_inner->CRSR(); });
    }
    QString KEYB(const QString& keys) override {
        return sent([&] { return m_inner->KEYB(keys); });
    }

    QString SoftwareVersion() const override { return m_inner->SoftwareVersion(); }
    QVariant PRCValue() const override { return m_inner->PRCValue(); }
    QVariant InstrumentConfiguration() const override { return m_inner->InstrumentConfiguration(); }
    qint16 RecordCount() const override { return m_inner->RecordCount(); }
    QVariant Records(int type) const override { return m_inner->Records(type); }
    QVariant Headers(qint16 index, int type) const override { return m_inner->Headers(index, type); }

private:
    // Counted before the request goes out, so that the wait knows one is on its way.
    template <typename F> QString sent(F request) {
        ++m_sent;
        return request();
    }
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
