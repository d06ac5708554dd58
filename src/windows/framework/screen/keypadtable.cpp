#include "windows/framework/screen/keypadtable.h"

#include "protocol/akenums.h"

namespace talvex::windows {

namespace {

void addArrows(QList<KeypadKey>& keys) {
    keys << KeypadKey{1, {}, KeyPicture::ArrowUp, sondex::akUP}
         << KeypadKey{2, {}, KeyPicture::ArrowDown, sondex::akDOWN}
         << KeypadKey{3, {}, KeyPicture::ArrowLeft, sondex::akLEFT}
         << KeypadKey{4, {}, KeyPicture::ArrowRight, sondex::akRIGHT};
}

// Buttons `firstIndex`, ... captioned `prefix` + 1, 2, ... sending `firstCode`, ....
void addNumbered(QList<KeypadKey>& keys, int firstIndex, int count, const QString& prefix, int firstNumber,
                 int firstCode) {
    for (int i = 0; i < count; ++i)
        keys << KeypadKey{firstIndex + i, prefix + QString::number(firstNumber + i), KeyPicture::None,
                          firstCode + i};
}

void addDigits(QList<KeypadKey>& keys) {
    keys << KeypadKey{14, QStringLiteral("0"), KeyPicture::None, sondex::ak0};
    addNumbered(keys, 15, 9, {}, 1, sondex::ak1);
}

// Tables 1 and 2 share buttons 0 to 24 and differ in the function keys' captions; table 1
// adds F 6 to F 11.
QList<KeypadKey> frontPanelKeys(const QString& functionPrefix, bool withUpperFunctionKeys) {
    QList<KeypadKey> keys;
    keys << KeypadKey{0, QStringLiteral("Menu"), KeyPicture::None, 11};
    addArrows(keys);
    keys << KeypadKey{5, QStringLiteral("ESC"), KeyPicture::None, sondex::akESC}
         << KeypadKey{6, QStringLiteral("Enter"), KeyPicture::None, sondex::akENTER}
         << KeypadKey{7, QStringLiteral("Edit"), KeyPicture::None, sondex::akEDIT};
    addNumbered(keys, 8, 5, functionPrefix, 1, sondex::akF1);
    keys << KeypadKey{13, QStringLiteral("."), KeyPicture::None, sondex::akPERIOD};
    addDigits(keys);
    keys << KeypadKey{24, QStringLiteral("R/S"), KeyPicture::None, sondex::akRUNSTOP};
    if (withUpperFunctionKeys)
        addNumbered(keys, 25, 6, functionPrefix, 6, 25);
    return keys;
}

QList<KeypadKey> samplerKeys() {
    QList<KeypadKey> keys;
    addArrows(keys);
    keys << KeypadKey{5, QStringLiteral("ESC"), KeyPicture::None, sondex::akESC}
         << KeypadKey{6, QStringLiteral("Enter"), KeyPicture::None, sondex::akENTER};
    addNumbered(keys, 8, 5, QStringLiteral("F"), 1, 18);
    keys << KeypadKey{13, QStringLiteral("Shift"), KeyPicture::None, 11};
    addDigits(keys);
    keys << KeypadKey{24, QStringLiteral("."), KeyPicture::None, 10};
    return keys;
}

} // namespace

const KeypadTable& KeypadTable::forKind(KeypadKind kind) {
    static const KeypadTable none{{}};
    static const KeypadTable table1{frontPanelKeys(QStringLiteral("F "), true)};
    static const KeypadTable table2{frontPanelKeys(QStringLiteral("F"), false)};
    static const KeypadTable table3{samplerKeys()};
    switch (kind) {
    case KeypadKind::Table1:
        return table1;
    case KeypadKind::Table2:
        return table2;
    case KeypadKind::Table3:
        return table3;
    case KeypadKind::None:
    case KeypadKind::OwnHandler:
        break;
    }
    return none;
}

std::optional<int> KeypadTable::code(int index) const {
    for (const KeypadKey& key : m_keys)
        if (key.index == index)
            return key.code;
    return std::nullopt;
}

} // namespace talvex::windows
