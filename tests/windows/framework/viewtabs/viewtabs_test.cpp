// The register tab and the two graphs on a real window: its lists clicked, its tools pressed,
// its graph dragged, over a scripted instrument.
#include "platform/dialogs.h"
#include "platform/graph/graphlegend.h"
#include "platform/printer.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/propertybag.h"
#include "support/scriptedlink.h"
#include "support/taskrun.h"
#include "windowfixture.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/tabs/tabhandlers.h"
#include "windows/framework/windowfactory.h"

#include <QChartView>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::ScriptedLink;

namespace {

struct Window {
    std::unique_ptr<InstrumentWindow> window;
    ScriptedLink* link = nullptr;
    const WindowControls* c = nullptr;

    explicit Window(const char* model) : window(createInstrumentWindow(QString::fromLatin1(model))) {
        auto owned = std::make_unique<ScriptedLink>();
        link = owned.get();
        window->setInstrumentLink(std::move(owned));
        c = &window->controls();
    }
    void press(const char* id) { ASSERT_TRUE(window->pressTool(QString::fromLatin1(id))) << id; }
    // Lets the window's queued procedures run to their end.
    void settle() { EXPECT_TRUE(talvex::testing::waitForRequests(*window)); }
    // One tick of the real-time graph, run to its end; whether the queue took it.
    bool poll(GraphTabs& tabs) {
        const bool taken = tabs.RealTimePoll();
        settle();
        return taken;
    }
    void tickRegister(platform::CheckList& list, int entry, bool ticked) {
        list.setSelected(entry, ticked);
        list.setListIndex(entry);
        Q_EMIT list.Click();
    }
    ScriptedLink::Step areg(int r, const QString& value) {
        ScriptedLink::Step step;
        step.request = QStringLiteral("AREG %1").arg(r);
        step.prcValue = value;
        return step;
    }
    QList<int> shownRows() const {
        QList<int> rows;
        for (int r = 1; r < c->Grid1->Rows(); ++r)
            if (c->Grid1->RowHeight(r) == c->Grid1->RowHeight(0))
                rows << r;
        return rows;
    }
};

const QStringList kRegisters = {"Mass", "Flow", "Temperature", "Pressure", "Volume", "Noise", "Flow Rate"};

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(RegisterTabOfTheWindow, TicksUpdateAndReportInEachLayout) {
    const QList<std::pair<const char*, QByteArray>> models = {
        {"3350", "PRC" + QByteArray(17, ' ') + "Name" + QByteArray(16, ' ') + "Value" + QByteArray(15, ' ') +
                     "\r\n7" + QByteArray(19, ' ') + "Flow Rate" + QByteArray(11, ' ') + "16.67" +
                     QByteArray(15, ' ') + "\r\n"},
        {"3315", "PRC\tName\tValue\t\r\n7\tFlow Rate\t16.67\t\r\n"},
    };
    for (const auto& [model, report] : models) {
        SCOPED_TRACE(model);
        Window w(model);
        talvex::testing::giveRegisters(*w.window, kRegisters);

        // A click on List1 shows exactly the ticked registers' rows.
        w.tickRegister(*w.c->List1, 6, true);
        w.tickRegister(*w.c->List1, 1, true);
        EXPECT_EQ(w.shownRows(), (QList<int>{2, 7}));
        w.tickRegister(*w.c->List1, 1, false);
        EXPECT_EQ(w.shownRows(), QList<int>{7});

        // The update reads the shown rows only; a failed read keeps the old value.
        w.link->then(w.areg(7, QStringLiteral("16.67")));
        w.press("ID_UpdateRegisters");
        w.settle();
        EXPECT_EQ(w.link->requests, QStringList{"AREG 7"});
        EXPECT_EQ(w.c->Grid1->TextMatrix(7, 2), "16.67");
        EXPECT_EQ(w.c->Grid1->TextMatrix(2, 2), QString(18, u' '));

        // The report of the shown rows, in the model's layout.
        QTemporaryDir dir;
        platform::ScriptedDialogs dialogs;
        platform::DialogSeam::Override useDialogs{dialogs};
        const QString file = dir.filePath(QStringLiteral("registers.txt"));
        dialogs.saveAnswers = {file};
        w.window->setSaveFolder(dir.path());
        w.press("ID_RSave");
        EXPECT_EQ(readAll(file), report);
        EXPECT_EQ(w.window->CD1()->FileName, file);
        EXPECT_EQ(dialogs.startedIn, QStringList{dir.path()}); // the folder set before

        // Cancel touches nothing and says nothing.
        QFile::remove(file);
        w.press("ID_RSave");
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(dialogs.startedIn.value(1), file); // the file chosen last
        EXPECT_TRUE(w.window->messageList().isEmpty()) << w.window->messageList().join('|').toStdString();

        // Select all shows every row and leaves the ticks; a click hides the unticked again.
        w.press("ID_RSelectAll");
        EXPECT_EQ(w.shownRows().size(), kRegisters.size());
        EXPECT_FALSE(w.c->List1->Selected(0));
        w.tickRegister(*w.c->List1, 6, true);
        EXPECT_EQ(w.shownRows(), QList<int>{7});
    }
}

TEST(RealTimeTabOfTheWindow, TicksReadInTurnThroughTheGateAndUntickingClearsThenHides) {
    Window w("3350");
    talvex::testing::giveRegisters(*w.window, kRegisters);
    GraphTabs& tabs = talvex::testing::graphTabs(*w.window);
    platform::PlotGraph& graph = *w.c->CWGraph1;
    platform::GraphLegend& legend = *w.c->ListView1;

    w.tickRegister(*w.c->List4, 1, true);
    w.tickRegister(*w.c->List4, 3, true);
    w.tickRegister(*w.c->List1, 0, true);
    // A tick falling due while the previous one waits is dropped; a register update pressed
    // then runs once the read has its reply, before the next tick.
    ScriptedLink::Step slow = w.areg(2, QStringLiteral("1.5"));
    bool tickDuringWait = true;
    slow.duringWait = [&] {
        tickDuringWait = tabs.RealTimePoll();
        w.press("ID_UpdateRegisters");
    };
    w.link->then(slow).then(w.areg(1, QStringLiteral("9"))).then(w.areg(4, QStringLiteral(" 6 ")));
    w.link->then(w.areg(2, QStringLiteral("2.5"))).then(w.areg(4, QStringLiteral("7")));
    EXPECT_TRUE(w.poll(tabs));
    EXPECT_FALSE(tickDuringWait);
    EXPECT_EQ(w.link->requests, (QStringList{"AREG 2", "AREG 1"}));
    EXPECT_EQ(w.c->Grid1->TextMatrix(1, 2), "9");
    EXPECT_TRUE(w.poll(tabs));
    EXPECT_TRUE(w.poll(tabs));
    EXPECT_TRUE(w.poll(tabs));
    EXPECT_EQ(w.link->requests, (QStringList{"AREG 2", "AREG 1", "AREG 4", "AREG 2", "AREG 4"}));
    EXPECT_TRUE(w.link->unexpected.isEmpty());
    EXPECT_EQ(graph.plot(2)->pointCount(), 2);
    EXPECT_EQ(graph.plot(4)->points().value(0).y(), 6);
    ASSERT_EQ(legend.count(), 2);
    EXPECT_EQ(legend.plot(1), graph.plot(2));
    EXPECT_EQ(legend.plot(2), graph.plot(4));
    EXPECT_EQ(legend.text(2), "Pressure");

    // ID_AGClear empties the ticked registers' lines; plots and legend stay.
    w.press("ID_AGClear");
    EXPECT_EQ(graph.plot(2)->pointCount(), 0);
    EXPECT_EQ(legend.count(), 2);

    // Unticking: the points go at the click, the legend entry when the poll passes over it.
    w.link->then(w.areg(2, QStringLiteral("3"))).then(w.areg(2, QStringLiteral("4")));
    EXPECT_TRUE(w.poll(tabs)); // register 2
    graph.plot(4)->appendPoint(1, 1);
    w.tickRegister(*w.c->List4, 3, false);
    EXPECT_EQ(graph.plot(4)->pointCount(), 0);
    EXPECT_EQ(legend.count(), 2);
    EXPECT_TRUE(w.poll(tabs)); // passes over register 4, then reads register 2
    EXPECT_EQ(legend.count(), 1);
    EXPECT_FALSE(graph.plot(4)->isVisible());
    EXPECT_EQ(w.link->requests.mid(5), (QStringList{"AREG 2", "AREG 2"}));
    for (int p = 1; p <= graph.plotCount(); ++p)
        EXPECT_EQ(graph.plot(p)->isVisible(), legend.entryOf(graph.plot(p)) != 0) << p;

    // Nothing ticked: the ticks send nothing and take the last entry away.
    w.tickRegister(*w.c->List4, 1, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(w.poll(tabs));
    EXPECT_EQ(w.link->requests.size(), 7);
    EXPECT_EQ(legend.count(), 0);

    // A failed window's ticks send nothing.
    w.window->DisplayFailed = true;
    EXPECT_FALSE(w.poll(tabs));
}

TEST(RealTimeTabOfTheWindow, OnlyThe5110ReadsNothingWhenOpenedWithoutALine) {
    for (const char* model : {"5110", "3350", "6610"}) {
        SCOPED_TRACE(model);
        Window w(model);
        talvex::testing::giveRegisters(*w.window, kRegisters);
        w.tickRegister(*w.c->List4, 0, true);
        w.window->DisplayOnly = true;
        const bool reads = std::string_view(model) != "5110";
        if (reads)
            w.link->then(w.areg(1, QStringLiteral("1")));
        EXPECT_EQ(w.poll(talvex::testing::graphTabs(*w.window)), reads);
        EXPECT_EQ(w.link->requests.size(), reads ? 1 : 0);
    }
}

namespace {

// A 5125 window with three records on its first kind's sub-tab: date, time, then "Mass" and
// "Flow".
struct DownloadWindow : Window {
    platform::RecordGrid* grid = nullptr;
    int graphSubTab = -1;

    DownloadWindow() : Window("5125") {
        app::InitPlotColors();
        grid = window->G1(0);
        grid->setCols(4);
        grid->setRows(4);
        const QStringList heads = {"Date", "Time", "Mass", "Flow"};
        for (int col = 0; col < 4; ++col)
            grid->setTextMatrix(0, col, heads[col]);
        for (int r = 1; r <= 3; ++r) {
            grid->setTextMatrix(r, 0, QStringLiteral("12/0%1/2026").arg(r + 6));
            grid->setTextMatrix(r, 1, QStringLiteral("17:0%1:00").arg(r));
            grid->setTextMatrix(r, 2, QString::number(r * 10));
            grid->setTextMatrix(r, 3, QStringLiteral(" %1.5").arg(r));
        }
        for (int s = 0; s < c->SSTab2->count(); ++s)
            if (subTabRole(*window->profile(), s) == SubTabRole::Graph)
                graphSubTab = s;
    }
    void select(int row, int col, int rowSel, int colSel) {
        c->SSTab2->setCurrentIndex(0);
        grid->setRow(row);
        grid->setCol(col);
        grid->setRowSel(rowSel);
        grid->setColSel(colSel);
    }
    QList<QList<QPointF>> plots() const {
        QList<QList<QPointF>> all;
        for (int p = 1; p <= c->CWGraph2->plotCount(); ++p)
            all << c->CWGraph2->plot(p)->points();
        return all;
    }
};

} // namespace

TEST(DownloadGraphOfTheWindow, SelectionGivesOnePlotPerColumnInTheColoursOfItsCount) {
    DownloadWindow w;
    platform::PlotGraph& graph = *w.c->CWGraph2;
    w.select(1, 2, 3, 3);
    w.press("ID_Graph");
    ASSERT_EQ(graph.plotCount(), 2);
    EXPECT_EQ(graph.plot(1)->name(), "Mass");
    EXPECT_EQ(graph.plot(2)->name(), "Flow");
    EXPECT_EQ(graph.plot(1)->color(), app::PlotColors[1]);
    EXPECT_EQ(graph.plot(2)->color(), app::PlotColors[2]);
    EXPECT_EQ(graph.plot(2)->points().value(2).y(), 3.5);
    EXPECT_EQ(w.c->ListView2->count(), 2);
    const QList<QList<QPointF>> forward = w.plots();

    // A drag from the other corner plots the same; after a clear the colours start again.
    w.press("ID_DLClear");
    EXPECT_EQ(graph.plotCount(), 0);
    EXPECT_EQ(w.c->ListView2->count(), 0);
    w.select(3, 3, 1, 2);
    w.press("ID_Graph");
    EXPECT_EQ(w.plots(), forward);
    EXPECT_EQ(graph.plot(1)->color(), app::PlotColors[1]);

    // A click on the legend shows the plots of the selected entries only.
    w.c->ListView2->setSelected(1, false);
    Q_EMIT w.c->ListView2->Click();
    EXPECT_FALSE(graph.plot(1)->isVisible());
    EXPECT_TRUE(graph.plot(2)->isVisible());

    // A bad date ends the tool with a message; the plots before stay.
    w.grid->setTextMatrix(2, 0, QStringLiteral("not a date"));
    w.select(1, 2, 3, 2);
    w.press("ID_Graph");
    EXPECT_EQ(graph.plotCount(), 2);
    ASSERT_EQ(w.window->messageList().size(), 1);
    EXPECT_TRUE(w.window->messageList().value(0).startsWith("Type mismatch"))
        << w.window->messageList()[0].toStdString();

    // Print: the operator's cancel says nothing; OK prints one page.
    platform::ScriptedPrinter printer;
    platform::PrinterSeam::Override usePrinter{printer};
    w.press("ID_Print");
    EXPECT_TRUE(printer.pages.isEmpty());
    printer.answers = {true};
    w.press("ID_Print");
    EXPECT_EQ(printer.pages.size(), 1);
    EXPECT_EQ(w.window->messageList().size(), 1);
}

TEST(GraphViewOfTheWindow, MouseZoomThenUndoShowTimeAndDivisionCombos) {
    DownloadWindow w;
    ASSERT_GE(w.graphSubTab, 0);
    w.select(1, 2, 3, 3);
    w.press("ID_Graph");
    w.window->resize(900, 650);
    w.window->show();
    w.c->SSTab1->setCurrentIndex(0);
    w.c->SSTab2->setCurrentIndex(w.graphSubTab);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    platform::PlotGraph& graph = *w.c->CWGraph2;
    graph.sync();
    w.press("ID_DLShowAll");
    const platform::GraphRanges before = graph.ranges();

    w.press("ID_DLZoomX-Y");
    EXPECT_EQ(graph.trackMode(), 6);
    const QRectF area = graph.plotAreaInViewport();
    QWidget* viewport = graph.view()->viewport();
    const QPoint from = (area.topLeft() + QPointF(area.width() * 0.25, area.height() * 0.25)).toPoint();
    const QPoint to = (area.topLeft() + QPointF(area.width() * 0.75, area.height() * 0.75)).toPoint();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    const platform::GraphRanges zoomed = graph.ranges();
    EXPECT_GT(zoomed.xMin, before.xMin);
    EXPECT_LT(zoomed.xMax, before.xMax);
    EXPECT_GT(zoomed.yMin, before.yMin);
    w.press("ID_DLUndoZoom");
    EXPECT_EQ(graph.ranges(), before);

    // Both graphs start at "h:nn"; ShowTime alternates each on its own.
    EXPECT_EQ(w.c->CWGraph1->xAxis().labelFormat(), "h:nn");
    w.press("ID_DLShowTime");
    EXPECT_EQ(graph.xAxis().labelFormat(), "hh:nn");
    w.press("ID_DLShowTime");
    EXPECT_EQ(graph.xAxis().labelFormat(), "mm/dd/yy hh:nn");
    EXPECT_EQ(w.c->CWGraph1->xAxis().labelFormat(), "h:nn");

    // The division combos act on close-up and on change, each on its own graph and axis.
    struct Case {
        const char* combo;
        int item;
        bool closeUp;
        platform::GraphAxis* axis;
        int divisions;
    };
    const QList<Case> cases = {
        {"ID_DLXDivisions", 1, true, &graph.xAxis(), 10},
        {"ID_DLYDivisions", 3, false, &graph.yAxis(), 20},
        {"ID_AGXDivisions", 2, true, &w.c->CWGraph1->xAxis(), 15},
        {"ID_AGYDivisions", 1, false, &w.c->CWGraph1->yAxis(), 10},
    };
    platform::ToolBarHost& host = *w.window->ATB1();
    for (const Case& c : cases) {
        platform::Tool* combo = host.tool(QString::fromLatin1(c.combo));
        ASSERT_NE(combo, nullptr) << c.combo;
        combo->setListIndex(c.item);
        if (c.closeUp)
            Q_EMIT host.comboCloseUp(combo);
        else
            Q_EMIT host.toolChange(combo);
        EXPECT_EQ(c.axis->divisions(), c.divisions) << c.combo;
    }
}
