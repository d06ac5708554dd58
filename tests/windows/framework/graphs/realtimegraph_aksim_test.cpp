// The real-time poll on a real line: the window's link to a protocol control on a
// pseudo-terminal served by the instrument simulator, ticked by a real timer.
#include "windows/framework/graphs/realtimegraph.h"

#include "aksim/aksim.h"
#include "app/programstate.h"
#include "platform/graph/graphlegend.h"
#include "platform/graph/plotgraph.h"
#include "platform/grid/checklist.h"
#include "protocol/protocoltest.h"
#include "protocol/vqsondex.h"
#include "support/taskrun.h"
#include "windows/framework/graphs/registersread.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/requests/requestqueue.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace talvex;
using namespace talvex::windows;

using talvex::testing::finishTask;
using talvex::testing::registersRead;

namespace {
// Wraps one RealTimePoll in a Task, so the request queue can run it as a job.
Task<void> tick(RealTimeGraph& graph) {
    co_await graph.RealTimePoll();
}
} // namespace

TEST(RealTimeGraphOnALine, TwoTickedRegistersAreReadInTurnOneRequestPerTick) {
    aksim::Simulator sim(talvex::testing::registerScenario(
        {"Register 1", "Register 2", "Register 3", "Register 4", "Register 5"}));
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    // The line is opened on the simulator's slave device. The protocol control drives it, and
    // SondexLink and RequestQueue sit above the control as the window uses them.
    const auto line = sondex::testing::openLine(sim.slaveDevice());
    ASSERT_TRUE(line->PortOpen());
    std::unique_ptr<sondex::VQSondex> control(sondex::VQSondex::create({}));
    control->CommControl(line.get());
    SondexLink link(*control);
    RequestQueue requests(link);

    app::InitPlotColors();
    platform::PlotGraph CWGraph1;
    platform::GraphLegend ListView1(CWGraph1);
    platform::CheckList List4;
    RealTimeGraph graph(CWGraph1, ListView1, List4, requests);
    for (int r = 1; r <= 5; ++r) {
        List4.AddItem(QStringLiteral("Register %1").arg(r));
        // One hidden plot per register, matching the five List4 entries by position.
        CWGraph1.addPlot()->setVisible(false);
    }
    // List4 counts from 0, so these ticks are registers 2 and 4.
    List4.setSelected(1, true);
    List4.setSelected(3, true);

    // Ticks come faster than the replies, so some fall due while a read waits: the queue
    // drops them.
    QTimer Timer1;
    Timer1.setInterval(5);
    QObject::connect(&Timer1, &QTimer::timeout, [&] {
        requests.submit(QStringLiteral("RealTimePoll"), RequestQueue::JobKind::Tick,
                        [&] { return tick(graph); });
    });
    Timer1.start();
    // Ticks keep firing until the simulator has logged at least six requests, or 30 seconds pass.
    ASSERT_TRUE(sondex::testing::runUntil([&] { return sim.requests().size() >= 6; }, 30000));
    Timer1.stop();
    // The test waits for the read in flight to finish, so the log and the plots are final when
    // checked.
    ASSERT_TRUE(sondex::testing::runUntil([&] { return !requests.busy(); }, 30000));

    const QList<int> read = registersRead(sim);
    ASSERT_GE(read.size(), 6);
    for (int i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], i % 2 == 0 ? 2 : 4) << "request " << i + 1;
    const int pointsOf4 = CWGraph1.plot(4)->pointCount();
    EXPECT_GE(pointsOf4, 3);
    EXPECT_GE(CWGraph1.plot(2)->pointCount(), 3);
    for (int p : {1, 3, 5}) {
        EXPECT_EQ(CWGraph1.plot(p)->pointCount(), 0) << p;
        EXPECT_FALSE(CWGraph1.plot(p)->isVisible()) << p;
    }
    EXPECT_EQ(CWGraph1.plot(4)->points().value(0).y(), 6);
    ASSERT_EQ(ListView1.count(), 2);
    // Legend entries follow the order of each register's first reading.
    EXPECT_EQ(ListView1.plot(1), CWGraph1.plot(2));
    EXPECT_EQ(ListView1.plot(2), CWGraph1.plot(4));

    // Unticking register 4 empties its line at once; the next passes remove its entry.
    List4.setSelected(3, false);
    List4.setListIndex(3);
    // ClearUntickedPlot acts on the entry at ListIndex 3, which is register 4.
    graph.ClearUntickedPlot();
    EXPECT_EQ(CWGraph1.plot(4)->pointCount(), 0);
    finishTask(graph.RealTimePoll());
    finishTask(graph.RealTimePoll());
    EXPECT_EQ(ListView1.count(), 1);
    EXPECT_FALSE(CWGraph1.plot(4)->isVisible());

    // Nothing ticked: nothing is sent.
    List4.setSelected(1, false);
    // With nothing ticked, the request count must stay the same over five polls, and the log
    // already read must be unchanged.
    const qsizetype sent = sim.requests().size();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(finishTask(graph.RealTimePoll()));
    EXPECT_EQ(sim.requests().size(), sent);
    EXPECT_EQ(ListView1.count(), 0);
    for (int i = 0; i < read.size(); ++i)
        EXPECT_EQ(registersRead(sim).value(i), read[i]);
}
