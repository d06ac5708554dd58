#pragma once

#include "platform/clock.h"
#include "platform/line/serialline.h"
#include "platform/waiter.h"
#include "protocol/vqsondex.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <ostream>

// Readable texts in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace sondex::testing {

// STX, ETX and the default reply ending, for writing frames in tests.
inline QString reply(const QString& frameText, const QString& tail = QString()) {
    return QChar(2) + frameText + QChar(3) + QStringLiteral("\r\n") + tail;
}

// The master end of a pseudo-terminal pair: the control's line opens the slave device and
// the test reads what was sent and writes what the "instrument" answers.
class PtyMaster {
public:
    PtyMaster();
    ~PtyMaster();
    PtyMaster(const PtyMaster&) = delete;
    PtyMaster& operator=(const PtyMaster&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The slave device, by a name of the test's own that goes with the pair.
    QString slaveDevice() const { return m_slave; }
    void write(const QByteArray& bytes);
    // Collects what the line sent, running events, until `count` bytes (any when -1 and
    // something arrived) or maxMs of real time have passed.
    QByteArray read(int maxMs, qsizetype count = -1);

private:
    int m_fd = -1;
    int m_slaveFd = -1; // held open so the pair lives while the line closes and reopens
    QString m_slave;
};

// A fake-clock waiter that runs scripted actions once the fake time reaches them, so that
// tests place arrivals at exact moments of a command's wait.
class ScriptedWaiter : public talvex::platform::Waiter {
public:
    explicit ScriptedWaiter(talvex::platform::FakeClock& clock) : m_clock(clock) {}
    void at(int ms, std::function<void()> action) { m_actions.emplace(ms, std::move(action)); }
    // The waiter's own time: how far its waits have moved the clock.
    int nowMs() const { return int(m_nowMs); }
    void sleep(int ms) override { advance(ms); }
    void pumpEvents() override;
    void waitEvents(int maxMs) override;

private:
    void advance(int ms);
    talvex::platform::FakeClock& m_clock;
    qint64 m_nowMs = 0;
    std::multimap<int, std::function<void()>> m_actions;
};

// Installs a fake clock with a scripted waiter for the life of the object.
struct FakeTime {
    talvex::platform::FakeClock clock;
    ScriptedWaiter waiter{clock};
    talvex::platform::ClockSeam::Override clockOverride{clock};
    talvex::platform::WaiterSeam::Override waiterOverride{waiter};
};

// A serial line on the device, open the way the host opens it (receive threshold 1).
std::unique_ptr<talvex::platform::SerialLine> openLine(const QString& device);

// Runs events until `done` holds or maxMs of real time have passed.
bool runUntil(const std::function<bool()>& done, int maxMs);

} // namespace sondex::testing
