#pragma once

#include "windows/framework/profile/keypadkeys.h"

#include <QList>

#include <optional>

// The keypads of the Key Pad tab: which button sends which key code, what it shows, and
// where it stands, so that the tab looks like the instrument's front panel. The codes are
// the instrument's; several differ from the protocol's AKKeyPad names (the 5120 keypads
// send 18 to 22 for F1 to F5, 11 for Shift and 10 for the point).
namespace talvex::windows {

class KeypadTable {
public:
    // The buttons of a keypad, by increasing index; no buttons for None.
    static const KeypadTable& forKind(KeypadKind kind);

    const QList<KeypadKey>& keys() const { return m_keys; }
    // The key code of button `index`; nothing when the keypad has no such button or the
    // family's handler derives it.
    std::optional<int> code(int index) const;

private:
    explicit KeypadTable(QList<KeypadKey> keys) : m_keys(std::move(keys)) {}
    QList<KeypadKey> m_keys;
};

} // namespace talvex::windows
