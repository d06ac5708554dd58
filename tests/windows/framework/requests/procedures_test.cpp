// The one owner of running procedures: a frame kept to its end and destroyed after its last
// step, the callable that made it kept as long, a failure logged once, the end told once, and
// what still runs destroyed where it waits when the owner goes, never resumed after.
#include "windows/framework/requests/procedures.h"

#include "platform/clock.h"
#include "windows/framework/requests/task.h"
#include "windows/framework/requests/testgate.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace talvex::windows;
using talvex::testing::Gate;

namespace {

// Procedures logs to this category, and WarningLog filters on the same name, so the two strings
// must stay equal.
Q_LOGGING_CATEGORY(lcOwner, "talvex.test.procedures")

// Notes its end by name in a shared list, so that the order in which things go is seen (a copy
// keeps the name).
struct Witness {
    // A pointer rather than a reference, so that the defaulted copy constructor works. The list
    // must outlive every copy.
    QStringList* gone;
    QString name;
    Witness(QStringList& list, QString n) : gone(&list), name(std::move(n)) {}
    // Copying is allowed so that a Witness can be passed by value into a coroutine frame. Each
    // copy appends the name again when it is destroyed, which is why the tests clear the list
    // after a start.
    Witness(const Witness& other) = default;
    Witness& operator=(const Witness&) = delete;
    ~Witness() { *gone << name; }
};

// The warnings of the owner's category while it is installed.
class WarningLog {
public:
    // Every instance shares s_lines, and each construction empties it. The handler in place before
    // is kept so that the destructor can put it back.
    WarningLog() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    // Only warnings of the test category are kept. Every other message is dropped here and not
    // passed on to m_previous.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtWarningMsg &&
            QLatin1String(context.category) == QLatin1String("talvex.test.procedures"))
            s_lines << message;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// The Witness is taken by value, so its copy lives in the frame until the frame is destroyed. The
// notes list is taken by reference and must outlive the task.
Task<void> waitAtGate(Gate& gate, Witness parameter, QStringList& notes) {
    co_await gate;
    notes << "last step " + parameter.name;
}

TEST(Procedures, KeepsAFrameAndItsJobToTheEndAndDestroysThemAfterTheLastStep) {
    for (const bool asJob : {false, true}) {
        SCOPED_TRACE(asJob ? "made by a job" : "a task");
        QStringList gone;
        QStringList notes;
        Gate gate;
        Procedures owner(lcOwner());
        Procedures::Id id = 0;
        auto ended = [&] { notes << QStringLiteral("ended, gone: %1").arg(gone.join(',')); };
        if (asJob) {
            // The lambda's captures live in the closure object, not in the coroutine frame, so the
            // owner must keep the callable alive until the frame is gone.
            const Witness capture(gone, "capture");
            // The frame refers to the lambda's capture: the job must outlive it.
            id = owner.start(
                [&gate, &notes, capture]() -> Task<void> {
                    co_await gate.at();
                    notes << "last step " + capture.name;
                },
                "job", ended);
        } else {
            const Witness parameter(gone, "parameter");
            id = owner.start(waitAtGate(gate, parameter, notes), "task", ended);
        }
        // Passing the Witness by value made temporary copies that were already destroyed. Clearing
        // the list leaves only the end of the copy held by the frame or closure.
        gone.clear(); // the copies made on the way
        EXPECT_TRUE(owner.running(id));
        EXPECT_EQ(owner.count(), 1);
        ASSERT_TRUE(gate.waiting);
        // Opening the gate resumes the procedure at once: running() and count() have changed
        // before open() returns.
        gate.open();
        EXPECT_FALSE(owner.running(id));
        EXPECT_EQ(owner.count(), 0);
        const QString name = asJob ? "capture" : "parameter";
        // The end callback runs after the last step while the frame is still alive, which is why
        // it sees an empty "gone" list.
        EXPECT_EQ(notes, (QStringList{"last step " + name, "ended, gone: "}))
            << "told once, from its last step, with its frame whole";
        // The frame and callable are destroyed on the next turn of the event loop, not inside
        // open().
        QCoreApplication::processEvents();
        EXPECT_EQ(gone, QStringList{name}) << "destroyed at the next turn, once";
    }
}

TEST(Procedures, LogsAFailureThatEscapesOnceAndTellsEveryEnd) {
    struct Case {
        const char* name;
        std::function<Task<void>(Gate&)> make;
        QStringList warnings;
    };
    const std::vector<Case> cases{
        {"ends well", [](Gate& gate) -> Task<void> { co_await gate; }, {}},
        {"fails after a wait",
         [](Gate& gate) -> Task<void> {
             co_await gate;
             throw std::runtime_error("no reply");
         },
         {"\"it\" failed: no reply"}},
        {"ended by a lost line",
         [](Gate& gate) -> Task<void> {
             co_await gate;
             // Ending by RequestsEnded is no failure: nothing is logged, yet the end callback
             // still runs once.
             throw RequestsEnded(RequestsEnded::Reason::LineLost);
         },
         {}},
        {"ended by a close, a general catch inside passed over",
         [](Gate& gate) -> Task<void> {
             // The case expects this catch of std::exception not to take RequestsEnded, so the end
             // passes out to the owner as a close.
             try {
                 co_await gate;
                 throw RequestsEnded(RequestsEnded::Reason::WindowClosed);
             } catch (const std::exception&) {
                 ADD_FAILURE() << "swallowed by a general catch";
             }
         },
         {}},
        {"throws no std::exception",
         [](Gate& gate) -> Task<void> {
             co_await gate;
             // A thrown value that is not a std::exception is logged without a message text.
             throw 7;
         },
         {"\"it\" failed"}},
        {"an empty task",
         [](Gate&) { return Task<void>(); },
         {"\"it\" failed: an empty task has no procedure to run"}},
    };
    // The empty-task case never waits at its gate. It is logged when started, and its end is still
    // told once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WarningLog log;
        Gate gate;
        int ended = 0;
        {
            // The owner lives in its own scope, so the checks after the scope see what remains
            // once it is destroyed.
            Procedures owner(lcOwner());
            owner.start(c.make(gate), "it", [&] { ++ended; });
            if (gate.waiting)
                gate.open();
            QCoreApplication::processEvents();
            EXPECT_EQ(owner.count(), 0);
        }
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(log.lines(), c.warnings);
    }
}

TEST(Procedures, AnOwnerThatGoesDestroysWhatStillRunsAndNothingResumesItAfter) {
    talvex::platform::FakeClock clock;
    // The pause runs on the fake clock, so only advanceMs moves its time.
    talvex::platform::ClockSeam::Override useClock{clock};
    WarningLog log;
    QStringList gone;
    QStringList notes;
    std::function<void()> callback;
    int ended = 0;
    auto owner = std::make_unique<Procedures>(lcOwner());
    auto pausing = [](Procedures& owner, Witness w, QStringList& notes) -> Task<void> {
        co_await owner.pause(100);
        notes << "pause resumed " + w.name;
    };
    auto calledBack = [](Procedures& owner, Witness w, QStringList& notes,
                         const Procedures::Start& start) -> Task<void> {
        co_await owner.whenCalled(start);
        notes << "callback resumed " + w.name;
    };
    // The resume function is kept outside the owner, so that it can be called after the owner has
    // gone.
    const Procedures::Start keep = [&](std::function<void()> resume) { callback = std::move(resume); };
    {
        const Witness a(gone, "paused");
        const Witness b(gone, "called");
        owner->start(pausing(*owner, a, notes), "pausing", [&] { ++ended; });
        owner->start(calledBack(*owner, b, notes, keep), "calling", [&] { ++ended; });
    }
    gone.clear();
    ASSERT_TRUE(callback);
    EXPECT_EQ(owner->count(), 2);

    // Destroying the owner destroys both frames where they wait, the latest started first.
    owner.reset();
    EXPECT_EQ(gone, (QStringList{"called", "paused"})) << "each frame destroyed once, the latest first";
    // Moving past the 100 ms pause, turning the event loop and calling the kept resume would each
    // resume a live procedure. Here none of them does.
    clock.advanceMs(1000);
    QCoreApplication::processEvents();
    callback();
    EXPECT_TRUE(notes.isEmpty()) << "nothing resumed after its owner went";
    // A procedure destroyed with its owner is not told as ended, and it logs no warning.
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(log.lines().isEmpty());
}

} // namespace
