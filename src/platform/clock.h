#pragma once

#include "platform/seam.h"

#include <QDateTime>

namespace talvex::platform {

// Wall clock and monotonic seconds. Everything that waits or compares times reads these,
// so tests can run time-outs and schedules on a fake clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;   // local wall-clock time
    virtual double seconds() const = 0;  // monotonic seconds since an arbitrary start
    static Clock& production();
};

using ClockSeam = Seam<Clock>;
template <> Clock* Seam<Clock>::override_;

inline Clock& currentClock() { return ClockSeam::get(); }

// A clock that moves only when told to. The scripted waiter advances it.
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 9), QTime(17, 7, 4)));
    QDateTime now() const override;
    double seconds() const override { return elapsedMs_ / 1000.0; }
    void advanceMs(qint64 ms) { elapsedMs_ += ms; }
    void setNow(const QDateTime& time);

private:
    QDateTime start_;
    qint64 startOffsetMs_ = 0;
    qint64 elapsedMs_ = 0;
};

} // namespace talvex::platform
