/*
 * Tests GraphViewTools, which runs named tool ids on two graphs: AG ids act on CWGraph1, the
 * real-time graph, and DL ids on CWGraph2, the download graph. Graphs gives both graphs one plot
 * over the same three points, and run() checks that a tool id is handled and does not fail. show,
 * at and drag turn fractions of the plot area into real mouse drags on the chart view's viewport.
 * The tests cover track modes, the time-label cycle, undo of the range saved before a zoom, the
 * division combos, and the range event that saves ActiveGraphRange and sets the Y label format.
 */
#include "windows/framework/graphs/graphviewtools.h"

#include "platform/graph/plotgraph.h"

#include <QChartView>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace talvex;
using namespace talvex::windows;

namespace {

constexpr double kDay = 46365; // 9 December 2026

// Both graphs of a window, each with one plot over a known range.
struct Graphs {
    platform::PlotGraph CWGraph1;
    platform::PlotGraph CWGraph2;
    GraphViewTools tools;

    // realTimeYFormat decides whether the range event gives CWGraph1's Y labels six decimals.
    explicit Graphs(bool realTimeYFormat = false) : tools(CWGraph1, CWGraph2, realTimeYFormat) {
        // Points sit at a quarter, half and three-quarters of kDay, with y values 0, 50 and 100.
        for (platform::PlotGraph* graph : {&CWGraph1, &CWGraph2})
            graph->addPlot()->plotXY({kDay + 0.25, kDay + 0.5, kDay + 0.75}, QList<double>{0, 50, 100});
    }
    void run(const char* id) {
        bool handled = false;
        // runTool clears handled for ids it does not own, such as ID_DLClear.
        const GraphToolResult result = tools.runTool(QString::fromLatin1(id), &handled);
        EXPECT_TRUE(handled) << id;
        EXPECT_FALSE(result.failed) << id << ": " << result.error.toStdString();
    }
    platform::PlotGraph& graph(bool active) { return active ? CWGraph1 : CWGraph2; }
};

// Waits until the widget is exposed and synced, so plotAreaInViewport returns the laid-out area
// that drag positions are taken from.
void show(platform::PlotGraph& graph) {
    graph.resize(640, 420);
    graph.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    graph.sync();
    QCoreApplication::processEvents();
}

// The fractions run from the plot area's top-left: (0.25, 0.25) is a quarter of the width in and a
// quarter of the height down.
QPoint at(const platform::PlotGraph& graph, double fx, double fy) {
    const QRectF area = graph.plotAreaInViewport();
    return QPointF(area.left() + fx * area.width(), area.top() + fy * area.height()).toPoint();
}

// The midpoint move gives the view a move event between press and release, not a single jump.
void drag(platform::PlotGraph& graph, QPoint from, QPoint to) {
    QWidget* viewport = graph.view()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

} // namespace

// Each zoom or pan id sets the track mode of its own graph only, and clicking the same tool twice
// keeps the mode. The real-time graph starts in mode 0.
TEST(GraphViewTools, EveryModeClickSetsItsTrackModeOnItsOwnGraph) {
    Graphs g;
    const QList<std::tuple<const char*, int, int>> clicks = {
        // tool, then the track modes of the real-time and the download graph
        {"ID_DLZoomX-Y", 0, 6}, {"ID_DLZoomX", 0, 7}, {"ID_DLZoomX", 0, 7},
        {"ID_AGZoomY", 8, 7},   {"ID_AGPan", 3, 7},   {"ID_DLPan", 3, 3},
        {"ID_AGZoomX-Y", 6, 3}, {"ID_AGZoomX", 7, 3}, {"ID_DLZoomY", 7, 8},
    };
    for (const auto& [id, active, download] : clicks) {
        g.run(id);
        EXPECT_EQ(g.CWGraph1.trackMode(), active) << id;
        EXPECT_EQ(g.CWGraph2.trackMode(), download) << id;
    }
    bool handled = true;
    g.tools.runTool(QStringLiteral("ID_DLClear"), &handled);
    EXPECT_FALSE(handled);
    g.tools.runTool(QStringLiteral("ID_DLXDivisions"), &handled);
    EXPECT_FALSE(handled);
}

// The starting format is "h:nn". Each ShowTime run then alternates between "hh:nn" and "mm/dd/yy
// hh:nn", and the other graph keeps its format.
TEST(GraphViewTools, ShowTimeAlternatesFromTheStartingFormat) {
    for (bool active : {true, false}) {
        Graphs g;
        const char* tool = active ? "ID_AGShowTime" : "ID_DLShowTime";
        EXPECT_EQ(g.graph(active).xAxis().labelFormat(), "h:nn");
        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            g.run(tool);
            seen << g.graph(active).xAxis().labelFormat();
        }
        EXPECT_EQ(seen, (QStringList{"hh:nn", "mm/dd/yy hh:nn", "hh:nn"}));
        EXPECT_EQ(g.graph(!active).xAxis().labelFormat(), "h:nn");
        // The labels follow the format.
        EXPECT_EQ(g.graph(active).xAxis().labelFor(kDay + 0.25), "06:00");
    }
}

// A drag zoom first saves the current ranges into the graph's own saved range. Undo restores that
// set and leaves it saved, so a second undo gives the same result. After a pan, ShowAll fits the
// data, which here equals the starting ranges, without touching the saved range.
TEST(GraphViewTools, UndoRestoresTheRangeSavedBeforeTheLastZoomAndShowAllFitsTheData) {
    for (bool active : {true, false}) {
        SCOPED_TRACE(active ? "real-time graph" : "download graph");
        Graphs g;
        platform::PlotGraph& graph = g.graph(active);
        show(graph);
        const platform::GraphRanges before = graph.ranges();
        g.run(active ? "ID_AGZoomX-Y" : "ID_DLZoomX-Y");
        drag(graph, at(graph, 0.25, 0.25), at(graph, 0.75, 0.75));
        const platform::GraphRanges zoomed = graph.ranges();
        ASSERT_NE(zoomed, before);
        EXPECT_EQ(active ? g.tools.ActiveGraphRange : g.tools.DownloadGraphRange, before);

        g.run(active ? "ID_AGUndoZoom" : "ID_DLUndoZoom");
        EXPECT_EQ(graph.ranges(), before);
        g.run(active ? "ID_AGUndoZoom" : "ID_DLUndoZoom"); // the saved set stays
        EXPECT_EQ(graph.ranges(), before);

        g.run(active ? "ID_AGPan" : "ID_DLPan");
        drag(graph, at(graph, 0.5, 0.5), at(graph, 0.3, 0.6));
        const platform::GraphRanges panned = graph.ranges();
        ASSERT_NE(panned, before);
        g.run(active ? "ID_AGShowAll" : "ID_DLShowAll");
        EXPECT_EQ(graph.ranges(), before);
        EXPECT_EQ(active ? g.tools.ActiveGraphRange : g.tools.DownloadGraphRange, before); // untouched
    }
}

// Undo fails when nothing has been saved yet, and the ranges stay as they were.
TEST(GraphViewTools, UndoBeforeAnythingWasSavedFailsAndLeavesTheRange) {
    for (bool active : {true, false}) {
        SCOPED_TRACE(active ? "real-time graph" : "download graph");
        Graphs g;
        const platform::GraphRanges before = g.graph(active).ranges();
        const GraphToolResult result =
            g.tools.runTool(QString::fromLatin1(active ? "ID_AGUndoZoom" : "ID_DLUndoZoom"));
        EXPECT_TRUE(result.failed);
        EXPECT_EQ(g.graph(active).ranges(), before);
    }
}

// keepActiveGraphRange saves CWGraph1's current ranges as the set undo restores, without setting
// the Y label format.
TEST(GraphViewTools, TheRangeKeptOnEnteringTheRealTimeTabIsTheOneUndoRestores) {
    Graphs g(true);
    ASSERT_TRUE(g.CWGraph1.setRanges({kDay, kDay + 1, 0, 50}));
    g.tools.keepActiveGraphRange();
    const platform::GraphRanges entered = g.CWGraph1.ranges();
    ASSERT_TRUE(g.CWGraph1.setRanges({kDay + 0.5, kDay + 0.75, 10, 20}));
    g.run("ID_AGUndoZoom");
    EXPECT_EQ(g.CWGraph1.ranges(), entered);
    // Only the range event sets the Y labels' format.
    EXPECT_EQ(g.CWGraph1.yAxis().labelFormat(), "");
    // The download graph keeps its own: nothing was saved for it.
    EXPECT_TRUE(g.tools.runTool(QStringLiteral("ID_DLUndoZoom")).failed);
}

// Close-up and change behave the same. Each divisions id sets only its own axis to the text read
// as a whole number after trimming. "ten" and "7.5" leave the default of 5, and an id that is not
// a divisions id changes nothing.
TEST(GraphViewTools, DivisionCombosSetTheirOwnAxis) {
    struct Case {
        const char* tool;
        const char* text;
        int divisions[4]; // CWGraph1 X, Y, CWGraph2 X, Y afterwards
    };
    const QList<Case> cases = {
        {"ID_DLYDivisions", "20", {5, 5, 5, 20}}, {"ID_DLXDivisions", "10", {5, 5, 10, 5}},
        {"ID_AGXDivisions", "15", {15, 5, 5, 5}}, {"ID_AGYDivisions", " 10 ", {5, 10, 5, 5}},
        {"ID_AGYDivisions", "ten", {5, 5, 5, 5}}, {"ID_AGYDivisions", "7.5", {5, 5, 5, 5}},
        {"ID_DLShowAll", "20", {5, 5, 5, 5}},
    };
    for (bool closeUp : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.tool) + " '" + c.text + "'" + (closeUp ? " close-up" : " change"));
            Graphs g;
            if (closeUp)
                g.tools.GraphDivisionsCloseUp(QString::fromLatin1(c.tool), QString::fromLatin1(c.text));
            else
                g.tools.GraphDivisionsChange(QString::fromLatin1(c.tool), QString::fromLatin1(c.text));
            EXPECT_EQ(g.CWGraph1.xAxis().divisions(), c.divisions[0]);
            EXPECT_EQ(g.CWGraph1.yAxis().divisions(), c.divisions[1]);
            EXPECT_EQ(g.CWGraph2.xAxis().divisions(), c.divisions[2]);
            EXPECT_EQ(g.CWGraph2.yAxis().divisions(), c.divisions[3]);
        }
    }
}

// Only CWGraph1's range event acts. It sets ".######" on CWGraph1's Y labels when realTimeYFormat
// is on, and stores CWGraph1's ranges in ActiveGraphRange. The same event from CWGraph2 changes
// neither.
TEST(GraphViewTools, TheRangeEventGivesTheRealTimeYLabelsSixDecimalsOnTheModelsThatAskForIt) {
    for (bool yFormat : {true, false}) {
        Graphs g(yFormat);
        EXPECT_EQ(g.CWGraph1.yAxis().labelFormat(), "");
        Q_EMIT g.CWGraph2.rangeAboutToChange();
        EXPECT_EQ(g.CWGraph1.yAxis().labelFormat(), "");
        Q_EMIT g.CWGraph1.rangeAboutToChange();
        EXPECT_EQ(g.CWGraph1.yAxis().labelFormat(), yFormat ? ".######" : "");
        EXPECT_EQ(g.CWGraph2.yAxis().labelFormat(), "");
        EXPECT_EQ(g.tools.ActiveGraphRange, g.CWGraph1.ranges());
    }
}
