/*
 * Wires the real-time graph and the download graph of a window to its controls, its toolbar and
 * its request queue. The constructor builds the real-time graph, the download graph and the view
 * tools only when the profile and all five graph controls exist, and only then fills the tool
 * units. Timer ticks poll the real-time graph through the queue, while list clicks, legend clicks
 * and division combos forward to the matching part. The tool units route graph tools to the
 * download graph, the real-time graph or the view tools.
 */
#include "windows/framework/graphs/graphtabs.h"

#include "app/programstate.h"
#include "platform/graph/graphlegend.h"
#include "platform/grid/checklist.h"
#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/graphs/realtimegraph.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/windowcontext.h"

#include <QTabWidget>
#include <QTimer>

namespace talvex::windows {

// Parented to the window's widget, so it is destroyed with it.
GraphTabs::GraphTabs(WindowContext& window) : QObject(&window.widget()), m_window(window) {
    setObjectName(QStringLiteral("GraphTabs"));
    const WindowControls& c = window.controls();
    const WindowProfile* profile = window.profile();
    // Any missing piece leaves the parts null and fills no tool unit; the null checks in the tool
    // handlers cover that case.
    if (!profile || !c.CWGraph1 || !c.CWGraph2 || !c.ListView1 || !c.ListView2 || !c.List4)
        return;
    c.CWGraph1->setColorTable(app::PlotColors);
    c.CWGraph1->setMaxPoints(RealTimeGraph::MaxPoints);
    m_downloadGraph = std::make_unique<DownloadGraph>(*c.CWGraph2, *c.ListView2);
    m_viewTools = std::make_unique<GraphViewTools>(*c.CWGraph1, *c.CWGraph2, profile->graphs.realTimeYFormat);

    if (c.Timer1)
        connect(c.Timer1, &QTimer::timeout, this, [this] { RealTimePoll(); });
    m_realTime = std::make_unique<RealTimeGraph>(*c.CWGraph1, *c.ListView1, *c.List4, window.requests());
    m_realTime->pollAllowed = [this] { return pollAllowed(); };
    connect(c.List4, &platform::CheckList::Click, this, [this] { m_realTime->ClearUntickedPlot(); });
    connect(c.ListView2, &platform::GraphLegend::Click, this,
            [this] { m_downloadGraph->ApplyLegendSelection(); });

    // The division combos act when the operator picks an entry and when the text changes.
    platform::ToolBarHost* host = window.ATB1();
    connect(host, &platform::ToolBarHost::comboCloseUp, this,
            [this](platform::Tool* tool) { m_viewTools->GraphDivisionsCloseUp(tool->id(), tool->text()); });
    connect(host, &platform::ToolBarHost::toolChange, this,
            [this](platform::Tool* tool) { m_viewTools->GraphDivisionsChange(tool->id(), tool->text()); });

    window.toolUnits().fill(ToolUnit::DownloadGraph,
                            [this](platform::Tool& tool) { runDownloadGraphTool(tool); });
    window.toolUnits().fill(ToolUnit::GraphTools, [this](platform::Tool& tool) { runGraphTool(tool); });
}

GraphTabs::~GraphTabs() = default;

bool GraphTabs::pollAllowed() const {
    if (m_window.DisplayFailed)
        return false;
    // A display-only window polls only when its model's real-time graph needs no line.
    return !(m_window.DisplayOnly && m_window.profile()->graphs.realTimeNeedsLine);
}

bool GraphTabs::RealTimePoll() {
    if (!m_realTime || !pollAllowed())
        return false;
    const platform::CheckList& List4 = *m_window.controls().List4;
    bool anyTicked = false;
    for (int i = 0; i < List4.ListCount() && !anyTicked; ++i)
        anyTicked = List4.Selected(i);
    // A tick while the previous one still waits for its reply is dropped by the queue. With
    // nothing ticked the tick still runs: it hides the plots it passes over.
    const RequestQueue::Outcome outcome = m_window.requests().submit(
        QStringLiteral("RealTimePoll"), RequestQueue::JobKind::Tick, [this] { return pollTick(); });
    // True only when the poll ran or was queued and at least one plot is ticked.
    return outcome != RequestQueue::Outcome::Dropped && anyTicked;
}

Task<void> GraphTabs::pollTick() {
    // PlotIndex is handed in before the await and read back after it, so it carries across ticks.
    m_realTime->PlotIndex = PlotIndex;
    co_await m_realTime->RealTimePoll();
    PlotIndex = m_realTime->PlotIndex;
}

void GraphTabs::runDownloadGraphTool(platform::Tool& tool) {
    if (!m_downloadGraph)
        return;
    const QString id = tool.id();
    if (id == u"ID_Graph") {
        // Without SSTab2 the sub-tab is -1, which ID_Graph turns into an empty result.
        const int subTab = m_window.SSTab2() ? m_window.SSTab2()->currentIndex() : -1;
        const GraphToolResult result = m_downloadGraph->ID_Graph(
            subTab, m_window.G1(subTab), m_window.profile()->graphs, m_viewTools->DownloadGraphRange);
        if (result.failed)
            throw ToolFailure(result.error);
    } else if (id == u"ID_Print") {
        // A cancelled printer dialog throws DialogCancelled rather than a tool failure.
        if (!m_downloadGraph->ID_Print(&m_window.widget()))
            throw DialogCancelled();
    }
}

void GraphTabs::runGraphTool(platform::Tool& tool) {
    if (!m_viewTools)
        return;
    const QString id = tool.id();
    if (id == u"ID_DLClear") {
        m_downloadGraph->ID_DLClear();
    } else if (id == u"ID_AGClear") {
        m_realTime->ID_AGClear();
    } else {
        const GraphToolResult result = m_viewTools->runTool(id);
        if (result.failed)
            throw ToolFailure(result.error);
    }
}

} // namespace talvex::windows
