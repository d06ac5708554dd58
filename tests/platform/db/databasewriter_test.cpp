// The database writer: the jobs that queue up are stored together in one transaction on
// the writer's own thread, their outcomes reach the main thread in order, and a lock held
// by another program is waited for once.
#include "dbtestutil.h"
#include "platform/db/database.h"
#include "platform/db/databasewriter.h"
#include "platform/db/recordset.h"
#include "support/waituntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace talvex::platform;
using talvex::testing::dbErrorOf;
using talvex::testing::rawQuery;
using talvex::testing::waitUntil;

namespace {

// Only ends a hung run.
constexpr int HangMs = 60000;

using Moment = DatabaseWriter::Moment;
using Job = DatabaseWriter::Job;

// 0 stands for no failure, matching the convention that 0 means on disk.
int errorOf(const std::optional<DbError>& failure) {
    return failure ? failure->number() : 0;
}

bool onMainThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The number is bound as a parameter; the job inserts one row.
Job add(int n) {
    return [n](Database& db) { db.Execute(R"(INSERT INTO "T" ("N") VALUES (?))", {n}); };
}

// 300 characters exceed the 255 a Text column allows, so this job always fails with ValueTooLong.
Job tooLong() {
    return [](Database& db) {
        db.Execute(R"(INSERT INTO "T" ("N", "Name") VALUES (?, ?))", {99, QString(300, u'x')});
    };
}

int busyTimeout(Database& db) {
    return db.OpenQuery("PRAGMA busy_timeout")->value("timeout").toInt();
}

// A job that holds the writer's thread until opened, so that the jobs queued meanwhile are
// taken together. Its state outlives it: the writer may still run the job after the test
// let go of it (the gate opens then).
class Gate {
public:
    // The state is shared with every job made here, so a job that is still running keeps it alive
    // after the Gate is gone.
    Gate() : m_state(std::make_shared<State>()) {}
    // Opening on destruction frees a writer thread that is still inside the job instead of leaving
    // it waiting for HangMs.
    ~Gate() { open(); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    // `then` runs on the same database after the gate opens, so it belongs to the gate job's
    // transaction.
    Job job(Job then = {}) {
        return [state = m_state, then = std::move(then)](Database& db) {
            // The started promise can be set only once, so only one job made by a Gate may run.
            state->started.set_value();
            state->opened.wait_for(std::chrono::milliseconds(HangMs));
            if (then)
                then(db);
        };
    }
    bool waitStarted() {
        return m_started.wait_for(std::chrono::milliseconds(HangMs)) == std::future_status::ready;
    }
    // call_once lets the destructor call open after the test already has, without setting the
    // promise twice.
    void open() {
        std::call_once(m_state->once, [this] { m_state->open.set_value(); });
    }

private:
    struct State {
        std::promise<void> started;
        std::promise<void> open;
        std::shared_future<void> opened = open.get_future().share();
        std::once_flag once;
    };
    std::shared_ptr<State> m_state;
    // This member is declared after m_state, so it is initialised after it and the state it reads
    // already exists.
    std::future<void> m_started = m_state->started.get_future();
};

// The dones as they arrive: the job and its error number (0: on disk).
struct Outcomes {
    // The arrivals are not locked. The check on allOnMainThread records whether every done really
    // ran on the main thread, where the test reads them.
    DatabaseWriter::Done done(int job) {
        return [this, job](const std::optional<DbError>& failure) {
            arrivals.emplace_back(job, errorOf(failure));
            allOnMainThread = allOnMainThread && onMainThread();
        };
    }
    // Dones come through the main thread's event loop, so waitUntil has to let that loop run while
    // it waits.
    bool waitFor(size_t count) {
        return waitUntil([&] { return arrivals.size() >= count; }, HangMs);
    }
    std::vector<std::pair<int, int>> arrivals;
    bool allOnMainThread = true;
};

// The transactions as the writer's thread reports them.
class Observed {
public:
    void watch(DatabaseWriter& writer) {
        // The observer is called on the writer's thread, hence the mutex around everything it
        // writes.
        writer.setObserver([this](Moment moment, int jobs) {
            std::lock_guard lock(m_mutex);
            // One timer serves every transaction, which relies on transactions never overlapping.
            if (moment == Moment::BeforeTransaction)
                m_timer.start();
            else if (moment == Moment::AfterTransaction)
                m_ms.push_back(m_timer.elapsed());
            m_moments.emplace_back(moment, jobs);
        });
    }
    std::vector<std::pair<Moment, int>> moments() {
        std::lock_guard lock(m_mutex);
        return m_moments;
    }
    // How long each transaction took, from before its start to after its end.
    std::vector<qint64> durations() {
        std::lock_guard lock(m_mutex);
        return m_ms;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<Moment, int>> m_moments;
    std::vector<qint64> m_ms;
    QElapsedTimer m_timer;
};

class Writer : public ::testing::Test {
protected:
    // `other` stays open for the whole test as a second connection, which lets a test take the
    // file's write lock.
    void SetUp() override {
        path = QDir(dir.path()).filePath("writer.mdb");
        other = CreateDatabase(path);
        TableDef t = other.CreateTableDef("T");
        t.AppendField(t.CreateField("N", FieldType::Long));
        t.AppendField(t.CreateField("Name", FieldType::Text, true));
        other.AppendTableDef(t);
    }
    // The rows as another program sees the file.
    QStringList stored() const { return rawQuery(path, R"(SELECT "N" FROM "T" ORDER BY rowid)"); }

    QTemporaryDir dir;
    QString path;
    Database other;
};

} // namespace

TEST_F(Writer, JobsQueuedTogetherAreOneTransactionInOrderAndTheirDonesComeInOrderOnTheMainThread) {
    DatabaseWriter writer(path, 1000);
    Observed observed;
    observed.watch(writer);
    Outcomes outcomes;
    // The flag is set from the writer's thread, so it is atomic.
    std::atomic<bool> jobsOffMainThread = true;
    Gate gate;
    // The gate's job runs alone, as a group of one.
    writer.submit(gate.job(), outcomes.done(0));
    // The five jobs queued while the gate holds the writer's thread are taken as one group.
    ASSERT_TRUE(gate.waitStarted());
    for (int n = 1; n <= 5; ++n)
        writer.submit(
            [&, n](Database& db) {
                if (onMainThread())
                    jobsOffMainThread = false;
                add(n)(db);
            },
            outcomes.done(n));
    EXPECT_TRUE(outcomes.arrivals.empty()) << "a done is never called from inside submit()";
    gate.open();

    ASSERT_TRUE(outcomes.waitFor(6));
    EXPECT_EQ(outcomes.arrivals,
              (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
    EXPECT_TRUE(outcomes.allOnMainThread);
    EXPECT_TRUE(jobsOffMainThread);
    // Trace: the gate's group of 1 passes through its three moments, then the five queued jobs
    // pass through theirs as a group of 5.
    EXPECT_EQ(observed.moments(), (std::vector<std::pair<Moment, int>>{{Moment::BeforeTransaction, 1},
                                                                       {Moment::AfterTransaction, 1},
                                                                       {Moment::AfterSettle, 1},
                                                                       {Moment::BeforeTransaction, 5},
                                                                       {Moment::AfterTransaction, 5},
                                                                       {Moment::AfterSettle, 5}}));
    EXPECT_EQ(stored(), QStringList({"1", "2", "3", "4", "5"}));
}

TEST_F(Writer, AFailingJobUndoesItsWholeGroupAndEveryJobOfItFailsWithItsError) {
    struct Case {
        const char* what;
        Job failing;
        int error;
    };
    const Case cases[] = {
        {"a value the table refuses", tooLong(), dberr::ValueTooLong},
        {"a failure of another kind", [](Database&) { throw std::runtime_error("broken"); },
         dberr::EngineFailure},
        {"something thrown that is no exception", [](Database&) { throw 42; }, dberr::EngineFailure},
    };
    DatabaseWriter writer(path, 1000);
    QStringList expected;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Outcomes and the gate are fresh in each case, so the arrivals hold only this case's
        // dones.
        Outcomes outcomes;
        Gate gate;
        // The gate's job has no done, so it adds no arrival.
        writer.submit(gate.job());
        ASSERT_TRUE(gate.waitStarted());
        writer.submit(add(++n), outcomes.done(1));
        writer.submit(add(++n), outcomes.done(2));
        writer.submit(c.failing, outcomes.done(3));
        // The job queued after the failing one fails with the same error, and the rows of jobs 1
        // and 2 are undone, as the stored rows show.
        writer.submit(add(++n), outcomes.done(4));
        gate.open();
        ASSERT_TRUE(outcomes.waitFor(4));
        EXPECT_EQ(outcomes.arrivals,
                  (std::vector<std::pair<int, int>>{{1, c.error}, {2, c.error}, {3, c.error}, {4, c.error}}));
        EXPECT_EQ(stored(), expected);

        // Trace: the first case uses n 1 to 3 for the failed group and 4 here, so "4" is stored.
        // The second uses 5 to 7 and then 8, giving "4","8".
        writer.submit(add(++n), outcomes.done(5));
        ASSERT_TRUE(outcomes.waitFor(5));
        EXPECT_EQ(outcomes.arrivals.back(), std::make_pair(5, 0));
        expected.append(QString::number(n));
        EXPECT_EQ(stored(), expected);
    }
}

// What must follow a write's outcome on disk runs on the writer's thread with that outcome,
// before the job's done is handed back.
TEST_F(Writer, WhatFollowsAnOutcomeRunsOnTheWritersThreadBeforeTheDone) {
    DatabaseWriter writer(path, 1000);
    struct Seen {
        std::atomic<int> error = -1;
        std::atomic<bool> offMainThread = false;
        std::atomic<bool> doneBefore = false;
    };
    // Each pair is a job and the error its outcome must carry: 0 for a good insert, ValueTooLong
    // for the long name.
    for (const auto& [job, error] : {std::pair{add(1), 0}, std::pair{tooLong(), int(dberr::ValueTooLong)}}) {
        SCOPED_TRACE(error);
        Seen seen;
        std::atomic<bool> done = false;
        // The third argument is called with the outcome on the writer's thread; the second is the
        // done.
        writer.submit(
            job, [&done](const std::optional<DbError>&) { done = true; },
            [&seen, &done](const std::optional<DbError>& failure) {
                seen.error = errorOf(failure);
                seen.offMainThread = !onMainThread();
                // Records whether the done had already run by the time this ran.
                seen.doneBefore = bool(done);
            });
        ASSERT_TRUE(waitUntil([&done] { return bool(done); }, HangMs));
        EXPECT_EQ(seen.error, error);
        EXPECT_TRUE(seen.offMainThread);
        EXPECT_FALSE(seen.doneBefore);
        // The same for a write the caller waits for.
        seen.error = -1;
        // runNow returns the same outcome that its settle callback was given.
        EXPECT_EQ(
            errorOf(writer.runNow(
                job, [&seen](const std::optional<DbError>& failure) { seen.error = errorOf(failure); })),
            error);
        EXPECT_EQ(seen.error, error);
    }
}

// The moments a power cut may come at, in order around what runs with a transaction: as the
// transaction ends it is on disk already (or undone), before anything follows it.
TEST_F(Writer, TheMomentsComeInOrderAroundWhatRunsWithATransaction) {
    std::mutex mutex;
    QStringList seen;
    const auto note = [&](const QString& what) {
        std::lock_guard lock(mutex);
        seen << what;
    };
    // The two functions of Around run on the writer's database, before the jobs and after the
    // transaction ends with its outcome.
    DatabaseWriter writer(
        path, 1000,
        DatabaseWriter::Around{[&](Database&) { note("before"); },
                               [&](Database&, const std::optional<DbError>&) { note("after"); }});
    writer.setObserver([&](Moment moment, int) {
        switch (moment) {
        case Moment::BeforeTransaction:
            note("BeforeTransaction");
            break;
        case Moment::AfterTransaction:
            // stored() reads through another connection, so the 7 it shows at this moment is
            // already committed.
            note(QStringLiteral("AfterTransaction with %1 on disk").arg(stored().join(',')));
            break;
        case Moment::AfterSettle:
            note("AfterSettle");
            break;
        }
    });
    EXPECT_FALSE(writer.runNow(
        [&](Database& db) {
            note("job");
            add(7)(db);
        },
        [&](const std::optional<DbError>&) { note("settle"); }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, (QStringList{"BeforeTransaction", "before", "job", "AfterTransaction with 7 on disk",
                                 "after", "settle", "AfterSettle"}));
}

TEST_F(Writer, AFileThatCannotBeOpenedFailsTheGroupAndTheNextGroupOpensItAgain) {
    const QString later = QDir(dir.path()).filePath("later.mdb");
    // The writer is made for a file that does not exist yet.
    DatabaseWriter writer(later, 1000);
    EXPECT_EQ(errorOf(writer.runNow(add(1))), dberr::FileNotFound);
    // CreateDatabase refuses an existing file, so succeeding here shows the failed group did not
    // create it.
    Database made = CreateDatabase(later);
    TableDef t = made.CreateTableDef("T");
    t.AppendField(t.CreateField("N", FieldType::Long));
    made.AppendTableDef(t);
    // After a failure to open, the next group opens the file again.
    EXPECT_EQ(errorOf(writer.runNow(add(2))), 0);
    EXPECT_EQ(rawQuery(later, R"(SELECT "N" FROM "T")"), QStringList({"2"}));
}

TEST_F(Writer, ALockOfAnotherProgramIsWaitedForOnceUntilAWriteSucceedsAgain) {
    constexpr int lockWaitMs = 300;
    DatabaseWriter writer(path, lockWaitMs);
    Observed observed;
    observed.watch(writer);
    // Held in an optional so the lock can be released partway through by reset().
    std::optional<Transaction> lock;
    lock.emplace(other); // BEGIN IMMEDIATE: the file's write lock

    EXPECT_EQ(errorOf(writer.runNow(add(1))), dberr::Locked);
    EXPECT_EQ(errorOf(writer.runNow(add(2))), dberr::Locked);
    ASSERT_FALSE(observed.durations().empty());
    // The second failure's duration is not checked, because the lock wait is already off after the
    // first failure.
    EXPECT_GE(observed.durations().front(), lockWaitMs) << "the first failure waited for the lock";

    // The lock wait is off after a failure and back after the next success; a job sees it
    // inside its transaction.
    lock.reset();
    int waitAfterFailure = -1;
    int waitAfterSuccess = -1;
    // Trace: after the failures the wait reads 0 inside this job; once the job succeeds the next
    // job reads 300 again.
    EXPECT_EQ(errorOf(writer.runNow([&](Database& db) {
                  waitAfterFailure = busyTimeout(db);
                  add(3)(db);
              })),
              0);
    EXPECT_EQ(errorOf(writer.runNow([&](Database& db) { waitAfterSuccess = busyTimeout(db); })), 0);
    EXPECT_EQ(waitAfterFailure, 0);
    EXPECT_EQ(waitAfterSuccess, lockWaitMs);
    EXPECT_EQ(stored(), QStringList({"3"}));
}

TEST_F(Writer, RunNowReturnsOnceItAndTheJobsBeforeItAreOnDisk) {
    DatabaseWriter writer(path, 1000);
    Outcomes outcomes;
    writer.submit(add(1), outcomes.done(1));
    writer.submit(add(2), outcomes.done(2));
    // runNow returns only once jobs 1 and 2, queued before it, are on disk as well.
    EXPECT_EQ(errorOf(writer.runNow(add(3))), 0);
    EXPECT_EQ(stored(), QStringList({"1", "2", "3"}));
    EXPECT_TRUE(outcomes.arrivals.empty()) << "the dones before it still come through the event loop";
    writer.submit(add(4), outcomes.done(4));
    // Three arrivals: the dones of 1, 2 and 4. runNow has none.
    ASSERT_TRUE(outcomes.waitFor(3));
    EXPECT_EQ(outcomes.arrivals, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {4, 0}}));

    EXPECT_EQ(errorOf(writer.runNow(tooLong())), dberr::ValueTooLong);

    // Called from a done, while the writer delivers the others.
    std::optional<int> fromDone;
    // runNow called from inside a done on the main thread. Job 7 is queued before this done runs,
    // so it reaches the disk before 6, giving "5","7","6".
    writer.submit(add(5), [&](const std::optional<DbError>&) { fromDone = errorOf(writer.runNow(add(6))); });
    writer.submit(add(7), outcomes.done(7));
    ASSERT_TRUE(outcomes.waitFor(4));
    EXPECT_EQ(fromDone, 0);
    EXPECT_EQ(outcomes.arrivals.back(), std::make_pair(7, 0));
    EXPECT_EQ(stored(), QStringList({"1", "2", "3", "4", "5", "7", "6"}));
}

TEST_F(Writer, DestroyedWithJobsQueuedItWritesThemAndCallsNoDone) {
    Outcomes outcomes;
    {
        auto writer = std::make_unique<DatabaseWriter>(path, 1000);
        Gate gate;
        writer->submit(gate.job(add(0)), outcomes.done(0));
        ASSERT_TRUE(gate.waitStarted());
        for (int n = 1; n <= 3; ++n)
            writer->submit(add(n), outcomes.done(n));
        // Most often the gate's job is still running when the writer goes; it ends normally.
        gate.open();
        // Destroying the writer waits until the queued jobs are written; their dones are dropped.
        writer.reset();
    }
    // Posted events are delivered here, so any done the writer had posted would have arrived
    // before the check below.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(outcomes.arrivals.empty());
    EXPECT_EQ(stored(), QStringList({"0", "1", "2", "3"}));
}

TEST_F(Writer, TheBusyTimeoutReadsBackAndNeedsAnOpenDatabase) {
    Database db = OpenDatabase(path);
    // A negative wait reads back as 0.
    const std::pair<int, int> cases[] = {{1234, 1234}, {0, 0}, {-5, 0}};
    for (const auto& [set, read] : cases) {
        db.setBusyTimeout(set);
        EXPECT_EQ(busyTimeout(db), read) << set;
    }
    db.Close();
    // A closed database reports ObjectClosed, while one that was never opened reports
    // ObjectNotSet.
    EXPECT_EQ(dbErrorOf([&] { db.setBusyTimeout(100); }), dberr::ObjectClosed);
    EXPECT_EQ(dbErrorOf([] { Database().setBusyTimeout(100); }), dberr::ObjectNotSet);
}
