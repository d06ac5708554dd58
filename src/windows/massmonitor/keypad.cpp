#include "windows/massmonitor/keypad.h"

#include <array>

namespace talvex::windows::massmonitor {

namespace {

constexpr int kShiftButton = 44;
constexpr int kCtrlButton = 39;
constexpr int kF2Button = 21;
constexpr int kButtons = 45;

constexpr int kNothing = -1;
constexpr int kSwitch = -1; // the mode switches queue nothing themselves

// Most codes are a character's code plus 64 ("7" gives 119).
constexpr int ch(char c) {
    return static_cast<unsigned char>(c) + 64;
}

struct Codes {
    int none;
    int shift;
    int ctrl;
};

constexpr Codes same(int code) {
    return {code, code, code};
}

// Indexed by button, row by row from the top left.
constexpr std::array<Codes, kButtons> kCodes = {{
    same(81),                     // 0 MAIN/STATUS
    same(82),                     // 1 EDIT
    same(83),                     // 2 DISP
    same(84),                     // 3 UNITS
    same(85),                     // 4 STEP SCREEN
    {ch('A'), ch('+'), kNothing}, // 5 Lock
    {ch('B'), ch('('), 66},       // 6 arrow up
    {ch('C'), ch(')'), 67},       // 7 INIT
    {ch('D'), ch('<'), 68},       // 8 RUN
    {ch('E'), ch('>'), 69},       // 9 DATA STOP
    {ch('F'), ch('-'), 70},       // 10 arrow left
    {ch('G'), ch('!'), 71},       // 11 Last/First
    {ch('H'), ch('_'), 72},       // 12 arrow right
    {ch('I'), kNothing, 73},      // 13 NO
    {ch('J'), kNothing, 74},      // 14 YES
    same(ch('K')),                // 15 TIME DATE
    {ch('L'), ch('&'), 76},       // 16 arrow down
    same(ch('M')),                // 17 A/0
    same(ch('N')),                // 18 RS232
    same(ch('O')),                // 19 STORE
    {ch('P'), ch('*'), kNothing}, // 20 F1
    {ch('Q'), ch('@'), kNothing}, // 21 F2 (confirmed first without a mode)
    same(ch('7')),                // 22
    same(ch('8')),                // 23
    same(ch('9')),                // 24
    {ch('R'), ch('='), kNothing}, // 25 F3
    {ch('S'), ch('#'), kNothing}, // 26 F4
    same(ch('4')),                // 27
    same(ch('5')),                // 28
    same(ch('6')),                // 29
    {ch('T'), ch('^'), kNothing}, // 30 F5
    {ch('U'), ch('$'), kNothing}, // 31 F6
    same(ch('1')),                // 32
    same(ch('2')),                // 33
    same(ch('3')),                // 34
    {ch('V'), ch(','), kNothing}, // 35 F7
    {ch('W'), ch('%'), kNothing}, // 36 F8
    {ch('X'), ch('.'), kNothing}, // 37 minus/point
    same(ch('0')),                // 38
    same(kSwitch),                // 39 CTRL
    {ch('Y'), 98, kNothing},      // 40 Stop All
    same(ch('Z')),                // 41 ESC
    same(ch(' ')),                // 42 BACK SPACE
    same(77),                     // 43 ENTER
    same(kSwitch),                // 44 SHIFT
}};

const QString kShift = QStringLiteral("Shift");
const QString kCtrl = QStringLiteral("CTRL");

} // namespace

KeypadMode keypadMode(const QString& caption) {
    if (caption == kShift)
        return KeypadMode::Shift;
    if (caption == kCtrl)
        return KeypadMode::Ctrl;
    return KeypadMode::None;
}

QString keypadModeCaption(KeypadMode mode) {
    switch (mode) {
    case KeypadMode::Shift:
        return kShift;
    case KeypadMode::Ctrl:
        return kCtrl;
    case KeypadMode::None:
        break;
    }
    return QString();
}

int keypadCode(int button, KeypadMode mode) {
    if (button < 0 || button >= kButtons)
        return kNothing;
    const Codes& codes = kCodes[size_t(button)];
    switch (mode) {
    case KeypadMode::Shift:
        return codes.shift;
    case KeypadMode::Ctrl:
        return codes.ctrl;
    case KeypadMode::None:
        break;
    }
    return codes.none;
}

KeyPress pressKeypadButton(const QString& caption, int button) {
    KeyPress press;
    if (button == kShiftButton) {
        press.captionAfter = caption.contains(kShift) ? QString() : kShift;
        return press;
    }
    if (button == kCtrlButton) {
        press.captionAfter = caption.contains(kCtrl) ? QString() : kCtrl;
        return press;
    }
    const KeypadMode mode = keypadMode(caption);
    press.code = keypadCode(button, mode);
    press.confirmFirst = button == kF2Button && mode == KeypadMode::None;
    return press;
}

} // namespace talvex::windows::massmonitor
