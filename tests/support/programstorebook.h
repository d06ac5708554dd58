#pragma once

// The program's store book in a settings database of its own, set for every window as the
// program sets it once started; start() again is the program started again: the file opened
// anew and a new book over it, nothing kept in memory.
#include "app/settingsdb.h"
#include "platform/db/database.h"
#include "windows/framework/download/storebook.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace talvex::testing {

class ProgramStoreBook {
public:
    ProgramStoreBook()
        : m_path(QDir(m_folder.path()).filePath(QString::fromLatin1(app::SettingsDatabaseFileName))) {
        m_created = app::CreateSettingsDatabase(m_path);
        start();
    }
    ~ProgramStoreBook() { stop(); }
    ProgramStoreBook(const ProgramStoreBook&) = delete;
    ProgramStoreBook& operator=(const ProgramStoreBook&) = delete;

    bool created() const { return m_created; }
    void start() {
        stop();
        m_book = std::make_unique<windows::StoreBook>(m_path);
        windows::setStoreBook(m_book.get());
    }
    void stop() {
        windows::setStoreBook(nullptr);
        m_book.reset();
        m_db.Close();
    }
    windows::StoreBook& book() { return *m_book; }
    // The test's own connection, opened at its first use (another program may hold the file
    // while the program starts).
    platform::Database& database() {
        if (!m_db.isOpen())
            m_db = platform::OpenDatabase(m_path);
        return m_db;
    }
    const QString& path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    QString m_path;
    bool m_created = false;
    platform::Database m_db;
    std::unique_ptr<windows::StoreBook> m_book;
};

} // namespace talvex::testing
