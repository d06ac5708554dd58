#include "platform/db/databasewriter.h"

#include <QLoggingCategory>
#include <QPointer>
#include <exception>

Q_LOGGING_CATEGORY(lcWriter, "talvex.db.writer")

namespace talvex::platform {

namespace {

void setLockWait(Database& db, int ms) {
    if (!db.isOpen())
        return;
    try {
        db.setBusyTimeout(ms);
    } catch (const DbError& error) {
        qCWarning(lcWriter).noquote() << "the wait for locks could not be set:" << error.message();
    }
}

} // namespace

DatabaseWriter::DatabaseWriter(const QString& path, int lockWaitMs, Around around)
    : m_path(path), m_lockWaitMs(qMax(0, lockWaitMs)), m_around(std::move(around)) {
    m_thread.reset(QThread::create([this] { runThread(); }));
    m_thread->setObjectName(QStringLiteral("talvex db writer"));
    m_thread->start();
}

DatabaseWriter::~DatabaseWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread->wait();
}

void DatabaseWriter::submit(Job job, Done done, Settle settle) {
    const quint64 number = ++m_nextNumber;
    const bool hasDone = bool(done);
    if (hasDone)
        m_dones.emplace_back(number, std::move(done));
    enqueue(Entry{number, std::move(job), hasDone, nullptr, std::move(settle)});
}

std::optional<DbError> DatabaseWriter::runNow(Job job, Settle settle) {
    Outcome outcome;
    enqueue(Entry{++m_nextNumber, std::move(job), false, &outcome, std::move(settle)});
    std::unique_lock lock(m_mutex);
    m_ended.wait(lock, [&] { return outcome.ended; });
    return outcome.failure;
}

void DatabaseWriter::setObserver(std::function<void(Moment, int)> observer) {
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

void DatabaseWriter::enqueue(Entry entry) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(entry));
    }
    m_wake.notify_one();
}

void DatabaseWriter::runThread() {
    // Qt SQL connections serve only the thread that opened them: this one opens, uses and
    // closes its own.
    Database db;
    bool lockWaitDropped = false;
    for (;;) {
        Group group;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
            if (m_queue.empty())
                break;
            group.swap(m_queue);
        }
        notify(Moment::BeforeTransaction, int(group.size()));
        const std::optional<DbError> failure = runGroup(db, group, lockWaitDropped);
        endGroup(group, failure);
    }
}

std::optional<DbError> DatabaseWriter::runGroup(Database& db, Group& group, bool& lockWaitDropped) {
    std::optional<DbError> failure;
    try {
        if (!db.isOpen())
            db = OpenDatabase(m_path, lockWaitDropped ? 0 : m_lockWaitMs);
        if (m_around.before)
            m_around.before(db);
        // One commit, one wait for the disk, for all the jobs that queued up meanwhile.
        Transaction transaction(db);
        for (Entry& entry : group)
            entry.job(db);
        transaction.commit();
    } catch (const DbError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure =
            DbError(dberr::EngineFailure,
                    QStringLiteral("A database write failed: %1").arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        failure = DbError(dberr::EngineFailure, QStringLiteral("A database write failed."));
    }
    notify(Moment::AfterTransaction, int(group.size()));
    if (m_around.after) {
        try {
            m_around.after(db, failure);
        } catch (...) {
            qCWarning(lcWriter) << "what follows a transaction failed";
        }
    }
    // A lock held by another program is waited for once: until a transaction succeeds again,
    // the next ones fail at once rather than each waiting in turn.
    if (failure) {
        qCWarning(lcWriter).noquote()
            << "a transaction of" << group.size() << "writes was undone:" << failure->message();
        lockWaitDropped = true;
        setLockWait(db, 0);
    } else if (lockWaitDropped) {
        lockWaitDropped = false;
        setLockWait(db, m_lockWaitMs);
    }
    return failure;
}

void DatabaseWriter::notify(Moment moment, int jobs) {
    std::function<void(Moment, int)> observer;
    {
        std::lock_guard lock(m_mutex);
        observer = m_observer;
    }
    if (!observer)
        return;
    try {
        observer(moment, jobs);
    } catch (...) {
        qCWarning(lcWriter) << "the observer failed";
    }
}

void DatabaseWriter::endGroup(Group& group, const std::optional<DbError>& failure) {
    // What follows the outcome on disk comes first; what the jobs hold is let go before anyone
    // hears of them.
    std::optional<quint64> lastDone;
    for (Entry& entry : group) {
        if (entry.settle) {
            try {
                entry.settle(failure);
            } catch (...) {
                qCWarning(lcWriter) << "what follows a write failed";
            }
        }
        entry.job = nullptr;
        entry.settle = nullptr;
        if (entry.hasDone)
            lastDone = entry.number;
    }
    notify(Moment::AfterSettle, int(group.size()));
    std::lock_guard lock(m_mutex);
    // Posted before a runNow of this group returns, so that the dones before it come ahead of
    // any later one. Once the writer is going, nobody hears them.
    if (lastDone && !m_stopping)
        QMetaObject::invokeMethod(
            &m_context, [this, last = *lastDone, failure] { deliver(last, failure); }, Qt::QueuedConnection);
    bool waited = false;
    for (Entry& entry : group) {
        if (entry.waiter) {
            entry.waiter->failure = failure;
            entry.waiter->ended = true;
            waited = true;
        }
    }
    if (waited)
        m_ended.notify_all();
}

void DatabaseWriter::deliver(quint64 last, const std::optional<DbError>& failure) {
    // A done may destroy the writer; nothing of it is touched after that.
    const QPointer<QObject> alive(&m_context);
    while (alive && !m_dones.empty() && m_dones.front().first <= last) {
        Done done = std::move(m_dones.front().second);
        m_dones.pop_front();
        done(failure);
    }
}

} // namespace talvex::platform
