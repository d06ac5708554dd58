#pragma once

#include "platform/seam.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace talvex::platform {

// Wall clock and monotonic seconds. Everything that waits or compares times reads these,
// so tests can run time-outs and schedules on a fake clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;   // local wall-clock time
    virtual double seconds() const = 0;  // monotonic seconds since an arbitrary start
    // Runs `call` once, from the event loop, when `ms` have passed on this clock, unless
    // `context` is gone by then. The waits of the protocol and of the windows are timed
    // this way, so that a fake clock runs them as it runs the time-outs it is asked about.
    virtual void callAfter(int ms, QObject* context, std::function<void()> call);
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
    // Moving the clock posts the calls that fall due to the event loop, in the order of
    // their times.
    void advanceMs(qint64 ms);
    void setNow(const QDateTime& time);
    void callAfter(int ms, QObject* context, std::function<void()> call) override;

private:
    struct Due {
        qint64 atMs;
        quint64 order;
        QPointer<QObject> context;
        std::function<void()> call;
    };
    std::vector<Due> due_;
    quint64 nextOrder_ = 0;
    QDateTime start_;
    qint64 startOffsetMs_ = 0;
    qint64 elapsedMs_ = 0;
};

} // namespace talvex::platform
