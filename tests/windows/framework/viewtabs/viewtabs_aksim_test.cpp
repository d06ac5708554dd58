// The real-time graph of a window on a real line: the window's protocol control on a
// pseudo-terminal served by the instrument simulator, read by the window's own Timer1.
#include "aksim/aksim.h"
#include "platform/clock.h"
#include "platform/graph/graphlegend.h"
#include "platform/line/serialline.h"
#include "protocol/protocoltest.h"
#include "protocol/vqsondex.h"
#include "windowfixture.h"
#include "windows/framework/graphs/registersread.h"
#include "windows/framework/windowfactory.h"

#include <QDir>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

using namespace talvex;
using namespace talvex::windows;

using talvex::testing::registersRead;

TEST(RealTimeTabOnALine, TheWindowsTimerReadsTheTickedRegistersInTurn) {
    const QStringList names = {"Mass", "Flow Rate", "Ambient Temperature", "Pressure", "Volume"};
    aksim::Simulator sim(talvex::testing::registerScenario(names));
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    const auto line = sondex::testing::openLine(sim.slaveDevice());
    ASSERT_TRUE(line->PortOpen());

    // Each reading a minute after the one before, so that the time axis spreads them. The
    // clock stands still while a request waits: the control times its replies by it.
    platform::FakeClock clock;
    platform::ClockSeam::Override useClock{clock};
    std::unique_ptr<InstrumentWindow> window(createInstrumentWindow(QStringLiteral("3350")));
    window->VQSondex1()->CommControl(line.get());
    talvex::testing::giveRegisters(*window, names);
    const WindowControls& c = window->controls();
    c.SSTab1->setCurrentIndex(2);
    c.List4->setSelected(1, true);
    c.List4->setSelected(3, true);

    // Ticks come faster than the replies, so some fall due while a read waits.
    QTimer* Timer1 = window->Timer1();
    ASSERT_NE(Timer1, nullptr);
    QObject::connect(Timer1, &QTimer::timeout, [&] {
        if (!window->requests().busy())
            clock.advanceMs(60000);
    });
    Timer1->setInterval(5);
    Timer1->start();
    ASSERT_TRUE(sondex::testing::runUntil([&] { return sim.requests().size() >= 8; }, 30000));

    if (const QString shots = qEnvironmentVariable("TALVEX_GRAPH_SHOTS"); !shots.isEmpty()) {
        window->resize(1000, 640);
        window->show();
        sondex::testing::runUntil([&] { return sim.requests().size() >= 40; }, 30000);
        c.CWGraph1->sync();
        QDir().mkpath(shots);
        window->grab().save(QDir(shots).filePath(QStringLiteral("realtime-two-registers.png")));
    }
    Timer1->stop();
    // The last reply, when a read was on its way.
    ASSERT_TRUE(sondex::testing::runUntil([&] { return !window->requests().busy(); }, 60000));

    const QList<int> read = registersRead(sim);
    for (int i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], i % 2 == 0 ? 2 : 4) << "request " << i + 1;
    platform::PlotGraph& graph = *c.CWGraph1;
    EXPECT_GE(graph.plot(2)->pointCount(), 4);
    EXPECT_EQ(graph.plot(4)->points().value(0).y(), 6);
    for (int p : {1, 3, 5})
        EXPECT_EQ(graph.plot(p)->pointCount(), 0) << p;
    ASSERT_EQ(c.ListView1->count(), 2);
    EXPECT_EQ(c.ListView1->plot(1), graph.plot(2));
    EXPECT_EQ(c.ListView1->plot(2), graph.plot(4));

    // Unticking register 4 empties its line at the click; its entry goes at the next tick.
    c.List4->setSelected(3, false);
    c.List4->setListIndex(3);
    Q_EMIT c.List4->Click();
    EXPECT_EQ(graph.plot(4)->pointCount(), 0);
    EXPECT_EQ(c.ListView1->count(), 2);
    const qsizetype before = sim.requests().size();
    Timer1->start();
    ASSERT_TRUE(sondex::testing::runUntil([&] { return sim.requests().size() >= before + 2; }, 30000));
    EXPECT_EQ(c.ListView1->count(), 1);
    EXPECT_FALSE(graph.plot(4)->isVisible());

    // Nothing ticked: the ticks send nothing and take the last entry away. Counted from the
    // end of a read that was on its way at the untick, over ten ticks of the timer.
    c.List4->setSelected(1, false);
    Timer1->stop();
    ASSERT_TRUE(sondex::testing::runUntil([&] { return !window->requests().busy(); }, 60000));
    const qsizetype sent = sim.requests().size();
    int ticks = 0;
    QObject counter;
    QObject::connect(Timer1, &QTimer::timeout, &counter, [&] { ++ticks; });
    Timer1->start();
    ASSERT_TRUE(sondex::testing::runUntil([&] { return ticks >= 10; }, 60000));
    Timer1->stop();
    ASSERT_TRUE(sondex::testing::runUntil([&] { return !window->requests().busy(); }, 60000));
    EXPECT_EQ(sim.requests().size(), sent);
    EXPECT_EQ(c.ListView1->count(), 0);
    for (int r : registersRead(sim))
        EXPECT_TRUE(r == 2 || r == 4) << r;
}
