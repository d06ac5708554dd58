#pragma once

// The program's store book for the benchmarks, set as the program sets it: over a settings
// database in the program folder, and optionally with another connection holding that
// database's write lock for as long as the rig lives, as a database browser left open does.
// Header-only: include it with the source root on the include path and link talvex_app.
//
//   talvex::bench::BookRig book(talvex::bench::BookRig::Locked);   // before the windows work
//   ...
//   const talvex::bench::BookRows rows = book.end();               // after they have ended
#include "app/settingsdb.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "windows/framework/download/storebook.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <memory>

namespace talvex::bench {

// What the book left behind: rows in the settings database, and rows refused by it that wait
// in the file beside it.
struct BookRows {
    int kept = 0;
    int refused = 0;
};

class BookRig {
public:
    enum Lock { Free, Locked };
    enum File { NewFile, ExistingFile };

    // A book over the settings database `path`, made anew unless it is one the program has
    // opened already. Nothing refused in an earlier case waits beside it.
    explicit BookRig(Lock lock, const QString& path = app::settingsDatabasePath(), File file = NewFile)
        : m_path(path) {
        if (file == NewFile && !app::CreateSettingsDatabase(m_path))
            return;
        QFile::remove(pendingPath());
        try {
            if (lock == Locked) {
                m_other = platform::OpenDatabase(m_path);
                m_other.Execute(QStringLiteral("BEGIN IMMEDIATE"));
            }
        } catch (const platform::DbError& error) {
            m_error = error.message();
            return;
        }
        m_book = std::make_unique<windows::StoreBook>(m_path);
        windows::setStoreBook(m_book.get());
    }
    ~BookRig() { end(); }
    BookRig(const BookRig&) = delete;
    BookRig& operator=(const BookRig&) = delete;

    bool ready() const { return bool(m_book); }
    QString error() const { return m_error.isEmpty() ? QStringLiteral("no settings database") : m_error; }
    QString pendingPath() const { return m_path + QStringLiteral("-pending"); }

    // Lets the book go (what it still had queued is written or refused first), then counts what
    // it left, and lets the lock go.
    BookRows end() {
        if (m_book) {
            windows::setStoreBook(nullptr);
            m_book.reset();
            m_rows.kept = count(m_path, "StoreState");
            m_rows.refused = QFileInfo::exists(pendingPath()) ? count(pendingPath(), "Refused") : 0;
        }
        if (m_other.isOpen()) {
            try {
                m_other.Execute(QStringLiteral("ROLLBACK"));
            } catch (const platform::DbError&) {
            }
            m_other.Close();
        }
        return m_rows;
    }

private:
    // The rows of `table`; 0 where the file has no such table (nothing was ever written to it).
    static int count(const QString& path, const char* table) {
        try {
            const platform::Database db = platform::OpenDatabase(path, 0);
            const std::unique_ptr<platform::Recordset> found = db.OpenQuery(
                QStringLiteral("SELECT count(*) AS n FROM sqlite_master WHERE type = 'table' AND name = ?"),
                {QString::fromLatin1(table)});
            if (found->value(QStringLiteral("n")).toInt() == 0)
                return 0;
            return db
                .OpenQuery(QStringLiteral("SELECT count(*) AS n FROM %1")
                               .arg(platform::quoteIdentifier(QString::fromLatin1(table))))
                ->value(QStringLiteral("n"))
                .toInt();
        } catch (const platform::DbError&) {
            return -1;
        }
    }

    QString m_path;
    QString m_error;
    platform::Database m_other; // another program's connection, holding the write lock
    std::unique_ptr<windows::StoreBook> m_book;
    BookRows m_rows;
};

} // namespace talvex::bench
