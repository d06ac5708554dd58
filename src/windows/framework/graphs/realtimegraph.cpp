#include "windows/framework/graphs/realtimegraph.h"

#include "app/programstate.h"
#include "platform/clock.h"
#include "platform/graph/graphformats.h"
#include "platform/graph/graphlegend.h"
#include "platform/graph/plotgraph.h"
#include "platform/grid/checklist.h"
#include "protocol/replywords.h"
#include "windows/framework/requests/requestqueue.h"

namespace talvex::windows {

RealTimeGraph::RealTimeGraph(platform::PlotGraph& CWGraph1, platform::GraphLegend& ListView1,
                             platform::CheckList& List4, RequestQueue& requests)
    : m_graph(CWGraph1), m_legend(ListView1), m_list(List4), m_requests(requests) {
    m_graph.setColorTable(app::PlotColors);
    m_graph.setMaxPoints(MaxPoints);
}

Task<bool> RealTimeGraph::RealTimePoll() {
    if (!allowed())
        co_return false;
    const int count = m_list.ListCount();
    if (count <= 0)
        co_return false;
    if (PlotIndex < 0 || PlotIndex >= count)
        PlotIndex = 0;
    int passedOver = 0;
    while (allowed()) {
        if (m_list.Selected(PlotIndex)) {
            co_await pollEntry(PlotIndex);
            co_return true;
        }
        // Passing over an unticked register hides its plot with its legend entry. The
        // entry is found by its plot, so registers of equal names keep their own entries.
        if (platform::Plot* plot = m_graph.plot(PlotIndex + 1); plot && plot->isVisible())
            m_legend.hidePlot(*plot);
        PlotIndex = (PlotIndex + 1) % count;
        if (++passedOver > count)
            break;
    }
    co_return false;
}

Task<void> RealTimeGraph::pollEntry(int index) {
    const sondex::Request read{sondex::akAREG, index + 1, {}};
    const QString reply = co_await m_requests.request(read);
    const QString value = m_requests.results().PRCValue().toString();
    double number = 0;
    platform::Plot* plot = m_graph.plot(index + 1);
    if (plot && reply == sondex::replywords::Ok && platform::graphNumber(value, &number)) {
        plot->appendPoint(platform::dateTimeSerial(platform::currentClock().now()), number);
        if (!plot->isVisible())
            m_legend.showPlot(*plot, m_list.List(index).trimmed(), index % 14 + 1);
    }
    // The axis step of every poll: the value axis runs bottom to top again. Switching this
    // setting keeps the Y range following the data, where a frozen range would hide new
    // points.
    m_graph.yAxis().setReversed(false);
    // The list may have changed while the reply was awaited.
    const int count = m_list.ListCount();
    PlotIndex = count > 0 ? (index + 1) % count : 0;
}

void RealTimeGraph::ClearUntickedPlot() {
    const int current = m_list.ListIndex();
    if (current < 0 || m_list.Selected(current))
        return;
    if (platform::Plot* plot = m_graph.plot(current + 1))
        plot->clearData();
}

void RealTimeGraph::ID_AGClear() {
    for (int i = 1; i <= m_graph.plotCount(); ++i) {
        if (m_list.Selected(i - 1))
            m_graph.plot(i)->clearData();
    }
}

} // namespace talvex::windows
