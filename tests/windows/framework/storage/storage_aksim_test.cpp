// Storage-pointer plans, the default identification and the request gate against the
// instrument simulator: what crosses the wire, from the simulator's request log.
#include "aksim/aksim.h"
#include "protocol/protocoltest.h"
#include "protocol/vqsondex.h"
#include "support/taskrun.h"
#include "windows/framework/identify/identification.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/simrequests.h"
#include "windows/framework/storage/storageplan.h"
#include "windows/framework/windowprofilefixture.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace talvex::windows;
using talvex::testing::profileOf;

namespace {

// Fixture that serves a model's scenario on a simulator, binds a protocol control to it and wraps
// that control in a SondexLink, so each test can compare the simulator's request log with what a
// plan meant to send.
class StorageOnTheWire : public ::testing::Test {
protected:
    // Any failure to start the simulator or open the line fails the test here, before the raw
    // pointers are taken from the wire.
    void start(const QString& model) {
        const QString error = wire.start(model);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        sim = wire.sim.get();
        control = wire.control.get();
        link = std::make_unique<SondexLink>(*control);
    }
    // The link is built over the control that the wire owns, so the link is reset before the wire
    // destroys that control.
    void TearDown() override {
        link.reset();
        wire.stop();
    }

    // A plan through a request queue over the control, to its end.
    QMap<int, QString> runPlan(const StoragePlan& plan) {
        // Each plan gets a fresh queue, and finishTask drives the plan's task until it ends.
        RequestQueue requests(*link);
        return talvex::testing::finishTask(runStoragePlan(requests, plan, StoragePlanView{}));
    }

    // The requests the simulator received: command word and arguments, as the plans write them.
    QStringList received() const { return talvex::testing::receivedRequests(*sim); }

    talvex::testing::ControlOnSimulator wire;
    aksim::Simulator* sim = nullptr;
    sondex::VQSondex* control = nullptr;
    std::unique_ptr<SondexLink> link;
};

// Event passes, repaints and RecData steps are local steps of the plan and never reach the
// instrument, so what remains is what the simulator should log.
QStringList sentBy(const StoragePlan& plan) {
    QStringList texts = planText(plan);
    texts.removeAll("events");
    texts.removeAll("repaint");
    texts.removeIf([](const QString& text) { return text.startsWith("RecData"); });
    return texts;
}

// Each model runs on its own simulator. Calling TearDown at the end of each pass lets the next
// start begin fresh, and the fixture's own TearDown afterwards finds only empty pointers.
TEST_F(StorageOnTheWire, PointerReadLeavesEveryStoreWhereItStood) {
    for (const char* model : {"3310", "5120FRM", "6630", "6650"}) {
        SCOPED_TRACE(model);
        start(model);
        const int stores = int(sim->scenario().stores.size());
        QList<int> before;
        for (int s = 0; s < stores; ++s)
            before << sim->storePointer(s);
        const StoragePlan plan = storagePointerReadPlan(profileOf(model));
        const QMap<int, QString> lines = runPlan(plan);
        EXPECT_EQ(received(), sentBy(plan));
        for (int s = 0; s < stores; ++s)
            EXPECT_EQ(sim->storePointer(s), before[s]) << "store " << s;
        for (auto it = lines.begin(); it != lines.end(); ++it)
            EXPECT_TRUE(it.value().endsWith("\r\n")) << "line " << it.key() << " holds a record";
        TearDown();
    }
}

// Selecting store 0 and stepping 10 reads the record at position 10. The final SSTO -1 undoes the
// read's advance, so the pointer ends at 10.
TEST_F(StorageOnTheWire, StepForwardOnAChosenKind) {
    start("5125");
    const QByteArray tenth = sim->scenario().stores[0].records.value(10);
    const StoragePlan plan =
        storageToolPlan(profileOf("5125"), StorageTool::StepForward, "10", {"ID_FilterData"});
    const QMap<int, QString> lines = runPlan(plan);
    EXPECT_EQ(received(), (QStringList{"EREG 31 0", "SSTO 10", "ASTO 1", "SSTO -1"}));
    EXPECT_EQ(lines.value(0), QString::fromLatin1(tenth) + "\r\n");
    EXPECT_EQ(sim->storePointer(0), 10);
}

TEST_F(StorageOnTheWire, DefaultIdentification) {
    start("5125");
    RequestQueue requests(*link);
    const QStringList found{"VQ51251.110", "VQ51251.200"};
    const IdentifyOutcome outcome = talvex::testing::finishTask(
        identifyDefault(requests, *link, profileOf("5125"), found, QStringLiteral("VQ5125"), {}));
    // Identification reads registers 1 and 2 only. The serial and the exact match come from the
    // 5125 scenario's replies.
    EXPECT_EQ(received(), (QStringList{"AREG 1", "AREG 2"}));
    EXPECT_EQ(outcome.result, IdentifyOutcome::Result::Identified);
    EXPECT_EQ(outcome.choice.outcome, PrcChoice::Outcome::Exact);
    EXPECT_EQ(outcome.instrumentSerial, "25077");
}

// Sends one AREG per register, waiting for each reply before sending the next.
Task<void> readRegisters(RequestQueue& requests, QList<int> prcs) {
    for (const int prc : prcs) {
        const sondex::Request read{sondex::akAREG, prc, {}};
        co_await requests.request(read);
    }
}

// The plan is taken by value and the view is a local, so both live in the coroutine frame after
// the caller's temporary plan is gone.
Task<void> runTool(RequestQueue& requests, StoragePlan plan) {
    const StoragePlanView view;
    co_await runStoragePlan(requests, plan, view);
}

TEST_F(StorageOnTheWire, TickAndToolDuringASlowReplyWaitTheirTurn) {
    start("5125");
    aksim::Fault slow;
    slow.delayMs = 400;
    // Delays a reply by 400 ms, so ticks arrive while the Display job still holds the queue.
    sim->addFault(1, slow);
    RequestQueue requests(*link);
    QList<RequestQueue::Outcome> ticks;
    // Real-time ticks and a storage tool arrive while the first reply is delayed.
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ticks << requests.submit("RealTimePoll", RequestQueue::JobKind::Tick,
                                 [&] { return readRegisters(requests, {3}); });
        // After the second tick, the ticks stop and a MoveFirst tool on the input kind, store 2,
        // is queued behind them.
        if (ticks.size() == 2) {
            tick.stop();
            requests.submit("ID_MoveFirst", RequestQueue::JobKind::Command, [&] {
                return runTool(requests, storageToolPlan(profileOf("5125"), StorageTool::MoveFirst, "1",
                                                         {"ID_InputData"}));
            });
        }
    });
    requests.submit("Display", RequestQueue::JobKind::Command, [&] {
        return readRegisters(requests, {1, 2});
    });
    tick.start();
    // Waits up to 30 s until both ticks have been submitted and the queue has gone idle.
    ASSERT_TRUE(sondex::testing::runUntil([&] { return ticks.size() >= 2 && !requests.busy(); }, 30000));
    EXPECT_EQ(ticks, (QList<RequestQueue::Outcome>{RequestQueue::Outcome::Deferred,
                                                   RequestQueue::Outcome::Dropped}));
    // Only one AREG 3 appears, and it comes after the Display reads, so the dropped tick never
    // reached the wire.
    EXPECT_EQ(received(),
              (QStringList{"AREG 1", "AREG 2", "AREG 3", "EREG 31 2", "SSTO B", "ASTO 1", "SSTO B"}));
}

} // namespace
