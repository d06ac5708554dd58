/*
 * Tests FilterCellEditorMap, which maps each filter grid kind to its editing rules without any
 * widgets: which editor a clicked cell gets, each masked editor's mask and length, the text a
 * typed entry commits, the cells a Yes/No choice writes, the second bank's row heights and the
 * kind used for each model name. Each test builds a map from a kind, or calls its static helpers,
 * and checks a table of cases, naming the kind, row and column in the trace of any failure.
 */
#include "windows/framework/filters/filtercelleditormap.h"

#include <gtest/gtest.h>

using namespace talvex::windows;

namespace {

using A = FilterEditorAction;
using Kind = FilterGridKind;

// One case: the grid kind, the clicked cell, and the placement placement() must return for it.
struct PlacementCase {
    Kind kind;
    int row;
    int col;
    FilterEditorPlacement expected;
};

TEST(FilterCellEditorMapTest, PlacementPerGridKind) {
    // A default placement is what cells without an editor return; masked(i) pairs PlaceMasked with
    // the index that maskedEditor(i) turns into a mask and a length.
    const FilterEditorPlacement nothing{};
    const FilterEditorPlacement hideAll{A::HideAll};
    const FilterEditorPlacement yesNo{A::PlaceYesNo};
    auto masked = [](int index) { return FilterEditorPlacement{A::PlaceMasked, index}; };
    // For Positions the column alone picks the masked editor on any position row, e.g. rows 3 and
    // 20 in column 2 both give editor 1; column 4 also looks at the row: rows 1 to 16 get the
    // Yes/No combo, and rows 17 to 32 hide every editor.
    const PlacementCase cases[] = {
        // 5125, 6630: type, filter ID, cassette ID, and the Blank flag on positions 1 to 16.
        {Kind::Positions, 3, 0, nothing},
        {Kind::Positions, 3, 1, masked(0)},
        {Kind::Positions, 3, 2, masked(1)},
        {Kind::Positions, 20, 2, masked(1)},
        {Kind::Positions, 32, 3, masked(2)},
        {Kind::Positions, 1, 4, yesNo},
        {Kind::Positions, 16, 4, yesNo},
        {Kind::Positions, 17, 4, hideAll},
        {Kind::Positions, 32, 4, hideAll},
        {Kind::Positions, 3, 5, nothing},
        // 5130: channel and group are fixed; type, cartridge ID, flow; no Yes/No column.
        {Kind::Channels, 1, 0, nothing},
        {Kind::Channels, 1, 1, nothing},
        {Kind::Channels, 1, 2, masked(0)},
        {Kind::Channels, 4, 3, masked(1)},
        {Kind::Channels, 12, 4, masked(2)},
        // 6610, 6650: the grid has no click handler.
        {Kind::PositionsUnedited, 3, 1, nothing},
        {Kind::PositionsUnedited, 3, 4, nothing},
        {Kind::PositionsUnedited, 20, 4, nothing},
        {Kind::None, 1, 1, nothing},
    };
    for (const PlacementCase& c : cases) {
        // The kind is printed as its underlying integer, so a failing case reads like "1 row 3 col
        // 2".
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " row " + std::to_string(c.row) + " col " +
                     std::to_string(c.col));
        EXPECT_EQ(FilterCellEditorMap(c.kind).placement(c.row, c.col), c.expected);
    }
}

TEST(FilterCellEditorMapTest, MaskedEditorRules) {
    const FilterCellEditorMap positions(Kind::Positions);
    const FilterCellEditorMap channels(Kind::Channels);
    // Each rule is an input mask and a maximum length; the third Channels editor has an empty mask
    // and a length of 64. PositionsUnedited shares the Positions rules even though it places no
    // editor.
    EXPECT_EQ(positions.maskedEditor(0), (MaskedEditorRule{"A", 1}));
    EXPECT_EQ(positions.maskedEditor(1), (MaskedEditorRule{"#######", 7}));
    EXPECT_EQ(positions.maskedEditor(2), (MaskedEditorRule{"######", 6}));
    EXPECT_EQ(channels.maskedEditor(0), (MaskedEditorRule{"A", 1}));
    EXPECT_EQ(channels.maskedEditor(1), (MaskedEditorRule{"#######", 7}));
    EXPECT_EQ(channels.maskedEditor(2), (MaskedEditorRule{"", 64}));
    EXPECT_EQ(FilterCellEditorMap(Kind::PositionsUnedited).maskedEditor(2), positions.maskedEditor(2));
}

TEST(FilterCellEditorMapTest, CommitFormats) {
    struct Case {
        Kind kind;
        int editor;
        const char* typed;
        const char* cell;
    };
    // After the mask's underscores are dropped, the numeric editors pad with zeros on the left to
    // their length, so "12_____" becomes "12" and then "0000012", and a lone "_" commits "". The
    // third Channels editor writes text that parses as a number with one decimal, such as " 3 "
    // giving "3.0" and "16.67" giving "16.7", and keeps any other text as typed, including "1,5"
    // and "1e999".
    const Case cases[] = {
        {Kind::Positions, 0, "B", "B"},
        {Kind::Positions, 0, "_", ""},
        {Kind::Positions, 1, "12", "0000012"},
        {Kind::Positions, 1, "12_____", "0000012"},
        {Kind::Positions, 1, "1234567", "1234567"},
        {Kind::Positions, 1, "", ""},
        {Kind::Positions, 1, "0000000", "0000000"},
        {Kind::Positions, 2, "12", "000012"},
        {Kind::Positions, 2, "000345", "000345"},
        {Kind::Channels, 0, "7", "7"},
        {Kind::Channels, 1, "12", "0000012"},
        {Kind::Channels, 2, "12", "12.0"},
        {Kind::Channels, 2, "16.67", "16.7"},
        {Kind::Channels, 2, "16.65", "16.7"},
        {Kind::Channels, 2, "0.04", "0.0"},
        {Kind::Channels, 2, " 3 ", "3.0"},
        {Kind::Channels, 2, "-2.5", "-2.5"},
        {Kind::Channels, 2, "fast", "fast"},
        {Kind::Channels, 2, "12 l/min", "12 l/min"},
        {Kind::Channels, 2, "1,5", "1,5"},
        {Kind::Channels, 2, "1e999", "1e999"},
        {Kind::Channels, 2, "a_b", "a_b"},
        {Kind::Channels, 2, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " editor " + std::to_string(c.editor) +
                     " \"" + c.typed + "\"");
        EXPECT_EQ(FilterCellEditorMap(c.kind).commitText(c.editor, QString::fromLatin1(c.typed)),
                  QString::fromLatin1(c.cell));
    }
}

// Only the exact text "Yes" selects Yes; case, trailing spaces, abbreviations and empty cells all
// select "No".
TEST(FilterCellEditorMapTest, YesNoSelectionTakesExactlyYes) {
    EXPECT_EQ(FilterCellEditorMap::yesNoEntries(), (QStringList{"Yes", "No"}));
    for (const char* cell : {"Yes"})
        EXPECT_EQ(FilterCellEditorMap::yesNoSelection(cell), "Yes");
    for (const char* cell : {"No", "yes", "Yes ", "Y", "", "1"})
        EXPECT_EQ(FilterCellEditorMap::yesNoSelection(cell), "No") << cell;
}

TEST(FilterCellEditorMapTest, YesNoCommitWritesThePositionAndTheOneSixteenBelow) {
    struct Case {
        Kind kind;
        int row;
        QList<FilterCellWrite> writes;
    };
    // For rows 1 to 16 of Positions or PositionsUnedited the choice is written twice, in the row
    // and 16 rows below, so row 5 writes rows 5 and 21; rows 17 to 32 and the other kinds write
    // nothing.
    const Case cases[] = {
        {Kind::Positions, 5, {{5, 4, "Yes"}, {21, 4, "Yes"}}},
        {Kind::Positions, 1, {{1, 4, "Yes"}, {17, 4, "Yes"}}},
        {Kind::Positions, 16, {{16, 4, "Yes"}, {32, 4, "Yes"}}},
        {Kind::Positions, 17, {}},
        {Kind::Positions, 32, {}},
        {Kind::PositionsUnedited, 2, {{2, 4, "Yes"}, {18, 4, "Yes"}}},
        {Kind::Channels, 2, {}},
        {Kind::None, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " row " + std::to_string(c.row));
        EXPECT_EQ(FilterCellEditorMap(c.kind).yesNoCommit(c.row, 4, "Yes"), c.writes);
    }
}

// secondBankHeights(rows, shown, height) returns one entry for each of rows 17 to 32 that the grid
// has, with the given height when shown and 0 when hidden. A 33-row grid gives all 16 rows.
TEST(FilterCellEditorMapTest, SecondBankActsOnlyOnRowsThatExist) {
    const auto shown = FilterCellEditorMap::secondBankHeights(33, true, 240);
    ASSERT_EQ(shown.size(), 16);
    EXPECT_EQ(shown.front(), (FilterRowHeight{17, 240}));
    EXPECT_EQ(shown.back(), (FilterRowHeight{32, 240}));
    const auto hidden = FilterCellEditorMap::secondBankHeights(33, false, 240);
    ASSERT_EQ(hidden.size(), 16);
    for (const FilterRowHeight& h : hidden)
        EXPECT_EQ(h.height, 0) << h.row;
    // The 5130's grid of 5 or 13 rows has none of them.
    EXPECT_TRUE(FilterCellEditorMap::secondBankHeights(13, true, 240).isEmpty());
    EXPECT_TRUE(FilterCellEditorMap::secondBankHeights(5, false, 240).isEmpty());
    // A grid cut short in the middle of the bank: only the rows it has; one longer: not past 32.
    EXPECT_EQ(FilterCellEditorMap::secondBankHeights(20, true, 240).size(), 3);
    EXPECT_EQ(FilterCellEditorMap::secondBankHeights(40, true, 240).size(), 16);
}

// Models not listed for any grid kind, such as 5110, map to None.
TEST(FilterCellEditorMapTest, GridKindPerModel) {
    struct Case {
        const char* model;
        Kind kind;
    };
    for (const Case& c :
         {Case{"5125", Kind::Positions}, Case{"6630", Kind::Positions}, Case{"5130", Kind::Channels},
          Case{"6610", Kind::PositionsUnedited}, Case{"6650", Kind::PositionsUnedited},
          Case{"5110", Kind::None}, Case{"3310", Kind::None}, Case{"5120FRM", Kind::None}})
        EXPECT_EQ(FilterCellEditorMap::kindForModel(c.model), c.kind) << c.model;
}

} // namespace
