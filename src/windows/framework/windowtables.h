#pragma once

#include "app/prcreader.h"
#include "windows/framework/report/headings.h"
#include "windows/framework/windowstate.h"

namespace talvex::platform {
class RecordGrid;
}

// The window's column-name tables as the PRC reader and the heading step take them.
namespace talvex::windows {

// A copy of `table` in the reader's form (at most its 101 columns).
app::PrcHeaderTable prcHeaderTable(const HeaderTable& table);

// Writes `table` back over the window's table, cell by cell where both have the cell.
void storeHeaderTable(const app::PrcHeaderTable& table, HeaderTable& target);

// Gives a record grid the headings' width and their names in its names row, and fits its
// columns to what they hold.
void writeHeadings(platform::RecordGrid& grid, const ColumnHeadings& headings);

// Makes each column of a record grid as wide as its name and its records need, within a
// bound.
void fitRecordColumns(platform::RecordGrid& grid);

} // namespace talvex::windows
