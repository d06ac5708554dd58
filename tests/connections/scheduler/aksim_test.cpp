// Unattended downloads end to end: the scheduler presses the main window's real Connect, which
// opens a pseudo-terminal line to the simulator and identifies the instrument in a new window;
// the run finds that window by its key, presses the model's tools through its tool bar (tools
// added here record the presses and whether the window took the download), points its save
// folder, and presses the real Disconnect.
#include "aksim/aksim.h"
#include "app/connectionsettings.h"
#include "app/programstate.h"
#include "connections/connectcommands.h"
#include "connections/instrumentwindows.h"
#include "connections/scheduler/schedulefixture.h"
#include "platform/dialogs.h"
#include "platform/line/serialline.h"
#include "platform/programfolder.h"
#include "protocol/vqsondex.h"
#include "support/identifiable.h"
#include "support/simdevice.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/profile/downloadlog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace talvex::testing {
namespace {

const QString kKey = QStringLiteral("12-01-2026 09:00:00");
const QString kOther = QStringLiteral("12-01-2026 09:00:01");

// The real connection commands; each window that the run drives gets the download tools of a
// model window, which record what was pressed and whether the line was open at the time.
class EquippingCommands : public connections::ConnectCommands {
public:
    EquippingCommands() : ConnectCommands(connections::makeSchedulingCommands()) {}
    void connect(connections::MainWindow& window) override {
        ++connects;
        ConnectCommands::connect(window);
    }
    void disconnect(connections::MainWindow& window) override {
        disconnectedKeys << window.ListView1().selectedItem().key();
        ConnectCommands::disconnect(window);
    }
    void equip(windows::InstrumentWindow& window) {
        platform::ToolBarHost* tools = window.ATB1();
        if (window.property("equipped").toBool())
            return; // when the run found it before
        window.setProperty("equipped", true);
        for (const char* id : {"ID_Clear", "ID_FilterData", "ID_IntervalData", "ID_InputData", "ID_Start",
                               "ID_Continue", "ID_Save"}) {
            platform::ToolSpec spec;
            spec.id = spec.name = QString::fromLatin1(id);
            tools->addTool(spec);
        }
        QPointer<windows::InstrumentWindow> guarded(&window);
        QObject::connect(tools, &platform::ToolBarHost::toolClick, &window,
                         [this, guarded](platform::Tool* tool) {
                             QString entry = tool->id();
                             if (!guarded->SaxComm2()->PortOpen() || !app::ScheduledDownload)
                                 entry += " (line closed or attended)";
                             // The window's own ID_Start has handed its download to the
                             // window's queue, which sends it over the live line.
                             if (tool->id() == QLatin1String("ID_Start"))
                                 entry += guarded->requests().busy() ? " taken" : " not taken";
                             if (tool->id() == QLatin1String("ID_Save"))
                                 entry += ' ' + guarded->CD1()->InitDir + ' ' + app::ScheduledSaveFolder;
                             presses << entry;
                         });
    }

    int connects = 0;
    QStringList disconnectedKeys;
    QStringList presses;
};

class SchedulerAksimTest : public ScheduleTest {
protected:
    void SetUp() override {
        ScheduleTest::SetUp();
        app::ConnectionSlots().fillDefaults();
        auto owned = std::make_unique<EquippingCommands>();
        real = owned.get();
        window->setConnectionCommands(std::move(owned));
        window->show();
        // The window the run finds is equipped then.
        connections::setScheduledWindowFinder([this](const QString& key) {
            QWidget* open = connections::findOpenWindow(key);
            if (auto* instrument = qobject_cast<windows::InstrumentWindow*>(open))
                real->equip(*instrument);
            return open ? connections::driveWindow(open) : nullptr;
        });
    }
    void TearDown() override {
        window.reset();
        QApplication::processEvents();
        ScheduleTest::TearDown();
    }

    // A 5125 on its own pseudo-terminal, and a connection to it scheduled at noon for the
    // filter and input records (or the kinds `complete` names), all data.
    std::unique_ptr<aksim::Simulator>
    scheduleInstrument(const QString& name, const QString& key,
                       const std::function<void(aksim::Scenario&)>& vary = {},
                       const std::array<int, 6>& complete = {1, 0, 1, 0, 0, 0}) {
        aksim::Scenario scenario;
        scenario.model = "5125";
        scenario.baud = 0;
        scenario.texts["akid"] = "5125 2.001";
        if (vary)
            vary(scenario);
        makeIdentifiable(scenario);
        auto sim = std::make_unique<aksim::Simulator>(scenario);
        QString error;
        EXPECT_TRUE(sim->start(&error)) << error.toStdString();
        addConnection(name, key, "5125");
        app::ConnectionSettings settings = app::defaultConnectionSettings(QDateTime::currentDateTime());
        settings.Key = key;
        settings.ModemName = linkedDevice(*sim);
        app::SaveConnectionSettings(settings);
        writeScheduleRow(ScheduleRow{
            name, key, {1, 1, 1, 1, 1, 1, 1}, {0.5, 0, 0, 0}, {1, 0, 0, 0}, complete, true, folder.path()});
        app::ScheduleChanged = true;
        return sim;
    }
    // Lists the noon slot at 11:59:59 and runs it at 12:00:03.
    void runDueAtNoon() {
        shifted.setNow(QDateTime(QDate(2026, 12, 9), QTime(11, 59, 59)));
        tick();
        shifted.setNow(QDateTime(QDate(2026, 12, 9), QTime(12, 0, 3)));
        tick();
    }
    windows::InstrumentWindow* openWindow(const QString& key) {
        return qobject_cast<windows::InstrumentWindow*>(connections::findOpenWindow(key));
    }

    ShiftedClock shifted;
    platform::ClockSeam::Override useShifted{shifted};
    platform::WaiterSeam::Override useRealWaiter{platform::Waiter::production()};
    QTemporaryDir folder;
    EquippingCommands* real = nullptr;
};

const QStringList kExpected5125 = {"ID_Clear",      "ID_Clear",     "ID_Clear",
                                   "ID_FilterData", "ID_InputData", "ID_Start taken"};

TEST_F(SchedulerAksimTest, DueDownloadConnectsDownloadsSavesAndDisconnectsTheRealLine) {
    auto sim = scheduleInstrument("Roof", kKey);
    runDueAtNoon();

    QStringList expected = kExpected5125;
    expected << "ID_Save " + folder.path() + ' ' + folder.path();
    EXPECT_EQ(real->presses, expected);
    EXPECT_EQ(real->connects, 1);
    EXPECT_EQ(real->disconnectedKeys, QStringList{kKey});
    EXPECT_GE(sim->requests().size(), 2); // the identification and the request during the download
    EXPECT_TRUE(waitUntil([&] { return openWindow(kKey) == nullptr; }, 60000));
    EXPECT_EQ(window->ListView1().findItem(kKey).subItem(connections::StatusColumn), "Inactive");
    EXPECT_FALSE(app::ScheduledDownload);
    EXPECT_EQ(pending(), QStringList{" 12/10/2026 12:00 Roof | " + kKey});
}

TEST_F(SchedulerAksimTest, ConnectionAlreadyOpenIsUsedAndStaysOpen) {
    auto sim = scheduleInstrument("Roof", kKey);
    select(kKey);
    press("ID_Connect"); // the operator connected earlier
    ASSERT_TRUE(openingEnded(kKey));
    windows::InstrumentWindow* open = openWindow(kKey);
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open->SaxComm2()->PortOpen());
    real->connects = 0;

    runDueAtNoon();
    QStringList expected = kExpected5125;
    expected << "ID_Save " + folder.path() + ' ' + folder.path();
    EXPECT_EQ(real->presses, expected);
    EXPECT_EQ(real->connects, 0);
    EXPECT_TRUE(real->disconnectedKeys.isEmpty());
    EXPECT_EQ(openWindow(kKey), open);
    EXPECT_TRUE(open->SaxComm2()->PortOpen());
    EXPECT_EQ(window->ListView1().findItem(kKey).subItem(connections::StatusColumn), "Active");
}

TEST_F(SchedulerAksimTest, DeletedConnectionIsDroppedAndTheNextOneStillRuns) {
    auto gone = scheduleInstrument("Gone", kOther);
    auto sim = scheduleInstrument("Roof", kKey);
    shifted.setNow(QDateTime(QDate(2026, 12, 9), QTime(11, 59, 59)));
    tick();
    ASSERT_EQ(pending().size(), 2);
    window->ListView1().remove(window->ListView1().findItem(kOther)); // before the rebuild it asks for

    shifted.setNow(QDateTime(QDate(2026, 12, 9), QTime(12, 0, 3)));
    tick();
    EXPECT_EQ(real->connects, 0);
    EXPECT_TRUE(gone->requests().isEmpty());
    tick();
    EXPECT_EQ(real->connects, 1);
    EXPECT_EQ(real->disconnectedKeys, QStringList{kKey});
    EXPECT_GE(sim->requests().size(), 2);
}

// The instrument's stores: filter records in store 0, input records in store 2.
void storeRecords(aksim::Scenario& scenario) {
    ASSERT_TRUE(
        aksim::loadScenario(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/scenarios/5125.json"), &scenario));
    scenario.baud = 0;
    scenario.texts["akid"] = "5125 2.001";
    scenario.stores[0].records = aksim::generateRecords({23, "{date},{time},{i},F{seq:4}"});
    scenario.stores[2].records = aksim::generateRecords({12, "{date},{time},{i},1,2"});
}

QStringList folderFiles(const QTemporaryDir& folder) {
    return QDir(folder.path()).entryList(QDir::Files, QDir::Name);
}

// Two scheduled runs on two days write their files into the scheduled folder, each run with a
// number of its own, and no dialog is shown.
TEST_F(SchedulerAksimTest, ScheduledRunsSaveIntoTheFolderAndNeverReplaceAFile) {
    platform::ScriptedDialogs dialogs;
    platform::DialogSeam::Override noDialogs(dialogs);
    auto sim = scheduleInstrument("Roof", kKey, storeRecords);
    runDueAtNoon();
    ASSERT_TRUE(waitUntil([&] { return openWindow(kKey) == nullptr; }, 60000));
    const QStringList first = folderFiles(folder);
    ASSERT_EQ(first.size(), 3) << first.join(' ').toStdString();
    for (const QString& name : first)
        EXPECT_TRUE(name.endsWith("1.TXT")) << name.toStdString();
    QFile filter(folder.filePath(first.filter(QRegularExpression("F1\\.TXT$")).value(0)));
    ASSERT_TRUE(filter.open(QIODevice::ReadOnly));
    EXPECT_EQ(filter.readAll().count("\r\n"), 2 + 23);

    shifted.setNow(QDateTime(QDate(2026, 12, 10), QTime(11, 59, 59)));
    tick();
    shifted.setNow(QDateTime(QDate(2026, 12, 10), QTime(12, 0, 3)));
    tick();
    ASSERT_TRUE(waitUntil([&] { return openWindow(kKey) == nullptr; }, 60000));
    const QStringList both = folderFiles(folder);
    EXPECT_EQ(both.size(), 6) << both.join(' ').toStdString();
    EXPECT_EQ(both.filter(QRegularExpression("2\\.TXT$")).size(), 3);
    EXPECT_EQ(dialogs.shownCount, 0);
}

// A 5125 run of all three kinds writes three files and three blocks; once the instrument's
// filter exchange setting is invalid, a run leaves only that failure's block.
TEST_F(SchedulerAksimTest, A5125RunOfAllKindsAndOneWithAnInvalidFilterExchangeSetting) {
    platform::ScriptedDialogs dialogs;
    platform::DialogSeam::Override noDialogs(dialogs);
    const QString logPath = platform::programFile(windows::kDownloadLogName);
    QFile::remove(logPath);
    const auto readLog = [&] {
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    };
    auto sim = scheduleInstrument("Roof", kKey, storeRecords, {1, 1, 1, 0, 0, 0});
    runDueAtNoon();
    ASSERT_TRUE(waitUntil([&] { return openWindow(kKey) == nullptr; }, 60000));
    EXPECT_EQ(folderFiles(folder).size(), 3);
    QByteArray log = readLog();
    EXPECT_EQ(log.count("[End Download Report for "), 3) << log.toStdString();
    EXPECT_EQ(log.count("Download completed\r\n"), 3);

    QFile::remove(logPath);
    sim->setRegisterValue(128, "4");
    shifted.setNow(QDateTime(QDate(2026, 12, 10), QTime(11, 59, 59)));
    tick();
    shifted.setNow(QDateTime(QDate(2026, 12, 10), QTime(12, 0, 3)));
    tick();
    ASSERT_TRUE(waitUntil([&] { return openWindow(kKey) == nullptr; }, 60000));
    log = readLog();
    EXPECT_EQ(log.count("[End Download Report for "), 1) << log.toStdString();
    EXPECT_EQ(log.count("\r\nInvalid 5125 Filter Exchange Setting\r\n"), 1) << log.toStdString();
    EXPECT_EQ(folderFiles(folder).size(), 3);
    EXPECT_EQ(dialogs.shownCount, 0);
}

// A scheduled run whose instrument refuses its reads ends, and says so in the download log.
TEST_F(SchedulerAksimTest, AFailedScheduledDownloadIsInTheDownloadLog) {
    QFile::remove(platform::programFile(windows::kDownloadLogName));
    auto sim = scheduleInstrument("Roof", kKey, [](aksim::Scenario& scenario) {
        storeRecords(scenario);
        aksim::Fault refuse;
        refuse.command = "ASTO";
        refuse.syntaxError = true;
        scenario.faults << refuse;
    });
    runDueAtNoon();
    ASSERT_TRUE(waitUntil([&] { return openWindow(kKey) == nullptr; }, 60000));
    QFile log(platform::programFile(windows::kDownloadLogName));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Every kind the run read ended on the refusal, each in a block of its own.
    const QByteArray bytes = log.readAll();
    const qsizetype blocks = bytes.count("[End Download Report for ");
    EXPECT_GE(blocks, 2);
    EXPECT_EQ(bytes.count("Downloaded 0 records\r\nUnknown Error During Download \r\n"), blocks)
        << bytes.toStdString();
}

} // namespace
} // namespace talvex::testing
