// The window's request queue on a scripted instrument: the order of procedures, ticks that
// would pile up, procedures that are not interleaved, the end of everything on a close or a
// lost line, and the waiters told when the work has ended.
#include "windows/framework/requests/requestqueue.h"

#include "protocol/vqsondex.h"
#include "support/scriptedlink.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

using namespace talvex::windows;
using talvex::testing::ScriptedLink;
using talvex::testing::waitUntil;

namespace {

// Builds a script step that expects the given request and runs the callback while that request
// waits for its reply. This lets a case submit, close or lose the line mid-flight.
ScriptedLink::Step during(const QString& request, std::function<void()> callback) {
    ScriptedLink::Step step;
    step.request = request;
    step.duringWait = std::move(callback);
    return step;
}

// An AREG read of one register number, with no further arguments.
sondex::Request areg(int prc) {
    return {sondex::akAREG, prc, {}};
}

// A procedure: its requests in order, each reply noted as "name:prc=word", and "name:end"
// once it has passed its last await.
Task<void> procedure(RequestQueue& queue, QStringList& notes, QString name, QList<int> prcs) {
    // Each co_await suspends until the queue has the reply. The order of the notes therefore shows
    // whether procedures were interleaved.
    for (const int prc : prcs) {
        const sondex::Request read = areg(prc);
        const QString word = co_await queue.request(read);
        notes << QStringLiteral("%1:%2=%3").arg(name).arg(prc).arg(word);
    }
    notes << name + QStringLiteral(":end");
}

struct QueueFixture {
    ScriptedLink link;
    // Declared after the link it refers to, so it is built after the link and destroyed before it.
    // The unique_ptr lets a test destroy the queue early.
    std::unique_ptr<RequestQueue> queue = std::make_unique<RequestQueue>(link);
    QStringList notes;

    RequestQueue::Outcome submit(const QString& name, RequestQueue::JobKind kind, QList<int> prcs) {
        // The job captures name and prcs by value, so they outlive this call; procedure() then
        // copies them into its own frame.
        return queue->submit(name, kind, [this, name, prcs] { return procedure(*queue, notes, name, prcs); });
    }
    bool settle() {
        // Also true once the queue has been reset. Waits at most 30000 ms.
        return waitUntil([this] { return !queue || !queue->busy(); }, 30000);
    }
};

using Kind = RequestQueue::JobKind;
using Outcome = RequestQueue::Outcome;

TEST(RequestQueue, ProceduresRunInTurnAndAreNeverInterleaved) {
    struct Case {
        const char* name;
        // What is submitted while the first procedure's first request is in flight.
        std::function<QList<Outcome>(QueueFixture&)> during;
        QStringList requests;
        QList<Outcome> outcomes;
    };
    const std::vector<Case> cases{
        {"tools run in the order pressed, behind the procedure in flight",
         [](QueueFixture& f) {
             // Both commands are deferred behind "first" and run in submission order after its
             // AREG 2.
             return QList<Outcome>{f.submit("ID_B", Kind::Command, {21}),
                                   f.submit("ID_C", Kind::Command, {31, 32})};
         },
         {"AREG 1", "AREG 2", "AREG 21", "AREG 31", "AREG 32"},
         {Outcome::Deferred, Outcome::Deferred}},
        {"a second press of a waiting tool adds nothing",
         [](QueueFixture& f) {
             // The second press of ID_B is dropped while the first still waits, so AREG 22 is
             // never sent.
             return QList<Outcome>{f.submit("ID_B", Kind::Command, {21}),
                                   f.submit("ID_B", Kind::Command, {22})};
         },
         {"AREG 1", "AREG 2", "AREG 21"},
         {Outcome::Deferred, Outcome::Dropped}},
        {"a tick is dropped while its kind runs or waits; another kind waits its turn",
         [](QueueFixture& f) {
             // "first" is dropped because a tick of that name is running. The first Graph waits,
             // the second is dropped, and the command queues behind it.
             return QList<Outcome>{f.submit("first", Kind::Tick, {9}), f.submit("Graph", Kind::Tick, {41}),
                                   f.submit("Graph", Kind::Tick, {42}),
                                   f.submit("ID_B", Kind::Command, {21})};
         },
         {"AREG 1", "AREG 2", "AREG 41", "AREG 21"},
         {Outcome::Dropped, Outcome::Deferred, Outcome::Dropped, Outcome::Deferred}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueFixture f;
        QList<Outcome> outcomes;
        // The first script step runs the case's submissions while AREG 1 waits; the rest answer in
        // order. Any request outside the script lands in link.unexpected.
        f.link.then(during("AREG 1", [&] { outcomes = c.during(f); }));
        for (int i = 1; i < c.requests.size(); ++i)
            f.link.then(c.requests[i]);
        // On an idle queue the job runs at once, so its first request is already sent when submit
        // returns.
        EXPECT_EQ(f.submit("first", Kind::Tick, {1, 2}), Outcome::Ran);
        EXPECT_TRUE(f.link.inFlight()) << "the first request is in flight at once";
        ASSERT_TRUE(f.settle());
        EXPECT_EQ(outcomes, c.outcomes);
        EXPECT_EQ(f.link.requests, c.requests);
        EXPECT_TRUE(f.link.unexpected.isEmpty());
        EXPECT_EQ(f.link.overlappingStarts, 0) << "one request in flight at a time";
        // "first" sends two requests, so notes 0 and 1 are its replies and note 2 must be its end.
        EXPECT_EQ(f.notes.value(2), "first:end") << "the first procedure ends before the next one starts";
    }
}

TEST(RequestQueue, CloseOrLostLineEndsWhatWaitsAndSendsNothingMore) {
    struct Case {
        const char* name;
        bool close;
    };
    for (const Case c : {Case{"close", true}, Case{"line lost", false}}) {
        SCOPED_TRACE(c.name);
        QueueFixture f;
        f.link.then(during("AREG 1", [&] {
            // ID_B is queued and then the queue is ended in the same callback, so AREG 21 is never
            // sent.
            f.submit("ID_B", Kind::Command, {21});
            if (c.close)
                f.queue->close();
            else
                f.queue->lineLost();
        }));
        f.submit("first", Kind::Command, {1, 2});
        ASSERT_TRUE(f.settle());
        QCoreApplication::processEvents();
        EXPECT_EQ(f.link.requests, QStringList{"AREG 1"});
        EXPECT_TRUE(f.notes.isEmpty())
            << "the procedure did not go on past its await: " << f.notes.join(", ").toStdString();
        EXPECT_FALSE(f.link.inFlight());
        // A closed queue takes nothing more; after a lost line the next procedure runs.
        f.link.then("AREG 5");
        // A close is final and refuses later work; a lost line ends only what was there, and a new
        // submit runs at once.
        EXPECT_EQ(f.submit("later", Kind::Command, {5}), c.close ? Outcome::Dropped : Outcome::Ran);
        ASSERT_TRUE(f.settle());
        EXPECT_EQ(f.link.requests.size(), c.close ? 1 : 2);
    }
}

TEST(RequestQueue, DestroyedWhileARequestIsInFlight) {
    QueueFixture f;
    f.link.then("AREG 1");
    f.submit("first", Kind::Command, {1, 2});
    EXPECT_TRUE(f.link.inFlight());
    // Resetting the queue gives up the request in flight, and the procedure's frame is never
    // resumed.
    f.queue.reset();
    EXPECT_FALSE(f.link.inFlight()) << "the request was given up with the queue";
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.notes.isEmpty());
}

TEST(RequestQueue, AnExceptionEndsOnlyItsOwnProcedure) {
    QueueFixture f;
    f.link.then("AREG 1").then("AREG 2");
    // The job throws before its first await. "next" still sends both of its requests.
    f.queue->submit("bad", Kind::Command, []() -> Task<void> {
        throw std::runtime_error("no such request");
        co_return;
    });
    f.submit("next", Kind::Command, {1, 2});
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.link.requests, (QStringList{"AREG 1", "AREG 2"}));
}

TEST(RequestQueue, IdleIsToldOnceEveryPressedToolHasEnded) {
    struct Case {
        const char* name;
        bool close; // the window closes while the first procedure waits
    };
    for (const Case c : {Case{"tools end", false}, Case{"window closes", true}}) {
        SCOPED_TRACE(c.name);
        QueueFixture f;
        QStringList idleAt;
        f.link.then(during("AREG 1", [&] {
            f.submit("ID_B", Kind::Command, {21});
            if (c.close)
                f.queue->close();
        }));
        // On a close only AREG 1 is scripted, since nothing else is sent.
        if (!c.close)
            f.link.then("AREG 2").then("AREG 21");
        f.submit("first", Kind::Command, {1, 2});
        // Registered while the queue is busy, so the callback waits until both procedures have
        // ended or the queue is closed.
        f.queue->whenIdle([&] { idleAt << f.notes.join(','); });
        ASSERT_TRUE(waitUntil([&] { return !idleAt.isEmpty(); }, 30000));
        QCoreApplication::processEvents();
        EXPECT_EQ(idleAt.size(), 1) << "told once";
        // After a close no procedure passed an await, so idle is told with no notes at all.
        EXPECT_EQ(idleAt.value(0), c.close ? "" : "first:1=OK,first:2=OK,first:end,ID_B:21=OK,ID_B:end");
    }
    // A queue destroyed with a waiter still tells it.
    QueueFixture f;
    bool told = false;
    f.link.then("AREG 1");
    f.submit("first", Kind::Command, {1});
    f.queue->whenIdle([&] { told = true; });
    // Destroying the queue still tells the waiter. The wait allows for this to happen on a later
    // event-loop turn.
    f.queue.reset();
    EXPECT_TRUE(waitUntil([&] { return told; }, 30000));
}

// A job may be a coroutine lambda: what it captured lives as long as its frame, not only
// while the queue starts it.
TEST(RequestQueue, AJobWrittenAsACoroutineLambdaKeepsItsCapturesToItsEnd) {
    QueueFixture f;
    f.link.then("AREG 3").then("AREG 4");
    const QString name = QStringLiteral("a name long enough to live on the heap");
    // The captures live in the closure, so the queue must keep the callable as long as the frame
    // runs.
    f.queue->submit("lambda", Kind::Command, [&f, name, prcs = QList<int>{3, 4}]() -> Task<void> {
        for (const int prc : prcs) {
            const sondex::Request read = areg(prc);
            const QString word = co_await f.queue->request(read);
            f.notes << name + QStringLiteral(":%1=%2").arg(prc).arg(word);
        }
    });
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.notes, (QStringList{name + ":3=OK", name + ":4=OK"}));
}

TEST(RequestQueue, WaitingProceduresAreBounded) {
    QueueFixture f;
    QList<Outcome> outcomes;
    f.link.then(during("AREG 1", [&] {
        // kMaxQueued + 1 submissions, each with its own name so that none is dropped as a repeat.
        // Their register lists are empty, so they send nothing.
        for (int i = 0; i <= RequestQueue::kMaxQueued; ++i)
            outcomes << f.submit(QString::number(i), Kind::Command, {});
    }));
    f.submit("first", Kind::Command, {1});
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(outcomes.size(), RequestQueue::kMaxQueued + 1);
    EXPECT_EQ(outcomes.count(Outcome::Deferred), RequestQueue::kMaxQueued);
    // The queue holds kMaxQueued waiting procedures while "first" runs; the one submission past
    // that is dropped.
    EXPECT_EQ(outcomes.last(), Outcome::Dropped) << "one beyond the limit is dropped";
}

} // namespace
