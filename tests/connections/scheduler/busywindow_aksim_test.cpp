// A scheduled download on a window that is busy on its line when the run comes: the operator
// connected it earlier and left it polling its Key Pad screen, or updating its registers. The
// run waits for that work to end before it presses the download, so every record comes.
#include "aksim/aksim.h"
#include "app/programstate.h"
#include "connections/connectcommands.h"
#include "connections/instrumentwindows.h"
#include "connections/scheduler/scheduledrun.h"
#include "platform/programfolder.h"
#include "support/modelsimulator.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/profile/downloadlog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace talvex::testing {
namespace {

const QString kKey = QStringLiteral("12-01-2026 09:00:00");
constexpr int kKeyPadTab = 3;
constexpr int kRegistersTab = 1;

class BusyWindowSchedule : public ScheduledRunTest {
protected:
    // A 3310 on its own line whose replies to `slowCommand` come after `delayMs`, connected
    // by the operator, and scheduled at noon to download its store into `folder`.
    windows::InstrumentWindow* connect3310(const QByteArray& slowCommand, int delayMs) {
        QFile::remove(platform::programFile(windows::kDownloadLogName));
        const QString prc = QStringLiteral("VQ33101.200");
        QFile::remove(platform::programFile(prc));
        EXPECT_TRUE(QFile::copy(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc/") + prc,
                                platform::programFile(prc)));
        QString error;
        sim = startModelSimulator(QStringLiteral("3310"), &error, [&](aksim::Scenario& scenario) {
            aksim::Fault slow;
            slow.command = slowCommand;
            slow.delayMs = delayMs;
            scenario.faults << slow;
        });
        EXPECT_NE(sim, nullptr) << error.toStdString();
        if (!sim)
            return nullptr;
        scheduleAtNoon(*sim, kKey, QStringLiteral("3310"), folder.path(), false);
        select(kKey);
        press("ID_Connect");
        EXPECT_TRUE(openingEnded(kKey));
        auto* opened = qobject_cast<windows::InstrumentWindow*>(connections::findOpenWindow(kKey));
        EXPECT_TRUE(opened && !opened->DisplayFailed);
        return opened && !opened->DisplayFailed ? opened : nullptr;
    }
    // Whether the simulator has received a request of `command` since `from` requests.
    bool requested(const QString& command, qsizetype from = 0) const {
        const QList<aksim::LoggedRequest> requests = sim->requests();
        for (qsizetype i = from; i < requests.size(); ++i)
            if (requests[i].command == command)
                return true;
        return false;
    }
    // The store's 36 records in the saved file and one completed block in the download log;
    // the window, open before the run, stays open.
    void expectEveryRecordSaved(windows::InstrumentWindow& window) {
        EXPECT_FALSE(scheduler().runInProgress());
        EXPECT_EQ(connections::findOpenWindow(kKey), &window);
        const QStringList files = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
        ASSERT_EQ(files, QStringList{"04512S1.TXT"});
        QFile saved(folder.filePath(files.first()));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll().count("\r\n"), 2 + 36);
        QFile log(platform::programFile(windows::kDownloadLogName));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray bytes = log.readAll();
        EXPECT_EQ(bytes.count("Downloaded 36 records\r\nDownload completed\r\n"), 1) << bytes.toStdString();
        EXPECT_FALSE(window.messageList().join('|').contains("Error During Download"))
            << window.messageList().join('|').toStdString();
        EXPECT_EQ(dialogs.shownCount, 0);
    }

    QTemporaryDir folder;
    std::unique_ptr<aksim::Simulator> sim;
};

// A whole screen takes 1.6 s of every 500 ms tick of the poll, so a tick is nearly always on
// the line when the run presses its tools.
TEST_F(BusyWindowSchedule, A3310PollingItsKeyPadDownloadsEveryRecord) {
    windows::InstrumentWindow* window3310 = connect3310("SCRF", 1600);
    ASSERT_NE(window3310, nullptr);
    ASSERT_TRUE(window3310->selectTab(windows::TabControl::Main, kKeyPadTab));
    ASSERT_TRUE(waitUntil([&] { return requested("SCRF"); }, 30000));

    tickAroundNoon();
    expectEveryRecordSaved(*window3310);
}

// The operator's update of every register is still reading when the run comes: the run's
// download follows it, and the update ends whole.
TEST_F(BusyWindowSchedule, A3310UpdatingItsRegistersDownloadsEveryRecordAfterTheUpdate) {
    windows::InstrumentWindow* window3310 = connect3310("AREG", 40);
    ASSERT_NE(window3310, nullptr);
    ASSERT_TRUE(window3310->selectTab(windows::TabControl::Main, kRegistersTab));
    ASSERT_TRUE(window3310->pressTool(QStringLiteral("ID_RSelectAll")));
    const qsizetype before = sim->requests().size();
    ASSERT_TRUE(window3310->pressTool(QStringLiteral("ID_UpdateRegisters")));
    ASSERT_TRUE(waitUntil([&] { return requested("AREG", before); }, 30000));
    ASSERT_TRUE(window3310->requests().busy()); // still reading

    tickAroundNoon();
    // The update read on to its end before the store was read.
    const QList<aksim::LoggedRequest> requests = sim->requests();
    qsizetype lastRegister = -1;
    qsizetype firstStore = -1;
    for (qsizetype i = before; i < requests.size(); ++i) {
        if (requests[i].command == u"AREG")
            lastRegister = i;
        else if (requests[i].command == u"ASTO" && firstStore < 0)
            firstStore = i;
    }
    ASSERT_GE(firstStore, 0);
    EXPECT_LT(lastRegister, firstStore);
    EXPECT_GE(lastRegister - before, 60); // every register of the list
    expectEveryRecordSaved(*window3310);
}

} // namespace
} // namespace talvex::testing
