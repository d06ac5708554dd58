/*
 * Tests RealTimeGraph's poll against a ScriptedLink and a FakeClock. RealTimeTab builds the tab
 * with one hidden plot per List4 name, and poll runs one RealTimePoll to its end. Each poll moves
 * PlotIndex on to the next ticked register, wrapping past the end, and sends one AREG request for
 * it. A numeric reply adds a point at the clock's time, and the first one shows the plot and
 * appends its legend entry. expectInvariant checks that a plot is visible exactly when the legend
 * has an entry for it.
 */
#include "windows/framework/graphs/realtimegraph.h"

#include "app/programstate.h"
#include "platform/clock.h"
#include "platform/graph/graphformats.h"
#include "platform/graph/graphlegend.h"
#include "platform/graph/plotgraph.h"
#include "platform/grid/checklist.h"
#include "support/scriptedlink.h"
#include "support/taskrun.h"
#include "windows/framework/requests/requestqueue.h"

#include <gtest/gtest.h>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::ScriptedLink;

namespace {

// The real-time tab as Display leaves it: one hidden plot per register in its colour, the
// names in List4, nothing ticked.
struct RealTimeTab {
    platform::PlotGraph CWGraph1;
    platform::GraphLegend ListView1{CWGraph1};
    platform::CheckList List4;
    ScriptedLink link;
    RequestQueue requests{link};
    platform::FakeClock clock;
    // Declared after clock, so the override is given a constructed clock. Points then take their x
    // from the fake clock.
    platform::ClockSeam::Override useClock{clock};
    std::unique_ptr<RealTimeGraph> graph;

    explicit RealTimeTab(const QStringList& names) {
        app::InitPlotColors();
        graph = std::make_unique<RealTimeGraph>(CWGraph1, ListView1, List4, requests);
        for (int p = 1; p <= names.size(); ++p) {
            List4.AddItem(names[p - 1]);
            platform::Plot* plot = CWGraph1.addPlot();
            // Colour index p - 1 means register 15 gets index 14, which the tests show shares plot
            // 1's colour.
            plot->setColorIndex(p - 1);
            plot->setVisible(false);
        }
    }
    // Names are padded with spaces, and the legend shows them trimmed.
    static QStringList numbered(int count) {
        QStringList names;
        for (int i = 1; i <= count; ++i)
            names << QStringLiteral(" Register %1 ").arg(i);
        return names;
    }
    // List4 counts from 0 while registers count from 1.
    void tick(std::initializer_list<int> registers, bool ticked = true) {
        for (int r : registers)
            List4.setSelected(r - 1, ticked);
    }
    // The operator clicks entry r - 1 (its tick flips) and the list raises Click.
    void click(int r) {
        List4.setSelected(r - 1, !List4.Selected(r - 1));
        List4.setListIndex(r - 1);
        graph->ClearUntickedPlot();
    }
    // Queues one scripted exchange: the request must be "AREG r", the reply text comes back, and
    // value is the read result.
    void serve(int r, const QString& value, const QString& reply = QStringLiteral("OK")) {
        ScriptedLink::Step step;
        step.request = QStringLiteral("AREG %1").arg(r);
        step.reply = reply;
        step.prcValue = value;
        link.then(step);
    }
    // One tick per register given, each read served with `value`.
    void pollServed(std::initializer_list<int> registers, const QString& value = QStringLiteral("1")) {
        for (int r : registers)
            serve(r, value);
        for (std::size_t i = 0; i < registers.size(); ++i)
            poll();
    }
    // One tick, run to its end.
    bool poll() { return talvex::testing::finishTask(graph->RealTimePoll()); }
    platform::Plot& plot(int r) { return *CWGraph1.plot(r); }
    // The legend's texts in order.
    QStringList legend() const {
        QStringList texts;
        for (int e = 1; e <= ListView1.count(); ++e)
            texts << ListView1.text(e);
        return texts;
    }
    // A plot shows exactly when the legend holds its entry.
    void expectInvariant() {
        // entryOf returns 0 for a plot with no legend entry.
        for (int p = 1; p <= CWGraph1.plotCount(); ++p)
            EXPECT_EQ(plot(p).isVisible(), ListView1.entryOf(&plot(p)) != 0) << "plot " << p;
    }
};

} // namespace

// With registers 3 and 6 ticked out of 8, the turns alternate. PlotIndex ends on the register just
// polled, and each register collects two points.
TEST(RealTimeGraph, TheTicksAreVisitedInTurnOneRequestPerTick) {
    RealTimeTab tab(RealTimeTab::numbered(8));
    tab.tick({3, 6});
    struct Expected {
        const char* request;
        int plotIndexAfter;
    };
    const QList<Expected> ticks = {{"AREG 3", 3}, {"AREG 6", 6}, {"AREG 3", 3}, {"AREG 6", 6}};
    for (const Expected& e : ticks) {
        // mid(5) takes the number after "AREG ".
        const int r = QString::fromLatin1(e.request).mid(5).toInt();
        tab.serve(r, QStringLiteral("1"));
        const qsizetype before = tab.link.requests.size();
        EXPECT_TRUE(tab.poll());
        ASSERT_EQ(tab.link.requests.size(), before + 1);
        EXPECT_EQ(tab.link.requests.last(), e.request);
        EXPECT_EQ(tab.graph->PlotIndex, e.plotIndexAfter);
    }
    EXPECT_TRUE(tab.link.unexpected.isEmpty());
    EXPECT_EQ(tab.plot(3).pointCount(), 2);
    EXPECT_EQ(tab.plot(6).pointCount(), 2);
}

// Register 2 is read first although 15 was ticked first, because turns run upward. After two 1000
// ms advances, the first point sits two seconds before now, and " 12.5 " reads as 12.5 once
// trimmed.
TEST(RealTimeGraph, TheFirstReadingShowsThePlotAndAppendsItsLegendEntry) {
    RealTimeTab tab(RealTimeTab::numbered(16));
    tab.tick({15, 2});
    tab.serve(2, QStringLiteral("10"));
    tab.poll();
    tab.clock.advanceMs(1000);
    tab.serve(15, QStringLiteral(" 12.5 "));
    tab.poll();
    tab.clock.advanceMs(1000);
    tab.serve(2, QStringLiteral("11"));
    tab.poll();

    EXPECT_EQ(tab.legend(), (QStringList{"Register 2", "Register 15"}));
    EXPECT_EQ(tab.ListView1.swatch(1), 2);
    EXPECT_EQ(tab.ListView1.swatch(2), 1); // colours repeat every 14 registers
    EXPECT_EQ(tab.ListView1.swatchColor(tab.ListView1.swatch(2)), tab.plot(15).color());
    EXPECT_EQ(tab.plot(15).color(), tab.plot(1).color());
    const double now = platform::dateTimeSerial(tab.clock.now());
    const double second = 1.0 / 86400;
    ASSERT_EQ(tab.plot(2).pointCount(), 2);
    EXPECT_NEAR(tab.plot(2).points()[0].x(), now - 2 * second, 1e-9);
    EXPECT_EQ(tab.plot(2).points()[1].y(), 11);
    EXPECT_EQ(tab.plot(15).points().value(0).y(), 12.5);
    tab.expectInvariant();
}

// A reply other than OK gives no point even when it carries a value, and so do empty text, words
// and a comma decimal. Register 1 stays hidden and out of the legend, but its turns still come
// round.
TEST(RealTimeGraph, ARegisterWithoutANumberGetsNoPointAndTheOthersKeepTheirTurns) {
    struct Case {
        const char* reply;
        const char* value;
    };
    const QList<Case> cases = {{"Time Out", "3"}, {"SE", ""},    {"Error", ""},
                               {"OK", ""},        {"OK", "abc"}, {"OK", "1,5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reply) + " '" + c.value + "'");
        RealTimeTab tab(RealTimeTab::numbered(4));
        tab.tick({1, 4});
        tab.serve(1, QString::fromLatin1(c.value), QString::fromLatin1(c.reply));
        tab.serve(4, QStringLiteral("2.5"));
        tab.serve(1, QString::fromLatin1(c.value), QString::fromLatin1(c.reply));
        for (int i = 0; i < 3; ++i)
            tab.poll();
        EXPECT_EQ(tab.link.requests, (QStringList{"AREG 1", "AREG 4", "AREG 1"}));
        EXPECT_EQ(tab.plot(1).pointCount(), 0);
        EXPECT_FALSE(tab.plot(1).isVisible());
        EXPECT_EQ(tab.plot(4).pointCount(), 1);
        EXPECT_EQ(tab.legend(), QStringList{"Register 4"});
        tab.expectInvariant();
    }
}

// Unticking through click empties the plot at once, while the next poll hides it and drops its
// entry. Clicking register 3 twice ticks and then unticks it, so that pair has no effect.
TEST(RealTimeGraph, UntickingClearsAtOnceAndHidesAtTheNextPass) {
    RealTimeTab tab(RealTimeTab::numbered(3));
    tab.tick({1, 2});
    tab.pollServed({1, 2});
    ASSERT_EQ(tab.legend(), (QStringList{"Register 1", "Register 2"}));

    tab.click(1); // untick register 1
    EXPECT_EQ(tab.plot(1).pointCount(), 0);
    EXPECT_TRUE(tab.plot(1).isVisible()); // the poll hides it
    tab.click(3);                         // ticking changes nothing here
    tab.click(3);
    tab.serve(2, "3");
    tab.poll(); // passes over 3 and 1, polls 2
    EXPECT_FALSE(tab.plot(1).isVisible());
    EXPECT_EQ(tab.legend(), QStringList{"Register 2"});
    tab.expectInvariant();

    // Ticked again after it was hidden: a new line and a new entry at the legend's end.
    tab.tick({1});
    tab.serve(1, "4");
    tab.poll();
    EXPECT_EQ(tab.legend(), (QStringList{"Register 2", "Register 1"}));
    EXPECT_EQ(tab.plot(1).pointCount(), 1);
    tab.expectInvariant();
}

// After unticking everything, a poll sends nothing and returns false, and every plot is hidden.
TEST(RealTimeGraph, WithNothingTickedATickHidesEveryPlotAndSendsNothing) {
    RealTimeTab tab(RealTimeTab::numbered(5));
    tab.tick({2, 5});
    tab.pollServed({2, 5});
    tab.tick({2, 5}, false);
    EXPECT_FALSE(tab.poll());
    EXPECT_EQ(tab.link.requests.size(), 2);
    EXPECT_TRUE(tab.legend().isEmpty());
    tab.expectInvariant();
    EXPECT_EQ(tab.graph->PlotIndex, 1); // 0, then five entries and one more passed over
}

// Two plots share the name "Flow", so legend entries must be matched to plots by identity.
// Dropping register 3 leaves register 1's entry in place.
TEST(RealTimeGraph, EqualNamesAndPrefixesKeepTheirOwnLegendEntries) {
    RealTimeTab tab({"Flow", "Flow rate", "Flow"});
    tab.tick({1, 2, 3});
    tab.pollServed({1, 2, 3});
    tab.tick({3}, false);
    tab.pollServed({1, 2, 1}); // the third passes over 3 and polls 1
    EXPECT_EQ(tab.ListView1.entryOf(&tab.plot(3)), 0);
    EXPECT_NE(tab.ListView1.entryOf(&tab.plot(1)), 0);
    EXPECT_EQ(tab.legend(), (QStringList{"Flow", "Flow rate"}));
    tab.tick({2}, false);
    tab.serve(1, "1");
    tab.poll(); // passes over 2 and 3, polls 1
    EXPECT_EQ(tab.ListView1.plot(1), &tab.plot(1));
    EXPECT_EQ(tab.legend(), QStringList{"Flow"});
    tab.expectInvariant();
}

// When pollAllowed returns false, no request is sent and PlotIndex stays at 0.
TEST(RealTimeGraph, NoRequestWhileNotAllowed) {
    RealTimeTab tab(RealTimeTab::numbered(3));
    tab.tick({2});
    tab.graph->pollAllowed = [] { return false; };
    EXPECT_FALSE(tab.poll());
    EXPECT_TRUE(tab.link.requests.isEmpty());
    EXPECT_EQ(tab.graph->PlotIndex, 0);
}

// ID_AGClear empties only the plots still ticked: register 2, unticked, keeps its point. All three
// legend entries remain.
TEST(RealTimeGraph, ClearOfTheActiveGraphEmptiesTheTickedPlotsOnly) {
    RealTimeTab tab(RealTimeTab::numbered(4));
    tab.tick({1, 2, 3});
    tab.pollServed({1, 2, 3}, "5");
    tab.tick({2}, false);
    tab.graph->ID_AGClear();
    EXPECT_EQ(tab.plot(1).pointCount(), 0);
    EXPECT_EQ(tab.plot(2).pointCount(), 1);
    EXPECT_EQ(tab.plot(3).pointCount(), 0);
    EXPECT_EQ(tab.legend().size(), 3); // entries stay
    // The next tick passes over register 4 and puts a new point on register 1's emptied line.
    tab.serve(1, "6");
    tab.poll();
    EXPECT_EQ(tab.plot(1).pointCount(), 1);
    tab.expectInvariant();
}

// The Y axis is set upright again even when the reply is Time Out and no point is added.
TEST(RealTimeGraph, EveryPollSetsTheValueAxisUprightAndPlotsKeepAtMost100000Points) {
    RealTimeTab tab(RealTimeTab::numbered(1));
    EXPECT_EQ(tab.CWGraph1.maxPoints(), 100000);
    tab.tick({1});
    tab.CWGraph1.yAxis().setReversed(true);
    tab.serve(1, "x", "Time Out");
    tab.poll();
    EXPECT_FALSE(tab.CWGraph1.yAxis().reversed());
}
