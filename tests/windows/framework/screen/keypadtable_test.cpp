/*
 * Checks the fixed keypad tables that KeypadTable::forKind returns for each KeypadKind. It covers
 * how many keys each table holds and that their indexes rise strictly. It covers which indexes
 * have no code, the caption and code of sample keys, and which keys show a picture instead of
 * text. It also covers where each key sits in the row and column grid. The tests only read the
 * tables, so they need no window or link and can run in any order.
 */
#include "windows/framework/screen/keypadtable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace talvex::windows;

namespace {

QString captionOf(KeypadKind kind, int index) {
    for (const KeypadKey& key : KeypadTable::forKind(kind).keys())
        if (key.index == index)
            return key.caption;
    return QStringLiteral("<none>");
}

// Each table's key count must match the highest index plus one minus its gaps. Table1 holds 0 to
// 30 (31 keys). Table3 holds 1 to 24 without 7 (23 keys). None is empty.
TEST(KeypadTableTest, ButtonCountsAndIndexes) {
    struct Case {
        KeypadKind kind;
        int buttons;
        // Indexes where code() must give no value: the one just past the end, plus Table3's gaps.
        QList<int> missing;
    };
    for (const Case& c : {Case{KeypadKind::Table1, 31, {31}}, Case{KeypadKind::Table2, 25, {25}},
                          Case{KeypadKind::Table3, 23, {0, 7, 25}}, Case{KeypadKind::None, 0, {0}},
                          Case{KeypadKind::MassMonitor, 45, {45}}}) {
        const KeypadTable& table = KeypadTable::forKind(c.kind);
        EXPECT_EQ(table.keys().size(), c.buttons) << static_cast<int>(c.kind);
        // Starting at 1 compares each key with the one before it; a table with zero or one key
        // skips the loop.
        for (int i = 1; i < table.keys().size(); ++i)
            EXPECT_LT(table.keys()[i - 1].index, table.keys()[i].index);
        // code() is tested as a boolean, so an index the table does not hold must come back empty,
        // not as code 0.
        for (int index : c.missing)
            EXPECT_FALSE(table.code(index)) << index;
    }
}

// Control keys do not send their caption's character. Table3's "." sends 10 and its Shift sends
// 11. Table1's Menu also sends 11. Digits send 48 to 57 in every table.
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
        // One loop covers three tables, so the trace names the kind by its numeric value.
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " index " + std::to_string(c.index));
        EXPECT_EQ(KeypadTable::forKind(c.kind).code(c.index), c.code);
        // An expected empty caption means the key exists and shows a picture.
        EXPECT_EQ(captionOf(c.kind, c.index), QString::fromLatin1(c.caption));
    }
}

// In the three front-panel tables, exactly indexes 1 to 4 carry a picture and have no caption;
// every other key has text and no picture.
TEST(KeypadTableTest, ArrowsArePictureButtons) {
    for (KeypadKind kind : {KeypadKind::Table1, KeypadKind::Table2, KeypadKind::Table3}) {
        for (const KeypadKey& key : KeypadTable::forKind(kind).keys()) {
            const bool arrow = key.index >= 1 && key.index <= 4;
            EXPECT_EQ(key.picture != KeyPicture::None, arrow) << key.index;
            EXPECT_EQ(key.caption.isEmpty(), arrow) << key.index;
        }
        const KeypadTable& table = KeypadTable::forKind(kind);
        // Table3 has no index 0, so its first entry is the up arrow. Tables 1 and 2 keep Menu
        // first and the up arrow second.
        EXPECT_EQ(table.keys()[kind == KeypadKind::Table3 ? 0 : 1].picture, KeyPicture::ArrowUp);
    }
}

// The mass monitors' codes follow the Shift and CTRL modes: the table gives the faces only.
TEST(KeypadTableTest, MassMonitorFacesInNineRowsOfFive) {
    // The mass monitor table has codes for none of its keys; only the faces are checked here.
    const KeypadTable& table = KeypadTable::forKind(KeypadKind::MassMonitor);
    for (const KeypadKey& key : table.keys()) {
        // Index maps to row index / 5 and column index % 5. For example, index 37 lands at row 7,
        // column 2, and 45 keys fill nine rows.
        EXPECT_EQ(key.row, key.index / 5) << key.index;
        EXPECT_EQ(key.column, key.index % 5) << key.index;
        EXPECT_FALSE(table.code(key.index)) << key.index;
        // Each key has exactly one face: either a caption or a picture.
        EXPECT_EQ(key.caption.isEmpty(), key.picture != KeyPicture::None) << key.index;
    }
    const struct {
        int index;
        const char* caption;
        KeyPicture picture;
    } faces[] = {
        {0, "  MAIN/ STATUS", KeyPicture::None},
        {4, "  STEP SCREEN", KeyPicture::None},
        {6, "", KeyPicture::ArrowUp},
        {10, "", KeyPicture::ArrowLeft},
        {11, "", KeyPicture::LastFirst},
        {12, "", KeyPicture::ArrowRight},
        {16, "", KeyPicture::ArrowDown},
        {17, "A/0", KeyPicture::None},
        {37, "", KeyPicture::MinusPoint},
        {39, "CTRL", KeyPicture::None},
        {40, "", KeyPicture::StopAll},
        {42, " BACK SPACE", KeyPicture::None},
        {43, "ENTER", KeyPicture::None},
        {44, "", KeyPicture::Shift},
    };
    for (const auto& face : faces) {
        // Reading keys() by face.index works only because this table holds indexes 0 to 44 in
        // order with none missing, as the count and order checks above establish.
        const KeypadKey& key = table.keys()[face.index];
        EXPECT_EQ(key.caption, QString::fromLatin1(face.caption)) << face.index;
        EXPECT_EQ(key.picture, face.picture) << face.index;
    }
}

// Tables 1 to 3 stand as the front panel: the function keys in the top row, the digit block
// below them, the column of ESC, Menu, Edit and Enter right of the block, and the arrow
// cross right of that column. No two keys share a place.
TEST(KeypadTableTest, FrontPanelPlaces) {
    for (KeypadKind kind : {KeypadKind::Table1, KeypadKind::Table2, KeypadKind::Table3}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Picture keys are named "picture N" after their enum value, so the four arrows get
        // distinct names. A repeated caption would overwrite the earlier entry.
        std::map<QString, std::pair<int, int>> place; // caption or picture -> (row, column)
        std::set<std::pair<int, int>> taken;
        for (const KeypadKey& key : KeypadTable::forKind(kind).keys()) {
            const QString name =
                key.caption.isEmpty() ? QStringLiteral("picture %1").arg(int(key.picture)) : key.caption;
            place[name] = {key.row, key.column};
            // insert reports false when the cell was already used, so two keys on one cell fail
            // here.
            EXPECT_TRUE(taken.insert({key.row, key.column}).second) << name.toStdString();
        }
        // A missing name is flagged, but place[name] then inserts (0,0) for it, so the later
        // checks still run and report mismatches.
        const auto at = [&](const QString& name) {
            EXPECT_TRUE(place.count(name)) << name.toStdString();
            return place[name];
        };
        // The digit block: 1 2 3 on top, 7 8 9 above the bottom row.
        for (int digit = 1; digit <= 9; ++digit)
            EXPECT_EQ(at(QString::number(digit)), std::make_pair(2 + (digit - 1) / 3, (digit - 1) % 3))
                << digit;
        // Under the digit block (digit 1 at (2,0), 5 at (3,1), 9 at (4,2)) the bottom row 5 begins
        // with Shift on Table3 and R/S on the others.
        const QString leftOfZero =
            kind == KeypadKind::Table3 ? QStringLiteral("Shift") : QStringLiteral("R/S");
        EXPECT_EQ(at(leftOfZero), std::make_pair(5, 0));
        EXPECT_EQ(at("0"), std::make_pair(5, 1));
        EXPECT_EQ(at("."), std::make_pair(5, 2));
        // The function keys in order in the row above the block; the 6610/6650's F 6 to F 11
        // in a row of their own above that.
        const QString f = kind == KeypadKind::Table1 ? QStringLiteral("F ") : QStringLiteral("F");
        // Table1 has eleven function keys. F 1 to F 5 sit in row 1, columns 0 to 4, and F 6 to F
        // 11 in row 0, columns 0 to 5, so F 8 is at (0,2). The other tables have five.
        const int functionKeys = kind == KeypadKind::Table1 ? 11 : 5;
        for (int n = 1; n <= functionKeys; ++n)
            EXPECT_EQ(at(f + QString::number(n)),
                      n <= 5 ? std::make_pair(1, n - 1) : std::make_pair(0, n - 6))
                << n;
        // The control column right of the block, top to bottom.
        QStringList column = {"ESC", "Menu", "Edit", "Enter"};
        // Table3 has no Menu or Edit, so its column holds only ESC and Enter.
        if (kind == KeypadKind::Table3)
            column = {"ESC", "Enter"};
        for (int i = 0; i < column.size(); ++i) {
            // Every control key sits in column 3, each lower than the one listed before it.
            EXPECT_EQ(at(column[i]).second, 3) << column[i].toStdString();
            if (i > 0) {
                EXPECT_GT(at(column[i]).first, at(column[i - 1]).first) << column[i].toStdString();
            }
        }
        // ESC at row 2 and Enter at row 5 pin the column to the digit block's top and bottom rows.
        EXPECT_EQ(at("ESC").first, 2);
        EXPECT_EQ(at("Enter").first, 5);
        // The cross right of the column.
        const auto up = at(QStringLiteral("picture %1").arg(int(KeyPicture::ArrowUp)));
        const auto down = at(QStringLiteral("picture %1").arg(int(KeyPicture::ArrowDown)));
        const auto left = at(QStringLiteral("picture %1").arg(int(KeyPicture::ArrowLeft)));
        const auto right = at(QStringLiteral("picture %1").arg(int(KeyPicture::ArrowRight)));
        // Up and down share a column two rows apart; left and right share the middle row, one
        // column either side.
        EXPECT_EQ(up.second, down.second);
        EXPECT_EQ(down.first, up.first + 2);
        EXPECT_EQ(left.first, up.first + 1);
        EXPECT_EQ(right.first, left.first);
        EXPECT_EQ(left.second, up.second - 1);
        EXPECT_EQ(right.second, up.second + 1);
        // Left at column 4 puts the cross's centre at column 5, just right of the control column.
        EXPECT_EQ(left.second, 4);
        // Keeps the cross out of row 0, where Table1's extra function keys sit.
        EXPECT_GE(up.first, 1);
    }
}

} // namespace
