#pragma once

// What the disk holds at a moment, as a power cut leaves it for the program's next start: the
// settings database with its store book, the rows the database refused beside it, and the
// data files. Taken on whatever thread the moment comes on (the simulator's, as a request
// arrives; the database writer's, between its transactions), and put back before the program
// starts again.
#include "platform/db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <mutex>

namespace talvex::testing {

class DiskAtCut {
public:
    void take(const QString& settings, const QString& dataFolder) {
        std::lock_guard lock(m_mutex);
        if (m_taken)
            return;
        m_taken = true;
        copyDatabase(settings, m_copy.filePath(QStringLiteral("settings")));
        copyDatabase(settings + QStringLiteral("-pending"), m_copy.filePath(QStringLiteral("pending")));
        QDir().mkpath(m_copy.filePath(QStringLiteral("data")));
        const QDir data(dataFolder);
        for (const QString& name : data.entryList(QDir::Files))
            QFile::copy(data.filePath(name), m_copy.filePath(QStringLiteral("data/") + name));
    }
    bool taken() const {
        std::lock_guard lock(m_mutex);
        return m_taken;
    }
    // The disk as the program finds it when it starts again.
    void restore(const QString& settings, const QString& dataFolder) const {
        for (const QString& suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-pending"),
                                      QStringLiteral("-pending-journal")})
            QFile::remove(settings + suffix);
        QFile::copy(m_copy.filePath(QStringLiteral("settings")), settings);
        if (QFileInfo::exists(m_copy.filePath(QStringLiteral("pending"))))
            QFile::copy(m_copy.filePath(QStringLiteral("pending")), settings + QStringLiteral("-pending"));
        const QDir data(dataFolder);
        for (const QString& name : data.entryList(QDir::Files))
            QFile::remove(data.filePath(name));
        const QDir kept(m_copy.filePath(QStringLiteral("data")));
        for (const QString& name : kept.entryList(QDir::Files))
            QFile::copy(kept.filePath(name), data.filePath(name));
    }

private:
    // A consistent copy whatever writes meanwhile.
    static void copyDatabase(const QString& path, const QString& to) {
        if (!QFileInfo::exists(path))
            return;
        platform::Database db = platform::OpenDatabase(path);
        db.Execute(QStringLiteral("VACUUM INTO ?"), {to});
        db.Close();
    }

    mutable std::mutex m_mutex;
    bool m_taken = false;
    QTemporaryDir m_copy;
};

} // namespace talvex::testing
