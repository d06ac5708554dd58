#pragma once

#include <QObject>

// How an open window watches its line: the 3310 and 3315 re-open a dropped line themselves
// (Timer3), the others list the drop in their message list.
namespace talvex::windows {

class WindowContext;

class LineWatch : public QObject {
    Q_OBJECT
public:
    // Counted re-opens after "Disconnected" over the window's life.
    static constexpr int kReconnectLimit = 3;

    // Starts Timer3 where the model has one; it runs until the close stops it.
    explicit LineWatch(WindowContext& window);

    // One tick of Timer3: re-opens a line found closed, "Disconnected" up to three times in
    // the window's life, "Connection unavailable" (released first) while that limit is not
    // reached, without counting.
    void ReconnectWatch();

    // What becomes of the window's line, found down: a re-open (a modem's dial) is under
    // way, the next tick re-opens it, or nothing brings it back (no watch, or the watch is
    // past its limit or does not act on the line's status).
    enum class Return { None, Reopening, NextTick };
    Return lineReturn() const;

private:
    WindowContext& m_window;
};

} // namespace talvex::windows
