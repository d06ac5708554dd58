#pragma once

#include <QList>
#include <QString>

#include <optional>

// The keypads of the Key Pad tab: which button sends which key code. The codes are the
// instrument's; several differ from the protocol's AKKeyPad names (the 5120 keypads send
// 18 to 22 for F1 to F5, 11 for Shift and 10 for the point).
namespace talvex::windows {

enum class KeypadKind {
    None,       // the screen and the font button only
    OwnHandler, // the mass monitors bring their own keypad
    Table1,     // 6610, 6650
    Table2,     // 5125, 5130, 6630
    Table3,     // 5120FRM, 5120D, 5120HUB
};

// The four arrow buttons show a picture instead of a caption.
enum class KeyPicture { None, ArrowUp, ArrowDown, ArrowLeft, ArrowRight };

struct KeypadKey {
    int index;       // the button's index in the keypad button array Command7
    QString caption; // empty on a picture button
    KeyPicture picture;
    int code; // the key code sent with KEYB, also the button's Tag as decimal text
};

class KeypadTable {
public:
    // The buttons of a keypad, by increasing index; no buttons for None and OwnHandler.
    static const KeypadTable& forKind(KeypadKind kind);

    const QList<KeypadKey>& keys() const { return m_keys; }
    // The key code of button `index`; nothing when the keypad has no such button.
    std::optional<int> code(int index) const;

private:
    explicit KeypadTable(QList<KeypadKey> keys) : m_keys(std::move(keys)) {}
    QList<KeypadKey> m_keys;
};

} // namespace talvex::windows
