#pragma once

// Which in-place editors a model's filter grid gFilter follows, as its profile names them;
// the editors themselves are in filters/.
namespace talvex::windows {

enum class FilterGridKind {
    None,      // the window has no filter grid
    Positions, // 5125, 6630: rows 1 to 32 are filter positions; type, filter ID, cassette ID, blank
    Channels,  // 5130: one row per channel; type, cartridge ID, flow
    // 6610, 6650: the positions grid with its editors, but no click places them.
    PositionsUnedited,
};

} // namespace talvex::windows
