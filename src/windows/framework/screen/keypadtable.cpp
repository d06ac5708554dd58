#include "windows/framework/screen/keypadtable.h"

#include "protocol/akenums.h"

#include <array>

namespace talvex::windows {

namespace {

// The front panel of the keypads of tables 1 to 3: the function keys in one row across the
// top; below them on the left the digit block, "1" "2" "3" on top and "R/S" (5120: "Shift")
// "0" "." at the bottom; right of the block one column with "ESC", "Menu", "Edit" and
// "Enter" from top to bottom; right of that column the four arrows as a cross.
constexpr int kUpperFunctionRow = 0; // the 6610/6650's F 6 to F 11, above F 1 to F 5
constexpr int kFunctionRow = 1;
constexpr int kBlockTop = 2;
constexpr int kBlockBottom = kBlockTop + 3;
constexpr int kControlColumn = 3;
constexpr int kCrossRow = kBlockTop + 1;         // the cross's middle row
constexpr int kCrossColumn = kControlColumn + 2; // the cross's middle column

KeypadKey captioned(int index, const QString& caption, int code, int row, int column) {
    return KeypadKey{index, caption, KeyPicture::None, code, row, column};
}

void addArrows(QList<KeypadKey>& keys) {
    keys << KeypadKey{1, {}, KeyPicture::ArrowUp, sondex::akUP, kCrossRow - 1, kCrossColumn}
         << KeypadKey{2, {}, KeyPicture::ArrowDown, sondex::akDOWN, kCrossRow + 1, kCrossColumn}
         << KeypadKey{3, {}, KeyPicture::ArrowLeft, sondex::akLEFT, kCrossRow, kCrossColumn - 1}
         << KeypadKey{4, {}, KeyPicture::ArrowRight, sondex::akRIGHT, kCrossRow, kCrossColumn + 1};
}

// Function keys `firstIndex`, ... captioned `prefix` + 1, 2, ... sending `firstCode`, ...,
// along the top row from the place of function key `firstNumber`.
void addFunctionKeys(QList<KeypadKey>& keys, int firstIndex, int count, const QString& prefix,
                     int firstNumber, int firstCode, int row = kFunctionRow) {
    for (int i = 0; i < count; ++i)
        keys << captioned(firstIndex + i, prefix + QString::number(firstNumber + i), firstCode + i, row, i);
}

// The point (index `pointIndex`), "0" and "1" to "9"; "1" "2" "3" form the block's top row.
void addDigits(QList<KeypadKey>& keys, int pointIndex, int pointCode) {
    QList<KeypadKey> digits;
    digits << captioned(14, QStringLiteral("0"), sondex::ak0, kBlockBottom, 1);
    for (int digit = 1; digit <= 9; ++digit)
        digits << captioned(14 + digit, QString::number(digit), sondex::ak0 + digit,
                            kBlockTop + (digit - 1) / 3, (digit - 1) % 3);
    const KeypadKey point = captioned(pointIndex, QStringLiteral("."), pointCode, kBlockBottom, 2);
    if (pointIndex < 14)
        keys << point << digits;
    else
        keys << digits << point;
}

// Tables 1 and 2 share buttons 0 to 24 and differ in the function keys' captions; table 1
// adds F 6 to F 11 in a row of their own above F 1 to F 5 (in one row the eleven keys would
// make the window too wide to stand beside another).
QList<KeypadKey> frontPanelKeys(const QString& functionPrefix, bool withUpperFunctionKeys) {
    QList<KeypadKey> keys;
    keys << captioned(0, QStringLiteral("Menu"), 11, kBlockTop + 1, kControlColumn);
    addArrows(keys);
    keys << captioned(5, QStringLiteral("ESC"), sondex::akESC, kBlockTop, kControlColumn)
         << captioned(6, QStringLiteral("Enter"), sondex::akENTER, kBlockBottom, kControlColumn)
         << captioned(7, QStringLiteral("Edit"), sondex::akEDIT, kBlockTop + 2, kControlColumn);
    addFunctionKeys(keys, 8, 5, functionPrefix, 1, sondex::akF1);
    addDigits(keys, 13, sondex::akPERIOD);
    keys << captioned(24, QStringLiteral("R/S"), sondex::akRUNSTOP, kBlockBottom, 0);
    if (withUpperFunctionKeys)
        addFunctionKeys(keys, 25, 6, functionPrefix, 6, 25, kUpperFunctionRow);
    return keys;
}

// No Menu, Edit or R/S: "Shift" takes the place of R/S, and ESC and Enter keep theirs.
QList<KeypadKey> samplerKeys() {
    QList<KeypadKey> keys;
    addArrows(keys);
    keys << captioned(5, QStringLiteral("ESC"), sondex::akESC, kBlockTop, kControlColumn)
         << captioned(6, QStringLiteral("Enter"), sondex::akENTER, kBlockBottom, kControlColumn);
    addFunctionKeys(keys, 8, 5, QStringLiteral("F"), 1, 18);
    keys << captioned(13, QStringLiteral("Shift"), 11, kBlockBottom, 0);
    addDigits(keys, 24, 10);
    return keys;
}

// The mass monitors' 45 keys in 9 rows of 5, button i in row i / 5 and column i % 5.
QList<KeypadKey> massMonitorKeys() {
    struct Face {
        const char* caption;
        KeyPicture picture;
    };
    using P = KeyPicture;
    static constexpr std::array<Face, 45> kFaces = {{
        {"  MAIN/ STATUS", P::None},
        {"EDIT", P::None},
        {"DISP", P::None},
        {"UNITS", P::None},
        {"  STEP SCREEN", P::None},
        {"Lock", P::None},
        {nullptr, P::ArrowUp},
        {"INIT", P::None},
        {"RUN", P::None},
        {"DATA STOP", P::None},
        {nullptr, P::ArrowLeft},
        {nullptr, P::LastFirst},
        {nullptr, P::ArrowRight},
        {"NO", P::None},
        {"YES", P::None},
        {"TIME DATE", P::None},
        {nullptr, P::ArrowDown},
        {"A/0", P::None},
        {"RS232", P::None},
        {"STORE", P::None},
        {"F1", P::None},
        {"F2", P::None},
        {"7", P::None},
        {"8", P::None},
        {"9", P::None},
        {"F3", P::None},
        {"F4", P::None},
        {"4", P::None},
        {"5", P::None},
        {"6", P::None},
        {"F5", P::None},
        {"F6", P::None},
        {"1", P::None},
        {"2", P::None},
        {"3", P::None},
        {"F7", P::None},
        {"F8", P::None},
        {nullptr, P::MinusPoint},
        {"0", P::None},
        {"CTRL", P::None},
        {nullptr, P::StopAll},
        {"ESC", P::None},
        {" BACK SPACE", P::None},
        {"ENTER", P::None},
        {nullptr, P::Shift},
    }};
    constexpr int kColumns = 5;
    QList<KeypadKey> keys;
    for (int i = 0; i < int(kFaces.size()); ++i)
        keys << KeypadKey{i,
                          QString::fromLatin1(kFaces[size_t(i)].caption),
                          kFaces[size_t(i)].picture,
                          kCodeByHandler,
                          i / kColumns,
                          i % kColumns};
    return keys;
}

} // namespace

const KeypadTable& KeypadTable::forKind(KeypadKind kind) {
    static const KeypadTable none{{}};
    static const KeypadTable table1{frontPanelKeys(QStringLiteral("F "), true)};
    static const KeypadTable table2{frontPanelKeys(QStringLiteral("F"), false)};
    static const KeypadTable table3{samplerKeys()};
    static const KeypadTable massMonitor{massMonitorKeys()};
    switch (kind) {
    case KeypadKind::Table1:
        return table1;
    case KeypadKind::Table2:
        return table2;
    case KeypadKind::Table3:
        return table3;
    case KeypadKind::MassMonitor:
        return massMonitor;
    case KeypadKind::None:
        break;
    }
    return none;
}

std::optional<int> KeypadTable::code(int index) const {
    for (const KeypadKey& key : m_keys)
        if (key.index == index && key.code != kCodeByHandler)
            return key.code;
    return std::nullopt;
}

} // namespace talvex::windows
