/*
 * Sorts tool IDs into behaviour units, builds the window's command table from the tools the
 * profile dispatches, and runs each clicked tool through gates and a failure handler.
 * fillDispatchTable runs once and binds each unit's tools to the ToolUnits slot, which is read at
 * click time, so a unit filled later still receives its clicks. runTool then checks Display, the
 * failed-window gate and the running download in that order, trims the message list, and runs the
 * command. Every exception except a cancel ends in handleToolFailure.
 */
#include "windows/framework/tooldispatch.h"

#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/profile/windowprofile.h"

#include <QHash>

namespace talvex::windows {

namespace {

const QHash<QString, ToolUnit>& unitTable() {
    // Built once, on the first lookup, and shared by every window.
    static const QHash<QString, ToolUnit> table = [] {
        QHash<QString, ToolUnit> t;
        auto add = [&t](ToolUnit unit, std::initializer_list<const char*> ids) {
            for (const char* id : ids)
                t.insert(QString::fromLatin1(id), unit);
        };
        add(ToolUnit::Download, {"ID_Start", "ID_Continue", "ID_Abort"});
        add(ToolUnit::DataFiles, {"ID_Save", "ID_Load"});
        add(ToolUnit::GridTools, {"ID_Clear", "ID_Copy"});
        add(ToolUnit::StoragePointer, {"ID_MoveFirst", "ID_MoveLast", "ID_StepForward", "ID_StepBackward"});
        add(ToolUnit::KindSelection,
            {"ID_All", "ID_FilterData", "ID_IntervalData", "ID_InputData", "ID_SetPoint", "ID_DataScreen",
             "ID_Calibration", "ID_CycleData", "ID_DataLogger", "ID_FlashData", "ID_AuditData",
             "ID_AqueousData", "ID_SystemLog"});
        add(ToolUnit::Registers, {"ID_UpdateRegisters", "ID_RSelectAll", "ID_RSave"});
        add(ToolUnit::DownloadGraph, {"ID_Graph", "ID_Print"});
        add(ToolUnit::GraphTools,
            {"ID_DLClear", "ID_AGClear", "ID_DLShowAll", "ID_AGShowAll", "ID_DLShowTime", "ID_AGShowTime",
             "ID_DLUndoZoom", "ID_AGUndoZoom", "ID_DLZoomX", "ID_AGZoomX", "ID_DLZoomX-Y", "ID_AGZoomX-Y",
             "ID_DLZoomY", "ID_AGZoomY", "ID_DLPan", "ID_AGPan"});
        add(ToolUnit::FilterTools,
            {"ID_FilterRetrieve", "ID_FilterSend", "ID_FilterSave", "ID_FilterLoad", "ID_16/32"});
        return t;
    }();
    return table;
}

// Named by the dispatch, and acting through their combo events instead.
bool namedWithoutCommand(const QString& id) {
    return id == QLatin1String("ID_DLXDivisions") || id == QLatin1String("ID_DLYDivisions");
}

} // namespace

std::optional<ToolUnit> toolUnit(const QString& id) {
    const auto found = unitTable().constFind(id);
    if (found == unitTable().constEnd())
        return std::nullopt;
    return found.value();
}

bool waitsForDownloadEnd(const QString& id) {
    // These two are listed by ID because their units also hold ID_Save and ID_Copy, which may
    // still run during a download.
    if (id == QLatin1String("ID_Load") || id == QLatin1String("ID_Clear"))
        return true;
    const std::optional<ToolUnit> unit = toolUnit(id);
    // An unknown ID has no unit and compares unequal to both, so it returns false.
    return unit == ToolUnit::StoragePointer || unit == ToolUnit::FilterTools;
}

bool isDownloadCommand(const QString& id) {
    return id == QLatin1String("ID_Start") || id == QLatin1String("ID_Continue");
}

void fillDispatchTable(platform::ToolCommands& commands, const WindowProfile& profile, const ToolUnits& units,
                       const platform::ToolCommands::Handler& familyTool) {
    // Each named ID gets exactly one entry. The closures hold `units` by reference, so it must
    // outlive `commands`.
    for (const QString& id : profile.dispatchedTools) {
        if (const std::optional<ToolUnit> unit = toolUnit(id))
            commands.add(id, [&units, u = *unit](platform::Tool& tool) { units.run(u, tool); });
        else if (namedWithoutCommand(id))
            commands.add(id, [](platform::Tool&) {});
        else
            commands.add(id, familyTool);
    }
}

DispatchPolicy dispatchPolicy(const WindowProfile& profile) {
    return DispatchPolicy{profile.failureHandler, profile.gateExemptTools};
}

void handleToolFailure(DispatchTarget& target, const DispatchPolicy& policy, const QString& toolId,
                       const QString& description) {
    // The entry is the description with a trailing blank.
    const QString entry = description + QLatin1Char(' ');
    target.postFailure(entry);
    // Only a scheduled download gets the failure in its log as well.
    if (target.scheduledDownload())
        target.logFailure(entry);
    // A download that failed after its start is ended, so that the window can download
    // and close again. The 5120 windows end it whichever command failed, as long as that
    // command is the download.
    const bool endsDownload = policy.failureHandler == FailureHandler::Sampler5120
                                  ? isDownloadCommand(toolId)
                                  : isDownloadCommand(toolId) && !target.downloadIdle();
    // With the 5120 handler a failed ID_Start ends the download even while the download reads as
    // idle; other handlers end it only when ID_Start or ID_Continue failed while a download was
    // running.
    if (endsDownload)
        target.endDownload();
}

void runTool(DispatchTarget& target, const DispatchPolicy& policy, const platform::ToolCommands& commands,
             platform::Tool& tool) {
    const QString id = tool.id();
    try {
        // A click during Display is dropped silently, not queued.
        if (target.displayRunning())
            return;
        if (target.displayFailed() && !policy.gateExemptTools.contains(id))
            return;
        // They would rewrite the grid being filled or move the store pointer under it.
        if (!target.downloadIdle() && waitsForDownloadEnd(id))
            return;
        target.trimMessageList();
        if (const platform::ToolCommands::Handler* command = commands.find(id))
            (*command)(tool);
        else
            target.unlistedTool(tool);
    } catch (const DialogCancelled&) {
        // The operator's choice: nothing to report, nothing to reset.
    } catch (const std::exception& failure) {
        // ToolFailure arrives here, since it derives from std::runtime_error.
        handleToolFailure(target, policy, id, QString::fromUtf8(failure.what()));
    } catch (...) {
        handleToolFailure(target, policy, id, QStringLiteral("Unknown error"));
    }
}

} // namespace talvex::windows
