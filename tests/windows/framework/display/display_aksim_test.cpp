// Real model windows against the instrument simulator on a pseudo-terminal: Display's
// identification, the storage-pointer read on the tab change and the storage tools, with
// the request gate, checked from the simulator's request log.
#include "displayfixture.h"
#include "support/taskrun.h"

#include "aksim/aksim.h"
#include "platform/grid/checklist.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/protocoltest.h"
#include "protocol/vqsondex.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/simrequests.h"
#include "windows/framework/storage/storageplan.h"
#include "windows/framework/windowprofilefixture.h"

#include <QLabel>
#include <QTimer>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::profileOf;
using talvex::testing::putPrcFiles;

namespace {

class WindowOnTheWire : public ::testing::Test {
protected:
    void start(const QString& model) {
        window.reset();
        const QString error = wire.start(model);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        sim = wire.sim.get();
        window.reset(createInstrumentWindow(model));
        ASSERT_NE(window, nullptr);
        window->setInstrumentLink(std::make_unique<SondexLink>(*wire.control));
        main.current = std::make_shared<talvex::testing::TestItem>("K1", "Roof", model);
    }
    void stop() {
        window.reset();
        wire.stop();
    }
    void SetUp() override { setMainWindowLink(&main); }
    void TearDown() override {
        stop();
        setMainWindowLink(nullptr);
    }

    // The requests the simulator received: command word and arguments.
    QStringList received() const { return talvex::testing::receivedRequests(*sim); }
    static QStringList sentBy(const StoragePlan& plan) {
        QStringList texts = planText(plan);
        texts.removeIf([](const QString& text) {
            return text == "events" || text == "repaint" || text.startsWith("RecData");
        });
        return texts;
    }

    talvex::testing::TestMainWindow main;
    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxSeam::Override useBoxes{boxes};
    talvex::testing::ControlOnSimulator wire;
    aksim::Simulator* sim = nullptr;
    std::unique_ptr<InstrumentWindow> window;
};

TEST_F(WindowOnTheWire, DisplayIdentifiesAndASilentInstrumentFailsWithF2) {
    putPrcFiles("VQ51251.110", {"VQ51251.110"});
    start("5125");
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    // The 5125's own check reads its filter exchange setting after the serial.
    EXPECT_EQ(received(), (QStringList{"AREG 1", "AREG 2", "AREG 128"}));
    EXPECT_EQ(window->Caption(), "Roof Model 5125  Version 1.110  Instrument Serial 25077");
    EXPECT_EQ(main.statusText(), "Connected");
    EXPECT_GT(window->List1()->ListCount(), 0);
    EXPECT_TRUE(boxes.shown().isEmpty());

    start("5125");
    aksim::Fault silent;
    silent.noReply = true;
    sim->addFault(0, silent);
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    EXPECT_TRUE(window->DisplayFailed);
    EXPECT_EQ(received(), QStringList{"AREG 1"});
    EXPECT_EQ(window->Caption(), "Roof 5125    Error - Unable to Communicate!!");
    EXPECT_EQ(main.statusText(), "Unable to Communicate!");
    EXPECT_EQ(boxes.lastText(), "Unable to Communicate with Instrument");
    EXPECT_EQ(window->List1()->ListCount(), 0);
}

TEST_F(WindowOnTheWire, StoragePointerReadOnTheTabAndEachStorageTool) {
    struct Case {
        const char* model;
        const char* chosen; // the one kind tool pressed; empty: every kind through ID_All
    };
    const Case cases[] = {
        {"3310", ""}, {"5120FRM", ""}, {"6630", "ID_Calibration"}, {"6650", "ID_DataLogger"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const QString model = QString::fromLatin1(c.model);
        start(model);
        const WindowProfile& profile = profileOf(model);
        // Some windows open on the storage sub-tab: it is entered from a record sub-tab.
        ASSERT_TRUE(window->selectTab(TabControl::Kinds, 0));
        talvex::testing::settleWindows();
        ASSERT_TRUE(window->selectTab(TabControl::Kinds, profile.layout.storageSubTab));
        talvex::testing::settleWindows();
        QStringList expected = sentBy(storagePointerReadPlan(profile));
        EXPECT_EQ(received(), expected);
        QStringList down{"ID_All"};
        if (*c.chosen) {
            window->pressTool(QString::fromLatin1(c.chosen));
            talvex::testing::settleWindows();
            down = QStringList{QString::fromLatin1(c.chosen)};
        }
        window->ATB1()->tools("ID_Step").setText("5");
        for (const auto& [id, tool] : {std::pair{"ID_MoveFirst", StorageTool::MoveFirst},
                                       std::pair{"ID_MoveLast", StorageTool::MoveLast},
                                       std::pair{"ID_StepForward", StorageTool::StepForward},
                                       std::pair{"ID_StepBackward", StorageTool::StepBackward}}) {
            window->pressTool(QString::fromLatin1(id));
            talvex::testing::settleWindows();
            expected << sentBy(storageToolPlan(profile, tool, "5", down));
        }
        EXPECT_EQ(received(), expected);
        // Every line the tools visit holds the record found there.
        for (const StorageStep& step : storageToolPlan(profile, StorageTool::MoveFirst, "1", down))
            if (step.op == StorageStep::Op::ShowRecord) {
                EXPECT_TRUE(window->controls().RecData.value(step.recData)->text().endsWith("\r\n"));
            }
    }
}

TEST_F(WindowOnTheWire, TickAndTabChangeDuringASlowReplySendNothingExtra) {
    start("5125");
    const WindowProfile& profile = profileOf("5125");
    aksim::Fault slow;
    slow.delayMs = 500;
    sim->addFault(1, slow);
    // A tick finds the queue held for the whole read, and the read entered again meanwhile is
    // not queued a second time.
    const QStringList plan = sentBy(storagePointerReadPlan(profile));
    int ticksRun = 0;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!window->requests().busy() && received().size() < plan.size())
            ++ticksRun;
    });
    int tabChanges = 0;
    QTimer operatorClicks;
    operatorClicks.setInterval(30);
    QObject::connect(&operatorClicks, &QTimer::timeout, [&] {
        // Away from the storage sub-tab and back while its read waits for the slow reply.
        window->selectTab(TabControl::Kinds, 0);
        window->selectTab(TabControl::Kinds, profile.layout.storageSubTab);
        if (++tabChanges == 3)
            operatorClicks.stop();
    });
    ASSERT_TRUE(window->selectTab(TabControl::Kinds, 0));
    talvex::testing::settleWindows();
    tick.start();
    operatorClicks.start();
    window->selectTab(TabControl::Kinds, profile.layout.storageSubTab);
    talvex::testing::settleWindows();
    tick.stop();
    operatorClicks.stop();
    EXPECT_GT(tabChanges, 0);
    EXPECT_EQ(ticksRun, 0) << "the queue was free before the read had ended";
    EXPECT_EQ(received(), plan);
}

} // namespace
