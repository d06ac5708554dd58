/*
 * Wires the window's two graphs into its controls. The constructor builds the download graph and
 * the view tools, then connects Timer1, both legend lists, the tool bar's division combos and two
 * tool units. Real-time work goes through a RealTimeGraph built afresh for each event over the
 * same controls, so the only real-time state kept here is PlotIndex, copied into each tick's graph
 * and back out.
 */
#include "windows/framework/graphtabs.h"

#include "app/programstate.h"
#include "platform/graph/graphlegend.h"
#include "platform/grid/checklist.h"
#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/gate/requestgate.h"
#include "windows/framework/graphs/realtimegraph.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/profile/windowprofile.h"

#include <QTabWidget>
#include <QTimer>

namespace talvex::windows {

GraphTabs::GraphTabs(InstrumentWindow& window) : QObject(&window), m_window(window) {
    setObjectName(QStringLiteral("GraphTabs"));
    const WindowControls& c = window.controls();
    const WindowProfile* profile = window.profile();
    // Returning here leaves m_downloadGraph and m_viewTools null, which RealTimePoll and both tool
    // handlers test for, and it makes none of the connections.
    if (!profile || !c.CWGraph1 || !c.CWGraph2 || !c.ListView1 || !c.ListView2 || !c.List4)
        return;
    c.CWGraph1->setColorTable(app::PlotColors);
    c.CWGraph1->setMaxPoints(RealTimeGraph::MaxPoints);
    m_downloadGraph = std::make_unique<DownloadGraph>(*c.CWGraph2, *c.ListView2);
    m_viewTools = std::make_unique<GraphViewTools>(*c.CWGraph1, *c.CWGraph2, profile->graphs.realTimeYFormat);

    if (c.Timer1)
        connect(c.Timer1, &QTimer::timeout, this, [this] { RealTimePoll(); });
    connect(c.List4, &platform::CheckList::Click, this, [this] {
        const WindowControls& c = m_window.controls();
        // A temporary graph is enough, since ClearUntickedPlot keeps no state between clicks.
        RealTimeGraph graph(*c.CWGraph1, *c.ListView1, *c.List4, m_window.gate().link());
        graph.ClearUntickedPlot();
    });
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
    // A failed Display stops every tick. A display-only window also stops them when its profile
    // needs a line for real-time reads.
    if (m_window.DisplayFailed)
        return false;
    return !(m_window.DisplayOnly && m_window.profile()->graphs.realTimeNeedsLine);
}

bool GraphTabs::RealTimePoll() {
    if (!m_viewTools)
        return false;
    InstrumentWindow::Busy busy(m_window);
    RequestGate& gate = m_window.gate();
    bool sent = false;
    // A tick that falls due while a request waits, or while a tool or Display runs, is
    // skipped: the control keeps one request pending.
    gate.tryRun([&] {
        const WindowControls& c = m_window.controls();
        RealTimeGraph graph(*c.CWGraph1, *c.ListView1, *c.List4, gate.link());
        graph.pollAllowed = [this] { return pollAllowed(); };
        graph.PlotIndex = PlotIndex;
        sent = graph.RealTimePoll();
        // Written back so the next tick resumes after the register just read instead of at entry
        // 0.
        PlotIndex = graph.PlotIndex;
    });
    return sent;
}

void GraphTabs::runDownloadGraphTool(platform::Tool& tool) {
    if (!m_downloadGraph)
        return;
    const QString id = tool.id();
    if (id == u"ID_Graph") {
        // -1 stands for a window without the sub-tab control and is passed on to both ID_Graph and
        // G1.
        const int subTab = m_window.SSTab2() ? m_window.SSTab2()->currentIndex() : -1;
        const GraphToolResult result = m_downloadGraph->ID_Graph(
            subTab, m_window.G1(subTab), m_window.profile()->graphs, m_viewTools->DownloadGraphRange);
        if (result.failed)
            throw ToolFailure(result.error);
    } else if (id == u"ID_Print") {
        // A false return from printing is raised as a cancelled dialog.
        if (!m_downloadGraph->ID_Print(&m_window))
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
        const WindowControls& c = m_window.controls();
        RealTimeGraph(*c.CWGraph1, *c.ListView1, *c.List4, m_window.gate().link()).ID_AGClear();
    } else {
        // Every other id goes to the view tools, including undo, show-all and the mode tools; an
        // unknown id comes back without a failure and is ignored.
        const GraphToolResult result = m_viewTools->runTool(id);
        if (result.failed)
            throw ToolFailure(result.error);
    }
}

} // namespace talvex::windows
