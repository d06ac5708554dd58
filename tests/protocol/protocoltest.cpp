/*
 * Gives the protocol tests a pseudo-terminal pair, a fake-clock waiter and event-running helpers.
 * A serial line opens the pair's slave end while the test writes the instrument's answers into the
 * master end and reads what the line sent. The scripted waiter moves the fake clock and its own
 * time together, and runs each queued action once that time reaches it. PtyMaster::write and read,
 * and runUntil, all spend real time: they run Qt events until their bytes or condition arrive or a
 * deadline passes.
 */
#include "protocoltest.h"

#include "support/testenv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace sondex::testing {

using talvex::platform::SerialLine;

PtyMaster::PtyMaster() {
    m_fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_fd < 0)
        return;
    // The slave name from ptsname is only usable once grantpt and unlockpt succeed; on failure the
    // master is closed and isOpen() reports false.
    if (::grantpt(m_fd) != 0 || ::unlockpt(m_fd) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    const QByteArray slave = ::ptsname(m_fd);
    m_slaveFd = ::open(slave.constData(), O_RDWR | O_NOCTTY);
    // The line is given a path of the test's own, a symbolic link to the kernel's slave name, and
    // the destructor removes that link.
    m_slave = talvex::testing::privateDevicePath();
    QFile::link(QString::fromLocal8Bit(slave), m_slave);
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

PtyMaster::~PtyMaster() {
    QFile::remove(m_slave);
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
    if (m_fd >= 0)
        ::close(m_fd);
}

void PtyMaster::write(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // The master is non-blocking, so a full buffer makes write return at once instead of
        // hanging the test; the loop then runs events so the line can drain it.
        const ssize_t n = ::write(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else {
            // The pty's buffer is full: let the line take what is there.
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
    }
    // The kernel hands the bytes to the slave side a moment later. Under a fake clock the
    // line's wait would run its time-out meanwhile, so the bytes are awaited here in real
    // time: the tests place an arrival at its fake moment, not a busy machine.
    if (m_slaveFd >= 0 && !bytes.isEmpty()) {
        // The poll on the slave end waits at most 2000 ms and its result is not looked at: the
        // method returns either way.
        pollfd readable{m_slaveFd, POLLIN, 0};
        ::poll(&readable, 1, 2000);
    }
}

// Each pass runs events, then polls the master for 5 ms and takes up to 4096 bytes.
QByteArray PtyMaster::read(int maxMs, qsizetype count) {
    QByteArray got;
    const QDeadlineTimer deadline(maxMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents();
        pollfd pfd{m_fd, POLLIN, 0};
        if (::poll(&pfd, 1, 5) > 0 && (pfd.revents & POLLIN)) {
            char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
        }
        // With count 5 and 3 bytes got it keeps polling; with count -1 any nonempty result ends
        // the wait.
        if (count < 0 ? !got.isEmpty() : got.size() >= count)
            break;
    }
    return got;
}

void ScriptedWaiter::pumpEvents() {
    QCoreApplication::processEvents();
}

void ScriptedWaiter::waitEvents(int maxMs) {
    QCoreApplication::processEvents();
    advance(maxMs);
}

// The multimap is ordered by time, and actions at equal times run in the order they were added.
// Each action is erased before it runs, and the map is checked again after every run, so an action
// that queues another due by now is also run in this pass.
void ScriptedWaiter::advance(int ms) {
    m_clock.advanceMs(ms);
    m_nowMs += ms;
    while (!m_actions.empty() && m_actions.begin()->first <= m_nowMs) {
        auto action = std::move(m_actions.begin()->second);
        m_actions.erase(m_actions.begin());
        action();
    }
}

std::unique_ptr<SerialLine> openLine(const QString& device) {
    auto line = std::make_unique<SerialLine>();
    line->setSettings(QStringLiteral("9600,n,8,1"));
    line->setCommport(device);
    line->setHandShaking(0);
    line->setSThreshold(0);
    line->setRThreshold(1);
    line->setPortOpen(true);
    return line;
}

// The condition is tested before the deadline, so a condition that already holds returns true even
// with maxMs 0. Each pass runs events for up to 10 ms, then sleeps 1 ms.
bool runUntil(const std::function<bool()>& done, int maxMs) {
    const QDeadlineTimer deadline(maxMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace sondex::testing
