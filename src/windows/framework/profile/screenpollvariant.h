#pragma once

// The rhythms of the Key Pad tab's screen poll, as a model's profile names them; the poll
// itself is in screen/screenpoll.
namespace talvex::windows {

enum class ScreenPollVariant {
    A, // whole screen and cursor every tick; unacknowledged keys stay queued
    B, // whole screen one tick in ten, or after a font change; cursor every tick
    C, // does nothing
    D, // as B, and nothing while the window shows without a line
    E, // as B with the cycle wrapping at once: whole screen every tick
    F, // whole screen one tick in ten, no cursor; an extra whole screen after some keys
    G, // whole screen one tick in six, no cursor
};

} // namespace talvex::windows
