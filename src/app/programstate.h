#pragma once

// The program's mutable state shared across modules for the whole run, in one place; each
// member says who writes it and who reads it. Outside this file only these keep state for
// the whole run: CurrentListItem and the window table InstrumentWindows() live with the
// connection list (connections/instrumentwindows.h) because their types belong to it; the
// platform's seams keep their overrides (platform/seam.h); the windows layer keeps its hook
// registry (ModelHooks); and a module's own window instance (the main window, the schedule
// dialog, the PRC file chooser, the help window) and the help file's path stay private to
// that module behind its accessors.

#include "app/connectionsettings.h"
#include "app/startup.h"

#include <QColor>
#include <QString>
#include <array>

namespace talvex::app {

// --- start-up ---------------------------------------------------------------------------

// The build is a beta (its revision number is not 0).
// Written by start-up (applyBetaRule); read by the About box.
inline bool IsBeta = false;

// Fourteen plot colours; series n of any plot uses PlotColors[n % 14].
// Written once by InitPlotColors at start-up; handed to the graphs (platform::PlotColorTable)
// by the windows that draw them.
inline std::array<QColor, 14> PlotColors;
void InitPlotColors();

// The port-defaults file's records, indexes 0 to 256; records 1 to 255 come from the file.
// Written by start-up (loadPortDefaults); no module reads it yet.
inline std::array<PortSettingsRecord, 257> PortTable;

// The connection settings of the next new connection (slot -1) and of each instrument
// window (slots 0 to 100, the window number).
// Filled with defaults by start-up; written by the connection commands (new connection,
// Connect, Display only) and by a closing instrument window (Active); read by the instrument
// windows (their auto-connect command) and the connection commands.
ConnectionSlotTable& ConnectionSlots();

// --- connection groups ------------------------------------------------------------------

// The connection group shown in the main window ("" for a list without a name yet).
// Written by start-up (the group on the command line) and the main window's group commands
// (New, Open, Save As, and Save on quitting); read by the main window's caption, its group
// commands and the group-name dialog (its proposed name).
inline QString CurrentGroup;

// The connection list differs from its stored group.
// Written by the main window (list edits, renames) and the connection commands (new, edit,
// delete), cleared by start-up and the group commands; read by the group commands and the
// main window on quitting (whether to ask to save).
inline bool GroupChanged = false;

// --- connection dialogs -----------------------------------------------------------------

// The connection being created or edited.
// Written by the connection commands (new, edit); read by the model choice dialog, which
// hands it to the connection properties dialog ("Settings >>").
inline QString CurrentKey;

// The model chosen at the latest OK of the model choice dialog.
// Written by the model choice dialog; read by the connection commands (the item's model and
// picture) and the connection properties dialog (the model's forced port settings).
inline QString SelectedModel;

// Whether the last model choice or group-name dialog was closed with OK.
// Written by those two dialogs (and cleared by their callers before showing them); read by
// the connection commands and askGroupName.
inline bool DialogOK = false;

// --- instrument definition files --------------------------------------------------------

// Entry counts of the 6650 record sections, by kind (0 to 4 used).
// Written by the 6650 PRC reader as soon as it has read a section; no module reads it yet
// (the 6650 window will).
inline std::array<qint16, 11> PrcSectionCounts{};

// The PRC file last confirmed with OK in the chooser: a bare file name, or empty while
// nothing is chosen.
// Written by the PRC file chooser (OK sets it, every load empties it); read by the
// chooser when it hands the chosen file's path to the 6650 window.
inline QString ChosenPrcFile;

// --- opening a window -------------------------------------------------------------------

// The window number of the window being opened (its slot, 0 to 100).
// Written by Connect and Display only just before the window's Display; read by the window's
// Display (through the main window link), which shows it. CurrentListItem goes with it.
inline int CurrentWindowNumber = 0;

// --- the scheduler ----------------------------------------------------------------------

// The scheduler rebuilds its entries from the connection list at its next tick.
// Set by start-up, the group commands, the connection commands, list edits and the schedule
// dialog's OK; read and cleared by the scheduler.
inline bool ScheduleChanged = false;

// True while the schedule dialog is open: every scheduler tick then ends at once.
// Written by the schedule dialog (opened, closed); read by the scheduler.
inline bool SchedulerPaused = false;

// True while the scheduler runs a download, from before it connects to the end of the run:
// the instrument window then logs identification failures instead of showing them, and its
// save goes into ScheduledSaveFolder without a dialog.
// Written by the scheduler; read by the scheduler (no second run) and the instrument windows
// (through the main window link).
inline bool ScheduledDownload = false;

// The folder of the download being run; set before the save is pressed, never cleared.
// Written by the scheduler; read by the instrument windows (through the main window link).
inline QString ScheduledSaveFolder;

} // namespace talvex::app
