#pragma once

#include <QMargins>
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
// to the left edge, one step further right for each time it did so before (while that
// fits), so that a window does not open exactly over an earlier one.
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
        int laps = 0; // the times the walk went back to the left edge
    };
    int m_step;
    std::optional<Last> m_last;
};

// The contents' geometry of a new window: its wanted size, within the area its frame leaves in
// `available` (never below `minimum`), with the frame's corner at the cascade's next place.
QRect newWindowGeometry(Cascade& cascade, const QRect& available, const QMargins& frame, const QSize& wanted,
                        const QSize& minimum);

// Sizes a window about to be shown for the first time to its preferred size, within the
// available area of its screen (never below its minimum), and moves it to the program's
// next cascade position, frame and title bar included.
void placeNewWindow(QWidget& window);

} // namespace talvex::windows
