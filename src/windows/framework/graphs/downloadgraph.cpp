/*
 * Turns the selected block of a record grid into plots on a graph and keeps the legend in step
 * with them. Each column of the selection becomes one plot, whose X values come from the row's
 * date and time cells by the profile's rule and whose Y values are the cell texts. Plot n and
 * legend entry n share a colour and a selection, and the legend's selection later decides which
 * plots show. Printing draws the graph's picture on one page.
 */
#include "windows/framework/graphs/downloadgraph.h"

#include "app/programstate.h"
#include "platform/graph/graphlegend.h"
#include "platform/grid/recordgrid.h"
#include "platform/printer.h"
#include "windows/framework/graphs/graphdates.h"

#include <QPainter>

#include <algorithm>

namespace talvex::windows {

DownloadGraph::DownloadGraph(platform::PlotGraph& CWGraph2, platform::GraphLegend& ListView2)
    : m_graph(CWGraph2), m_legend(ListView2) {
    m_graph.setColorTable(app::PlotColors);
}

GraphToolResult DownloadGraph::ID_Graph(int subTab, const platform::RecordGrid* grid,
                                        const GraphPolicies& policies,
                                        platform::GraphRanges& DownloadGraphRange) {
    // An out-of-range sub-tab or a missing grid returns an empty result, which reads as success,
    // and plots nothing.
    if (subTab < 0 || subTab > policies.graphKindBound || !grid)
        return {};
    return ID_Graph(*grid, policies.dateRule, DownloadGraphRange);
}

GraphToolResult DownloadGraph::ID_Graph(const platform::RecordGrid& grid, GraphDateRule rule,
                                        platform::GraphRanges& DownloadGraphRange) {
    const int r1 = std::min(grid.Row(), grid.RowSel());
    const int r2 = std::max(grid.Row(), grid.RowSel());
    const int c1 = std::min(grid.Col(), grid.ColSel());
    const int c2 = std::max(grid.Col(), grid.ColSel());
    for (int c = c1; c <= c2; ++c) {
        GraphX.clear();
        GraphY.clear();
        // The X values the graph is given; in the text rule only the rows whose text reads
        // as a date-time, with their Y texts.
        QList<double> x;
        QStringList y;
        for (int r = r1; r <= r2; ++r) {
            const QString cell0 = grid.TextMatrix(r, 0);
            std::optional<double> serial;
            // Under the text rule an unreadable row gives GraphX a 0 but stays out of the plotted
            // x and y; under the other rules the first such row ends the tool.
            if (rule == GraphDateRule::TextColumn0) {
                serial = readGraphXText(cell0);
            } else {
                serial = graphRowDateTime(rule, cell0, grid.TextMatrix(r, 1), grid.TextMatrix(r, 2));
                if (!serial)
                    return {true, QStringLiteral("Type mismatch: no date and time in row %1").arg(r)};
            }
            GraphX << serial.value_or(0);
            GraphY << grid.TextMatrix(r, c);
            if (serial) {
                x << *serial;
                y << GraphY.last();
            }
        }

        platform::Plot* plot = m_graph.addPlot();
        plot->setName(grid.TextMatrix(0, c));
        // n already counts the new plot, so colours cycle over 14: the first plot after a clear
        // has n 1, taking PlotColors[1] and legend colour 2, and the fourteenth wraps to
        // PlotColors[0].
        const int n = m_graph.plotCount();
        const int entry = m_legend.addEntry(plot->name(), n % 14 + 1, plot);
        m_legend.setSelected(entry, true);
        plot->setColor(app::PlotColors[std::size_t(n % 14)]);
        // On refusal the plot and its legend entry have already been added and stay.
        if (!plot->plotXY(x, y))
            return {true, QStringLiteral("The graph refused the data of column %1").arg(c)};
        m_graph.xAxis().autoScaleNow();
        m_graph.yAxis().autoScaleNow();
        DownloadGraphRange = m_graph.ranges();
    }
    return {};
}

void DownloadGraph::ID_DLClear() {
    m_graph.removeAllPlots();
    m_legend.clear();
}

void DownloadGraph::ApplyLegendSelection() {
    for (int p = 1; p <= m_graph.plotCount(); ++p) {
        platform::Plot* plot = m_graph.plot(p);
        const bool selected = m_legend.isSelected(p);
        if (selected != plot->isVisible()) {
            plot->setVisible(selected);
            plot->setEnabled(selected);
        }
    }
}

bool DownloadGraph::ID_Print(QWidget* parent) {
    const QPixmap picture = m_graph.picture();
    return platform::PrinterSeam::get().printPage(
        parent, [&](QPainter& page) { page.drawPixmap(QPoint(0, 0), picture); });
}

} // namespace talvex::windows
