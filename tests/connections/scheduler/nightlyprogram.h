#pragma once

// The program as it runs nights unattended: the main window's scheduler driving real instrument
// windows against simulators on pseudo-terminals, the program's store book over the settings
// database, the sample PRC files of every model in the program folder. The program can be
// started again, also on the disk as a power cut left it.
#include "aksim/aksim.h"
#include "app/settingsdb.h"
#include "connections/scheduler/scheduledrun.h"
#include "platform/programfolder.h"
#include "support/diskatcut.h"
#include "support/testenv.h"
#include "windows/framework/download/storebook.h"
#include "windows/framework/profile/downloadlog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <memory>

namespace talvex::testing {

// Records as wide as a store's own (`fields`), each different from every other: records read
// again can only be placed by the ones kept from the night before.
inline QList<QByteArray> instrumentRecords(int fields, int count, int first) {
    const QByteArray pattern = "{date},{time},{i},{seq:" + QByteArray::number(std::max(1, fields - 3)) + "}";
    return aksim::generateRecords({count, pattern, first});
}

// The record lines of a saved data file: every CR LF-ended line after line 1 and the names
// line.
inline QList<QByteArray> dataFileRecords(const QString& path) {
    const QByteArray bytes = readFileBytes(path);
    QList<QByteArray> lines;
    qsizetype at = 0;
    for (qsizetype end = bytes.indexOf("\r\n"); end >= 0; end = bytes.indexOf("\r\n", at)) {
        lines << bytes.mid(at, end - at);
        at = end + 2;
    }
    EXPECT_EQ(at, bytes.size()) << "a line without CR LF at the end of " << path.toStdString();
    return lines.mid(2);
}

class NightlyProgramTest : public ScheduledRunTest {
protected:
    void SetUp() override {
        ScheduledRunTest::SetUp();
        openStoreBook();
        QFile::remove(platform::programFile(windows::kDownloadLogName));
        // Every model's sample PRC files, as an installation holds them.
        const QDir samples(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc"));
        for (const QString& name : samples.entryList(QDir::Files)) {
            QFile::remove(platform::programFile(name));
            ASSERT_TRUE(QFile::copy(samples.filePath(name), platform::programFile(name)))
                << name.toStdString();
        }
    }
    void TearDown() override {
        // The main window closes what is open while the book still keeps the pointers.
        ScheduledRunTest::TearDown();
        closeStoreBook();
    }

    void openStoreBook() {
        m_book = std::make_unique<windows::StoreBook>(app::settingsDb().database().path());
        windows::setStoreBook(m_book.get());
    }
    void closeStoreBook() {
        windows::setStoreBook(nullptr);
        m_book.reset();
    }
    // The program ends and is started again: its settings database is closed and opened
    // anew, with a new store book over it.
    void startProgramAgain() {
        closeStoreBook();
        app::settingsDb().Close();
        app::OpenSettingsDatabase();
        ASSERT_TRUE(app::settingsDb().isOpen());
        app::ScheduleChanged = true;
        openStoreBook();
    }
    // The program starts again on what the disk held when `disk` was taken, the data files of
    // `dataFolder` included; the scheduler lists anew what is due from then on.
    void startProgramAfterTheCut(const DiskAtCut& disk, const QString& dataFolder) {
        ASSERT_TRUE(disk.taken());
        closeStoreBook();
        app::settingsDb().Close();
        disk.restore(app::settingsDatabasePath(), dataFolder);
        app::OpenSettingsDatabase();
        ASSERT_TRUE(app::settingsDb().isOpen());
        app::ScheduleChanged = true;
        openStoreBook();
    }

private:
    std::unique_ptr<windows::StoreBook> m_book;
};

} // namespace talvex::testing
