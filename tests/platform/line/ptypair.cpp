/*
 * Gives a test its own pseudo-terminal: the master is opened non-blocking, and the slave is
 * reached through a link named by privateDevicePath and held open in raw mode by the pair itself.
 * The test writes and reads the master, while the line under test opens the link. closeMaster
 * removes the link before closing the master, so the name disappears together with the device.
 */
#include "ptypair.h"

#include "platform/waiter.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace talvex::testing {

PtyPair::PtyPair() {
    // Non-blocking, so read and write return EAGAIN instead of stalling the test's thread.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0)
        return;
    char name[128] = {};
    // grantpt and unlockpt must come before the slave can be opened; on any failure the master is
    // closed, so isOpen reports false.
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof name) != 0) {
        closeMaster();
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    m_link = privateDevicePath();
    QFile::link(m_slavePath, m_link);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios raw{};
    if (m_slave >= 0 && tcgetattr(m_slave, &raw) == 0) {
        // Raw mode turns off echo and line editing, so every byte passes unchanged.
        cfmakeraw(&raw);
        tcsetattr(m_slave, TCSANOW, &raw);
    }
}

PtyPair::~PtyPair() {
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

void PtyPair::write(const QByteArray& bytes) {
    qsizetype done = 0;
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t n =
            ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd fd{m_master, POLLOUT, 0};
            ::poll(&fd, 1, 50);
        } else if (n < 0 && errno != EINTR) {
            return;
        }
    }
}

QByteArray PtyPair::read(int maxMs, const std::function<bool(const QByteArray&)>& enough) {
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (m_master >= 0) {
        char buffer[4096];
        // Drains all that is available before testing enough or the deadline, so a burst that
        // lands late is still returned whole.
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, n);
            continue;
        }
        if (enough && enough(got))
            break;
        if (timer.elapsed() >= maxMs)
            break;
        platform::currentWaiter().waitEvents(10);
    }
    return got;
}

void PtyPair::closeMaster() {
    if (!m_link.isEmpty())
        QFile::remove(m_link);
    if (m_master >= 0)
        ::close(m_master);
    // Reset to -1 so the destructor's second call closes nothing twice.
    m_master = -1;
}

void runEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        platform::currentWaiter().waitEvents(static_cast<int>(ms - timer.elapsed()));
}

} // namespace talvex::testing
