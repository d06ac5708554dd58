#include "windows/framework/storage/storagetools.h"

#include "platform/grid/recordgrid.h"
#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/storage/kindtools.h"
#include "windows/framework/storage/storageplan.h"
#include "windows/framework/storecursor.h"
#include "windows/framework/windowcontext.h"
#include "windows/framework/windowstate.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTabWidget>

namespace talvex::windows {

namespace {

const QString kStepTool = QStringLiteral("ID_Step");

QStringList downTools(const platform::ToolBarHost& host) {
    QStringList down;
    for (const platform::Tool* tool : host.allTools())
        if (tool->state() == 1)
            down << tool->id();
    return down;
}

void kindClicked(WindowContext& window, platform::Tool& tool) {
    // A tool released here arrives up and releases nothing in turn.
    for (const QString& id : kindToolReleases(*window.profile(), tool.id(), tool.state() == 1))
        if (platform::Tool* released = window.ATB1()->tool(id))
            released->setState(0);
}

// A storage tool's requests wait their turn behind what uses the line; a download started
// meanwhile has the pointers to itself. The pointers it moved stand where the operator put
// them: a Continue reads on from there, and the window forgets where its downloads left them.
Task<void> runStorageTool(WindowContext& window, StoragePlan plan, std::optional<QList<int>> kinds) {
    if (!window.DownloadIdle)
        co_return;
    StoragePlanView view;
    view.showLine = [&window](int recData, const QString& text) { showStorageLine(window, recData, text); };
    view.repaint = [&window] { window.widget().repaint(); };
    // Forgotten on disk before the pointers move: a run cut off meanwhile reads on from where
    // the operator put them.
    StoreCursors& cursors = window.state().storeCursors;
    if (!kinds) {
        co_await whenKept(window.requests(), cursors, cursors.clear());
    } else {
        for (int k : *kinds)
            co_await whenKept(window.requests(), cursors,
                              cursors.remove(storeCursorKey(*window.profile(), k)));
    }
    co_await runStoragePlan(window.requests(), plan, view);
}

void storageTool(WindowContext& window, platform::Tool& tool) {
    const std::optional<StorageTool> which = storageToolOf(tool.id());
    if (!which)
        return;
    platform::ToolBarHost& host = *window.ATB1();
    const platform::Tool* step = host.tool(kStepTool);
    // The step amount and the chosen kinds as they are at the click.
    const QStringList down = downTools(host);
    const StoragePlan plan =
        storageToolPlan(*window.profile(), *which, step ? step->text() : QStringLiteral("1"), down);
    if (plan.isEmpty())
        return;
    const std::optional<QList<int>> kinds = storageToolKinds(*window.profile(), down);
    window.requests().submit(tool.id(), RequestQueue::JobKind::Command,
                             [&window, plan, kinds] { return runStorageTool(window, plan, kinds); });
}

platform::RecordGrid* shownGrid(WindowContext& window, bool (*inRange)(const WindowProfile&, int)) {
    const int subTab = window.SSTab2() ? window.SSTab2()->currentIndex() : -1;
    if (!inRange(*window.profile(), subTab))
        return nullptr;
    return window.G1(subTab);
}

void gridTool(WindowContext& window, platform::Tool& tool) {
    if (tool.id() == QLatin1String("ID_Clear")) {
        if (platform::RecordGrid* grid = shownGrid(window, clearsSubTab)) {
            grid->Clear();
            grid->setRows(1);
        }
        return;
    }
    if (tool.id() == QLatin1String("ID_Copy")) {
        platform::RecordGrid* grid = shownGrid(window, copiesSubTab);
        if (!grid)
            return;
        const GridSelection selection{grid->Row(), grid->Col(), grid->RowSel(), grid->ColSel()};
        const QString text =
            copyText(selection, [grid](int row, int col) { return grid->TextMatrix(row, col); });
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    }
}

} // namespace

void showStorageLine(WindowContext& window, int recData, const QString& text) {
    if (QLabel* line = window.controls().RecData.value(recData))
        line->setText(text);
}

void fillStorageToolUnits(WindowContext& window) {
    if (!window.profile())
        return;
    ToolUnits& units = window.toolUnits();
    WindowContext* w = &window;
    units.fill(ToolUnit::KindSelection, [w](platform::Tool& tool) { kindClicked(*w, tool); });
    units.fill(ToolUnit::StoragePointer, [w](platform::Tool& tool) { storageTool(*w, tool); });
    units.fill(ToolUnit::GridTools, [w](platform::Tool& tool) { gridTool(*w, tool); });
    for (platform::RecordGrid* grid : window.controls().G1)
        if (grid)
            QObject::connect(grid, &platform::RecordGrid::MouseUp, grid, &platform::RecordGrid::Refresh);
}

} // namespace talvex::windows
