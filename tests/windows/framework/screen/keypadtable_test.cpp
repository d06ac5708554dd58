#include "windows/framework/screen/keypadtable.h"

#include <gtest/gtest.h>

using namespace talvex::windows;

namespace {

QString captionOf(KeypadKind kind, int index) {
    for (const KeypadKey& key : KeypadTable::forKind(kind).keys())
        if (key.index == index)
            return key.caption;
    return QStringLiteral("<none>");
}

TEST(KeypadTableTest, ButtonCountsAndIndexes) {
    struct Case {
        KeypadKind kind;
        int buttons;
        QList<int> missing;
    };
    for (const Case& c : {Case{KeypadKind::Table1, 31, {31}}, Case{KeypadKind::Table2, 25, {25}},
                          Case{KeypadKind::Table3, 23, {0, 7, 25}}, Case{KeypadKind::None, 0, {0}},
                          Case{KeypadKind::OwnHandler, 0, {0}}}) {
        const KeypadTable& table = KeypadTable::forKind(c.kind);
        EXPECT_EQ(table.keys().size(), c.buttons) << static_cast<int>(c.kind);
        for (int i = 1; i < table.keys().size(); ++i)
            EXPECT_LT(table.keys()[i - 1].index, table.keys()[i].index);
        for (int index : c.missing)
            EXPECT_FALSE(table.code(index)) << index;
    }
}

TEST(KeypadTableTest, CodesAndCaptions) {
    struct Case {
        KeypadKind kind;
        int index;
        const char* caption;
        int code;
    };
    using K = KeypadKind;
    const Case cases[] = {
        // Menu sends 11, not the protocol's menu code 8.
        {K::Table1, 0, "Menu", 11}, {K::Table1, 1, "", 12},       {K::Table1, 4, "", 15},
        {K::Table1, 5, "ESC", 16},  {K::Table1, 6, "Enter", 17},  {K::Table1, 7, "Edit", 18},
        {K::Table1, 8, "F 1", 20},  {K::Table1, 12, "F 5", 24},   {K::Table1, 13, ".", 46},
        {K::Table1, 14, "0", 48},   {K::Table1, 15, "1", 49},     {K::Table1, 23, "9", 57},
        {K::Table1, 24, "R/S", 19}, {K::Table1, 25, "F 6", 25},   {K::Table1, 30, "F 11", 30},
        {K::Table2, 0, "Menu", 11}, {K::Table2, 8, "F1", 20},     {K::Table2, 12, "F5", 24},
        {K::Table2, 13, ".", 46},   {K::Table2, 24, "R/S", 19},   {K::Table3, 1, "", 12},
        {K::Table3, 2, "", 13},     {K::Table3, 3, "", 14},       {K::Table3, 4, "", 15},
        {K::Table3, 5, "ESC", 16},  {K::Table3, 6, "Enter", 17},  {K::Table3, 8, "F1", 18},
        {K::Table3, 12, "F5", 22},  {K::Table3, 13, "Shift", 11}, {K::Table3, 14, "0", 48},
        {K::Table3, 23, "9", 57},   {K::Table3, 24, ".", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " index " + std::to_string(c.index));
        EXPECT_EQ(KeypadTable::forKind(c.kind).code(c.index), c.code);
        EXPECT_EQ(captionOf(c.kind, c.index), QString::fromLatin1(c.caption));
    }
}

TEST(KeypadTableTest, ArrowsArePictureButtons) {
    for (KeypadKind kind : {KeypadKind::Table1, KeypadKind::Table2, KeypadKind::Table3}) {
        for (const KeypadKey& key : KeypadTable::forKind(kind).keys()) {
            const bool arrow = key.index >= 1 && key.index <= 4;
            EXPECT_EQ(key.picture != KeyPicture::None, arrow) << key.index;
            EXPECT_EQ(key.caption.isEmpty(), arrow) << key.index;
        }
        const KeypadTable& table = KeypadTable::forKind(kind);
        EXPECT_EQ(table.keys()[kind == KeypadKind::Table3 ? 0 : 1].picture, KeyPicture::ArrowUp);
    }
}

} // namespace
