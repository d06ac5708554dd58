#pragma once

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
// Called from the window's event() for QEvent::UpdateRequest: true when the repaint goes ahead
// now, false when it was put back (the event is then handled).
bool takeRepaintTurn(QWidget& window);

} // namespace talvex::platform
