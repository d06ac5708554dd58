#pragma once

#include "windows/framework/storecursor.h"
#include "windows/framework/requests/task.h"

#include <QString>
#include <QStringList>

// What the download engine needs of its instrument window, in small pieces, so that the
// engine runs the same against the window and against a test's stand-ins.
namespace talvex::windows {

struct KindOutcome;

// A lost line as the window sees it.
enum class LineOutlook {
    Open,      // the line is up
    Reopening, // down, and a re-open (a modem's dial) is under way
    Retrying,  // down, and the window's line watch tries to re-open it at its next tick
    Gone,      // down, and nothing brings it back
};

// The window's state and controls a download reads and locks.
class DownloadControls {
public:
    virtual ~DownloadControls() = default;
    // DownloadIdle: false while a run goes on; ID_Abort sets it true at any time.
    virtual bool downloadIdle() const = 0;
    virtual void setDownloadIdle(bool idle) = 0;
    // Whether a state button (ID_All, a kind tool) is down; a tool the window lacks is up.
    virtual bool toolDown(const QString& id) const = 0;
    virtual void setToolEnabled(const QString& id, bool enabled) = 0;
    virtual int shownSubTab() const = 0;
    virtual void showSubTab(int index) = 0;
    virtual void setSubTabEnabled(int index, bool enabled) = 0;
    virtual void setMainTabEnabled(int index, bool enabled) = 0;
    // The port type of the window's line (2: a modem).
    virtual int portType() const = 0;
    // Re-opens of the line by the line watch since it was connected.
    virtual int reconnectCount() const = 0;
    virtual LineOutlook lineOutlook() const = 0;
    // True while the scheduler drives the window.
    virtual bool scheduled() const = 0;
};

// The record grids G1(g): row 0 is the header row, every record one further row.
class DownloadGrids {
public:
    virtual ~DownloadGrids() = default;
    // Cuts the grid to its header row and two columns.
    virtual void cut(int grid) = 0;
    virtual int columnCount(int grid) const = 0;
    virtual void setColumnCount(int grid, int columns) = 0;
    // Adds a row below the others; cells beyond `cells` stay empty.
    virtual void addRow(int grid, const QStringList& cells) = 0;
    // Rows below the header row.
    virtual int recordRows(int grid) const = 0;
    // The cells of the last `count` rows below the header row (fewer when there are not as
    // many), oldest first.
    virtual QList<QStringList> lastRows(int grid, int count) const = 0;
    virtual void refresh(int grid) = 0;
};

// The run's progress window: shown modeless over the instrument window, one per run.
class DownloadProgress {
public:
    virtual ~DownloadProgress() = default;
    virtual void show() = 0; // a window already shown stays as it is
    virtual void hide() = 0;
    virtual void release() = 0; // the end of the run: the next run gets a new one
    virtual void setValue(int value) = 0;
    virtual void setCountText(const QString& text) = 0;
};

// Where a download's results go: the message list, the download log, and the end-of-kind
// step that writes a kind's report block and names its columns.
class DownloadReporting {
public:
    virtual ~DownloadReporting() = default;
    // PostToMessageList: the message followed by the date and time, with the beep or not.
    virtual void post(const QString& message, bool beep) = 0;
    // AddErrorToDownloadLog: a block whose only line is `text`.
    virtual void addErrorToDownloadLog(const QString& text) = 0;
    // The mass monitors' column names, prepared before anything is read (their requests are
    // awaited in the run's queue).
    virtual Task<void> prepareHeadings() = 0;
    // A kind's read loop has ended; the block is complete before the next kind starts.
    virtual Task<void> finishKind(const KindOutcome& outcome) = 0;
};

// Everything a run talks to.
struct DownloadHost {
    DownloadControls& controls;
    DownloadGrids& grids;
    DownloadProgress& progress;
    DownloadReporting& reporting;
    StoreCursors& cursors; // the window's, kept from one run to the next
};

} // namespace talvex::windows
