#pragma once

#include "windows/framework/requests/task.h"

#include <functional>

namespace talvex::platform {
class CheckList;
class GraphLegend;
class PlotGraph;
} // namespace talvex::platform

// The "Real time Graph" tab: while it shows, Timer1 reads one ticked register of the plot
// list List4 per tick, in turn, and appends the value to that register's plot of CWGraph1.
// Plot p belongs to register p (List4 entry p - 1); a plot shows exactly while the legend
// ListView1 holds an entry for it.
namespace talvex::windows {

class RequestQueue;

class RealTimeGraph {
public:
    // A day at one point a second is 86,400 points; the oldest go beyond this.
    static constexpr int MaxPoints = 100000;

    // The plots are Display's; this takes the graph's colours from PlotColors and caps the
    // points each plot keeps. The registers are read through the window's request queue.
    RealTimeGraph(platform::PlotGraph& CWGraph1, platform::GraphLegend& ListView1, platform::CheckList& List4,
                  RequestQueue& requests);

    // Whether a tick runs at all: false while Display failed, and in the 5110 window while
    // it shows without a line (asked again before every entry examined).
    std::function<bool()> pollAllowed;
    // The List4 position where the next tick starts looking; kept until the window closes.
    int PlotIndex = 0;

    // One tick of Timer1, as a procedure of the request queue. True when it sent a request.
    // The graph must outlive the task.
    Task<bool> RealTimePoll();

    // Click of List4: an unticked current entry loses its points at once; the poll hides its
    // plot when it next passes over it.
    void ClearUntickedPlot();

    // ID_AGClear: the points of the ticked registers' plots go; plots and legend stay.
    void ID_AGClear();

private:
    bool allowed() const { return !pollAllowed || pollAllowed(); }
    Task<void> pollEntry(int index);

    platform::PlotGraph& m_graph;
    platform::GraphLegend& m_legend;
    platform::CheckList& m_list;
    RequestQueue& m_requests;
};

} // namespace talvex::windows
