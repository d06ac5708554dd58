/*
 * Tests DownloadGraph and the graph-date readers. RecordFixture builds a three-record grid in the
 * date layout of one GraphDateRule, and DownloadTab owns a PlotGraph, its legend and a
 * DownloadGraph bound to both. Each test selects cells, calls ID_Graph, and checks the plots,
 * legend entries, colours and saved range that result. Later tests cover the failure on an
 * unreadable date, colour cycling and ID_DLClear, the per-model sub-tab bound, legend-driven
 * visibility and printing through a scripted printer. The last test calls readGraphDate,
 * readGraphTime and readGraphXText directly on text written the way records write it.
 */
#include "windows/framework/graphs/downloadgraph.h"

#include "app/programstate.h"
#include "platform/graph/graphformats.h"
#include "platform/graph/graphlegend.h"
#include "platform/grid/recordgrid.h"
#include "platform/printer.h"
#include "windows/framework/graphs/graphdates.h"
#include "windows/framework/profile/windowprofile.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace talvex;
using namespace talvex::windows;

namespace {

// Builds a moment in December 2026, so a test can compare a plotted x with dateTimeSerial of the
// same moment.
QDateTime at(int day, int hour, int minute) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute));
}

// A record grid of three records: the date and time cells as a model writes them, then the
// columns "Mass" and "Flow".
struct RecordFixture {
    // Row 0 is the fixed header row, and records fill rows 1 to 3, so header text names each plot.
    platform::RecordGrid grid;
    // Record r takes times[r - 1]. Two fall on the 9th and one on the 10th, so both the date and
    // the time part affect x.
    QList<QDateTime> times = {at(9, 17, 7), at(9, 18, 0), at(10, 6, 30)};

    // Only column 0 depends on the rule. DateTime writes a plain MM/dd/yyyy date, InnerDateTime
    // puts that date in quotes, Column2DateTime writes a label S1 to S3 and moves the date to
    // column 2, and TextColumn0 writes date and time together. Column 1 always holds the time.
    RecordFixture(GraphDateRule rule) {
        grid.setCols(5);
        grid.setRows(4);
        grid.setFixedRows(1);
        const QStringList heads = {"Date", "Time", "Day", "Mass", "Flow"};
        for (int c = 0; c < 5; ++c)
            grid.setTextMatrix(0, c, heads[c]);
        for (int r = 1; r <= 3; ++r) {
            const QDateTime& t = times[r - 1];
            const QString date = t.toString(QStringLiteral("MM/dd/yyyy"));
            QString cell0 = date;
            if (rule == GraphDateRule::InnerDateTime)
                cell0 = "\"" + date + "\"";
            else if (rule == GraphDateRule::Column2DateTime)
                cell0 = QStringLiteral("S%1").arg(r);
            else if (rule == GraphDateRule::TextColumn0)
                cell0 = t.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
            grid.setTextMatrix(r, 0, cell0);
            grid.setTextMatrix(r, 1, t.toString(QStringLiteral("HH:mm:ss")));
            // The Day column holds the date only under Column2DateTime and is empty for every
            // other rule.
            grid.setTextMatrix(r, 2, rule == GraphDateRule::Column2DateTime ? date : QString());
            // Mass gets 10, 20 and 30. Flow gets " 1.5", " 2.5" and " 3.5" with a leading space,
            // which GraphY keeps as it stands.
            grid.setTextMatrix(r, 3, QString::number(r * 10));
            grid.setTextMatrix(r, 4, QStringLiteral(" %1.5").arg(r));
        }
    }
    // Row and col are one corner and rowSel and colSel the other, so a test can pass the corners
    // in either order.
    void select(int row, int col, int rowSel, int colSel) {
        grid.setRow(row);
        grid.setCol(col);
        grid.setRowSel(rowSel);
        grid.setColSel(colSel);
    }
};

// InitPlotColors is called before the DownloadGraph is built, so app::PlotColors is filled by the
// time plots take their colours.
struct DownloadTab {
    platform::PlotGraph CWGraph2;
    // CWGraph2 is declared first, so it is constructed before the legend that is bound to it.
    platform::GraphLegend ListView2{CWGraph2};
    std::unique_ptr<DownloadGraph> graph;
    // Passed by reference to ID_Graph. The tests show it is set to the graph's ranges on success
    // and left as it was on failure.
    platform::GraphRanges DownloadGraphRange;
    DownloadTab() {
        app::InitPlotColors();
        graph = std::make_unique<DownloadGraph>(CWGraph2, ListView2);
    }
};

} // namespace

// Besides each model's date rule, the test checks three more things: graphKindBound is 4 for
// "6650" and 2 for every other model listed, the pump pause is 10 ms for models starting "66"
// other than "6630", and realTimeYFormat is set for the "33" models.
TEST(DownloadGraph, EachModelsDateRuleComesFromItsProfile) {
    const QList<std::pair<const char*, GraphDateRule>> rules = {
        {"3310", GraphDateRule::DateTime},         {"3315", GraphDateRule::DateTime},
        {"3350", GraphDateRule::DateTime},         {"5110", GraphDateRule::DateTime},
        {"5125", GraphDateRule::DateTime},         {"5130", GraphDateRule::DateTime},
        {"6650", GraphDateRule::DateTime},         {"5120D", GraphDateRule::InnerDateTime},
        {"5120FRM", GraphDateRule::InnerDateTime}, {"5120HUB", GraphDateRule::InnerDateTime},
        {"6630", GraphDateRule::Column2DateTime},  {"6610", GraphDateRule::TextColumn0},
    };
    for (const auto& [model, rule] : rules) {
        const WindowProfile* profile = windowProfile(QString::fromLatin1(model));
        ASSERT_NE(profile, nullptr) << model;
        EXPECT_EQ(profile->graphs.dateRule, rule) << model;
        EXPECT_EQ(profile->graphs.graphKindBound, QString::fromLatin1(model) == u"6650" ? 4 : 2) << model;
        const bool pause =
            QString::fromLatin1(model).startsWith(u"66") && QString::fromLatin1(model) != u"6630";
        EXPECT_EQ(profile->graphs.registerPumpPauseMs, pause ? 10 : 0) << model;
        EXPECT_EQ(profile->graphs.realTimeYFormat, QString::fromLatin1(model).startsWith(u"33")) << model;
    }
}

// Every rule is tried with the selection dragged both ways. Each time, the columns Mass and Flow
// over records 1 to 3 must give plots that take the header names, each point at its record's
// date-time serial with the cell's value.
TEST(DownloadGraph, OnePlotPerSelectedColumnAgainstTheRecordsDateTimes) {
    for (GraphDateRule rule : {GraphDateRule::DateTime, GraphDateRule::InnerDateTime,
                               GraphDateRule::Column2DateTime, GraphDateRule::TextColumn0}) {
        SCOPED_TRACE(int(rule));
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(reversed ? "dragged up and left" : "dragged down and right");
            RecordFixture records(rule);
            // Reversed puts the anchor at the bottom-right cell (3, 4) and the other corner at (1,
            // 3).
            if (reversed)
                records.select(3, 4, 1, 3);
            else
                records.select(1, 3, 3, 4);
            DownloadTab tab;
            const GraphToolResult result = tab.graph->ID_Graph(records.grid, rule, tab.DownloadGraphRange);
            ASSERT_FALSE(result.failed) << result.error.toStdString();

            ASSERT_EQ(tab.CWGraph2.plotCount(), 2);
            EXPECT_EQ(tab.CWGraph2.plot(1)->name(), "Mass");
            EXPECT_EQ(tab.CWGraph2.plot(2)->name(), "Flow");
            // Plot n takes PlotColors[n], so the first plot skips colour index 0.
            EXPECT_EQ(tab.CWGraph2.plot(1)->color(), app::PlotColors[1]);
            EXPECT_EQ(tab.CWGraph2.plot(2)->color(), app::PlotColors[2]);
            ASSERT_EQ(tab.ListView2.count(), 2);
            EXPECT_EQ(tab.ListView2.text(2), "Flow");
            // A legend swatch is one more than its plot's colour index: plot 1 uses index 1 and
            // swatch 2.
            EXPECT_EQ(tab.ListView2.swatch(1), 2);
            EXPECT_EQ(tab.ListView2.swatchColor(tab.ListView2.swatch(2)), app::PlotColors[2]);
            EXPECT_TRUE(tab.ListView2.isSelected(1));
            EXPECT_TRUE(tab.ListView2.isSelected(2));
            for (int p = 1; p <= 2; ++p) {
                const QList<QPointF>& points = tab.CWGraph2.plot(p)->points();
                ASSERT_EQ(points.size(), 3);
                for (int i = 0; i < 3; ++i) {
                    // The serial is a fractional day count, so x is compared with a tolerance.
                    EXPECT_NEAR(points[i].x(), platform::dateTimeSerial(records.times[i]), 1e-9);
                    EXPECT_EQ(points[i].y(), p == 1 ? (i + 1) * 10 : i + 1.5);
                }
            }
            // GraphY holds the texts of the last column plotted as raw strings, leading spaces
            // included.
            EXPECT_EQ(tab.graph->GraphY, (QStringList{" 1.5", " 2.5", " 3.5"}));
            EXPECT_EQ(tab.DownloadGraphRange, tab.CWGraph2.ranges());
            // The saved range must cover the first and last record's x values.
            EXPECT_LE(tab.DownloadGraphRange.xMin, platform::dateTimeSerial(records.times[0]));
            EXPECT_GE(tab.DownloadGraphRange.xMax, platform::dateTimeSerial(records.times[2]));
        }
    }
}

// A one-cell selection gives a one-point plot. A second ID_Graph adds to the plots already on the
// graph instead of replacing them.
TEST(DownloadGraph, ASingleCellGivesOnePointAndDateColumnsArePlottedToo) {
    RecordFixture records(GraphDateRule::DateTime);
    DownloadTab tab;
    records.select(2, 3, 2, 3);
    ASSERT_FALSE(tab.graph->ID_Graph(records.grid, GraphDateRule::DateTime, tab.DownloadGraphRange).failed);
    EXPECT_EQ(tab.CWGraph2.plot(1)->pointCount(), 1);

    records.select(1, 1, 3, 1); // the time column: a plot whose texts are no numbers
    ASSERT_FALSE(tab.graph->ID_Graph(records.grid, GraphDateRule::DateTime, tab.DownloadGraphRange).failed);
    EXPECT_EQ(tab.CWGraph2.plotCount(), 2);
    EXPECT_EQ(tab.CWGraph2.plot(2)->name(), "Time");
}

// A bad date in record 2 fails the second call. Neither of its two columns is plotted, and the
// first call's plot, its legend entry and the saved range all stay as they were.
TEST(DownloadGraph, ABadDateEndsTheToolAndEarlierPlotsStay) {
    const QList<std::pair<GraphDateRule, QString>> cases = {
        {GraphDateRule::DateTime, QStringLiteral("13/45/2026")},
        {GraphDateRule::DateTime, QStringLiteral("")},
        {GraphDateRule::InnerDateTime, QStringLiteral("x")},
        {GraphDateRule::InnerDateTime, QStringLiteral("12/09/2026")}, // marks missing: "2/09/202"
    };
    for (const auto& [rule, cell] : cases) {
        SCOPED_TRACE(cell.toStdString());
        RecordFixture records(rule);
        DownloadTab tab;
        records.select(1, 3, 3, 3);
        ASSERT_FALSE(tab.graph->ID_Graph(records.grid, rule, tab.DownloadGraphRange).failed);
        const platform::GraphRanges saved = tab.DownloadGraphRange;
        // Row 2's first cell is changed only after the first graph, so only the second call reads
        // the bad value.
        records.grid.setTextMatrix(2, 0, cell);
        records.select(1, 3, 3, 4);
        const GraphToolResult result = tab.graph->ID_Graph(records.grid, rule, tab.DownloadGraphRange);
        EXPECT_TRUE(result.failed);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(tab.CWGraph2.plotCount(), 1);
        EXPECT_EQ(tab.ListView2.count(), 1);
        EXPECT_EQ(tab.DownloadGraphRange, saved);
    }
}

// One record spread over 15 value columns, with column c holding the number c. Plot n takes
// PlotColors[n % 14]: plot 14 gets index 0 and swatch 1, and plot 15 gets index 1 and swatch 2.
TEST(DownloadGraph, ColoursRunByPlotCountAndClearStartsThemAgain) {
    platform::RecordGrid grid;
    grid.setCols(17);
    grid.setRows(2);
    grid.setFixedRows(1);
    grid.setTextMatrix(1, 0, QStringLiteral("12/09/2026"));
    grid.setTextMatrix(1, 1, QStringLiteral("10:00:00"));
    for (int c = 2; c < 17; ++c) {
        grid.setTextMatrix(0, c, QStringLiteral("C%1").arg(c));
        grid.setTextMatrix(1, c, QString::number(c));
    }
    grid.setRow(1);
    grid.setCol(2);
    grid.setColSel(16); // fifteen columns
    DownloadTab tab;
    const GraphToolResult result = tab.graph->ID_Graph(grid, GraphDateRule::DateTime, tab.DownloadGraphRange);
    ASSERT_FALSE(result.failed) << result.error.toStdString();
    ASSERT_EQ(tab.CWGraph2.plotCount(), 15);
    for (int n = 1; n <= 15; ++n) {
        EXPECT_EQ(tab.CWGraph2.plot(n)->color(), app::PlotColors[std::size_t(n % 14)]) << n;
        EXPECT_EQ(tab.ListView2.swatch(n), n % 14 + 1) << n;
    }

    // ID_DLClear removes every plot and legend entry, so the next plot takes colour index 1 again.
    tab.graph->ID_DLClear();
    EXPECT_EQ(tab.CWGraph2.plotCount(), 0);
    EXPECT_EQ(tab.ListView2.count(), 0);
    grid.setCol(5);
    ASSERT_FALSE(tab.graph->ID_Graph(grid, GraphDateRule::DateTime, tab.DownloadGraphRange).failed);
    EXPECT_EQ(tab.CWGraph2.plot(1)->color(), app::PlotColors[1]);
    EXPECT_EQ(tab.ListView2.count(), 1);
}

// The ID_Graph overload given a sub-tab and a profile's graph settings draws nothing past
// graphKindBound. With "3310" (bound 2), tab 2 draws and tabs 3 and 4 do not. With "6650" (bound
// 4), tab 4 draws and tab 5 does not.
TEST(DownloadGraph, NothingOnASubTabPastTheModelsBound) {
    RecordFixture records(GraphDateRule::DateTime);
    records.select(1, 3, 3, 3);
    const struct {
        const char* model;
        int subTab;
        int plots;
    } cases[] = {{"3310", 2, 1}, {"3310", 3, 0}, {"3310", 4, 0}, {"6650", 4, 1}, {"6650", 5, 0}};
    for (const auto& c : cases) {
        DownloadTab tab;
        const WindowProfile* profile = windowProfile(QString::fromLatin1(c.model));
        tab.graph->ID_Graph(c.subTab, &records.grid, profile->graphs, tab.DownloadGraphRange);
        EXPECT_EQ(tab.CWGraph2.plotCount(), c.plots) << c.model << " tab " << c.subTab;
    }
}

// Deselecting a legend entry hides and disables its plot, and reselecting it shows and enables the
// plot again. The enabled state of a plot whose entry stays selected is left alone.
TEST(DownloadGraph, TheLegendSelectionDecidesWhichPlotsShow) {
    RecordFixture records(GraphDateRule::DateTime);
    // Columns 1 to 4 give four plots: Time, Day, Mass and Flow.
    records.select(1, 1, 3, 4);
    DownloadTab tab;
    ASSERT_FALSE(tab.graph->ID_Graph(records.grid, GraphDateRule::DateTime, tab.DownloadGraphRange).failed);
    ASSERT_EQ(tab.CWGraph2.plotCount(), 4);
    tab.CWGraph2.plot(4)->setEnabled(false); // untouched while its entry stays selected
    tab.ListView2.setSelected(2, false);
    tab.graph->ApplyLegendSelection();
    EXPECT_TRUE(tab.CWGraph2.plot(1)->isVisible());
    EXPECT_FALSE(tab.CWGraph2.plot(2)->isVisible());
    EXPECT_FALSE(tab.CWGraph2.plot(2)->isEnabled());
    EXPECT_FALSE(tab.CWGraph2.plot(4)->isEnabled());
    tab.ListView2.setSelected(2, true);
    tab.graph->ApplyLegendSelection();
    EXPECT_TRUE(tab.CWGraph2.plot(2)->isVisible());
    EXPECT_TRUE(tab.CWGraph2.plot(2)->isEnabled());
}

TEST(DownloadGraph, PrintDrawsTheGraphsPictureAtThePagesTopLeft) {
    RecordFixture records(GraphDateRule::DateTime);
    records.select(1, 3, 3, 3);
    DownloadTab tab;
    tab.CWGraph2.resize(400, 300);
    ASSERT_FALSE(tab.graph->ID_Graph(records.grid, GraphDateRule::DateTime, tab.DownloadGraphRange).failed);
    platform::ScriptedPrinter printer;
    // The override routes ID_Print to the scripted printer. With no answer queued, the print
    // dialog counts as cancelled.
    platform::PrinterSeam::Override usePrinter(printer);
    EXPECT_FALSE(tab.graph->ID_Print(nullptr)); // cancelled
    EXPECT_TRUE(printer.pages.isEmpty());

    // A queued true answer accepts the dialog, so one page is printed.
    printer.answers << true;
    ASSERT_TRUE(tab.graph->ID_Print(nullptr));
    ASSERT_EQ(printer.pages.size(), 1);
    // Both images are converted to RGB32 so they can be compared pixel for pixel.
    const QImage picture = tab.CWGraph2.picture().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(400, 300));
    const QImage page = printer.pages[0];
    EXPECT_EQ(page.copy(QRect(QPoint(0, 0), picture.size())), picture);
    // The point (450, 350) lies past the graph's 400 by 300 picture, so it must stay white.
    EXPECT_EQ(page.pixel(450, 350), QColor(Qt::white).rgb()); // nothing beyond it
}

// readGraphDate accepts month-first dates with slashes or dashes, padding spaces, single-digit
// days, ISO order and two-digit years ("99" reads as 1999, "26" as 2026). It rejects month 13,
// empty text, a trailing time and words. readGraphTime returns the fraction of a day: 6:00 is
// 0.25, 6 PM is 0.75 and 12 AM is 0. readGraphXText takes either a serial number or a date
// followed by a time.
TEST(GraphDates, DatesAndTimesAsTheRecordsWriteThem) {
    const double dec9 = platform::dateTimeSerial(QDateTime(QDate(2026, 12, 9), QTime(0, 0)));
    const QList<std::pair<QString, std::optional<double>>> dates = {
        {"12/09/2026", dec9},
        {" 12/9/2026 ", dec9},
        {"12/09/26", dec9},
        {"12-09-2026", dec9},
        {"2026-12-09", dec9},
        {"12/09/99", platform::dateTimeSerial(QDateTime(QDate(1999, 12, 9), QTime()))},
        {"13/09/2026", {}},
        {"", {}},
        {"12/09/2026 10:00", {}},
        {"abc", {}},
    };
    for (const auto& [text, expected] : dates)
        EXPECT_EQ(readGraphDate(text), expected) << text.toStdString();
    const QList<std::pair<QString, std::optional<double>>> times = {
        {"06:00:00", 0.25}, {"6:00", 0.25}, {"6:00 PM", 0.75}, {"12:00:00 AM", 0.0},
        {"25:00", {}},      {"", {}},       {"6", {}},
    };
    for (const auto& [text, expected] : times)
        EXPECT_EQ(readGraphTime(text), expected) << text.toStdString();
    EXPECT_EQ(readGraphXText(QStringLiteral("46365.5")), 46365.5);
    EXPECT_EQ(readGraphXText(QStringLiteral("12/09/2026 06:00:00")), dec9 + 0.25);
    EXPECT_EQ(readGraphXText(QStringLiteral("12/09/2026 noon")), std::nullopt);
}
