/*
 * Gives a test the client end of a simulator's pseudo-terminal. The constructor opens the slave
 * device raw and non-blocking, write() pushes whole buffers, and read(), readFor() and readUntil()
 * share one poll loop that differs only in its stop test. Each read call replaces the arrivals
 * list and stamps each chunk with now(), which counts from construction.
 */
#include "ptyline.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace aksimtest {

QByteArray frame(const QByteArray& body) {
    return '\x02' + body + '\x03';
}

PtyLine::PtyLine(const QString& device) : m_opened(std::chrono::steady_clock::now()) {
    m_fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return;
    termios tio{};
    if (tcgetattr(m_fd, &tio) == 0) {
        // Raw mode turns off echo, CR/LF translation, signal characters and XON/XOFF flow control,
        // so bytes such as \x03 or \x11 reach the simulator unchanged.
        cfmakeraw(&tio);
        tcsetattr(m_fd, TCSANOW, &tio);
    }
}

PtyLine::~PtyLine() {
    if (m_fd >= 0)
        ::close(m_fd);
}

double PtyLine::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_opened).count();
}

bool PtyLine::write(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0) {
            // On EAGAIN or EINTR it waits up to 100 ms for room and tries again; a partial write
            // carries on from done.
            if (errno == EAGAIN || errno == EINTR) {
                pollfd p{m_fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        done += n;
    }
    return true;
}

namespace {
template <typename Done>
QByteArray readLoop(int fd, int timeoutMs, QList<Arrival>& arrivals, const PtyLine& line, Done done) {
    arrivals.clear();
    QByteArray collected;
    const double end = line.now() + timeoutMs / 1000.0;
    // The stop test runs before the first poll, so read(0) returns at once; a poll timeout loops
    // back and ends at the deadline check.
    while (!done(collected)) {
        const int left = static_cast<int>((end - line.now()) * 1000);
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0)
            continue;
        if (!(p.revents & POLLIN))
            break; // hang-up without data
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        collected.append(buffer, n);
        arrivals.append({line.now(), QByteArray(buffer, n)});
    }
    return collected;
}
} // namespace

QByteArray PtyLine::read(qsizetype count, int timeoutMs) {
    return readLoop(m_fd, timeoutMs, m_arrivals, *this,
                    [count](const QByteArray& b) { return b.size() >= count; });
}

QByteArray PtyLine::readFor(int ms) {
    return readLoop(m_fd, ms, m_arrivals, *this, [](const QByteArray&) { return false; });
}

QByteArray PtyLine::readUntil(const QByteArray& suffix, int timeoutMs) {
    return readLoop(m_fd, timeoutMs, m_arrivals, *this,
                    [&suffix](const QByteArray& b) { return b.endsWith(suffix); });
}

QByteArray PtyLine::exchange(const QByteArray& body, qsizetype expected, int timeoutMs) {
    if (!write(frame(body)))
        return {};
    return read(expected, timeoutMs);
}

bool PtyLine::sawHangUp(int timeoutMs) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    if (p.revents & POLLHUP)
        return true;
    // This reads and drops one byte of real data; end of file or EIO counts as a hang-up.
    char c;
    const ssize_t n = ::read(m_fd, &c, 1);
    return n == 0 || (n < 0 && errno == EIO);
}

} // namespace aksimtest
