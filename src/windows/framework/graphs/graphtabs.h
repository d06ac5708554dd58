#pragma once

#include "windows/framework/graphs/downloadgraph.h"
#include "windows/framework/graphs/graphviewtools.h"
#include "windows/framework/graphs/realtimegraph.h"

#include <QObject>

#include <memory>

namespace talvex::platform {
class Tool;
}

// The window's two graphs: the real-time graph CWGraph1 on main tab 2, read by Timer1, and
// the download graph CWGraph2 on the graph sub-tab, drawn from the shown kind grid. Fills
// the DownloadGraph and GraphTools slots of the window's tool units and takes the
// division combos' events; owned by the window.
namespace talvex::windows {

class WindowContext;

class GraphTabs : public QObject {
    Q_OBJECT
public:
    // Nothing is wired for a window without the graphs.
    explicit GraphTabs(WindowContext& window);
    ~GraphTabs() override;

    // The List4 position where the next tick starts looking; kept until the window closes.
    int PlotIndex = 0;

    // One tick of Timer1: the read joins the window's request queue, unless a tick of the
    // graph is queued or running already. True when the tick was taken and has a ticked
    // register to read.
    bool RealTimePoll();

    GraphViewTools* viewTools() const { return m_viewTools.get(); }
    DownloadGraph* downloadGraph() const { return m_downloadGraph.get(); }

private:
    void runDownloadGraphTool(platform::Tool& tool);
    void runGraphTool(platform::Tool& tool);
    bool pollAllowed() const;
    Task<void> pollTick();

    WindowContext& m_window;
    std::unique_ptr<DownloadGraph> m_downloadGraph;
    std::unique_ptr<GraphViewTools> m_viewTools;
    std::unique_ptr<RealTimeGraph> m_realTime;
};

} // namespace talvex::windows
