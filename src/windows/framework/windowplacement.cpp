#include "windows/framework/windowplacement.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace talvex::windows {

namespace {

// Before a window is first shown its decorations are unknown: a title bar is assumed, so
// that the frame, not only the contents, stays inside the area.
QMargins expectedFrame(const QWidget& window) {
    const QMargins known(window.geometry().left() - window.frameGeometry().left(),
                         window.geometry().top() - window.frameGeometry().top(),
                         window.frameGeometry().right() - window.geometry().right(),
                         window.frameGeometry().bottom() - window.geometry().bottom());
    if (!known.isNull())
        return known;
    return {0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0};
}

int cascadeStep(const QWidget& window) {
    return std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 16) + 8;
}

} // namespace

QPoint Cascade::next(const QRect& available, const QSize& frame) {
    QPoint at = available.topLeft();
    if (m_last && m_last->available == available) {
        at = m_last->at + QPoint(m_step, m_step);
        if (at.y() + frame.height() > available.bottom() + 1)
            at.setY(available.top());
        if (at.x() + frame.width() > available.right() + 1)
            at.setX(available.left());
    }
    m_last = Last{available, at};
    return at;
}

void placeNewWindow(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = expectedFrame(window);
    const QSize room = available.size().shrunkBy(frame);
    const QSize size = window.sizeHint()
                           .expandedTo(window.minimumSizeHint())
                           .expandedTo(window.minimumSize())
                           .boundedTo(room)
                           .expandedTo(window.minimumSize());
    window.resize(size);
    static Cascade cascade(cascadeStep(window));
    window.move(cascade.next(available, size.grownBy(frame)));
}

} // namespace talvex::windows
