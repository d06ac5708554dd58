#pragma once

#include <QString>

// The scheduler's program-wide flags, shared by the schedule dialog, the scheduler and every
// instrument window. The request to rebuild the scheduler's entries, ScheduleChanged, lives
// with the start-up state (app/startupstate.h) because start-up and the group commands set it.
namespace talvex::connections {

// True while the schedule dialog is open: every scheduler tick then ends at once.
inline bool SchedulerPaused = false;
// True while the scheduler runs a download, from before it connects to the end of the run:
// the instrument window then logs identification failures instead of showing them, and its
// save goes into ScheduledSaveFolder without a dialog.
inline bool ScheduledDownload = false;
// The folder of the download being run; set before the save is pressed, never cleared.
inline QString ScheduledSaveFolder;

} // namespace talvex::connections
