#include "windows/framework/windowplacement.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace talvex::windows {

namespace {

// What the window manager adds around a shown window: title bar and borders; none is known
// for a window that was never shown.
QMargins knownFrame(const QWidget& window) {
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

QMargins largest(const QMargins& a, const QMargins& b) {
    return {std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
            std::max(a.bottom(), b.bottom())};
}

// A window manager adds its frame only once a window is on the screen, and places the
// contents where they were asked for: a new window keeps room for the frame the program's
// windows already shown have (the main window's, usually), or else for a title bar and
// borders, so that its title bar, which names the instrument and drags the window, is on the
// screen.
QMargins expectedFrame(const QWidget& window) {
    const QMargins own = knownFrame(window);
    if (!own.isNull())
        return own;
    QMargins shown;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != &window && other->isVisible() && other->windowType() == Qt::Window)
            shown = largest(shown, knownFrame(*other));
    if (!shown.isNull())
        return shown;
    const int border = std::max(window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth), 4);
    const int titleBar =
        std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 2 * window.fontMetrics().height());
    return {border, titleBar + border, border, border};
}

int cascadeStep(const QWidget& window) {
    return std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 16) + 8;
}

} // namespace

QPoint Cascade::next(const QRect& available, const QSize& frame) {
    QPoint at = available.topLeft();
    int laps = 0;
    if (m_last && m_last->available == available) {
        at = m_last->at + QPoint(m_step, m_step);
        laps = m_last->laps;
        if (at.y() + frame.height() > available.bottom() + 1)
            at.setY(available.top());
        if (at.x() + frame.width() > available.right() + 1) {
            ++laps;
            at.setX(available.left() + laps * m_step);
            if (at.x() + frame.width() > available.right() + 1) {
                laps = 0;
                at.setX(available.left());
            }
        }
    }
    m_last = Last{available, at, laps};
    return at;
}

QRect newWindowGeometry(Cascade& cascade, const QRect& available, const QMargins& frame, const QSize& wanted,
                        const QSize& minimum) {
    const QSize size = wanted.boundedTo(available.size().shrunkBy(frame)).expandedTo(minimum);
    const QPoint corner = cascade.next(available, size.grownBy(frame));
    return QRect(corner + QPoint(frame.left(), frame.top()), size);
}

void placeNewWindow(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    static Cascade cascade(cascadeStep(window));
    const QSize wanted =
        window.sizeHint().expandedTo(window.minimumSizeHint()).expandedTo(window.minimumSize());
    // The contents' place, not the frame's: the frame is not known to every platform yet.
    window.setGeometry(newWindowGeometry(cascade, screen->availableGeometry(), expectedFrame(window), wanted,
                                         window.minimumSize()));
}

} // namespace talvex::windows
