/*
 * Test helpers that open their own SQLite connections through Qt's QSQLITE driver, each under a
 * name from one process-wide counter, so they never share a connection with the code under test or
 * with each other. WriteProtection strips the write bits and, when a probe write still succeeds,
 * also sets the Linux immutable flag; its destructor undoes both in reverse order. HeldLock keeps
 * a write or exclusive transaction open on a file until release() rolls it back. rawQuery reads a
 * file through a read-only connection and turns its rows into text, and rawColumns builds on it.
 * MessageBoxSteps answers message boxes from a queue of test steps.
 */
#include "dbtestutil.h"

#include "platform/db/dberror.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <atomic>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace talvex::testing {

namespace {

QString uniqueConnectionName() {
    // The counter is atomic so names stay distinct across threads, and it is incremented before
    // use, so the first name ends in 1.
    static std::atomic<int> counter{0};
    return QStringLiteral("talvex-dbtest-%1").arg(++counter);
}

} // namespace

// Tests the effect rather than the permission bits. A folder counts as writable when a temporary
// probe file can be created in it, and the probe is removed when it goes out of scope. A file
// counts as writable when it opens for appending, which does not truncate it. A writer that
// ignores the bits, such as root, therefore still gets true.
bool canWriteInto(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        QTemporaryFile probe(path + QStringLiteral("/probe-XXXXXX"));
        return probe.open();
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

WriteProtection::WriteProtection(const QString& path) : path_(path) {
    // The original permissions are kept so the destructor can restore them exactly.
    permissions_ = int(QFile::permissions(path));
    const auto writeBits =
        QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Only the four write bits are cleared; the read and execute bits stay as they were.
    QFile::setPermissions(path, QFileDevice::Permissions(permissions_) & ~writeBits);
    // The immutable flag is tried only when the permissions alone did not stop writing. immutable_
    // records whether it took, so the destructor clears it only in that case.
    if (canWriteInto(path))
        immutable_ = setImmutable(true);
    // Checked after both measures; false tells the test that neither one stopped the writes.
    active_ = !canWriteInto(path);
}

WriteProtection::~WriteProtection() {
    // The flag is cleared first because an immutable file also refuses permission changes.
    if (immutable_)
        setImmutable(false);
    QFile::setPermissions(path_, QFileDevice::Permissions(permissions_));
}

bool WriteProtection::setImmutable(bool on) {
    // The ioctl only needs a descriptor, so a read-only, non-blocking open is enough, and it also
    // works on a folder.
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = false;
    // Reads the current attribute flags and changes only the immutable bit, so other flags
    // survive. It returns false when the file system has no such flags or the process may not
    // change them.
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Each lock uses its own named connection, so it acts as a separate SQLite connection from the one
// under test.
HeldLock::HeldLock(const QString& path, Kind kind) : name_(uniqueConnectionName()) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db.setDatabaseName(path);
    if (db.open()) {
        QSqlQuery query(db);
        // held_ stays false when the file does not open or the lock cannot be taken, for example
        // because another connection already holds one.
        held_ = query.exec(kind == Exclusive ? QStringLiteral("BEGIN EXCLUSIVE")
                                             : QStringLiteral("BEGIN IMMEDIATE"));
    }
}

HeldLock::~HeldLock() {
    // release() closes the connection and drops its local handle before removeDatabase, which
    // expects no open handles to remain.
    release();
    QSqlDatabase::removeDatabase(name_);
}

void HeldLock::release() {
    // Passing false fetches the connection without reopening it, so a second release() does not
    // open the file again.
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (held_) {
        QSqlQuery query(db);
        // The transaction wrote nothing and only held the lock, so rolling back is enough to let
        // it go.
        query.exec(QStringLiteral("ROLLBACK"));
        held_ = false;
    }
    // Closed even when no lock was held, so the file is free once release() returns.
    db.close();
}

platform::MsgResult MessageBoxSteps::show(const platform::MessageRequest& request, QWidget*) {
    // Every request is recorded, including unexpected ones, so tests can check what was shown.
    shown_.append(request);
    if (steps_.isEmpty()) {
        // With no step queued, the box counts as unexpected and is answered Cancel, so the code
        // under test does not wait and the test can assert on the count.
        ++unexpected_;
        return platform::MsgResult::Cancel;
    }
    // Steps are used in the order they were queued. A step may act first, such as releasing a
    // lock, and then return the answer.
    return steps_.takeFirst()(request);
}

QStringList rawQuery(const QString& path, const QString& sql, const QVariantList& values) {
    const QString name = uniqueConnectionName();
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // A read-only connection cannot change the file or take a write lock while the test looks
        // at it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(sql);
            for (const QVariant& value : values)
                query.addBindValue(value);
            // A failing statement yields one row starting with "<error> " plus the driver's
            // message instead of throwing, so tests compare it as text.
            if (!query.exec())
                rows.append(QStringLiteral("<error> ") + query.lastError().text());
            while (query.next()) {
                QStringList columns;
                for (int i = 0; i < query.record().count(); ++i)
                    columns.append(query.value(i).isNull() ? QStringLiteral("<null>")
                                                           : query.value(i).toString());
                rows.append(columns.join(QLatin1Char('|')));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Only DbError is caught; any other exception reaches the caller. The result is 0 when action
// returns normally.
int dbErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const platform::DbError& error) {
        return error.number();
    }
    return 0;
}

QStringList rawColumns(const QString& path, const QString& table) {
    QStringList columns;
    for (const QString& row :
         rawQuery(path, QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"), {table}))
        columns.append(QString(row).replace(QLatin1Char('|'), QLatin1Char(' ')));
    return columns;
}

} // namespace talvex::testing
