// A scheduled download of a 5120 sampler end to end: the scheduler connects the real window
// to the simulated instrument on a pseudo-terminal, presses the kind tools of the entry's
// Complete1 and Complete2 and ID_Start (Storage), saves unattended and disconnects.
#include "aksim/aksim.h"
#include "app/connectionsettings.h"
#include "app/programstate.h"
#include "connections/connectcommands.h"
#include "connections/instrumentwindows.h"
#include "connections/scheduler/scheduledrun.h"
#include "platform/programfolder.h"
#include "support/modelsimulator.h"
#include "support/simdevice.h"
#include "support/testenv.h"
#include "windows/framework/profile/downloadlog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace talvex::testing {
namespace {

using Sampler5120Schedule = ScheduledRunTest;

TEST_F(Sampler5120Schedule, ARunWritesTwoFilesAndTwoBlocksWithoutADialog) {
    struct Case {
        const char* model;
        const char* serial;
    };
    for (const Case c : {Case{"5120FRM", "20411"}, Case{"5120D", "20532"}, Case{"5120HUB", "20618"}}) {
        SCOPED_TRACE(c.model);
        const QString model = QString::fromLatin1(c.model);
        // The key ends in the model name's length, so "5120D" gives "12-01-2026 09:00:05".
        const QString key = QStringLiteral("12-01-2026 09:00:0%1").arg(model.size());
        QTemporaryDir folder;
        // The download log is removed so that the counts below see only this run's reports.
        QFile::remove(platform::programFile(windows::kDownloadLogName));
        // For "5120D" this names "VQ5120D1.300". The old copy is removed first, because
        // QFile::copy does not overwrite an existing file.
        const QString prc = QStringLiteral("VQ") + model + QStringLiteral("1.300");
        QFile::remove(platform::programFile(prc));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc/") + prc,
                                platform::programFile(prc)));
        QString error;
        const std::unique_ptr<aksim::Simulator> sim = startModelSimulator(model, &error);
        ASSERT_NE(sim, nullptr) << error.toStdString();

        // The list and the Schedule table are emptied so that only this case's entry is listed,
        // and the dialog count restarts at zero for this run.
        window->ListView1().clear();
        app::settingsDb().database().Execute(R"(DELETE FROM "Schedule")");
        dialogs.shownCount = 0;
        // runAtNoon schedules both kinds, ticks just before and after noon, then waits up to 60000
        // ms for the connection's window to close.
        ASSERT_TRUE(runAtNoon(*sim, key, model, folder.path(), 60000));

        const QString serial = QString::fromLatin1(c.serial);
        // The files are listed sorted by name, so the F1 file comes before the I1 file.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
                  (QStringList{serial + "F1.TXT", serial + "I1.TXT"}));
        QFile log(platform::programFile(windows::kDownloadLogName));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray bytes = log.readAll();
        // There is one report per kind downloaded, and each kind's record count appears exactly
        // once.
        EXPECT_EQ(bytes.count("[End Download Report for North " + model.toLatin1()), 2);
        EXPECT_EQ(bytes.count("Downloaded 30 records\r\nDownload completed\r\n"), 1) << bytes.toStdString();
        EXPECT_EQ(bytes.count("Downloaded 36 records\r\nDownload completed\r\n"), 1);
        // An unattended save must show neither a dialog nor a message box.
        EXPECT_EQ(dialogs.shownCount, 0);
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
}

} // namespace
} // namespace talvex::testing
