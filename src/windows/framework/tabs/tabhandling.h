#pragma once

// The tab handlers wired to the window's tab controls: a main-tab change shows the tool
// bars and runs the timers of the tab (ShowMainTab), a sub-tab change those of the sub-tab
// and reads the storage pointers on the Storage Pointers sub-tab (ShowDownloadTab), and a
// click on the main tab already on show applies it again where the profile says so
// (ReapplyMainTab). What each change does comes from framework/tabs as data.
namespace talvex::windows {

class WindowContext;
struct TabEffect;

// Connects the handlers and applies the opening tabs' tool bars (no timer, no read: the
// window's Display shows its opening tab in full once it has run).
void wireTabHandlers(WindowContext& window);

// The handlers themselves, for the window's tab controls and for code that selects a tab.
void ShowMainTab(WindowContext& window);
void ShowDownloadTab(WindowContext& window);
void ReapplyMainTab(WindowContext& window);

// Reads one record at each storage kind's pointer into its storage line, as a procedure of
// the window's request queue (one such read queued at a time). False when it was not taken.
bool readStoragePointers(WindowContext& window);

// Applies `effect`: the tool bars in order, the timers, the saved graph ranges, ID_Graph,
// the storage read.
void applyTabEffect(WindowContext& window, const TabEffect& effect);

} // namespace talvex::windows
