// A scheduled download that meets trouble with nobody at the desk: its line drops in the
// middle of a store, or the operator closes the window after the download and before the
// save. The run leaves a report block for the kind it started and saves what arrived, or says
// in the download log that nothing was saved.
#include "aksim/aksim.h"
#include "connections/connectcommands.h"
#include "connections/instrumentwindows.h"
#include "connections/scheduledwindow.h"
#include "connections/scheduler/scheduledrun.h"
#include "connections/scheduler/watchedwindow.h"
#include "platform/programfolder.h"
#include "support/modelsimulator.h"
#include "windows/framework/profile/downloadlog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace talvex::testing {
namespace {

const QString kKey = QStringLiteral("12-01-2026 09:00:00");

class UnattendedTrouble : public ScheduledRunTest {
protected:
    // The model's simulator, varied by `vary`, and its PRC file in the program folder.
    std::unique_ptr<aksim::Simulator> instrument(const QString& model, const QString& prc,
                                                 const std::function<void(aksim::Scenario&)>& vary) {
        QFile::remove(platform::programFile(windows::kDownloadLogName));
        QFile::remove(platform::programFile(prc));
        EXPECT_TRUE(QFile::copy(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc/") + prc,
                                platform::programFile(prc)));
        QString error;
        std::unique_ptr<aksim::Simulator> sim = startModelSimulator(model, &error, vary);
        EXPECT_NE(sim, nullptr) << error.toStdString();
        return sim;
    }
    static QByteArray downloadLog() {
        QFile log(platform::programFile(windows::kDownloadLogName));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
    QStringList savedFiles() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir folder;
};

// The line of a 3310 (whose line watch cannot bring a vanished serial device back) and of a
// 5120FRM drops at the second read: the kind's block says the download timed out, the file
// keeps the ten records that arrived, and the run disconnects.
TEST_F(UnattendedTrouble, ALineDroppedMidStoreLeavesTheBlockAndSavesWhatArrived) {
    struct Case {
        const char* model;
        const char* prc;
        const char* file;
    };
    for (const Case& c :
         {Case{"3310", "VQ33101.200", "04512S1.TXT"}, Case{"5120FRM", "VQ5120FRM1.300", "20411F1.TXT"}}) {
        SCOPED_TRACE(c.model);
        const QString model = QString::fromLatin1(c.model);
        const std::unique_ptr<aksim::Simulator> sim =
            instrument(model, QString::fromLatin1(c.prc), [](aksim::Scenario& scenario) {
                aksim::Fault drop;
                drop.command = "ASTO";
                drop.dropLine = true;
                scenario.faults << drop; // the first read is answered: the fault comes after it
            });
        ASSERT_NE(sim, nullptr);
        // The first read goes through; every later one finds the fault.
        aksim::Simulator* target = sim.get();
        aksim::Fault pass;
        pass.command = "ASTO";
        pass.times = 1;
        target->addFault(0, pass);
        window->ListView1().clear();
        app::settingsDb().database().Execute(R"(DELETE FROM "Schedule")");
        for (const QString& name : savedFiles())
            QFile::remove(folder.filePath(name));

        scheduleAtNoon(*sim, kKey, model, folder.path(), false);
        tickAroundNoon();
        ASSERT_TRUE(waitUntil([&] { return !scheduler().runInProgress(); }, 120000));

        const QByteArray log = downloadLog();
        EXPECT_EQ(log.count("Downloaded 10 records\r\nTime Out Error During Download \r\n"), 1)
            << log.toStdString();
        // (The 5120FRM saves its empty interval kind beside it.)
        const QStringList files = savedFiles();
        ASSERT_TRUE(files.contains(QString::fromLatin1(c.file))) << files.join(' ').toStdString();
        QFile saved(folder.filePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll().count("\r\n"), 2 + 10);
        EXPECT_EQ(connections::findOpenWindow(kKey), nullptr);
        EXPECT_EQ(dialogs.shownCount, 0);
    }
}

TEST_F(UnattendedTrouble, AWindowClosedBeforeTheSaveIsNamedInTheLog) {
    const std::unique_ptr<aksim::Simulator> sim =
        instrument(QStringLiteral("3310"), QStringLiteral("VQ33101.200"), {});
    ASSERT_NE(sim, nullptr);
    // The window is closed once the download the run pressed has ended.
    watchScheduledWindows([](WatchedWindow::Step step, const QString& id, QWidget* window) {
        if (step == WatchedWindow::Step::Ended && id == QLatin1String("ID_Start") && window)
            window->close();
    });

    scheduleAtNoon(*sim, kKey, QStringLiteral("3310"), folder.path(), false);
    tickAroundNoon();
    ASSERT_TRUE(waitUntil([&] { return !scheduler().runInProgress(); }, 60000));

    const QByteArray log = downloadLog();
    EXPECT_EQ(log.count("Downloaded 36 records\r\nDownload completed\r\n"), 1) << log.toStdString();
    EXPECT_EQ(log.count("[End Download Report for North 3310"), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("the window was closed before its data was saved; nothing was saved"))
        << log.toStdString();
    EXPECT_TRUE(savedFiles().isEmpty());
}

} // namespace
} // namespace talvex::testing
