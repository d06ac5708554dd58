#pragma once

#include "platform/toolbar/toolcommands.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <stdexcept>

// The one way a tool command runs: the gate of a failed window, the cut of the message list,
// the command by tool ID, and the failure handler around all of it.
namespace talvex::windows {

struct WindowProfile;
enum class FailureHandler;

// A tool command's failure; its text is what the message list shows.
class ToolFailure : public std::runtime_error {
public:
    explicit ToolFailure(const QString& description) : std::runtime_error(description.toStdString()) {}
};

// The operator cancelled one of the window's file dialogs: the command ends silently.
class DialogCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// The behaviour units that carry the window's tool commands. Each has one handler slot;
// a unit fills its slot when it is built, and until then its tools dispatch to nothing.
enum class ToolUnit {
    Download,       // ID_Start, ID_Continue, ID_Abort
    DataFiles,      // ID_Save, ID_Load
    GridTools,      // ID_Clear, ID_Copy
    StoragePointer, // ID_MoveFirst, ID_MoveLast, ID_StepForward, ID_StepBackward
    KindSelection,  // ID_All and the kind tools
    Registers,      // ID_UpdateRegisters, ID_RSelectAll, ID_RSave
    DownloadGraph,  // ID_Graph, ID_Print
    GraphTools,     // clear, zoom, pan, undo, show all, show time of both graphs
    FilterTools,    // the four filter-list tools and ID_16/32
    Count
};

// The unit a dispatched tool belongs to; none for a tool that is named and does nothing
// here (ID_DLXDivisions, ID_DLYDivisions) or is the model family's own.
std::optional<ToolUnit> toolUnit(const QString& id);

// The tools that do nothing while a download runs: ID_Load, ID_Clear, the storage tools
// and the filter tools.
bool waitsForDownloadEnd(const QString& id);

// The tools whose failure ends a download the 5120 handler leaves running otherwise.
bool isDownloadCommand(const QString& id);

class ToolUnits {
public:
    using Handler = platform::ToolCommands::Handler;
    void fill(ToolUnit unit, Handler handler) { m_handlers[size_t(unit)] = std::move(handler); }
    bool filled(ToolUnit unit) const { return bool(m_handlers[size_t(unit)]); }
    void run(ToolUnit unit, platform::Tool& tool) const {
        if (const Handler& handler = m_handlers[size_t(unit)])
            handler(tool);
    }

private:
    std::array<Handler, size_t(ToolUnit::Count)> m_handlers;
};

// Enters every tool the profile's dispatch names into `commands`: each runs its unit's
// slot at the time of the click; the named tools of no unit run `familyTool` (the model
// family's own), except the division combos, which do nothing here. Tools the profile
// does not name get no entry.
void fillDispatchTable(platform::ToolCommands& commands, const WindowProfile& profile, const ToolUnits& units,
                       const platform::ToolCommands::Handler& familyTool);

// What the dispatch reads and changes of the window.
class DispatchTarget {
public:
    virtual ~DispatchTarget() = default;
    virtual bool displayFailed() const = 0;
    // Display still runs on a window that ignores its tools meanwhile.
    virtual bool displayRunning() const { return false; }
    virtual bool downloadIdle() const = 0;
    virtual bool scheduledDownload() const = 0;
    virtual void trimMessageList() = 0;
    virtual void postFailure(const QString& entry) = 0; // selected, with beep
    virtual void logFailure(const QString& entry) = 0;  // one block in the download log
    virtual void endDownload() = 0;
    // A tool the table does not hold.
    virtual void unlistedTool(platform::Tool& tool) = 0;
};

struct DispatchPolicy {
    FailureHandler failureHandler;
    QStringList gateExemptTools; // pass the gate of a failed window
};
DispatchPolicy dispatchPolicy(const WindowProfile& profile);

// RunTool: gate, trim, command, and the failure handler over all three. Nothing runs while
// the target reports its Display running.
void runTool(DispatchTarget& target, const DispatchPolicy& policy, const platform::ToolCommands& commands,
             platform::Tool& tool);

// What the failure handler does with a failed command's description (not a cancel).
void handleToolFailure(DispatchTarget& target, const DispatchPolicy& policy, const QString& toolId,
                       const QString& description);

} // namespace talvex::windows
