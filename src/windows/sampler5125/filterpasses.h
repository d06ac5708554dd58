#pragma once

#include "windows/framework/requests/task.h"
#include "windows/sampler5125/filterlist.h"

#include <QList>

namespace talvex::platform {
class RecordGrid;
}
namespace talvex::windows {
class RequestQueue;
}

// Both samplers' filter lists against the instrument: one pass per column, one register per
// position, each request awaited in its turn on the window's line. A pass has a budget of
// four attempts per position for the whole pass; every attempt counts, the good ones too.
namespace talvex::windows::sampler5125 {

// How the cells of a column stand for their registers (the conversions of filterlist.h).
enum class CellKind {
    Type,  // one character, its code less 64
    Text,  // the text as it is (read: leading blanks dropped)
    Blank, // "Yes"/"No" as 1/0: 16 flags, each shown in rows i and i + 16
};

// A column of the grid and its block of registers: position i is register base + i.
struct ColumnBlock {
    int base;
    int column;
    CellKind kind;
};

inline const QList<ColumnBlock> kSequentialColumns{{kTypeBase, 1, CellKind::Type},
                                                   {kFilterIdBase, 2, CellKind::Text},
                                                   {kCassetteIdBase, 3, CellKind::Text},
                                                   {kBlankBase, 4, CellKind::Blank}};
inline const QList<ColumnBlock> kChannelColumns{
    {176, 2, CellKind::Type}, {188, 3, CellKind::Text}, {200, 4, CellKind::Text}};

// Reads positions 1 to `positions` of every block in order into the grid (a blank-flag block:
// its 16 flags, on the same budget); a cell is written after an "OK" reply only, and a row
// the grid lacks drops its value. False when a pass spent its budget.
Task<bool> readColumns(RequestQueue& queue, platform::RecordGrid& grid, const QList<ColumnBlock>& blocks,
                       int positions);
// Writes the same registers from the cells, each taken anew for every attempt. An empty Type
// cell and a row the grid lacks are passed over without a request; a cell holding a control
// character ends the send before its request. False when a pass failed.
Task<bool> sendColumns(RequestQueue& queue, platform::RecordGrid& grid, const QList<ColumnBlock>& blocks,
                       int positions);

// The sequential sampler: Type, Filt ID and Cassette ID of `positions` positions, then the
// 16 blank flags, with the outcome the window posts.
Task<FilterOutcome> readSequentialFilterList(RequestQueue& queue, platform::RecordGrid& grid, int positions);
Task<FilterOutcome> sendSequentialFilterList(RequestQueue& queue, platform::RecordGrid& grid, int positions);
// The speciation sampler: Type, Cartridge ID and Flow of `channels` channels. A read that
// succeeds only beeps (no message).
Task<FilterOutcome> readChannelList(RequestQueue& queue, platform::RecordGrid& grid, int channels);
Task<FilterOutcome> sendChannelList(RequestQueue& queue, platform::RecordGrid& grid, int channels);

} // namespace talvex::windows::sampler5125
