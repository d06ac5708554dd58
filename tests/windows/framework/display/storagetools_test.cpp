// The kind, storage and grid tools wired into real model windows over a scripted
// instrument: releases without a cascade, the storage tools' requests, the step amount,
// the tools that wait for a download's end, ID_Clear and ID_Copy.
#include "displayfixture.h"
#include "support/taskrun.h"

#include "platform/grid/recordgrid.h"
#include "platform/toolbar/toolbarhost.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTabWidget>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::ScriptedLink;

namespace {

class StorageTools : public talvex::testing::ModelWindowTest {
protected:
    platform::Tool& tool(const char* id) { return window->ATB1()->tools(QString::fromLatin1(id)); }
    int state(const char* id) { return tool(id).state(); }
    void press(const char* id) { window->pressTool(QString::fromLatin1(id)); }
    void fill(platform::RecordGrid& grid, int rows, int cols) {
        grid.setRows(rows);
        grid.setCols(cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                grid.setTextMatrix(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
    }
};

TEST_F(StorageTools, KindToolsReleaseEachOtherWithoutACascade) {
    open("5125");
    ASSERT_EQ(state("ID_All"), 1);
    press("ID_FilterData");
    talvex::testing::settleWindows();
    EXPECT_EQ(state("ID_All"), 0);
    press("ID_InputData");
    talvex::testing::settleWindows();
    EXPECT_EQ(state("ID_FilterData"), 1);
    EXPECT_EQ(state("ID_InputData"), 1);
    press("ID_All");
    talvex::testing::settleWindows();
    EXPECT_EQ(state("ID_All"), 1);
    EXPECT_EQ(state("ID_FilterData"), 0);
    EXPECT_EQ(state("ID_InputData"), 0);
    EXPECT_TRUE(link->requests.isEmpty());
}

TEST_F(StorageTools, StorageToolsSendTheirPlanAndShowTheRecord) {
    open("5125");
    press("ID_FilterData");
    talvex::testing::settleWindows();
    tool("ID_Step").setText("10");
    ScriptedLink::Step read;
    read.request = "ASTO 1 0";
    read.records = {"r10"};
    link->then("EREG 31 0").then("SSTO 10").then(read).then("SSTO -1");
    press("ID_StepForward");
    talvex::testing::settleWindows();
    ASSERT_TRUE(talvex::testing::waitForRequests(*window));
    EXPECT_EQ(link->requests, (QStringList{"EREG 31 0", "SSTO 10", "ASTO 1 0", "SSTO -1"}));
    EXPECT_EQ(window->controls().RecData.value(0)->text(), "r10\r\n");

    // A typed step that is no whole number sends nothing.
    link->requests.clear();
    tool("ID_Step").setEditable(true);
    tool("ID_Step").setText("1;X");
    press("ID_StepBackward");
    talvex::testing::settleWindows();
    EXPECT_TRUE(link->requests.isEmpty());

    // While a download runs the storage tools and ID_Clear do nothing.
    window->DownloadIdle = false;
    platform::RecordGrid& grid = *window->G1(0);
    fill(grid, 3, 2);
    press("ID_MoveFirst");
    talvex::testing::settleWindows();
    press("ID_Clear");
    talvex::testing::settleWindows();
    EXPECT_TRUE(link->requests.isEmpty());
    EXPECT_EQ(grid.Rows(), 3);
    window->DownloadIdle = true;
}

TEST_F(StorageTools, ClearEmptiesTheShownGridAndCopyGivesTheSameTextEitherWay) {
    open("5125");
    platform::RecordGrid& shown = *window->G1(1);
    platform::RecordGrid& other = *window->G1(0);
    fill(shown, 6, 4);
    fill(other, 3, 2);
    ASSERT_TRUE(window->selectTab(TabControl::Kinds, 1));
    talvex::testing::settleWindows();

    // Dragged from row 5, column 3 back to row 3, column 1, and the other way.
    shown.setRow(5);
    shown.setCol(3);
    shown.setRowSel(3);
    shown.setColSel(1);
    press("ID_Copy");
    talvex::testing::settleWindows();
    const QString reversed = QGuiApplication::clipboard()->text();
    shown.setRow(3);
    shown.setCol(1);
    shown.setRowSel(5);
    shown.setColSel(3);
    press("ID_Copy");
    talvex::testing::settleWindows();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), reversed);
    EXPECT_EQ(reversed, "0,1\t0,2\t0,3\n3,1\t3,2\t3,3\n4,1\t4,2\t4,3\n5,1\t5,2\t5,3\n");

    press("ID_Clear");
    talvex::testing::settleWindows();
    EXPECT_EQ(shown.Rows(), 1);
    EXPECT_EQ(shown.TextMatrix(0, 0), "");
    EXPECT_EQ(shown.Cols(), 4);
    EXPECT_EQ(other.Rows(), 3);
    EXPECT_EQ(other.TextMatrix(0, 0), "0,0");
}

// Each kind's line shows its record as soon as that kind's read ends, while the next kind is
// still being read: a store that does not answer holds back none of the lines before it.
// Both the read on entering the Storage Pointers sub-tab and a storage tool.
TEST_F(StorageTools, EachLineShowsItsRecordBeforeTheNextKindIsRead) {
    open("6650");
    const QList<QLabel*>& lines = window->controls().RecData;
    // The kinds' stores in order; what the lines show while each store is selected.
    QStringList shownAtSelect;
    const auto script = [&](const QStringList& position, const QStringList& restore) {
        for (int k = 0; k < 5; ++k) {
            ScriptedLink::Step select;
            select.request = QStringLiteral("EREG 127 %1").arg(k);
            select.duringWait = [&, k] { shownAtSelect << (k > 0 ? lines.value(k - 1)->text() : QString()); };
            link->then(select);
            for (const QString& request : position)
                link->then(request);
            ScriptedLink::Step read;
            read.request = "ASTO 1 0";
            read.records = {QStringLiteral("record %1").arg(k)};
            link->then(read);
            for (const QString& request : restore)
                link->then(request);
        }
    };

    script({}, {"SSTO -1"});
    ASSERT_TRUE(window->selectTab(TabControl::Kinds, 6));
    talvex::testing::settleWindows();
    EXPECT_TRUE(link->unexpected.isEmpty());
    EXPECT_EQ(link->pendingSteps(), 0);
    EXPECT_EQ(shownAtSelect,
              (QStringList{"", "record 0\r\n", "record 1\r\n", "record 2\r\n", "record 3\r\n"}));
    EXPECT_EQ(lines.value(4)->text(), "record 4\r\n");

    for (QLabel* line : lines)
        line->clear();
    shownAtSelect.clear();
    script({"SSTO E"}, {"SSTO E"});
    ASSERT_EQ(state("ID_All"), 1);
    press("ID_MoveLast");
    talvex::testing::settleWindows();
    EXPECT_TRUE(link->unexpected.isEmpty());
    EXPECT_EQ(shownAtSelect,
              (QStringList{"", "record 0\r\n", "record 1\r\n", "record 2\r\n", "record 3\r\n"}));
    EXPECT_EQ(lines.value(4)->text(), "record 4\r\n");
}

} // namespace
