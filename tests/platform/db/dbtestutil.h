#pragma once

// Helpers for tests of the settings database: files and folders made read-only (also
// for a test run as root), a lock held by another connection, message boxes answered while
// it is let go, and raw looks at a file.

#include "platform/messagebox.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace talvex::testing {

// Makes a file or folder refuse writes while it lives: write permissions are removed, and
// where that does not stop the writer (root) the file system's immutable flag is set.
class WriteProtection {
public:
    explicit WriteProtection(const QString& path);
    ~WriteProtection();
    WriteProtection(const WriteProtection&) = delete;
    WriteProtection& operator=(const WriteProtection&) = delete;
    // False when this system lets the writer write anyway (the test should then skip).
    bool active() const { return active_; }

private:
    bool setImmutable(bool on);
    QString path_;
    bool immutable_ = false;
    bool active_ = false;
    int permissions_ = 0;
};

// Another program's connection holding a lock on a database file until release() or its
// end: the write lock (BEGIN IMMEDIATE: others still read, nobody else writes) or an
// exclusive one (nobody else reads either).
class HeldLock {
public:
    enum Kind { Write, Exclusive };
    HeldLock(const QString& path, Kind kind);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool held() const { return held_; }
    void release();

private:
    QString name_;
    bool held_ = false;
};

class ExclusiveLock : public HeldLock {
public:
    explicit ExclusiveLock(const QString& path) : HeldLock(path, Exclusive) {}
};

// Message boxes answered by a step of the test's own, which may act first (let a lock go);
// every box is kept.
class MessageBoxSteps : public platform::MessageBoxes {
public:
    using Step = std::function<platform::MsgResult(const platform::MessageRequest& box)>;
    // The answer to the next box that comes.
    void then(Step step) { steps_.append(std::move(step)); }
    void then(platform::MsgResult answer) {
        then([answer](const platform::MessageRequest&) { return answer; });
    }
    platform::MsgResult show(const platform::MessageRequest& request, QWidget* parent) override;
    const QList<platform::MessageRequest>& shown() const { return shown_; }
    // Boxes that came without a step left (each answered Cancel).
    int unexpected() const { return unexpected_; }

private:
    QList<Step> steps_;
    QList<platform::MessageRequest> shown_;
    int unexpected_ = 0;
};

// Runs one statement on a file through a read-only connection of its own, with bound
// values; the rows as text lines, columns joined by "|" (null as "<null>").
QStringList rawQuery(const QString& path, const QString& sql, const QVariantList& values = {});

// "name type" of every column of a table, in order (PRAGMA table_info).
QStringList rawColumns(const QString& path, const QString& table);

bool canWriteInto(const QString& path);

// Runs `action` and returns the number of the DbError it throws (0 when it throws none).
int dbErrorOf(const std::function<void()>& action);

} // namespace talvex::testing
