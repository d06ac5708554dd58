#pragma once

// The client side of a simulator line, with plain POSIX calls on the slave device.

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>

namespace aksimtest {

struct Arrival {
    double seconds; // since the line was opened
    QByteArray bytes;
};

class PtyLine {
public:
    explicit PtyLine(const QString& device);
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    bool write(const QByteArray& bytes);
    // Reads until at least `count` bytes arrived or the time is up.
    QByteArray read(qsizetype count, int timeoutMs = 10000);
    // Reads whatever arrives within the time.
    QByteArray readFor(int ms);
    // Reads until the collected bytes end with `suffix` or the time is up.
    QByteArray readUntil(const QByteArray& suffix, int timeoutMs = 10000);
    // The reads of the last read call, with their arrival times.
    const QList<Arrival>& arrivals() const { return m_arrivals; }
    double now() const;

    // Writes STX + body + ETX and returns the reply, `expected` bytes long at most.
    QByteArray exchange(const QByteArray& body, qsizetype expected, int timeoutMs = 10000);

    // True when poll() reports a hang-up or a read/write fails as on a dropped line.
    bool sawHangUp(int timeoutMs = 10000);

private:
    int m_fd = -1;
    std::chrono::steady_clock::time_point m_opened;
    QList<Arrival> m_arrivals;
};

QByteArray frame(const QByteArray& body);

} // namespace aksimtest
