// The tab handlers wired into real model windows: tool bars and timers per main tab and
// sub-tab, the opening tabs, the re-selection of the current main tab and failed windows.
#include "displayfixture.h"

#include "platform/beep.h"
#include "platform/graph/plotgraph.h"
#include "platform/toolbar/toolbarhost.h"

#include <QTabWidget>
#include <QTimer>

using namespace talvex;
using namespace talvex::windows;

namespace {

class TabHandling : public talvex::testing::ModelWindowTest {
protected:
    QStringList visibleBars() const {
        QStringList shown;
        for (const QString& name : window->ATB1()->barNames())
            if (window->ATB1()->barVisible(name))
                shown << name;
        return shown;
    }
    bool timer1() const { return window->Timer1()->isActive(); }
    bool timer2() const { return window->Timer2()->isActive(); }
};

TEST_F(TabHandling, ToolBarsAndTimersPerMainTabAndSubTab) {
    struct Row {
        int main;
        int sub; // selected first when main is 0
        QStringList bars;
        bool timer1, timer2;
    };
    struct Model {
        const char* model;
        QList<Row> rows;
    };
    const QStringList down{"Down Load"}, graph{"Down Load Graph"}, storage{"Storage"};
    const Model models[] = {
        {"3310",
         {{0, 0, down, false, false},
          {0, 3, graph, false, false},
          {0, 4, storage, false, false},
          {1, 0, {"Registers"}, false, false},
          {2, 0, {"Active Graph"}, true, false},
          {3, 0, {"Blank"}, false, true},
          {0, 0, down, false, false}}},
        {"5125",
         {{0, 2, down, false, false},
          {4, 0, {"Filter List"}, false, false},
          {3, 0, {"Blank"}, false, true},
          {2, 0, {"Active Graph"}, true, false},
          {0, 3, graph, false, false},
          {1, 0, {"Registers"}, false, false}}},
        // Graph and storage sub-tabs 5 and 6; "Blank" on the Key Pad tab.
        {"6610",
         {{0, 3, down, false, false},
          {0, 5, graph, false, false},
          {0, 6, storage, false, false},
          {3, 0, {"Blank"}, false, true},
          {2, 0, {"Active Graph"}, true, false}}},
        {"6650",
         {{0, 1, down, false, false},
          {0, 5, graph, false, false},
          {3, 0, {"Blank"}, false, true},
          {0, 6, storage, false, false}}},
    };
    for (const Model& m : models) {
        open(QString::fromLatin1(m.model));
        for (const Row& row : m.rows) {
            SCOPED_TRACE(std::string(m.model) + " tab " + std::to_string(row.main) + "/" +
                         std::to_string(row.sub));
            if (row.main == 0) {
                ASSERT_TRUE(window->selectTab(TabControl::Main, 0));
                ASSERT_TRUE(window->selectTab(TabControl::Kinds, row.sub));
            } else {
                ASSERT_TRUE(window->selectTab(TabControl::Main, row.main));
            }
            EXPECT_EQ(visibleBars(), row.bars);
            EXPECT_EQ(timer1(), row.timer1);
            EXPECT_EQ(timer2(), row.timer2);
        }
    }
}

TEST_F(TabHandling, OpeningTabsGetTheirBarsOnlyAndTheMainTabFollowsTheSubTab) {
    for (const char* model : {"3310", "5120HUB", "5125", "6630", "6650"}) {
        SCOPED_TRACE(model);
        open(QString::fromLatin1(model));
        EXPECT_FALSE(timer1());
        EXPECT_FALSE(timer2());
        EXPECT_TRUE(link->requests.isEmpty());
    }
    // The 3310 opens on the real-time graph over the storage sub-tab: its bar only.
    open("3310");
    EXPECT_EQ(visibleBars(), QStringList{"Active Graph"});
    EXPECT_FALSE(timer1());
    // Back on the main tab with the storage sub-tab on show: "Storage", and no second read.
    ASSERT_TRUE(window->selectTab(TabControl::Kinds, 0));
    ASSERT_TRUE(window->selectTab(TabControl::Kinds, 4));
    const int requests = int(link->requests.size());
    EXPECT_GT(requests, 0);
    ASSERT_TRUE(window->selectTab(TabControl::Main, 1));
    ASSERT_TRUE(window->selectTab(TabControl::Main, 0));
    EXPECT_EQ(visibleBars(), QStringList{"Storage"});
    EXPECT_EQ(link->requests.size(), requests);
}

TEST_F(TabHandling, ClickOnTheCurrentMainTabAppliesItAgainWhereTheProfileSaysSo) {
    for (const auto& [model, reapplies] : {std::pair{"3310", true}, std::pair{"5125", false}}) {
        SCOPED_TRACE(model);
        open(QString::fromLatin1(model));
        ASSERT_TRUE(window->selectTab(TabControl::Main, 2));
        window->Timer1()->stop();
        window->ATB1()->setBarVisible("Registers", true);
        emit window->SSTab1()->tabBarClicked(2);
        EXPECT_EQ(timer1(), reapplies);
        EXPECT_EQ(window->ATB1()->barVisible("Registers"), !reapplies);
    }
}

TEST_F(TabHandling, FailedWindowsIgnoreTabsExceptWhereTheProfileSaysOtherwise) {
    open("3310");
    window->DisplayFailed = true;
    ASSERT_TRUE(window->selectTab(TabControl::Main, 3));
    EXPECT_FALSE(timer2());
    EXPECT_EQ(visibleBars(), QStringList{"Active Graph"}) << "the opening bar stays";

    open("6610");
    window->DisplayFailed = true;
    ASSERT_TRUE(window->selectTab(TabControl::Main, 2));
    EXPECT_TRUE(timer1());

    // The 5120FRM reads its storage pointers on a failed window too; the 5120D does not.
    for (const auto& [model, reads] : {std::pair{"5120FRM", true}, std::pair{"5120D", false}}) {
        SCOPED_TRACE(model);
        open(QString::fromLatin1(model));
        window->DisplayFailed = true;
        ASSERT_TRUE(window->selectTab(TabControl::Kinds, 0));
        ASSERT_TRUE(window->selectTab(TabControl::Kinds, 4));
        EXPECT_EQ(!link->requests.isEmpty(), reads);
    }
}

// Undo on the real-time graph returns to the view shown when the "Real time Graph" tab was
// last entered, as long as no zoom saved another; it stays there when pressed again.
TEST_F(TabHandling, RealTimeUndoReturnsToTheViewShownOnEnteringTheTab) {
    platform::CountingBeeper beeper;
    platform::BeepSeam::Override useBeeper{beeper};
    constexpr double kDay = 46365; // 9 December 2026
    for (const char* model : {"3310", "5120FRM", "5120D", "5110", "6650"}) {
        SCOPED_TRACE(model);
        open(QString::fromLatin1(model));
        platform::PlotGraph& graph = *window->CWGraph1();
        ASSERT_TRUE(window->selectTab(TabControl::Main, 1));
        ASSERT_TRUE(graph.setRanges({kDay, kDay + 1, 0, 50}));
        ASSERT_TRUE(window->selectTab(TabControl::Main, 2));
        const platform::GraphRanges entered = graph.ranges();
        // New points rescale the graph after the tab was entered.
        ASSERT_TRUE(graph.setRanges({kDay + 0.5, kDay + 0.75, 10, 20}));

        beeper.count = 0;
        ASSERT_TRUE(window->pressTool("ID_AGUndoZoom"));
        EXPECT_EQ(graph.ranges(), entered);
        ASSERT_TRUE(window->pressTool("ID_AGUndoZoom"));
        EXPECT_EQ(graph.ranges(), entered);
        EXPECT_EQ(window->messageList(), QStringList());
        EXPECT_EQ(beeper.count, 0);

        // Entering the tab again keeps the view shown then.
        ASSERT_TRUE(window->selectTab(TabControl::Main, 0));
        ASSERT_TRUE(graph.setRanges({kDay + 2, kDay + 3, -5, 5}));
        ASSERT_TRUE(window->selectTab(TabControl::Main, 2));
        const platform::GraphRanges again = graph.ranges();
        ASSERT_NE(again, entered);
        ASSERT_TRUE(graph.setRanges({kDay, kDay + 0.1, 0, 1}));
        ASSERT_TRUE(window->pressTool("ID_AGUndoZoom"));
        EXPECT_EQ(graph.ranges(), again);
        window->Timer1()->stop();
    }
}

} // namespace
