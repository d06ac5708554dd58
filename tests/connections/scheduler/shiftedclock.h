#pragma once

// The wall clock the scheduler reads, shifted to a chosen time; seconds and the passage of
// time stay real, so the line and the protocol control wait as they do in the program.
#include "platform/clock.h"

#include <QDateTime>

namespace talvex::testing {

class ShiftedClock : public platform::Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime().addMSecs(m_offsetMs); }
    double seconds() const override { return platform::Clock::production().seconds(); }
    void setNow(const QDateTime& time) { m_offsetMs = QDateTime::currentDateTime().msecsTo(time); }

private:
    qint64 m_offsetMs = 0;
};

} // namespace talvex::testing
