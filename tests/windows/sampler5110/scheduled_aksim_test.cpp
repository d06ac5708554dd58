// A scheduled download of a 5110 end to end: the scheduler connects, the window identifies
// its instrument on the simulator, both kind tools are pressed, both stores downloaded and
// saved into the schedule's folder without a dialog, and the line is closed again.
#include "prcsamples.h"

#include "aksim/aksim.h"
#include "app/connectionsettings.h"
#include "app/programstate.h"
#include "connections/connectcommands.h"
#include "connections/instrumentwindows.h"
#include "connections/scheduler/schedulefixture.h"
#include "platform/programfolder.h"
#include "support/simdevice.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/profile/downloadlog.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

namespace talvex::testing {
namespace {

const QString kKey = QStringLiteral("12-01-2026 09:00:00");

class Scheduled5110 : public ScheduleTest {
protected:
    void SetUp() override {
        // Before the settings database is made: the copy clears the folder's "VQ" files.
        putSamplePrcFiles({"VQ51101.040", "VQ51101.060"});
        ScheduleTest::SetUp();
        app::ConnectionSlots().fillDefaults();
        window->setConnectionCommands(
            std::make_unique<connections::ConnectCommands>(connections::makeSchedulingCommands()));
        window->show();
        QFile::remove(platform::programFile(windows::kDownloadLogName));
    }
    void TearDown() override {
        window.reset();
        QApplication::processEvents();
        ScheduleTest::TearDown();
    }

    ShiftedClock shifted;
    platform::ClockSeam::Override useShifted{shifted};
    platform::WaiterSeam::Override useRealWaiter{platform::Waiter::production()};
    QTemporaryDir folder;
};

TEST_F(Scheduled5110, BothKindsDownloadedAndSavedUnattended) {
    aksim::Scenario scenario;
    ASSERT_TRUE(
        aksim::loadScenario(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/scenarios/5110.json"), &scenario));
    scenario.baud = 0;
    aksim::Simulator sim(scenario);
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    addConnection("North", kKey, "5110");
    app::ConnectionSettings settings = app::defaultConnectionSettings(QDateTime::currentDateTime());
    settings.Key = kKey;
    settings.ModemName = linkedDevice(sim);
    app::SaveConnectionSettings(settings);
    writeScheduleRow(ScheduleRow{"North",
                                 kKey,
                                 {1, 1, 1, 1, 1, 1, 1},
                                 {0.5, 0, 0, 0},
                                 {1, 0, 0, 0},
                                 {1, 1, 0, 0, 0, 0},
                                 true,
                                 folder.path()});
    app::ScheduleChanged = true;

    shifted.setNow(QDateTime(QDate(2026, 12, 9), QTime(11, 59, 59)));
    tick();
    shifted.setNow(QDateTime(QDate(2026, 12, 9), QTime(12, 0, 3)));
    tick();
    ASSERT_TRUE(waitUntil([&] { return connections::findOpenWindow(kKey) == nullptr; }, 10000));

    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name), (QStringList{"F1.TXT", "P1.TXT"}));
    QFile filter(folder.filePath("F1.TXT"));
    ASSERT_TRUE(filter.open(QIODevice::ReadOnly));
    const QByteArray filterBytes = filter.readAll();
    EXPECT_TRUE(filterBytes.startsWith("5110 1.060 F D\r\nFilterID,")) << filterBytes.left(30).toStdString();
    EXPECT_EQ(filterBytes.count("\r\n"), 2 + 30);
    QFile input(folder.filePath("P1.TXT"));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    EXPECT_EQ(input.readAll().count("\r\n"), 2 + 36);
    EXPECT_EQ(dialogs.shownCount, 0);
    EXPECT_TRUE(boxes.shown().isEmpty());

    QFile log(platform::programFile(windows::kDownloadLogName));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    EXPECT_EQ(bytes.count("[End Download Report for North  Instrument Location Roof North]"), 2)
        << bytes.toStdString();
    EXPECT_EQ(bytes.count("Downloaded 30 records\r\nDownload Completed \r\n"), 1);
    EXPECT_EQ(bytes.count("Downloaded 36 records\r\nDownload Completed \r\n"), 1);
    EXPECT_EQ(window->ListView1().findItem(kKey).subItem(connections::StatusColumn), "Inactive");
}

} // namespace
} // namespace talvex::testing
