/*
 * Copies header texts between the window's HeaderTable and the application's PrcHeaderTable, and
 * writes column headings into record grids. Both copy directions stop at the smaller column count,
 * so cells beyond either table's width are not copied.
 */
#include "windows/framework/windowtables.h"

#include "platform/grid/recordgrid.h"

#include <algorithm>

namespace talvex::windows {

app::PrcHeaderTable prcHeaderTable(const HeaderTable& table) {
    // An empty table still yields a copy with one kind, all of its cells left as constructed.
    app::PrcHeaderTable copy(std::max(table.kinds(), 1));
    const int columns = std::min(table.columns(), int(app::PrcHeaderTable::kColumns));
    for (int k = 0; k < table.kinds(); ++k) {
        for (int c = 0; c < columns; ++c)
            copy.set(k, c, table.at(k, c));
    }
    return copy;
}

void storeHeaderTable(const app::PrcHeaderTable& table, HeaderTable& target) {
    const int columns = std::min(target.columns(), int(app::PrcHeaderTable::kColumns));
    // The copy also stops at the smaller kind count; target cells beyond the source keep their old
    // text.
    for (int k = 0; k < target.kinds() && k < table.kinds(); ++k) {
        for (int c = 0; c < columns; ++c)
            target.set(k, c, table.at(k, c));
    }
}

void writeHeadings(platform::RecordGrid& grid, const ColumnHeadings& headings) {
    // The column count is set from the headings even when fewer names are given; extra columns
    // keep whatever heading text they had.
    if (grid.Cols() != headings.columns)
        grid.setCols(headings.columns);
    for (int c = 0; c < headings.names.size() && c < grid.Cols(); ++c)
        grid.setTextMatrix(0, c, headings.names[c]);
    fitRecordColumns(grid);
}

void fitRecordColumns(platform::RecordGrid& grid) {
    // About a long date and time with room to spare; a longer cell is cut, not the others.
    constexpr int kWidestCharacters = 32;
    // Every column gets a width of at least 32 zero digits in the grid's font.
    grid.fitColumnWidths(grid.TextWidth(QString(kWidestCharacters, u'0')));
}

} // namespace talvex::windows
