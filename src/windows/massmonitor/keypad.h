#pragma once

#include <QString>

// The mass monitors' 45-key keypad: which code a press queues in each mode, and how the
// Shift and CTRL modes, kept in the caption of the label Label2, change with each press.
namespace talvex::windows::massmonitor {

enum class KeypadMode { None, Shift, Ctrl };

// The mode a caption of Label2 stands for: "Shift", "CTRL", anything else none.
KeypadMode keypadMode(const QString& caption);
// The caption of Label2 in `mode`: "", "Shift" or "CTRL".
QString keypadModeCaption(KeypadMode mode);

// The key code of `button` (0 to 44) in `mode`; -1 where the press queues nothing, also
// for the two mode switches and for a button the keypad lacks.
int keypadCode(int button, KeypadMode mode);

// What one press does.
struct KeyPress {
    int code = -1;             // the code to queue; -1: none
    bool confirmFirst = false; // the operator must confirm before the code is queued
    QString captionAfter;      // Label2's caption afterwards
};

// A press of `button` with Label2 showing `caption`. The switches toggle their own mode
// (and end the other one); any other press queues the code of the mode in force and ends
// the mode, also when it queues nothing.
KeyPress pressKeypadButton(const QString& caption, int button);

// F2 without a mode switches the instrument's serial mode: asked first, with this text.
inline const QString kRs232Warning = QStringLiteral("Changing RS-232 mode will break connection");

} // namespace talvex::windows::massmonitor
