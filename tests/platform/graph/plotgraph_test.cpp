#include "platform/graph/plotgraph.h"
#include "testcolors.h"

#include "platform/graph/graphformats.h"
#include "platform/graph/graphlegend.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLineSeries>
#include <QMap>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace talvex::platform;

namespace {

// A shown graph with one plot over a known X and Y range, laid out for mouse work.
struct ShownGraph {
    static constexpr double kDay = 46365; // 9 December 2026
    std::unique_ptr<PlotGraph> graph = std::make_unique<PlotGraph>();
    Plot* plot = nullptr;

    ShownGraph() {
        graph->resize(640, 420);
        plot = graph->addPlot();
        plot->plotXY({kDay + 0.25, kDay + 0.5, kDay + 0.75}, QList<double>{0, 50, 100});
        graph->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(graph.get()));
        graph->sync();
        QCoreApplication::processEvents();
    }

    QWidget* viewport() const { return graph->view()->viewport(); }

    // A point at fractions of the plot area, from its top-left.
    QPoint at(double fx, double fy) const {
        const QRectF area = graph->plotAreaInViewport();
        return QPointF(area.left() + fx * area.width(), area.top() + fy * area.height()).toPoint();
    }

    void drag(QPoint from, QPoint to) const {
        QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport(), (from + to) / 2);
        QTest::mouseMove(viewport(), to);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, to);
    }
};

QCategoryAxis* drawnAxis(const PlotGraph& graph, Qt::Orientation orientation) {
    return qobject_cast<QCategoryAxis*>(graph.chart()->axes(orientation).value(0));
}

} // namespace

TEST(PlotGraph, StartsWithoutPlotsAndWithTheTimeOfDayOnTheXAxis) {
    PlotGraph graph;
    EXPECT_EQ(graph.plotCount(), 0);
    EXPECT_EQ(graph.plot(1), nullptr);
    EXPECT_EQ(graph.xAxis().labelFormat(), "h:nn");
    EXPECT_EQ(graph.yAxis().labelFormat(), "");
    EXPECT_EQ(&graph.axis(1), &graph.xAxis());
    EXPECT_EQ(&graph.axis(2), &graph.yAxis());
    EXPECT_EQ(graph.trackMode(), int(TrackMode::None));
    EXPECT_EQ(graph.maxPoints(), 0);
}

TEST(PlotGraph, PlotsAreAddressedFromOneAndColouredByIndexModulo14) {
    PlotGraph graph;
    graph.setColorTable(testColors());
    const PlotColorTable& table = graph.colorTable();
    for (int n = 1; n <= 16; ++n) {
        Plot* plot = graph.addPlot();
        ASSERT_EQ(graph.plotCount(), n);
        EXPECT_EQ(graph.plot(n), plot);
        // A new plot takes the colour of its position: the 14th colour 0, the 15th colour 1.
        EXPECT_EQ(plot->color(), table[size_t(n % 14)]) << n;
        EXPECT_EQ(plot->series()->pen().color(), plot->color());
        EXPECT_TRUE(plot->isVisible());
    }
    struct Case {
        int n;
        size_t entry;
    };
    for (const Case c :
         {Case{0, 0}, Case{1, 1}, Case{13, 13}, Case{14, 0}, Case{15, 1}, Case{29, 1}, Case{-1, 13}}) {
        graph.plot(1)->setColorIndex(c.n);
        EXPECT_EQ(graph.plot(1)->color(), table[c.entry]) << c.n;
        EXPECT_EQ(graph.plotColor(c.n), table[c.entry]) << c.n;
    }
    EXPECT_EQ(graph.plot(0), nullptr);
    EXPECT_EQ(graph.plot(17), nullptr);

    graph.removeAllPlots();
    EXPECT_EQ(graph.plotCount(), 0);
    EXPECT_TRUE(graph.chart()->series().isEmpty());
    EXPECT_EQ(graph.addPlot()->color(), table[1]); // colours start again
}

TEST(PlotGraph, PlotDataIsReplacedAppendedAndClearedWithoutTouchingThePlot) {
    PlotGraph graph;
    Plot* plot = graph.addPlot();
    plot->setName("NO2");
    plot->setColor(Qt::red);
    plot->setVisible(false);

    EXPECT_TRUE(plot->plotXY({1, 2, 3}, QStringList{" 4.5", "x", "6 "}));
    EXPECT_EQ(plot->points(), (QList<QPointF>{{1, 4.5}, {3, 6}})); // a text that is no number is left out
    EXPECT_FALSE(plot->plotXY({1, 2}, QList<double>{1}));
    EXPECT_EQ(plot->pointCount(), 2);
    plot->appendPoint(4, 7);
    EXPECT_EQ(plot->points().last(), QPointF(4, 7));

    graph.sync();
    EXPECT_EQ(plot->series()->count(), 0); // hidden: drawn when shown
    plot->setVisible(true);
    graph.sync();
    EXPECT_EQ(plot->series()->count(), 3);
    plot->setVisible(false);
    plot->clearData();
    graph.sync();
    EXPECT_EQ(plot->pointCount(), 0);
    EXPECT_EQ(plot->name(), "NO2");
    EXPECT_EQ(plot->color(), QColor(Qt::red));
    EXPECT_FALSE(plot->isVisible());
    EXPECT_EQ(graph.plot(1), plot);
    plot->setVisible(true);
    graph.sync();
    EXPECT_EQ(plot->series()->count(), 0);
}

TEST(PlotGraph, APlotKeepsAtMostTheLimitDroppingTheOldest) {
    PlotGraph graph;
    graph.setMaxPoints(5);
    Plot* plot = graph.addPlot();
    // The largest Y comes first, so dropping it must bring the Y range down.
    const double ys[] = {90, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 8; ++i)
        plot->appendPoint(i, ys[i]);
    ASSERT_EQ(plot->pointCount(), 5);
    EXPECT_EQ(plot->points().first(), QPointF(3, 3));
    EXPECT_EQ(plot->points().last(), QPointF(7, 7));
    EXPECT_EQ(graph.ranges(), (GraphRanges{3, 7, 3, 8}));

    plot->plotXY({1, 2, 3, 4, 5, 6, 7}, QList<double>{1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(plot->points().first(), QPointF(3, 3));
    graph.setMaxPoints(2);
    EXPECT_EQ(plot->points(), (QList<QPointF>{{6, 6}, {7, 7}}));
    graph.sync();
    EXPECT_EQ(plot->series()->count(), 2);
    graph.setMaxPoints(0);
    for (int i = 0; i < 10; ++i)
        plot->appendPoint(10 + i, i);
    EXPECT_EQ(plot->pointCount(), 12);

    // The drawn series follows one point at a time, several at once, and points dropped at
    // the front as new ones come.
    graph.sync();
    plot->appendPoint(20, 1);
    graph.sync();
    EXPECT_EQ(plot->series()->points(), plot->points());
    plot->appendPoint(21, 2);
    plot->appendPoint(22, 3);
    graph.sync();
    EXPECT_EQ(plot->series()->points(), plot->points());
    graph.setMaxPoints(15);
    graph.sync();
    plot->appendPoint(23, 4);
    graph.sync();
    EXPECT_EQ(plot->series()->points(), plot->points());
    EXPECT_EQ(plot->series()->at(0), QPointF(7, 7));
}

TEST(PlotGraph, LongPlotsAreThinnedToWhatEachPixelColumnShows) {
    PlotGraph graph;
    Plot* plot = graph.addPlot();
    for (int i = 0; i < 10'000; ++i)
        plot->appendPoint(i, std::sin(i * 0.37) * (i % 97));
    const QList<QPointF>& all = plot->points();
    const int columns = 50;
    const QList<QPointF> drawn = plot->pointsToDraw(1000, 2000, columns);
    EXPECT_LE(drawn.size(), 4 * columns + 2 + 4);
    EXPECT_EQ(drawn.first(), all[999]); // one point beyond each end
    EXPECT_EQ(drawn.last(), all[2001]);
    // Each pixel column reaches as low and as high as the points in it, in time order.
    QMap<int, QPair<double, double>> rawSpan;
    QMap<int, QPair<double, double>> drawnSpan;
    auto add = [](QMap<int, QPair<double, double>>& spans, const QPointF& p) {
        const int column = int((p.x() - 1000) / (1000.0 / columns));
        auto it = spans.find(column);
        if (it == spans.end())
            spans.insert(column, {p.y(), p.y()});
        else
            *it = {qMin(it->first, p.y()), qMax(it->second, p.y())};
    };
    for (int i = 1000; i <= 2000; ++i)
        add(rawSpan, all[i]);
    for (qsizetype i = 1; i + 1 < drawn.size(); ++i) {
        add(drawnSpan, drawn[i]);
        EXPECT_LT(drawn[i - 1].x(), drawn[i].x());
    }
    EXPECT_EQ(drawnSpan, rawSpan);

    // Few points, or points not in time order, are drawn as they are.
    EXPECT_EQ(plot->pointsToDraw(1000, 1100, columns).size(), 103);
    plot->plotXY({3, 1, 2, 5, 4}, QList<double>{1, 2, 3, 4, 5});
    EXPECT_EQ(plot->pointsToDraw(1, 5, 1), plot->points());

    // What the series draws follows the X range and the plot area.
    plot->clearData();
    for (int i = 0; i < 10'000; ++i)
        plot->appendPoint(10 + i, i % 7);
    graph.resize(500, 300);
    graph.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    QCoreApplication::processEvents();
    graph.sync();
    EXPECT_LT(plot->series()->count(), 10'000);
    const int shownColumns = int(std::ceil(graph.chart()->plotArea().width()));
    EXPECT_EQ(plot->series()->points(), plot->pointsToDraw(10, 10'009, shownColumns));
    // Zoomed in, the few points in view are drawn as they are.
    ASSERT_TRUE(graph.xAxis().setRange(500, 600));
    QCoreApplication::processEvents();
    EXPECT_EQ(plot->series()->points(), all.mid(489, 103));
}

TEST(PlotGraph, RangesFollowTheVisibleDataUntilSetAndAgainAfterARescale) {
    PlotGraph graph;
    Plot* a = graph.addPlot();
    Plot* b = graph.addPlot();
    a->plotXY({10, 20}, QList<double>{1, 2});
    b->plotXY({5, 30}, QList<double>{-8, 40});
    EXPECT_EQ(graph.ranges(), (GraphRanges{5, 30, -10, 40}));
    b->setVisible(false); // hidden data do not count
    EXPECT_EQ(graph.ranges(), (GraphRanges{10, 20, 1, 2}));
    a->appendPoint(25, 3);
    EXPECT_EQ(graph.ranges(), (GraphRanges{10, 25, 1, 3.5}));

    // The real-time poll switches the Y axis's setting off after every reading: it must
    // not stop the range from following the data.
    graph.yAxis().setReversed(false);
    a->appendPoint(26, 9);
    EXPECT_EQ(graph.yAxis().maximum(), 10);

    EXPECT_TRUE(graph.setRanges({11, 12, 0, 1}));
    a->appendPoint(40, 100);
    EXPECT_EQ(graph.ranges(), (GraphRanges{11, 12, 0, 1}));
    EXPECT_FALSE(graph.xAxis().autoScale());

    graph.xAxis().autoScaleNow();
    graph.yAxis().autoScaleNow();
    EXPECT_EQ(graph.ranges(), (GraphRanges{10, 40, 0, 100}));

    // Refused ranges leave the axes as they were.
    EXPECT_FALSE(graph.setRanges({3, 3, 0, 1}));
    EXPECT_FALSE(graph.xAxis().setRange(5, 4));
    EXPECT_FALSE(graph.yAxis().setRange(0, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(graph.ranges(), (GraphRanges{10, 40, 0, 100}));

    // One value: a small range around it rather than none.
    a->plotXY({ShownGraph::kDay}, QList<double>{0});
    EXPECT_EQ(graph.ranges(),
              (GraphRanges{ShownGraph::kDay - 1.0 / 1440, ShownGraph::kDay + 1.0 / 1440, -1, 1.5}));
}

TEST(PlotGraph, FollowingYRangesHaveRoundEndsSplitIntoRoundSteps) {
    struct Case {
        double low, high;
        int divisions;
        double niceLow, niceHigh;
    };
    const Case cases[] = {
        {0, 28, 5, 0, 30},           {8, 27.99993, 5, 8, 28}, {-8, 40, 5, -10, 40},
        {1, 3, 5, 1, 3.5},           {0, 100, 5, 0, 100},     {0, 100, 20, 0, 100},
        {0.001, 0.0093, 5, 0, 0.01}, {-3, -1, 10, -3, -1},    {1e6, 1e6 + 1, 4, 1e6, 1e6 + 1},
    };
    for (const Case& c : cases) {
        double low = 0;
        double high = 0;
        ASSERT_TRUE(niceRange(c.low, c.high, c.divisions, &low, &high)) << c.low << ".." << c.high;
        EXPECT_NEAR(low, c.niceLow, 1e-9) << c.low << ".." << c.high << " in " << c.divisions;
        EXPECT_NEAR(high, c.niceHigh, 1e-9) << c.low << ".." << c.high << " in " << c.divisions;
    }
    double low = 0;
    double high = 0;
    EXPECT_FALSE(niceRange(1, 1, 5, &low, &high));
    EXPECT_FALSE(niceRange(0, 1, 0, &low, &high));

    // Changing the divisions of a following Y axis rounds its range anew.
    PlotGraph graph;
    graph.addPlot()->plotXY({1, 2}, QList<double>{0, 28});
    EXPECT_EQ(graph.yAxis().maximum(), 30);
    graph.yAxis().setDivisions(4);
    EXPECT_EQ(graph.yAxis().maximum(), 32);
    EXPECT_EQ(graph.yAxis().tickLabels(), (QStringList{"0", "8", "16", "24", "32"}));
}

TEST(PlotGraph, DivisionsAndFormatsMakeTheDrawnTickLabels) {
    PlotGraph graph;
    const double day = ShownGraph::kDay;
    ASSERT_TRUE(graph.setRanges({day + 0.5, day + 0.75, 0, 1}));
    EXPECT_EQ(graph.xAxis().tickLabels(),
              (QStringList{"12:00", "13:12", "14:24", "15:36", "16:48", "18:00"}));
    EXPECT_EQ(graph.yAxis().tickLabels(), (QStringList{"0", "0.2", "0.4", "0.6", "0.8", "1"}));

    graph.xAxis().setLabelFormat("mm/dd/yy hh:nn");
    EXPECT_EQ(graph.xAxis().labelFormat(), "mm/dd/yy hh:nn");
    EXPECT_EQ(graph.xAxis().tickLabels().first(), "12/09/26 12:00");
    EXPECT_EQ(drawnAxis(graph, Qt::Horizontal)->categoriesLabels(), graph.xAxis().tickLabels());

    struct Case {
        const char* text;
        bool ok;
        int divisions;
    };
    const Case cases[] = {{"20", true, 20}, {" 10 ", true, 10}, {"abc", false, 10}, {"5.5", false, 10},
                          {"0", false, 10}, {"", false, 10},    {"15.0", true, 15}, {"101", false, 15}};
    for (const Case& c : cases) {
        EXPECT_EQ(graph.yAxis().setDivisions(QString(c.text)), c.ok) << c.text;
        EXPECT_EQ(graph.yAxis().divisions(), c.divisions) << c.text;
        EXPECT_EQ(graph.yAxis().tickLabels().size(), c.divisions + 1) << c.text;
    }
    EXPECT_EQ(graph.xAxis().divisions(), 5); // the other axis keeps its own

    // Labels that repeat (a span shorter than the format shows) are still all drawn.
    graph.xAxis().setLabelFormat("hh:nn");
    ASSERT_TRUE(graph.xAxis().setRange(day + 0.5, day + 0.5 + 2.0 / 1440));
    EXPECT_EQ(drawnAxis(graph, Qt::Horizontal)->count(), 6);
    EXPECT_EQ(drawnAxis(graph, Qt::Horizontal)->min(), day + 0.5);
}

TEST(PlotGraph, MouseDragsZoomAndPanAsTheTrackModeSaysAfterTheRangeEvent) {
    struct Case {
        int mode;
        double fx1, fy1, fx2, fy2; // drag, as fractions of the plot area
        bool changes;
        GraphRanges expected; // as fractions of the starting ranges
    };
    // The graph starts on X 0.25..0.75 of the day and Y 0..100; a drag from (0.25, 0.25)
    // to (0.75, 0.5) of the area covers X fractions 0.25..0.75 and Y fractions 0.5..0.75.
    const Case cases[] = {
        {int(TrackMode::ZoomRectXY), 0.25, 0.25, 0.75, 0.5, true, {0.25, 0.75, 0.5, 0.75}},
        {int(TrackMode::ZoomRectXY), 0.75, 0.5, 0.25, 0.25, true, {0.25, 0.75, 0.5, 0.75}}, // reversed drag
        {int(TrackMode::ZoomRectX), 0.25, 0.25, 0.75, 0.5, true, {0.25, 0.75, 0, 1}},
        {int(TrackMode::ZoomRectY), 0.25, 0.25, 0.75, 0.5, true, {0, 1, 0.5, 0.75}},
        {int(TrackMode::PanXY), 0.5, 0.5, 0.75, 0.25, true, {-0.25, 0.75, -0.25, 0.75}},
        {int(TrackMode::ZoomRectXY), 0.5, 0.5, 0.5, 0.5, false, {0, 1, 0, 1}},  // a click
        {int(TrackMode::ZoomRectX), 0.5, 0.2, 0.501, 0.8, false, {0, 1, 0, 1}}, // too narrow
        {int(TrackMode::None), 0.25, 0.25, 0.75, 0.5, false, {0, 1, 0, 1}},
        {5, 0.25, 0.25, 0.75, 0.5, false, {0, 1, 0, 1}}, // a mode the graph does not know
    };
    for (const Case& c : cases) {
        ShownGraph shown;
        PlotGraph& graph = *shown.graph;
        const GraphRanges start = graph.ranges();
        ASSERT_EQ(start, (GraphRanges{ShownGraph::kDay + 0.25, ShownGraph::kDay + 0.75, 0, 100}));
        graph.setTrackMode(c.mode);
        QList<GraphRanges> seen; // the ranges at each range event
        QObject::connect(&graph, &PlotGraph::rangeAboutToChange, [&] { seen << graph.ranges(); });

        shown.drag(shown.at(c.fx1, c.fy1), shown.at(c.fx2, c.fy2));

        const GraphRanges now = graph.ranges();
        const double xs = start.xMax - start.xMin;
        const double ys = start.yMax - start.yMin;
        const QRectF area = graph.plotAreaInViewport();
        // One pixel of slack: the drag runs on whole pixels.
        const double dx = 1.5 * xs / area.width();
        const double dy = 1.5 * ys / area.height();
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " drag " << c.fx1 << "," << c.fy1 << " to "
                                        << c.fx2 << "," << c.fy2);
        EXPECT_NEAR(now.xMin, start.xMin + c.expected.xMin * xs, dx);
        EXPECT_NEAR(now.xMax, start.xMin + c.expected.xMax * xs, dx);
        EXPECT_NEAR(now.yMin, start.yMin + c.expected.yMin * ys, dy);
        EXPECT_NEAR(now.yMax, start.yMin + c.expected.yMax * ys, dy);
        // Exactly one event per drag that changes the view, and it comes while the old
        // ranges are still in force, so that a handler saves what an undo returns to.
        if (c.changes) {
            ASSERT_EQ(seen.size(), 1);
            EXPECT_EQ(seen[0], start);
        } else {
            EXPECT_TRUE(seen.isEmpty());
            EXPECT_EQ(now, start);
        }
    }
}

TEST(PlotGraph, ZoomedViewStaysWhileDataArriveAndTheSavedRangesUndoIt) {
    ShownGraph shown;
    PlotGraph& graph = *shown.graph;
    GraphRanges saved;
    QObject::connect(&graph, &PlotGraph::rangeAboutToChange, [&] { saved = graph.ranges(); });
    const GraphRanges start = graph.ranges();

    graph.setTrackMode(int(TrackMode::ZoomRectX));
    shown.drag(shown.at(0.1, 0.5), shown.at(0.4, 0.5));
    const GraphRanges zoomed = graph.ranges();
    EXPECT_LT(zoomed.xMax - zoomed.xMin, start.xMax - start.xMin);
    shown.plot->appendPoint(ShownGraph::kDay + 0.9, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(graph.ranges().xMin, zoomed.xMin); // the zoomed X range stays
    EXPECT_EQ(graph.ranges().xMax, zoomed.xMax);
    EXPECT_EQ(graph.ranges().yMax, 500); // the Y axis was not zoomed and follows

    // Undo: the ranges saved at the event; twice gives the same.
    ASSERT_TRUE(graph.setRanges(saved));
    EXPECT_EQ(graph.ranges(), start);
    ASSERT_TRUE(graph.setRanges(saved));
    EXPECT_EQ(graph.ranges(), start);
    // Code that sets ranges raises no range event.
    int events = 0;
    QObject::connect(&graph, &PlotGraph::rangeAboutToChange, [&] { ++events; });
    graph.xAxis().autoScaleNow();
    graph.yAxis().autoScaleNow();
    EXPECT_EQ(events, 0);
    EXPECT_EQ(graph.ranges(), (GraphRanges{ShownGraph::kDay + 0.25, ShownGraph::kDay + 0.9, 0, 500}));
}

TEST(PlotGraph, ChangesAreDrawnByTheEventLoopAndAGraphOffScreenOnceShown) {
    // Points for several graphs at once, as from many polling windows: the ones on screen
    // are drawn without a call to sync(), the one off screen not until it is shown, and a
    // graph deleted while it waits to be drawn is passed over.
    const double day = ShownGraph::kDay;
    PlotGraph offScreen;
    offScreen.resize(320, 240);
    Plot* waiting = offScreen.addPlot();
    waiting->appendPoint(day + 0.25, 1);
    waiting->appendPoint(day + 0.5, 2);

    QWidget desk;
    auto* row = new QHBoxLayout(&desk);
    PlotGraph* shown[] = {new PlotGraph, new PlotGraph};
    auto* gone = new PlotGraph;
    for (PlotGraph* graph : {shown[0], shown[1], gone})
        row->addWidget(graph);
    desk.resize(900, 300);
    desk.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&desk));
    for (PlotGraph* graph : {shown[0], shown[1], gone}) {
        Plot* plot = graph->addPlot();
        plot->setColor(QColor(255, 0, 0));
        for (int i = 0; i < 3; ++i)
            plot->appendPoint(day + 0.25 * (i + 1), i % 2 ? 10 : 90);
    }
    delete gone;

    ASSERT_TRUE(QTest::qWaitFor([&] {
        return shown[0]->plot(1)->series()->count() == 3 && shown[1]->plot(1)->series()->count() == 3;
    }));
    EXPECT_EQ(waiting->series()->count(), 0);
    // What the view paints now is the graph, not the blank it shows before its turn.
    QCoreApplication::processEvents();
    const QImage drawn = shown[1]->view()->grab().toImage();
    int red = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            red += qRed(drawn.pixel(x, y)) > 200 && qGreen(drawn.pixel(x, y)) < 80;
    EXPECT_GT(red, 100);

    offScreen.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting->series()->count() == 2; }));
    EXPECT_EQ(offScreen.ranges().xMin, day + 0.25);
}

TEST(PlotGraph, PictureShowsThePlotsInTheirColours) {
    PlotGraph graph;
    graph.resize(720, 420);
    PlotColorTable colors = testColors();
    colors[1] = QColor(0, 0, 128);
    colors[2] = QColor(255, 0, 0);
    graph.setColorTable(colors);
    const double day = ShownGraph::kDay;
    Plot* wave = graph.addPlot();
    Plot* ramp = graph.addPlot();
    for (int minute = 0; minute <= 6 * 60; ++minute) {
        const double x = day + 0.375 + minute / 1440.0;
        wave->appendPoint(x, 20 + 8 * std::sin(minute / 30.0));
        ramp->appendPoint(x, 10 + minute / 24.0);
    }
    graph.xAxis().setLabelFormat("hh:nn");
    graph.yAxis().setLabelFormat(".######");

    const QImage image = graph.picture().toImage();
    ASSERT_EQ(image.size(), QSize(720, 420) * graph.devicePixelRatio());
    auto closeTo = [](QRgb pixel, const QColor& color) {
        return qAbs(qRed(pixel) - color.red()) < 40 && qAbs(qGreen(pixel) - color.green()) < 40 &&
               qAbs(qBlue(pixel) - color.blue()) < 40;
    };
    int navy = 0;
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            navy += closeTo(image.pixel(x, y), colors[1]);
            red += closeTo(image.pixel(x, y), colors[2]);
        }
    EXPECT_GT(navy, 300);
    EXPECT_GT(red, 300);
    // Hidden plots are not drawn.
    ramp->setVisible(false);
    const QImage without = graph.picture().toImage();
    int redLeft = 0;
    for (int y = 0; y < without.height(); ++y)
        for (int x = 0; x < without.width(); ++x)
            redLeft += closeTo(without.pixel(x, y), colors[2]);
    EXPECT_LT(redLeft, 20);

    // For a look by eye: TALVEX_SHOT_DIR=/some/folder keeps the picture.
    const QString shots = qEnvironmentVariable("TALVEX_SHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        graph.setParent(&window);
        auto* legend = new GraphLegend(graph, &window);
        legend->setMaximumWidth(150);
        legend->showPlot(*ramp, "Flow", 3);
        legend->showPlot(*wave, "Temperature", 2);
        layout->addWidget(&graph);
        layout->addWidget(legend);
        window.resize(900, 440);
        window.show();
        QCoreApplication::processEvents();
        window.grab().save(QDir(shots).filePath("graph-with-legend.png"));
        graph.setParent(nullptr);
    }
}
