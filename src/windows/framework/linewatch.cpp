#include "windows/framework/linewatch.h"

#include "platform/line/serialline.h"
#include "platform/skiponerror.h"
#include "windows/framework/windowcontext.h"

#include <QTimer>

namespace talvex::windows {

LineWatch::LineWatch(WindowContext& window) : QObject(&window.widget()), m_window(window) {
    setObjectName(QStringLiteral("LineWatch"));
    if (QTimer* timer = window.Timer3()) {
        connect(timer, &QTimer::timeout, this, [this] { ReconnectWatch(); });
        timer->start();
    }
}

void LineWatch::ReconnectWatch() {
    // The watchdog sends nothing to the instrument, so it runs through downloads and
    // requests alike: a download stops when it finds the count at the limit.
    platform::SerialLine* line = m_window.SaxComm2();
    if (m_window.DisplayFailed || m_window.isUnloaded() || line->PortOpen())
        return;
    int& count = m_window.state().ReconnectCount;
    if (count >= kReconnectLimit)
        return;
    const QString status = line->PortStatus();
    if (status == u"Disconnected") {
        ++count;
        platform::skipOnError(lcWindows(), "re-open", [&] { line->setPortOpen(true); });
    } else if (status == u"Connection unavailable") {
        platform::skipOnError(lcWindows(), "line release", [&] { line->releaseLine(); });
        // The line is re-opened on the next turn, once what the release set off has run; a
        // window closed by then opens nothing.
        QTimer::singleShot(0, this, [this] {
            if (m_window.isUnloaded())
                return;
            platform::SerialLine* released = m_window.SaxComm2();
            platform::skipOnError(lcWindows(), "re-open", [&] { released->setPortOpen(true); });
        });
    }
}

LineWatch::Return LineWatch::lineReturn() const {
    const platform::SerialLine* line = m_window.SaxComm2();
    if (!m_window.Timer3() || m_window.DisplayFailed || m_window.isUnloaded() ||
        m_window.state().ReconnectCount >= kReconnectLimit)
        return Return::None;
    const QString status = line->PortStatus();
    if (status == u"Initializing modem" || status.startsWith(u"Dialing"))
        return Return::Reopening;
    if (status == u"Disconnected" || status == u"Connection unavailable")
        return Return::NextTick;
    return Return::None;
}

} // namespace talvex::windows
