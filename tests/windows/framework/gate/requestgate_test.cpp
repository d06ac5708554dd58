// One request at a time per window: ticks and tools arriving while a request waits.
#include "windows/framework/gate/requestgate.h"

#include "support/scriptedlink.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

using namespace talvex::windows;
using talvex::testing::ScriptedLink;

namespace {

// Scripts one expected request and runs the callback while that request still waits for its reply,
// so the callback sees the gate with a request pending.
ScriptedLink::Step during(const QString& request, std::function<void()> callback) {
    ScriptedLink::Step step;
    step.request = request;
    step.duringWait = std::move(callback);
    return step;
}

// The tick sends AREG 1 and then AREG 2; during AREG 1 a second tick and a tool arrive, and the
// gate must keep them from interleaving with the tick's requests.
TEST(RequestGate, TickAndToolDuringAWaitNeverInterleave) {
    ScriptedLink link;
    RequestGate gate(link);
    bool tickRan = false;
    RequestGate::Outcome toolOutcome{};
    // While the first tick's request waits, another tick fires and a storage tool is pressed.
    link.then(during("AREG 1",
                     [&] {
                         EXPECT_TRUE(gate.requestPending());
                         // tryRun refuses while a request is pending, so the nested tick reports
                         // false and AREG 9 is never sent.
                         tickRan = gate.tryRun([&] { gate.link().AREG(9); });
                         toolOutcome = gate.runWhenFree("ID_MoveFirst", [&] {
                             gate.link().SSTO("B");
                             gate.link().ASTO(1, 0);
                         });
                     }))
        // Between the tick's two requests the tool still waits.
        .then(during("AREG 2", [&] { EXPECT_EQ(gate.deferredCount(), 1); }))
        .then("SSTO B")
        .then("ASTO 1 0");

    EXPECT_TRUE(gate.tryRun([&] {
        gate.link().AREG(1);
        gate.link().AREG(2);
    }));
    EXPECT_FALSE(tickRan) << "a tick is skipped while a request waits";
    EXPECT_EQ(toolOutcome, RequestGate::Outcome::Deferred);
    // The tool ran as soon as the tick let go, after the tick's last request.
    EXPECT_EQ(link.requests, (QStringList{"AREG 1", "AREG 2", "SSTO B", "ASTO 1 0"}));
    EXPECT_TRUE(link.unexpected.isEmpty());
    EXPECT_FALSE(gate.busy());
    EXPECT_EQ(gate.deferredCount(), 0);
}

// A tick between its own requests leaves no request pending but keeps the gate busy, so a new tick
// is refused until the first one returns.
TEST(RequestGate, TickSkippedWhileThePreviousTickRuns) {
    ScriptedLink link;
    RequestGate gate(link);
    int ticks = 0;
    const auto tick = [&] {
        ++ticks;
        gate.link().SCUP();
    };
    // Between requests the tick lets events run; the next tick arrives then.
    link.then(during("SCUP", [&] { EXPECT_FALSE(gate.tryRun(tick)); }));
    EXPECT_TRUE(gate.tryRun([&] {
        tick();
        EXPECT_FALSE(gate.requestPending());
        EXPECT_TRUE(gate.busy());
        EXPECT_FALSE(gate.tryRun(tick)) << "the previous tick still runs";
    }));
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(link.requests, QStringList{"SCUP"});
    EXPECT_TRUE(gate.tryRun(tick));
    EXPECT_EQ(ticks, 2);
}

// A request made while another one waits is answered "Error" and never reaches the link, while the
// outer request still gets its scripted "OK".
TEST(RequestGate, RequestPastTheGateIsRefused) {
    ScriptedLink link;
    RequestGate gate(link);
    QString nested;
    link.then(during("AKID", [&] { nested = gate.link().AREG(2); }));
    EXPECT_EQ(gate.link().AKID(), "OK");
    EXPECT_EQ(nested, "Error");
    EXPECT_EQ(link.requests, QStringList{"AKID"}) << "the refused request never reached the control";
    EXPECT_EQ(gate.link().RawOutput("x", true).toString(), "Time Out");
}

// After a request sent outside tryRun, a tool pressed during its wait runs only once the event
// loop turns, not as that request returns.
TEST(RequestGate, ToolAfterABareRequestWaitsForTheEventLoop) {
    ScriptedLink link;
    RequestGate gate(link);
    bool toolRan = false;
    link.then(during("AREG 1", [&] {
        EXPECT_EQ(gate.runWhenFree("ID_Load", [&] { toolRan = true; }), RequestGate::Outcome::Deferred);
    }));
    gate.link().AREG(1);
    // The request's sender may still read its results: the tool is not run on its stack.
    EXPECT_FALSE(toolRan);
    QCoreApplication::processEvents();
    EXPECT_TRUE(toolRan);
}

// A Hold keeps the gate busy across several requests: the tick is refused outright, and the tool
// waits until the Hold is destroyed, so "tool" comes after "end".
TEST(RequestGate, HoldKeepsTicksAndToolsOutOfASequence) {
    ScriptedLink link;
    RequestGate gate(link);
    QStringList order;
    link.then(during("AREG 64",
                     [&] {
                         EXPECT_FALSE(gate.tryRun([&] { order << "tick"; }));
                         gate.runWhenFree("ID_Start", [&] { order << "tool"; });
                     }))
        .then("AREG 63");
    {
        RequestGate::Hold hold(gate);
        gate.link().AREG(64);
        order << "between";
        gate.link().AREG(63);
        order << "end";
    }
    EXPECT_EQ(order, (QStringList{"between", "end", "tool"}));
}

// The first press is queued, and the second press of the same id is dropped as a duplicate. Of the
// kMaxDeferred distinct ids that follow, one more no longer fits, so two presses are dropped in
// all and kMaxDeferred actions run.
TEST(RequestGate, WaitingCommandsAreBounded) {
    ScriptedLink link;
    RequestGate gate(link);
    QStringList ran;
    QList<RequestGate::Outcome> outcomes;
    link.then(during("LCFG", [&] {
        outcomes << gate.runWhenFree("ID_MoveFirst", [&] { ran << "first"; });
        outcomes << gate.runWhenFree("ID_MoveFirst", [&] { ran << "again"; });
        for (int i = 0; i < RequestGate::kMaxDeferred; ++i)
            outcomes << gate.runWhenFree(QString::number(i), [&ran, i] { ran << QString::number(i); });
    }));
    gate.tryRun([&] { gate.link().LCFG(); });
    EXPECT_EQ(outcomes.value(0), RequestGate::Outcome::Deferred);
    EXPECT_EQ(outcomes.value(1), RequestGate::Outcome::Dropped)
        << "a second press of a waiting tool adds nothing";
    EXPECT_EQ(outcomes.count(RequestGate::Outcome::Dropped), 2) << "one beyond the limit is dropped";
    EXPECT_EQ(ran.size(), RequestGate::kMaxDeferred);
    EXPECT_EQ(ran.value(0), "first");
}

// The gate's owner is destroyed while a request waits and a tool is queued. The test checks that
// tryRun still reports true and that the owner is empty, then lets events run with the gate gone.
TEST(RequestGate, WindowClosedDuringAWait) {
    ScriptedLink link;
    auto gate = std::make_unique<RequestGate>(link);
    RequestGate* raw = gate.get();
    link.then(during("ASTO 1 0", [&] {
        raw->runWhenFree("ID_Save", [] {});
        gate.reset();
    }));
    EXPECT_TRUE(raw->tryRun([&] { raw->link().ASTO(1, 0); }));
    EXPECT_FALSE(gate);
    QCoreApplication::processEvents();
}

} // namespace
