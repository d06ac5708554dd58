#pragma once

#include <QString>

// The keys of a Key Pad tab as a model's profile names them: which keypad the model has,
// and what one key is (its face, its code and its place on the front panel). The tables
// of keys are in screen/keypadtable.
namespace talvex::windows {

enum class KeypadKind {
    None,        // the screen and the font button only
    MassMonitor, // 3310, 3315, 3350: the codes depend on the Shift and CTRL modes, which the
                 // family's own handler follows
    Table1,      // 6610, 6650
    Table2,      // 5125, 5130, 6630
    Table3,      // 5120FRM, 5120D, 5120HUB
};

// A key that shows a picture instead of a caption.
enum class KeyPicture {
    None,
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    LastFirst,  // "Last" on blue above "First" on white
    MinusPoint, // a minus sign on blue above a point on white
    StopAll,    // a red octagon reading "Stop All"
    Shift,      // an arrow up above the word "SHIFT", on blue
};

// A key code the family's own handler derives from the button and the mode.
inline constexpr int kCodeByHandler = -1;

struct KeypadKey {
    int index;       // the button's index in the keypad button array Command7
    QString caption; // empty on a picture button
    KeyPicture picture;
    int code; // the key code sent with KEYB, also the button's Tag as decimal text
    // Where the key stands on the front panel, counted from the top left.
    int row = 0;
    int column = 0;
};

} // namespace talvex::windows
