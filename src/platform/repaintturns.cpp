#include "platform/repaintturns.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace talvex::platform {

namespace {

// The window that has repainted in the current pass (user-interface thread only). A call
// posted when the turn is taken runs at the start of the next pass, before the repaints put
// back (those are posted at low priority), and hands the turn on.
QPointer<QWidget>& windowOfThisPass() {
    static QPointer<QWidget> window;
    return window;
}

} // namespace

bool repaintPutBack(QWidget& window, const QEvent& event) {
    if (event.type() != QEvent::UpdateRequest)
        return false;
    QPointer<QWidget>& current = windowOfThisPass();
    if (current && current != &window) {
        QCoreApplication::postEvent(&window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        return true;
    }
    if (!current) {
        current = &window;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { windowOfThisPass() = nullptr; }, Qt::QueuedConnection);
    }
    return false;
}

} // namespace talvex::platform
