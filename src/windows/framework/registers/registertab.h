#pragma once

// The "Registers" tab of a window: a click of List1 shows the ticked registers' rows of
// Grid1, and the tab's tools (update, select all, save) fill the window's Registers slot.
namespace talvex::windows {

class WindowContext;

// Connects List1 and fills the Registers slot of the window's tool units. Nothing for a
// window without the tab.
void wireRegisterTab(WindowContext& window);

} // namespace talvex::windows
