#include "platform/graph/plotgraph.h"

#include <QApplication>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using talvex::platform::Plot;
using talvex::platform::PlotGraph;

namespace {

constexpr int kDayOfSeconds = 86'400;
constexpr double kDay = 46365;

// The points the graph holds: its own copy of each plot and what the series draw.
double heldBytes(PlotGraph& graph) {
    double bytes = 0;
    for (int p = 1; p <= graph.plotCount(); ++p) {
        const Plot& plot = *graph.plot(p);
        bytes += double(plot.points().capacity() + plot.series()->count()) * sizeof(QPointF);
    }
    return bytes;
}

double reading(int second, int plot) {
    return 20 + 5 * plot + 8 * std::sin(second / 600.0 + plot);
}

// A shown real-time graph: `plots` plots, at most 100,000 points each.
std::unique_ptr<PlotGraph> makeGraph(int plots) {
    auto graph = std::make_unique<PlotGraph>();
    graph->resize(1000, 600);
    graph->setMaxPoints(100'000);
    for (int p = 0; p < plots; ++p)
        graph->addPlot();
    graph->show();
    QApplication::processEvents();
    return graph;
}

void fillDay(PlotGraph& graph) {
    for (int s = 0; s < kDayOfSeconds; ++s)
        for (int p = 1; p <= graph.plotCount(); ++p)
            graph.plot(p)->appendPoint(kDay + s / double(kDayOfSeconds), reading(s, p));
}

void renderInto(PlotGraph& graph, QImage& image) {
    graph.sync();
    QPainter painter(&image);
    graph.render(&painter);
}

// 24 hours at one point a second, appended to each plot, then drawn once.
void appendDay(benchmark::State& state) {
    const int plots = int(state.range(0));
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto graph = makeGraph(plots);
        state.ResumeTiming();
        fillDay(*graph);
        graph->sync();
        state.PauseTiming();
        held = heldBytes(*graph);
        graph.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDayOfSeconds * plots);
    state.counters["held MB"] = held / 1e6;
}

// A full day on the graph: drawing it into an image.
void redrawDay(benchmark::State& state) {
    auto graph = makeGraph(int(state.range(0)));
    fillDay(*graph);
    QImage image(graph->size(), QImage::Format_ARGB32_Premultiplied);
    renderInto(*graph, image);
    for (auto _ : state) {
        renderInto(*graph, image);
        benchmark::DoNotOptimize(image.bits());
    }
}

// What each tick of the real-time graph costs after a day: one more point, then a redraw.
void tickAfterDay(benchmark::State& state) {
    auto graph = makeGraph(int(state.range(0)));
    fillDay(*graph);
    QImage image(graph->size(), QImage::Format_ARGB32_Premultiplied);
    int second = kDayOfSeconds;
    for (auto _ : state) {
        graph->plot(1)->appendPoint(kDay + second / double(kDayOfSeconds), reading(second, 1));
        ++second;
        renderInto(*graph, image);
        benchmark::DoNotOptimize(image.bits());
    }
}

} // namespace

BENCHMARK(appendDay)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(redrawDay)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(tickAfterDay)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
