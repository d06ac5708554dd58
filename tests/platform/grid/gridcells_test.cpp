/*
 * Checks GridCells, a table of text cells read and written by row and column. appendRow splits a
 * line at tabs into the given number of columns, dropping extra pieces and padding missing ones
 * with empty cells. setCell and cell work only inside the existing rows. truncateColumns empties
 * the columns from a given index on. clearCells empties every cell but keeps the row count, which
 * resizeRows sets.
 */
#include "platform/grid/gridcells.h"

#include <QStringList>
#include <gtest/gtest.h>

using talvex::platform::GridCells;

namespace {

// Reads one row cell by cell, so columns past what the row stores read as empty text.
QStringList rowOf(const GridCells& cells, int row, int cols) {
    QStringList out;
    for (int c = 0; c < cols; ++c)
        out << cells.cell(row, c);
    return out;
}

} // namespace

TEST(GridCells, AppendSplitsAtTabsDropsExtraCellsAndPadsMissingOnes) {
    struct Case {
        QString text;
        int cols;
        QStringList expected; // read over cols + 1 columns: the one past the end stays empty
    };
    // "a\tb\tc\td" in 2 columns keeps "a" and "b" and drops the rest, and "a" in 3 columns gets
    // two empty cells. With 0 columns nothing is stored, so even column 0 reads empty.
    const Case cases[] = {
        {"a\tb\tc", 3, {"a", "b", "c", ""}},
        {"a\tb\tc\td", 2, {"a", "b", ""}},
        {"a", 3, {"a", "", "", ""}},
        {"\t\tc", 3, {"", "", "c", ""}},
        {"", 2, {"", "", ""}},
        {"x\ty", 0, {""}},
        {QStringLiteral("\u00e9\u00e8\t\u20ac 5"),
         2,
         {QStringLiteral("\u00e9\u00e8"), QStringLiteral("\u20ac 5"), ""}},
        {"a,b\tc d ", 2, {"a,b", "c d ", ""}},
    };
    for (const Case& c : cases) {
        GridCells cells;
        cells.appendRow(c.text, c.cols);
        EXPECT_EQ(rowOf(cells, 0, c.cols + 1), c.expected) << c.text.toStdString();
    }
}

TEST(GridCells, SetCellKeepsNeighboursAndTakesAnyText) {
    GridCells cells;
    cells.resizeRows(2);
    // Writing column 3 of an empty row leaves columns 0 to 2 and column 4 empty.
    cells.setCell(1, 3, "far");
    EXPECT_EQ(rowOf(cells, 1, 5), (QStringList{"", "", "", "far", ""}));
    // A tab inside a text written by setCell stays in the cell and is not split as appendRow
    // splits it.
    cells.setCell(1, 1, "tab\there");
    cells.setCell(1, 3, "");
    cells.setCell(1, 0, QString(QChar(0xFFFF)) + QChar(0xFF));
    EXPECT_EQ(rowOf(cells, 1, 4), (QStringList{QString(QChar(0xFFFF)) + QChar(0xFF), "tab\there", "", ""}));
    EXPECT_EQ(rowOf(cells, 0, 2), (QStringList{"", ""}));
    // Outside the rows: nothing happens, reads are empty.
    cells.setCell(2, 0, "x");
    cells.setCell(-1, 0, "x");
    EXPECT_EQ(cells.rowCount(), 2);
    EXPECT_EQ(cells.cell(5, 0), "");
    EXPECT_EQ(cells.cell(0, -1), "");
}

TEST(GridCells, TruncatedColumnsDoNotComeBackAndClearKeepsRows) {
    GridCells cells;
    cells.appendRow("a\tb\tc\td", 4);
    cells.appendRow("e", 4);
    cells.truncateColumns(2);
    EXPECT_EQ(rowOf(cells, 0, 4), (QStringList{"a", "b", "", ""}));
    EXPECT_EQ(rowOf(cells, 1, 4), (QStringList{"e", "", "", ""}));
    cells.truncateColumns(0);
    EXPECT_EQ(cells.cell(0, 0), "");
    // The cell written after truncation is emptied by clearCells too, while both rows remain.
    cells.setCell(0, 1, "again");
    cells.clearCells();
    EXPECT_EQ(cells.rowCount(), 2);
    EXPECT_EQ(cells.cell(0, 1), "");
    cells.resizeRows(1);
    EXPECT_EQ(cells.rowCount(), 1);
}
