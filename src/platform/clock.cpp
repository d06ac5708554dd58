#include "platform/clock.h"

#include <QElapsedTimer>

namespace talvex::platform {

namespace {

class SystemClock : public Clock {
public:
    SystemClock() { timer_.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    double seconds() const override { return timer_.nsecsElapsed() / 1e9; }

private:
    QElapsedTimer timer_;
};

} // namespace

template <> Clock* Seam<Clock>::override_ = nullptr;

Clock& Clock::production() {
    static SystemClock clock;
    return clock;
}

FakeClock::FakeClock(QDateTime start) : start_(std::move(start)) {}

QDateTime FakeClock::now() const { return start_.addMSecs(elapsedMs_ - startOffsetMs_); }

void FakeClock::setNow(const QDateTime& time) {
    start_ = time;
    startOffsetMs_ = elapsedMs_;
}

} // namespace talvex::platform
