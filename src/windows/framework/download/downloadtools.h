#pragma once

#include "windows/framework/requests/task.h"

#include <QString>

// The window's download tools: ID_Start, ID_Continue and ID_Abort run the download engine
// against the window's grids, progress window and message list.
namespace talvex::windows {

class WindowContext;
// Fills the window's Download slot. A run is one job of the window's request queue (key
// "download"), so that no tick or tool sends a request between the run's own; a press while
// a run goes on does nothing, a press while the window's line is busy waits its turn.
// ID_Abort sends nothing and never waits for the queue.
void installDownloadTools(WindowContext& window);

// The engine's clean-up at the end of a run, on the window.
void endWindowDownload(WindowContext& window);

// One finished kind, as the window's end-of-kind step takes it.
struct FinishedKind {
    int k = 0;
    int grid = 0;
    QString lastReply;
    bool aborted = false;
    bool storeEmpty = false;
    bool reconnectsEnded = false;
    bool batchLost = false;
    QString notPlaced; // why the kind's pointer could not be placed, where that ended it
    int rows = 0;
    int firstRecordFields = 0;
};

// The end-of-kind step: the download-log block (where the window writes one), the
// message-list entry and the grid's column names. Returns the count text for the progress
// window. Throws when the log cannot be written. A step of the download's job: the header
// line some windows name their columns from is awaited in the window's queue.
Task<QString> finishWindowKind(WindowContext& window, const FinishedKind& kind);

// PrepareHeadings on the window: row 0 of PrcHeaders for the mass monitors (their stored
// variables are awaited in the window's queue).
Task<void> prepareWindowHeadings(WindowContext& window);

} // namespace talvex::windows
