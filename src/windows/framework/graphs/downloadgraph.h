#pragma once

#include "platform/graph/plotgraph.h"
#include "windows/framework/profile/windowprofile.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace talvex::platform {
class GraphLegend;
class RecordGrid;
} // namespace talvex::platform

// The download graph CWGraph2 with its legend ListView2: ID_Graph turns the selected block of
// a record grid into plots, one per column against the records' date-times; legend entry n
// belongs to plot n, and the plots that show are those whose entries are selected.
namespace talvex::windows {

struct GraphToolResult {
    bool failed = false;
    QString error; // the failure's description for the message list
};

class DownloadGraph {
public:
    // Takes the graph's colours from PlotColors.
    DownloadGraph(platform::PlotGraph& CWGraph2, platform::GraphLegend& ListView2);

    // The X values and cell texts of the column sent last.
    QList<double> GraphX;
    QStringList GraphY;

    // ID_Graph over the selection of `grid` (either corner may be the current cell). After
    // every plotted column both axes are fitted and `DownloadGraphRange` holds the ranges.
    // A row whose date or time cannot be read ends the tool with a failure; the plots of
    // the columns before stay.
    GraphToolResult ID_Graph(const platform::RecordGrid& grid, GraphDateRule rule,
                             platform::GraphRanges& DownloadGraphRange);
    // ID_Graph of the window: nothing on a sub-tab past the profile's bound.
    GraphToolResult ID_Graph(int subTab, const platform::RecordGrid* grid, const GraphPolicies& policies,
                             platform::GraphRanges& DownloadGraphRange);

    // Every plot and every legend entry go; the colours start again at PlotColors(1).
    void ID_DLClear();

    // Click of the legend: the plots of selected entries show, the others hide.
    void ApplyLegendSelection();

    // Prints the graph's picture at the top-left of one page. False when the operator
    // cancelled the printer dialog.
    bool ID_Print(QWidget* parent);

private:
    platform::PlotGraph& m_graph;
    platform::GraphLegend& m_legend;
};

} // namespace talvex::windows
