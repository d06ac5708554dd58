/*
 * Production and fake clocks behind the clock seam. The system clock reads wall time and an
 * elapsed timer started when it is built, and times its delayed calls with Qt single-shot timers.
 * The fake clock keeps its own elapsed milliseconds, queues delayed calls and posts those that
 * fall due when advanced.
 */
#include "platform/clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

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

void Clock::callAfter(int ms, QObject* context, std::function<void()> call) {
    // A negative delay runs as zero; a context destroyed first cancels the call.
    QTimer::singleShot(std::max(0, ms), Qt::PreciseTimer, context, std::move(call));
}

FakeClock::FakeClock(QDateTime start) : start_(std::move(start)) {}

QDateTime FakeClock::now() const { return start_.addMSecs(elapsedMs_ - startOffsetMs_); }

void FakeClock::setNow(const QDateTime& time) {
    // Pending calls stay due by elapsed time, not wall time, so setNow neither fires nor delays
    // them.
    start_ = time;
    startOffsetMs_ = elapsedMs_;
}

} // namespace talvex::platform

namespace talvex::platform {

void FakeClock::callAfter(int ms, QObject* context, std::function<void()> call) {
    due_.push_back({elapsedMs_ + std::max(0, ms), nextOrder_++, context, std::move(call)});
    // A zero or negative delay is posted at once, together with any others already due.
    if (ms <= 0)
        advanceMs(0);
}

void FakeClock::advanceMs(qint64 ms) {
    elapsedMs_ += ms;
    std::vector<Due> ready;
    auto firstLater = std::stable_partition(due_.begin(), due_.end(),
                                            [this](const Due& d) { return d.atMs <= elapsedMs_; });
    std::move(due_.begin(), firstLater, std::back_inserter(ready));
    due_.erase(due_.begin(), firstLater);
    // Equal due times keep the order in which they were queued.
    std::sort(ready.begin(), ready.end(),
              [](const Due& a, const Due& b) { return a.atMs != b.atMs ? a.atMs < b.atMs : a.order < b.order; });
    for (Due& d : ready) {
        if (!d.context)
            continue;
        // Posted, not called: the clock moves inside waits whose callers expect no handler to
        // run until they let events run.
        QMetaObject::invokeMethod(d.context.data(), std::move(d.call), Qt::QueuedConnection);
    }
}

} // namespace talvex::platform
