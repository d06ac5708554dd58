#pragma once

class QEvent;
class QWidget;

namespace talvex::platform {

// Top-level windows that take turns repainting. Qt repaints every window whose contents changed
// in one pass over the posted events, one after another: a desk of instrument windows that all
// take records at once would hold every other event (a click, a reply handed over by another
// thread) behind all of their paints. A window that takes turns repaints only while no other
// window has repainted in the current pass; otherwise its repaint is posted again and runs in a
// later pass, after the events that were waiting. A window repainting twice in one pass (its
// own repaint() after an update) is not held back.
//
// Called from the window's event() with every event: true when the event was a repaint whose
// turn has not come and has been put back (the event is then handled), false when the window
// goes on with it.
bool repaintPutBack(QWidget& window, const QEvent& event);

} // namespace talvex::platform
