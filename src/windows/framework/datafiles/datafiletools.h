#pragma once

// The window's data-file tools: ID_Save writes each kind's grid as a data file (unattended,
// into the scheduler's folder without a dialog), ID_Load reads one back into its kind's grid.
namespace talvex::windows {

class WindowContext;

// Fills the window's DataFiles slot.
void installDataFileTools(WindowContext& window);

} // namespace talvex::windows
