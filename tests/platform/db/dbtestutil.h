#pragma once

// Helpers for tests of the settings database: files and folders made read-only (also
// for a test run as root), a lock held by another connection, and raw looks at a file.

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

// Another connection holding an exclusive lock on a database file while it lives.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const QString& path);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;
    bool held() const { return held_; }

private:
    QString name_;
    bool held_ = false;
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
