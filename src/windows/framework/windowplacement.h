#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

// Where a new instrument window opens: inside the available area of its screen (clear of
// task bars and docks), one step down and right of the window opened before it, so that
// several windows stay reachable and none opens off the screen.
namespace talvex::windows {

// The cascade's walk over one available area. A window whose frame would reach past the
// bottom goes back to the top, one step further right; past the right edge it goes back
// to the left edge.
class Cascade {
public:
    explicit Cascade(int step) : m_step(step) {}
    // The top-left corner of the next frame of size `frame` in `available`.
    QPoint next(const QRect& available, const QSize& frame);
    void restart() { m_last.reset(); }

private:
    struct Last {
        QRect available;
        QPoint at;
    };
    int m_step;
    std::optional<Last> m_last;
};

// Sizes a window about to be shown for the first time to its preferred size, within the
// available area of its screen (never below its minimum), and moves it to the program's
// next cascade position.
void placeNewWindow(QWidget& window);

} // namespace talvex::windows
