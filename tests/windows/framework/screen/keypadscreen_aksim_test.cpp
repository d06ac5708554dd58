// The close and the line watch of real windows on the instrument simulator over a
// pseudo-terminal.
#include "app/connectionsettings.h"
#include "app/programstate.h"
#include "platform/beep.h"
#include "support/nestedwaits.h"
#include "windows/framework/linewatch.h"
#include "windows/framework/screen/keypadscreen.h"
#include "windows/framework/screen/simwindow.h"

#include <QLineEdit>

#include <QTimer>
#include <algorithm>
#include <vector>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::SimWindow;
using talvex::testing::waitUntil;

// Closing while the instrument is slow to answer the poll's whole-screen request: the poll
// ends at once and sends nothing more, the slot is free, the line released, the status bar
// reads "Not Connected", and the window goes away afterwards.
TEST(CloseOnTheWire, ACloseDuringASlowReplyEndsThePollAndSendsNothingMore) {
    setMainWindowLink(nullptr);
    mainWindowLink().setStatusText(QString());
    SimWindow w("6630", [](aksim::Scenario& s) {
        aksim::Fault slow;
        slow.command = "SCRF";
        slow.delayMs = 800;
        s.faults << slow;
    });
    app::ConnectionSlots()[2].Active = true;
    w.window->FormNum()->setText(QStringLiteral("2"));
    w.window->Timer2()->stop();
    EXPECT_TRUE(w.window->keypadScreen().ScreenPoll());
    ASSERT_TRUE(waitUntil([&] { return w.requestCount() == 1; }, 30000));
    EXPECT_TRUE(w.window->close());
    ASSERT_FALSE(w.window.isNull());
    EXPECT_TRUE(w.window->isUnloaded());
    EXPECT_FALSE(w.window->Timer2()->isActive());
    EXPECT_FALSE(app::ConnectionSlots()[2].Active);
    EXPECT_FALSE(w.window->SaxComm2()->PortOpen());
    EXPECT_EQ(mainWindowLink().statusText(), "Not Connected");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.window.isNull());
    // The closed queue sends nothing more, and the released line takes no late reply.
    EXPECT_EQ(w.received(0), QStringList({"SCRF"}));
}

// Six windows on six lines poll their screens at once: every window's screen is shown, and
// no request starts inside another one's wait.
TEST(ScreenPollOnTheWire, SixWindowsPollTheirScreensWithoutNesting) {
    const QStringList models{"3310", "3350", "5120FRM", "5125", "6630", "6610"};
    std::vector<std::unique_ptr<SimWindow>> windows;
    std::vector<int> fullScreens(models.size(), 0);
    for (const QString& model : models)
        windows.push_back(std::make_unique<SimWindow>(model));
    talvex::testing::NestedWaits waits;
    for (size_t i = 0; i < windows.size(); ++i) {
        sondex::VQSondex* control = windows[i]->window->VQSondex1();
        waits.watch(control);
        QObject::connect(control, &sondex::VQSondex::requestFinished, control,
                         [&fullScreens, i](int command, const QString& word) {
                             if (command == sondex::akSCRF && word.startsWith(u' '))
                                 ++fullScreens[i];
                         });
        windows[i]->window->Timer2()->start(); // a window opening on its Key Pad has not applied it yet
    }
    const bool allShown = waitUntil(
        [&] { return std::all_of(fullScreens.begin(), fullScreens.end(), [](int n) { return n >= 2; }); },
        60000);
    for (auto& w : windows)
        w->window->Timer2()->stop();
    EXPECT_TRUE(allShown);
    for (size_t i = 0; i < windows.size(); ++i)
        EXPECT_GE(fullScreens[i], 2) << models[i].toStdString();
    EXPECT_EQ(waits.startsInNestedWaits(), 0);
    EXPECT_EQ(waits.depth(), 0);
}

// The 3310 re-opens a line found "Disconnected" three times in its life, not a fourth.
TEST(LineWatchOnTheWire, The3310ReopensADroppedLineThreeTimes) {
    SimWindow w("3310");
    ASSERT_NE(w.window->Timer3(), nullptr);
    EXPECT_TRUE(w.window->Timer3()->isActive());
    w.window->Timer3()->stop(); // the test drives the ticks
    platform::SerialLine& line = *w.window->SaxComm2();
    for (int drop = 1; drop <= 4; ++drop) {
        SCOPED_TRACE(drop);
        w.sim->stop();
        ASSERT_TRUE(waitUntil([&] { return !line.PortOpen(); }, 30000));
        EXPECT_EQ(line.PortStatus(), "Disconnected");
        w.startSimulator();
        w.window->findChild<LineWatch*>()->ReconnectWatch();
        EXPECT_EQ(w.window->state().ReconnectCount, std::min(drop, 3));
        EXPECT_EQ(line.PortOpen(), drop <= 3);
    }
    EXPECT_TRUE(w.window->close());
}

// "Connection unavailable" is re-opened without counting, as long as the count allows.
TEST(LineWatchOnTheWire, The3315RetriesAnUnavailableLineWithoutCounting) {
    SimWindow w("3315");
    w.window->Timer3()->stop();
    platform::SerialLine& line = *w.window->SaxComm2();
    LineWatch& watch = *w.window->findChild<LineWatch*>();
    w.sim->stop();
    ASSERT_TRUE(waitUntil([&] { return !line.PortOpen(); }, 30000));
    watch.ReconnectWatch(); // "Disconnected": counted, the device is gone
    EXPECT_EQ(w.window->state().ReconnectCount, 1);
    EXPECT_FALSE(line.PortOpen());
    EXPECT_EQ(line.PortStatus(), "Connection unavailable");
    watch.ReconnectWatch();
    EXPECT_EQ(w.window->state().ReconnectCount, 1);
    w.startSimulator();
    watch.ReconnectWatch();
    EXPECT_EQ(w.window->state().ReconnectCount, 1);
    // Re-opened on the turn after the release.
    EXPECT_TRUE(waitUntil([&] { return line.PortOpen(); }, 30000));
    // A window whose Display failed never re-opens.
    w.window->DisplayFailed = true;
    w.sim->stop();
    ASSERT_TRUE(waitUntil([&] { return !line.PortOpen(); }, 30000));
    w.startSimulator();
    watch.ReconnectWatch();
    EXPECT_FALSE(line.PortOpen());
}

// The other models list the drop without a beep and never re-open; a close then runs cleanly.
TEST(LineWatchOnTheWire, OtherModelsListTheDropAndCloseCleanly) {
    platform::CountingBeeper beeper;
    platform::BeepSeam::Override useBeep(beeper);
    setMainWindowLink(nullptr);
    for (const char* model : {"3350", "6630", "5120FRM"}) {
        SCOPED_TRACE(model);
        SimWindow w(model);
        EXPECT_EQ(w.window->Timer3(), nullptr);
        w.sim->stop();
        ASSERT_TRUE(waitUntil([&] { return !w.window->SaxComm2()->PortOpen(); }, 30000));
        QApplication::processEvents();
        ASSERT_EQ(w.window->messageList().size(), 1);
        EXPECT_TRUE(w.window->messageList()[0].startsWith("The serial port has disconnected"));
        EXPECT_EQ(beeper.count, 0);
        EXPECT_TRUE(w.window->close());
        EXPECT_EQ(mainWindowLink().statusText(), "Not Connected");
    }
}
