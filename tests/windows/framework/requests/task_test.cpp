// The window procedures' Task and the awaits they suspend at: results and exceptions through
// nested awaits, runs that no coroutine awaits, empty tasks, frames destroyed while suspended,
// temporaries of an awaiting statement, and every kind of await ending when what it waits on
// ends (the request queue's requests and pauses, the Procedures' clock pauses and callbacks)
// without resuming a frame whose owner has gone.
#include "windows/framework/requests/task.h"

#include "platform/clock.h"
#include "protocol/vqsondex.h"
#include "support/scriptedlink.h"
#include "windows/framework/requests/procedures.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/requests/testgate.h"

#include <QCoreApplication>
#include <QString>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace talvex::windows;
using talvex::testing::Gate;
using talvex::testing::ScriptedLink;

namespace {

// A value whose every construction and destruction is counted by number, so that one
// destroyed twice or never is seen (without freeing anything twice).
struct Probe {
    static inline int next = 0;
    static inline std::map<int, int> destroyed; // by number
    int id = ++next;
    Probe() = default;
    Probe(const Probe&) {}
    Probe& operator=(const Probe&) = delete;
    ~Probe() { ++destroyed[id]; }
    static void reset() {
        next = 0;
        destroyed.clear();
    }
    // Numbers destroyed other than once, among all made.
    static QList<int> notOnce() {
        QList<int> wrong;
        for (int i = 1; i <= next; ++i)
            if (destroyed[i] != 1)
                wrong << i;
        return wrong;
    }
};

// What a run that no coroutine awaits ended with, and when it was told.
template <typename T> struct Outcome {
    std::optional<T> value;
    QString error;
    int told = 0;
};

template <typename T> Task<void> into(Task<T> task, Outcome<T>& outcome) {
    try {
        outcome.value = co_await task;
    } catch (const std::exception& e) {
        outcome.error = QString::fromUtf8(e.what());
    }
}

Task<int> twice(int x) {
    co_return 2 * x;
}

Task<int> afterGate(Gate& gate, int x) {
    co_await gate;
    co_return x;
}

Task<int> failing(Gate* gate) {
    if (gate)
        co_await *gate;
    throw std::runtime_error("failed inside");
}

Task<void> noteVoid(QStringList& notes, Gate& gate) {
    notes << "void before";
    co_await gate;
    notes << "void after";
}

// Awaits nested three deep, with a suspension in the middle, an exception caught on the way
// and a void task.
Task<int> nested(Gate& gate, QStringList& notes) {
    const int a = co_await twice(3);
    const int b = co_await afterGate(gate, 10);
    co_await noteVoid(notes, gate);
    try {
        co_await failing(&gate);
    } catch (const std::runtime_error& e) {
        notes << QString::fromUtf8(e.what());
    }
    co_return a + b;
}

TEST(Task, ResultsAndExceptionsPassThroughNestedAwaits) {
    Gate gate;
    QStringList notes;
    Outcome<int> outcome;
    Task<void> runner = into(nested(gate, notes), outcome);
    runner.run([&] { ++outcome.told; });
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(gate.waiting) << "suspended at step " << step;
        EXPECT_EQ(outcome.told, 0);
        gate.open();
    }
    EXPECT_FALSE(gate.waiting);
    EXPECT_EQ(outcome.told, 1);
    EXPECT_EQ(outcome.value, 16);
    EXPECT_EQ(notes, (QStringList{"void before", "void after", "failed inside"}));

    // An exception not caught inside leaves through the awaiter, whether it was thrown before
    // the first suspension or after one.
    for (const bool suspends : {false, true}) {
        Gate inner;
        Outcome<int> failed;
        Task<void> run = into(failing(suspends ? &inner : nullptr), failed);
        run.run([&] { ++failed.told; });
        if (suspends)
            inner.open();
        EXPECT_EQ(failed.told, 1);
        EXPECT_FALSE(failed.value);
        EXPECT_EQ(failed.error, "failed inside");
    }
}

TEST(Task, RunTellsItsEndOnceFromTheLastStepAndKeepsWhatItEndedWith) {
    struct Case {
        const char* name;
        bool suspends;
        bool fails;
    };
    for (const Case c : {Case{"ends at once", false, false}, Case{"ends after a wait", true, false},
                         Case{"fails at once", false, true}, Case{"fails after a wait", true, true}}) {
        SCOPED_TRACE(c.name);
        Gate gate;
        auto body = [](Gate* g, bool fails) -> Task<void> {
            if (g)
                co_await *g;
            if (fails)
                throw std::runtime_error("it failed");
        };
        Task<void> task = body(c.suspends ? &gate : nullptr, c.fails);
        int told = 0;
        bool doneWhenTold = false;
        task.run([&] {
            ++told;
            doneWhenTold = task.done();
        });
        EXPECT_EQ(told, c.suspends ? 0 : 1);
        if (c.suspends) {
            EXPECT_FALSE(task.done());
            gate.open();
        }
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(doneWhenTold) << "told from its last step, once its body has ended";
        if (c.fails)
            EXPECT_THROW(task.result(), std::runtime_error);
        else
            EXPECT_NO_THROW(task.result());
    }
}

TEST(Task, AnEmptyTaskThrowsEmptyTaskWhereverItIsUsed) {
    Task<int> moved = twice(1);
    Task<int> taker = std::move(moved);
    struct Case {
        const char* name;
        Task<int>* task;
    };
    Task<int> empty;
    for (const Case c : {Case{"default-constructed", &empty}, Case{"moved from", &moved}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.task->valid());
        EXPECT_TRUE(c.task->done());
        // Awaited: the awaiting coroutine gets the exception.
        Outcome<int> outcome;
        Task<void> awaiting = into(std::move(*c.task), outcome);
        awaiting.run([&] { ++outcome.told; });
        EXPECT_EQ(outcome.told, 1);
        EXPECT_EQ(outcome.error, EmptyTask().what());
    }
    // Run: it ends at once, and what it ended with is the fault.
    Task<void> none;
    int told = 0;
    none.run([&] { ++told; });
    EXPECT_EQ(told, 1);
    EXPECT_THROW(none.result(), EmptyTask);
    none.run({}); // nothing to tell
    EXPECT_EQ(taker.done(), false) << "the task moved into is whole";
}

TEST(Task, AQueueJobThatIsAnEmptyTaskFailsAloneAndTheNextJobRuns) {
    ScriptedLink link;
    RequestQueue queue(link);
    link.then("AREG 7");
    EXPECT_EQ(queue.submit("empty", RequestQueue::JobKind::Command, [] { return Task<void>(); }),
              RequestQueue::Outcome::Ran);
    QString word;
    queue.submit("next", RequestQueue::JobKind::Command, [&]() -> Task<void> {
        const sondex::Request read{sondex::akAREG, 7, {}};
        word = co_await queue.request(read);
    });
    for (int turn = 0; turn < 100 && queue.busy(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(word, "OK");
    EXPECT_EQ(link.requests, QStringList{"AREG 7"});
}

// Three frames deep, each with a parameter and a local that must be destroyed exactly once
// when the outermost task goes while the innermost waits.
Task<void> innermost(Gate& gate, Probe parameter) {
    Probe local;
    co_await gate;
    ADD_FAILURE() << "resumed after its frame was destroyed" << parameter.id << local.id;
}
Task<int> middle(Gate& gate, Probe parameter) {
    Probe local;
    const Probe named;
    co_await innermost(gate, named);
    co_return parameter.id + local.id;
}

TEST(Task, DestroyingASuspendedTaskDestroysEveryFrameAndValueInItOnce) {
    Probe::reset();
    Gate gate;
    {
        const Probe argument;
        Task<int> outer = middle(gate, argument);
        Outcome<int> outcome;
        Task<void> runner = into(std::move(outer), outcome);
        runner.run([&] { ++outcome.told; });
        ASSERT_TRUE(gate.waiting);
        EXPECT_EQ(outcome.told, 0);
    } // the runner goes with the frames it awaits; LeakSanitizer sees any left behind
    EXPECT_GE(Probe::next, 5);
    EXPECT_TRUE(Probe::notOnce().isEmpty()) << "destroyed other than once: " << Probe::notOnce().size();
}

// An aggregate with a QString, as a request is.
struct Order {
    QString text;
    int number = 0;
};

Task<qsizetype> takesOrder(const Order& order, Gate* gate) {
    if (gate)
        co_await *gate;
    co_return order.text.size() + order.number;
}
Task<int> takesProbe(Probe probe) {
    co_return probe.id > 0 ? 1 : 0;
}
Task<int> takesProbeRef(const Probe& probe) {
    co_return probe.id > 0 ? 1 : 0;
}
Task<qsizetype> takesText(QString text) {
    co_return text.size();
}

struct Counted {
    Probe probe;
    int number = 0;
};
Task<int> takesCounted(const Counted& counted) {
    co_return counted.number;
}

// The forms task.h allows in an awaiting statement destroy their temporaries once, under the
// sanitizers with a QString on the heap; the one it forbids is pinned as the compiler in use
// builds it, so that a compiler that no longer does it shows here.
TEST(Task, TemporariesOfAnAwaitingStatementAreDestroyedOnceInTheFormsTaskHAllows) {
    const QString heapText = QString(30, u'x'); // a literal's data would never be freed
    Gate gate;
    auto allowed = [&]() -> Task<qsizetype> {
        const Order named{heapText, 2};
        qsizetype sum = co_await takesOrder(named, &gate); // a named aggregate, suspended
        sum += co_await takesOrder(named, nullptr);        // and not suspended
        sum += co_await takesText(heapText);               // a copy into a by-value parameter
        sum += co_await takesText(heapText + u'y');        // a class temporary
        const Probe probe;
        sum += co_await takesProbe(probe);
        sum += co_await takesProbe(Probe());
        sum += co_await takesProbeRef(Probe()); // bound to a reference
        co_return sum;
    };
    Probe::reset();
    Outcome<qsizetype> outcome;
    {
        Task<void> run = into(allowed(), outcome);
        run.run([] {});
        ASSERT_TRUE(gate.waiting);
        gate.open();
    }
    EXPECT_EQ(outcome.value, 2 * (30 + 2) + 30 + 31 + 3);
    EXPECT_GE(Probe::next, 4);
    EXPECT_TRUE(Probe::notOnce().isEmpty());

    // The forbidden form, counted without a heap member: an aggregate made in the statement.
    Probe::reset();
    auto forbidden = []() -> Task<int> { co_return co_await takesCounted(Counted{Probe(), 1}); };
    {
        Outcome<int> counted;
        Task<void> run = into(forbidden(), counted);
        run.run([] {});
        EXPECT_EQ(counted.value, 1);
    }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
    const int expected = 2; // the double destruction task.h states
#else
    const int expected = 1;
#endif
    ASSERT_EQ(Probe::next, 1);
    EXPECT_EQ(Probe::destroyed[1], expected)
        << "the compiler destroys an aggregate temporary of an awaiting statement " << Probe::destroyed[1]
        << " times: bring task.h's rule up to date";
}

// --- The request queue's awaits ---

using Kind = RequestQueue::JobKind;

// A fake clock for the pauses, moved by hand; what falls due runs at the next event pass.
struct QueueOnFakeClock {
    talvex::platform::FakeClock clock;
    talvex::platform::ClockSeam::Override useClock{clock};
    ScriptedLink link;
    std::unique_ptr<RequestQueue> queue = std::make_unique<RequestQueue>(link);
    void advance(int ms) {
        clock.advanceMs(ms);
        QCoreApplication::processEvents();
    }
};

// Awaits a pause (or a request of register `prc`) and notes how the await ended.
Task<void> pauseThenNote(RequestQueue& queue, QStringList& notes, int ms) {
    try {
        co_await queue.pause(ms);
        notes << "resumed";
    } catch (const RequestsEnded&) {
        notes << "ended";
    }
}
Task<void> requestThenNote(RequestQueue& queue, QStringList& notes, int prc) {
    try {
        const sondex::Request read{sondex::akAREG, prc, {}};
        notes << co_await queue.request(read);
    } catch (const RequestsEnded&) {
        notes << "ended";
    }
}

TEST(TaskAwaits, APauseOfTheQueueEndsOnCloseOrLostLineAndItsTimerResumesNothingAfter) {
    struct Case {
        const char* name;
        std::function<void(RequestQueue&)> end;
        QStringList notes;
        bool takesJobsAfter;
    };
    const std::vector<Case> cases{
        {"runs out", [](RequestQueue&) {}, {"resumed"}, true},
        {"close", [](RequestQueue& q) { q.close(); }, {"ended"}, false},
        {"line lost", [](RequestQueue& q) { q.lineLost(); }, {"ended"}, true},
        {"queue destroyed", {}, {"ended"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueOnFakeClock f;
        QStringList notes;
        f.queue->submit("pause", Kind::Command, [&] { return pauseThenNote(*f.queue, notes, 500); });
        f.advance(499);
        EXPECT_TRUE(notes.isEmpty()) << "still pausing";
        if (c.end)
            c.end(*f.queue);
        else
            f.queue.reset();
        f.advance(1); // the pause's own time comes: it resumes only a frame still pausing
        f.advance(1000);
        EXPECT_EQ(notes, c.notes);
        if (!f.queue)
            continue;
        // A pause asked for after the end waits again only on a queue that takes jobs.
        notes.clear();
        f.queue->submit("again", Kind::Command, [&] { return pauseThenNote(*f.queue, notes, 10); });
        f.advance(10);
        f.advance(0);
        EXPECT_EQ(notes, c.takesJobsAfter ? QStringList{"resumed"} : QStringList{});
    }
}

// A procedure awaiting the queue outside its jobs meets another one's wait: it is refused,
// and the one waiting is neither robbed of its resumption nor resumed by the other's.
TEST(TaskAwaits, AnAwaitWhileAnotherWaitsOnTheQueueIsRefusedAndLeavesTheOtherAlone) {
    struct Case {
        const char* name;
        bool firstPauses;  // else the first awaits a request in flight
        bool secondPauses; // else the second asks for a request
        QStringList second;
    };
    const std::vector<Case> cases{
        {"a request while a request is in flight", false, false, {"Error"}},
        {"a pause while a request is in flight", false, true, {"resumed"}},
        {"a request while a pause runs", true, false, {"Error"}},
        {"a pause while a pause runs", true, true, {"resumed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueOnFakeClock f;
        f.link.then("AREG 1");
        QStringList first, second;
        f.queue->submit("first", Kind::Command, [&] {
            return c.firstPauses ? pauseThenNote(*f.queue, first, 100) : requestThenNote(*f.queue, first, 1);
        });
        Task<void> other =
            c.secondPauses ? pauseThenNote(*f.queue, second, 50) : requestThenNote(*f.queue, second, 2);
        other.run([] {});
        EXPECT_EQ(second, c.second) << "refused at once";
        EXPECT_TRUE(first.isEmpty());
        f.advance(100);
        f.advance(0);
        EXPECT_EQ(first, QStringList{c.firstPauses ? "resumed" : "OK"})
            << "the first one ends as its own wait does";
        EXPECT_EQ(f.link.requests, c.firstPauses ? QStringList{} : QStringList{"AREG 1"});
        EXPECT_TRUE(f.link.unexpected.isEmpty());
        EXPECT_FALSE(f.queue->busy());
    }
}

// --- The awaits of a Procedures ---

Q_LOGGING_CATEGORY(lcAwaits, "talvex.test.awaits")

Task<void> clockPauseThenNote(Procedures& owner, QStringList& notes, int ms) {
    co_await owner.pause(ms);
    notes << "resumed";
}

TEST(TaskAwaits, AClockPauseResumesOnTimeAndNothingOnceItsOwnerHasGone) {
    talvex::platform::FakeClock clock;
    talvex::platform::ClockSeam::Override useClock{clock};
    auto advance = [&](int ms) {
        clock.advanceMs(ms);
        QCoreApplication::processEvents();
    };
    for (const bool ownerGoes : {false, true}) {
        SCOPED_TRACE(ownerGoes ? "owner gone meanwhile" : "runs out");
        QStringList notes;
        auto owner = std::make_unique<Procedures>(lcAwaits());
        owner->start(clockPauseThenNote(*owner, notes, 200), "pause");
        advance(199);
        EXPECT_TRUE(notes.isEmpty());
        if (ownerGoes)
            owner.reset(); // its frame goes with it, where it waits
        advance(1);
        advance(0);
        EXPECT_EQ(notes, ownerGoes ? QStringList{} : QStringList{"resumed"});
    }
}

TEST(TaskAwaits, ACallbackAwaitResumesOnceWhenCalledAndNothingOnceItsOwnerHasGone) {
    struct Case {
        const char* name;
        bool calledInsideStart;
        bool ownerGoes;
        QStringList notes;
    };
    const std::vector<Case> cases{
        {"called later", false, false, {"resumed"}},
        {"called inside its start", true, false, {"resumed"}},
        {"owner gone meanwhile", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::function<void()> resume;
        QStringList notes;
        auto owner = std::make_unique<Procedures>(lcAwaits());
        const Procedures::Start start = [&](std::function<void()> r) {
            resume = std::move(r);
            if (c.calledInsideStart)
                resume();
        };
        auto body = [](Procedures& owner, const Procedures::Start& start, QStringList& notes) -> Task<void> {
            co_await owner.whenCalled(start);
            notes << "resumed";
        };
        owner->start(body(*owner, start, notes), "callback");
        ASSERT_TRUE(resume);
        EXPECT_EQ(notes, c.calledInsideStart ? QStringList{"resumed"} : QStringList{});
        if (c.ownerGoes)
            owner.reset();
        resume();
        resume(); // a second call resumes nothing
        EXPECT_EQ(notes, c.notes);
    }
}

} // namespace
