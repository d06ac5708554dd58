#pragma once

// Database writes that must be on disk before something else goes on, made on a thread of
// their own so that the commit's wait for the disk costs the user-interface thread nothing.
// The jobs queued while the writer was busy are stored together in one transaction.
//
// Usage:
//   DatabaseWriter writer(path, DefaultBusyTimeoutMs);   // opens its own connection
//   writer.submit([key](Database& db) { db.Execute(R"(UPDATE "T" SET "N" = 1 WHERE "Key" = ?)", {key}); },
//                 [](const std::optional<DbError>& failure) { ... });  // later, on this thread
//   std::optional<DbError> failure = writer.runNow(job);  // blocks until it is on disk

#include "platform/db/database.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace talvex::platform {

class DatabaseWriter {
public:
    // What runs on the writer's thread around each transaction: `before` ahead of its BEGIN
    // (what it throws fails the transaction as a job's failure would; a database attached
    // here takes part in the transaction), `after` once it has ended (committed or rolled
    // back, also where `before` never ran), before any settle.
    struct Around {
        std::function<void(Database& db)> before;
        std::function<void(Database& db, const std::optional<DbError>& failure)> after;
    };

    // Opens its own connection to the database file `path` on a thread of its own; an
    // operation waits at most `lockWaitMs` for another program's lock.
    DatabaseWriter(const QString& path, int lockWaitMs, Around around = {});
    // Runs what is queued (without waiting for locks once a transaction has failed), then
    // ends its thread.
    ~DatabaseWriter();
    DatabaseWriter(const DatabaseWriter&) = delete;
    DatabaseWriter& operator=(const DatabaseWriter&) = delete;

    // Runs on the writer's thread; throws DbError.
    using Job = std::function<void(Database& db)>;
    // nullopt: on disk.
    using Done = std::function<void(const std::optional<DbError>& failure)>;

    // Runs on the writer's thread once the job's transaction has ended, before its `done` is
    // handed back: what must follow the outcome on disk before anyone hears of it.
    using Settle = std::function<void(const std::optional<DbError>& failure)>;

    // Queues `job`; `done` is called later on the thread that made the writer (through its
    // event loop), never from inside submit(). Called from that thread only.
    void submit(Job job, Done done = {}, Settle settle = {});
    // Runs `job` after everything queued before it and returns its outcome once it is on
    // disk (or failed), blocking the calling thread meanwhile. The `done` of the jobs before
    // it are still delivered through the event loop, in order, before any later one.
    std::optional<DbError> runNow(Job job, Settle settle = {});

    // Tests: called on the writer's thread before a transaction begins, as soon as it has ended
    // (committed or rolled back, before anything follows it: `Around::after`, the settles), and
    // once what follows its outcome has run, before anyone hears of it; with the number of jobs
    // in it. A power cut may come at any of them.
    enum class Moment { BeforeTransaction, AfterTransaction, AfterSettle };
    void setObserver(std::function<void(Moment, int jobs)> observer);

private:
    // Where runNow waits for its job's outcome; guarded by m_mutex.
    struct Outcome {
        bool ended = false;
        std::optional<DbError> failure;
    };
    struct Entry {
        quint64 number = 0;
        Job job;
        bool hasDone = false;
        Outcome* waiter = nullptr; // runNow's job
        Settle settle;
    };
    using Group = std::deque<Entry>;

    void enqueue(Entry entry);
    void runThread();
    std::optional<DbError> runGroup(Database& db, Group& group, bool& lockWaitDropped);
    void notify(Moment moment, int jobs);
    void endGroup(Group& group, const std::optional<DbError>& failure);
    // On the creating thread: the done of every job up to `last`.
    void deliver(quint64 last, const std::optional<DbError>& failure);

    const QString m_path;
    const int m_lockWaitMs;
    const Around m_around;

    std::mutex m_mutex;
    std::condition_variable m_wake;  // the writer: jobs queued, or stopping
    std::condition_variable m_ended; // runNow: a group has ended
    Group m_queue;
    std::function<void(Moment, int)> m_observer;
    bool m_stopping = false;

    // The creating thread's own: numbers for the jobs, and the dones not yet delivered.
    quint64 m_nextNumber = 0;
    std::deque<std::pair<quint64, Done>> m_dones;

    // Completions are posted to it; destroyed before m_dones, it drops the undelivered ones.
    QObject m_context;
    std::unique_ptr<QThread> m_thread;
};

} // namespace talvex::platform
