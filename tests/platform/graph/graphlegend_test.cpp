/*
 * Tests the legend list shown beside a plot graph. Each entry holds a text, a swatch number and a
 * Plot, and a plot is visible exactly while it has an entry. Entries are numbered from 1, and
 * entryOf returns 0 for no entry. The tests check swatch colours against the graph's colour table,
 * show and hide plots in fixed and then random order, and click entries in a shown widget to
 * toggle their selection.
 */
#include "platform/graph/graphlegend.h"

#include "platform/graph/plotgraph.h"
#include "testcolors.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace talvex::platform;

namespace {

// Samples the centre of a 16x16 rendering, away from the frame drawn around the swatch.
QColor iconColor(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage().pixelColor(8, 8);
}

} // namespace

TEST(GraphLegend, EntriesCarryTheSwatchOfTheirColourIndex) {
    PlotGraph graph;
    graph.setColorTable(testColors());
    GraphLegend legend(graph);
    struct Case {
        int swatch;
        size_t colour;
    };
    // Swatch n takes table colour n-1, and swatch 15 wraps back to the first colour, like swatch
    // 1.
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{14, 13}, Case{15, 0}}) {
        const int position = legend.addEntry(QString("s%1").arg(c.swatch), c.swatch, nullptr);
        // addEntry returns the new entry's 1-based position, which equals the count, so the list
        // item for it is at position - 1.
        EXPECT_EQ(position, legend.count());
        EXPECT_EQ(legend.swatch(position), c.swatch);
        EXPECT_EQ(legend.swatchColor(c.swatch), graph.colorTable()[c.colour]) << c.swatch;
        EXPECT_EQ(iconColor(legend.item(position - 1)->icon()).rgb(), graph.colorTable()[c.colour].rgb())
            << c.swatch;
    }
    // White and black swatches keep a visible frame.
    const QImage white = GraphLegend::swatchIcon(Qt::white).pixmap(16, 16).toImage();
    // The corner pixel of a white swatch is not white, which shows the frame.
    EXPECT_NE(white.pixelColor(0, 0), QColor(Qt::white));
}

TEST(GraphLegend, APlotIsVisibleExactlyWhenItHasAnEntryFoundByThePlotNotItsName) {
    PlotGraph graph;
    GraphLegend legend(graph);
    // Equal names and names that start other names: only the plot tells them apart.
    const QStringList names = {"NO", "NO2", "NO", "NOx", "CO"};
    QList<Plot*> plots;
    for (const QString& name : names) {
        Plot* plot = graph.addPlot();
        plot->setName(name);
        plot->setVisible(false);
        plots << plot;
    }
    // For each plot, compares its visibility with whether entryOf finds an entry, and checks that
    // entry's plot and text. It then checks that the number of entries equals the number of
    // visible plots.
    auto check = [&](const char* step) {
        for (int p = 0; p < plots.size(); ++p) {
            const int entry = legend.entryOf(plots[p]);
            EXPECT_EQ(plots[p]->isVisible(), entry != 0) << step << " plot " << p + 1;
            if (entry != 0) {
                EXPECT_EQ(legend.plot(entry), plots[p]) << step;
                EXPECT_EQ(legend.text(entry), names[p]) << step;
            }
        }
        EXPECT_EQ(legend.count(),
                  std::count_if(plots.begin(), plots.end(), [](Plot* p) { return p->isVisible(); }));
    };

    // The second "NO" plot is shown first, so it takes entry 1.
    EXPECT_TRUE(legend.showPlot(*plots[2], names[2], 3));
    EXPECT_TRUE(legend.showPlot(*plots[0], names[0], 1));
    EXPECT_FALSE(legend.showPlot(*plots[0], names[0], 1)); // already shown: no second entry
    EXPECT_EQ(legend.text(1), "NO");
    EXPECT_EQ(legend.plot(1), plots[2]); // entries in the order the plots were shown
    EXPECT_TRUE(legend.hidePlot(*plots[2]));
    EXPECT_EQ(legend.plot(1), plots[0]); // the entry of the other "NO" stays
    // Hiding a plot that has no entry returns false and changes nothing.
    EXPECT_FALSE(legend.hidePlot(*plots[2]));
    check("fixed steps");

    // A fixed seed makes the 200 random show and hide steps the same on every run.
    QRandomGenerator random(14);
    for (int step = 0; step < 200; ++step) {
        const int p = int(random.bounded(plots.size()));
        if (random.bounded(2))
            legend.showPlot(*plots[p], names[p], p + 1);
        else
            legend.hidePlot(*plots[p]);
    }
    check("random steps");

    // Hidden plots keep their points; a cleared plot keeps its entry.
    legend.showPlot(*plots[4], names[4], 5);
    plots[4]->appendPoint(1, 2);
    plots[4]->clearData();
    EXPECT_NE(legend.entryOf(plots[4]), 0);
    legend.hidePlot(*plots[1]);
    // A point appended to a hidden plot stays after a second hide, so pointCount is 1.
    plots[1]->appendPoint(1, 2);
    legend.hidePlot(*plots[1]);
    EXPECT_EQ(plots[1]->pointCount(), 1);
}

TEST(GraphLegend, ClicksToggleSelectionAndRaiseClick) {
    PlotGraph graph;
    GraphLegend legend(graph);
    // Sized so all three entries can be seen and clicked.
    legend.resize(200, 200);
    for (int n = 1; n <= 3; ++n) {
        legend.addEntry(QString("plot %1").arg(n), n + 1, graph.addPlot());
        // All entries start selected, so the first click on one deselects it.
        legend.setSelected(n, true);
    }
    legend.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&legend));
    QSignalSpy clicks(&legend, &GraphLegend::Click);

    const QPoint second = legend.visualItemRect(legend.item(1)).center();
    // Clicking entry 2 raises Click once and toggles only that entry; the second click selects it
    // again.
    QTest::mouseClick(legend.viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(legend.isSelected(1));
    EXPECT_FALSE(legend.isSelected(2));
    EXPECT_TRUE(legend.isSelected(3));
    QTest::mouseClick(legend.viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_TRUE(legend.isSelected(2));

    // Removing all plots leaves entries without a plot until the legend is cleared too.
    graph.removeAllPlots();
    // Entries survive removeAllPlots, now with a null plot.
    EXPECT_EQ(legend.plot(1), nullptr);
    // Removing entry 2 moves the later entries up, so old entry 3 becomes entry 2.
    legend.removeEntry(2);
    EXPECT_EQ(legend.text(2), "plot 3");
    legend.clear();
    EXPECT_EQ(legend.count(), 0);
    // After clear, asking for a missing entry gives empty text and not selected instead of
    // failing.
    EXPECT_EQ(legend.text(1), "");
    EXPECT_FALSE(legend.isSelected(1));
}
