// A 6630 window on its own line to the simulated carbon monitor over a pseudo-terminal, as a
// new user meets it: identification, the download of its three stores, the select faults and
// aborts, saves and loads, the Storage Pointers tab and its tools, the graph and register
// tools, the Key Pad tab, and a scheduled run. What the window sent is read from the
// simulator's request log.
#include "app/connectionsettings.h"
#include "app/models/modelprofile.h"
#include "app/programstate.h"
#include "platform/beep.h"
#include "platform/dialogs.h"
#include "platform/graph/graphformats.h"
#include "platform/graph/plotgraph.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/programfolder.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/protocoltest.h"
#include "support/downloadlogtext.h"
#include "support/faketime.h"
#include "support/taskrun.h"
#include "windows/framework/display/displayfixture.h"
#include "windows/framework/download/gridcells.h"
#include "windows/framework/profile/downloadlog.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/screen/keypadscreen.h"
#include "windows/framework/screen/rhythm.h"
#include "windows/framework/screen/simwindow.h"
#include "windows/framework/simrequests.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

using namespace talvex;
using namespace talvex::windows;
using namespace talvex::testing;

namespace {

const QString kCaption = QStringLiteral("Roof 6630  Version 1.050  Instrument Serial 66301");

// Sleeps move a fake clock instead of passing; waits for events are real and move it by the
// time they took, so the settle wait after a connection command costs no real seconds while
// the replies arrive as they do. Unlike the other windows' fake-time waiters, a time-out
// here still takes its real length: only sleeps are free.
class SleeplessWaiter : public platform::Waiter {
public:
    explicit SleeplessWaiter(platform::FakeClock& clock) : m_clock(clock) {}
    void sleep(int ms) override { m_clock.advanceMs(ms); }
    void pumpEvents() override { platform::Waiter::production().pumpEvents(); }
    void waitEvents(int maxMs) override {
        QElapsedTimer took;
        took.start();
        platform::Waiter::production().waitEvents(maxMs);
        m_clock.advanceMs(std::max<qint64>(1, took.elapsed()));
    }

private:
    platform::FakeClock& m_clock;
};

// The sleepless waiter on a fake clock for the life of the object.
using FakeSettle = FakeTime<SleeplessWaiter>;

// The requests of one full download of the three stores holding 30, 36 and 24 records: ten
// records a read, then three empty reads and the one sent after them.
QStringList fullDownload() {
    QStringList requests;
    for (const auto& [store, reads] : {std::pair{0, 7}, std::pair{2, 8}, std::pair{4, 7}}) {
        requests << QStringLiteral("EREG 32 %1").arg(store) << QStringLiteral("SSTO B");
        for (int i = 0; i < reads; ++i)
            requests << QStringLiteral("ASTO 10");
    }
    return requests;
}

class Carbon6630OnTheWire : public ::testing::Test, protected talvex::testing::OperatorSeams {
protected:
    void SetUp() override {
        setMainWindowLink(&main);
        app::InitPlotColors();
        putPrcFiles("VQ66301.050", {"VQ66301.050"});
        QFile::remove(logPath());
    }
    void TearDown() override {
        windows.clear();
        sim.reset();
        app::ConnectionSlots()[3].AutoConnectTime.clear();
        setMainWindowLink(nullptr);
    }

    // The simulator of the scenario file, `vary` applied.
    void startSimulator(const std::function<void(aksim::Scenario&)>& vary = {}) {
        scenario = talvex::testing::scenarioOf(QStringLiteral("6630"));
        if (vary)
            vary(scenario);
        sim = std::make_unique<aksim::Simulator>(scenario);
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
    }
    // A new window on its own line to the simulator, opened for the connection "Roof" as
    // the connection list opens it, identified unless `identify` is false.
    InstrumentWindow& open(bool identify = true) { return openOn(*sim, identify); }
    InstrumentWindow& openOn(aksim::Simulator& instrument, bool identify) {
        auto* made = createInstrumentWindow(QStringLiteral("6630"));
        windows.emplace_back(made);
        platform::SerialLine* line = made->SaxComm2();
        line->setSettings(QStringLiteral("9600,n,8,1"));
        line->setCommport(instrument.slaveDevice());
        line->setRThreshold(1);
        line->setPortOpen(true);
        EXPECT_TRUE(line->PortOpen());
        made->VQSondex1()->CommControl(line);
        main.current = std::make_shared<talvex::testing::TestItem>("K1", "Roof", "6630");
        if (identify) {
            EXPECT_TRUE(talvex::testing::displayWindow(*made));
        }
        return *made;
    }
    InstrumentWindow& window() { return *windows.front(); }

    QStringList received() const { return talvex::testing::receivedRequests(*sim); }
    QStringList receivedFrom(qsizetype from) const { return received().mid(from); }
    qsizetype mark() const { return sim->requests().size(); }

    static QString logPath() { return platform::programFile(kDownloadLogName); }
    const platform::RecordGrid& grid(int k) { return *window().G1(k); }
    QList<QStringList> stored(int store) const { return rowsOf(scenario.stores[store].records); }
    QStringList prcNames(int k) {
        QStringList names;
        for (int c = 0; c < window().G1(k)->Cols(); ++c)
            names << windows.front()->state().PrcHeaders.at(k, c);
        return names;
    }
    void press(const char* id) { ASSERT_TRUE(window().pressTool(QString::fromLatin1(id))) << id; }
    // A click of the operator on the tool.
    void click(const char* id) { window().ATB1()->tools(QString::fromLatin1(id)).action()->trigger(); }
    QString firstMessage() { return window().messageList().value(0); }

    talvex::testing::TestMainWindow main;
    aksim::Scenario scenario;
    std::unique_ptr<aksim::Simulator> sim;
    std::vector<std::unique_ptr<InstrumentWindow>> windows;
};

TEST_F(Carbon6630OnTheWire, IdentificationAfterTheConnectionCommand) {
    FakeSettle settle;
    const platform::FakeClock& clock = settle.clock;
    app::ConnectionSlots()[3].AutoConnectTime = QStringLiteral("X\r");
    startSimulator();
    InstrumentWindow& w = open();

    // The command goes out unframed, then four to five seconds pass before the first request.
    EXPECT_TRUE(sim->received().startsWith("X\r\x02")) << sim->received().left(12).toStdString();
    EXPECT_GE(clock.seconds(), 4.0);
    EXPECT_EQ(received(), (QStringList{"AREG 1", "AREG 2"}));
    EXPECT_FALSE(w.DisplayFailed);
    EXPECT_EQ(w.Caption(), kCaption);
    EXPECT_EQ(w.controls().StatusBar1->currentMessage(), "VQ66301.050");
    EXPECT_EQ(main.statusText(), "Connected");
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(w.List1()->ListCount(), 60);
    EXPECT_EQ(prcNames(1).mid(0, 2), (QStringList{"Record", "Time"}));
    // Both tab controls on their first tab; the Filter List and Upload Software tabs hidden.
    EXPECT_EQ(w.SSTab1()->currentIndex(), 0);
    EXPECT_EQ(w.SSTab2()->currentIndex(), 0);
    for (int tab : {1, 2, 3})
        EXPECT_TRUE(w.SSTab1()->isTabVisible(tab)) << tab;
    EXPECT_FALSE(w.SSTab1()->isTabVisible(4));
    EXPECT_FALSE(w.SSTab1()->isTabVisible(5));
    for (int tab : {0, 1, 2, 3, 4})
        EXPECT_TRUE(w.SSTab2()->isTabVisible(tab)) << tab;
}

TEST_F(Carbon6630OnTheWire, NoPrcFileOrASilentInstrumentFailDisplay) {
    FakeSettle settle;
    app::ConnectionSlots()[3].AutoConnectTime = QStringLiteral("X\r");
    putPrcFiles("VQ66301.050", {});
    startSimulator();
    {
        InstrumentWindow& w = open();
        // Only the connection command crossed the line.
        EXPECT_TRUE(received().isEmpty());
        // The settle wait costs no real time: the simulator may read the command later.
        talvex::testing::waitUntil([&] { return !sim->received().isEmpty(); }, 30000);
        EXPECT_EQ(sim->received(), "X\r");
        EXPECT_TRUE(w.DisplayFailed);
        EXPECT_EQ(boxes.lastText(), "No Valid PRC Found!!");
        EXPECT_EQ(w.Caption(), "Roof 6630    Error - No Valid PRC Found!!");
        EXPECT_EQ(main.statusText(), "No Valid PRC Found!");
        EXPECT_EQ(w.List1()->ListCount(), 0);
    }
    app::ConnectionSlots()[3].AutoConnectTime.clear();
    windows.clear();

    putPrcFiles("VQ66301.050", {"VQ66301.050"});
    aksim::Fault silent;
    silent.noReply = true;
    sim->addFault(0, silent);
    InstrumentWindow& w = open(false);
    w.VQSondex1()->setTimeOut(300);
    EXPECT_TRUE(talvex::testing::displayWindow(w));
    EXPECT_EQ(received(), QStringList{"AREG 1"});
    EXPECT_TRUE(w.DisplayFailed);
    EXPECT_EQ(boxes.lastText(), "Unable to Communicate with Instrument");
    EXPECT_EQ(w.Caption(), "Roof 6630    Error - Unable to Communicate!!");
    EXPECT_EQ(main.statusText(), "Unable to Communicate!");
    EXPECT_EQ(w.List1()->ListCount(), 0);
    // A failed window's tabs and tools do nothing.
    const qsizetype before = mark();
    w.selectTab(TabControl::Kinds, 4);
    talvex::testing::settleWindows();
    w.pressTool(QStringLiteral("ID_Start"));
    talvex::testing::settleWindows();
    EXPECT_EQ(mark(), before);
    EXPECT_TRUE(w.messageList().isEmpty());
}

TEST_F(Carbon6630OnTheWire, APrcMismatchIsShownOncePerRunAndLoggedWhenUnattended) {
    putPrcFiles("VQ66301.050", {"VQ66301.000", "VQ66302.000"});
    startSimulator([](aksim::Scenario& s) { s.registers[1].value = "3.000"; });
    QStringList captions;
    InstrumentWindow& first = open(false);
    QObject::connect(&first, &QWidget::windowTitleChanged, [&](const QString& title) { captions << title; });
    EXPECT_TRUE(talvex::testing::displayWindow(first));
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.lastText(), "PRC file does not match current instrument!");
    EXPECT_EQ(main.flags.value("6630"), -1);
    EXPECT_TRUE(captions.contains("Roof 6630    No PRC for Instrument Firmware Version"));
    EXPECT_TRUE(main.statuses.contains("No PRC for Firmware Version!"));
    EXPECT_EQ(first.Caption(), "Roof 6630  Version 3.000  Instrument Serial 66301");
    EXPECT_EQ(first.controls().StatusBar1->currentMessage(), "VQ66302.000");
    EXPECT_EQ(first.state().PrcVersion, "2.000");
    EXPECT_EQ(main.statusText(), "Connected");
    windows.clear();

    // A second 6630 window of the same run: no box, no suffix, straight to "Connected".
    main.statuses.clear();
    InstrumentWindow& second = open();
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(main.statuses, QStringList{"Connected"});
    EXPECT_EQ(second.state().PrcVersion, "2.000");
    EXPECT_TRUE(logWithoutTimes().isEmpty());
    windows.clear();

    // Unattended: only the log block, titled with the opening caption; the flag untouched.
    main.flags.clear();
    main.scheduled = true;
    open();
    main.scheduled = false;
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(main.flags.value("6630"), 0);
    EXPECT_EQ(logWithoutTimes(), logBlock("Roof 6630    Version 0.000    Instrument Serial 0000",
                                          {"No PRC for Instrument Firmware Version"}));
}

// A second window identified while the first waits for its serial chooses its own file; the
// first still reads the file it chose.
TEST_F(Carbon6630OnTheWire, EachWindowReadsThePrcFileItChose) {
    putPrcFiles("VQ66301.050", {"VQ66301.000"});
    {
        QFile other(platform::programFile("VQ66302.000"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("[PRC List]\r\nFirmware\r\nSerial\r\n[End PRC List]\r\n"
                    "[Set Point Data Screen]\r\nNo\r\n[End Set Point Data Screen]\r\n"
                    "[Data Screen]\r\nNo\r\n[End Data Screen]\r\n"
                    "[Calibration Screen]\r\nNo\r\n[End Calibration Screen]\r\n");
    }
    startSimulator([](aksim::Scenario& s) {
        s.registers[1].value = "1.000";
        aksim::Fault slow;
        slow.command = "AREG";
        slow.argument = "2";
        slow.delayMs = 600;
        s.faults << slow;
    });
    aksim::Scenario secondScenario = talvex::testing::scenarioOf(QStringLiteral("6630"));
    secondScenario.registers[1].value = "2.000";
    aksim::Simulator secondSim(secondScenario);
    QString error;
    ASSERT_TRUE(secondSim.start(&error)) << error.toStdString();
    InstrumentWindow& first = open(false);
    InstrumentWindow& second = openOn(secondSim, false);
    bool firstDone = false;
    bool secondInsideFirst = false;
    QTimer::singleShot(150, &first, [&] {
        EXPECT_TRUE(talvex::testing::displayWindow(second));
        secondInsideFirst = !firstDone;
    });
    EXPECT_TRUE(talvex::testing::displayWindow(first));
    firstDone = true;
    EXPECT_TRUE(secondInsideFirst);
    EXPECT_EQ(second.state().PrcVersion, "2.000");
    EXPECT_EQ(second.List1()->ListCount(), 2);
    EXPECT_EQ(first.state().PrcVersion, "1.000");
    EXPECT_EQ(first.controls().StatusBar1->currentMessage(), "VQ66301.000");
    EXPECT_EQ(first.List1()->ListCount(), 60);
    windows.clear();
}

TEST_F(Carbon6630OnTheWire, AllThreeStoresDownloadIntoTheirGridsWithABlockEach) {
    startSimulator();
    open();
    const qsizetype from = mark();
    ASSERT_EQ(window().ATB1()->tools("ID_All").state(), 1);
    press("ID_Start");
    talvex::testing::settleWindows();

    EXPECT_EQ(receivedFrom(from), fullDownload());
    EXPECT_EQ(receivedFrom(from).size(), 28);
    QByteArray expectedLog;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(cellsOf(grid(k), 1), stored(k));
        // The names of the PRC file's section, as many as the records have fields.
        EXPECT_EQ(cellsOf(grid(k)).first(), QString::fromLatin1(scenario.stores[k].header).split(u','));
        expectedLog += logBlock(
            kCaption, {QStringLiteral("Downloaded %1 records").arg(stored(k).size()), "Download Complete"});
    }
    EXPECT_EQ(logWithoutTimes(), expectedLog);
    EXPECT_TRUE(firstMessage().startsWith("Downloaded 24 records ")) << firstMessage().toStdString();
    EXPECT_EQ(beeper.count, 3);
    EXPECT_TRUE(window().DownloadIdle);
    EXPECT_TRUE(window().SSTab1()->isTabEnabled(1));
    EXPECT_FALSE(window().ATB1()->tools("ID_Abort").enabled());
}

// Records that reach the calibration store while its empty reads run come with the reply to
// the read sent after the third empty one: they are kept, and nothing more is asked.
TEST_F(Carbon6630OnTheWire, RecordsInTheReplyAfterTheThirdEmptyReadAreKept) {
    const QList<QByteArray> late = {"25,00:00:00,01/29/2026,10.00,10.00,0.00",
                                    "26,00:00:00,01/30/2026,10.00,10.19,0.19"};
    // Requests: two reads at Display, 9 and 10 for the first two stores, then the select, the
    // rewind, three productive reads and three empty ones of the third.
    startSimulator([&](aksim::Scenario& s) {
        s.stores[2].appends << aksim::RecordAppend{2 + 9 + 10 + 2 + 3 + 3, late};
    });
    open();
    const qsizetype from = mark();
    press("ID_Start");
    talvex::testing::settleWindows();
    EXPECT_EQ(receivedFrom(from), fullDownload());
    EXPECT_EQ(cellsOf(grid(2), 1), stored(2) + rowsOf(late));
    EXPECT_TRUE(
        logWithoutTimes().endsWith(logBlock(kCaption, {"Downloaded 26 records", "Download Complete"})));
}

struct SelectCase {
    const char* reply;
    std::function<void(aksim::Fault&)> make;
    const char* posted; // empty: the download goes on
};

TEST_F(Carbon6630OnTheWire, TheStoreSelectStopsOnTimeOutAndErrorAndGoesOnAfterSE) {
    const SelectCase cases[] = {
        {"Time Out", [](aksim::Fault& f) { f.noReply = true; }, "Communication Port Time out "},
        {"Error", [](aksim::Fault& f) { f.status = "x"; }, "Communication Error "},
        {"SE", [](aksim::Fault& f) { f.syntaxError = true; }, ""},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.reply);
        QFile::remove(logPath());
        windows.clear();
        startSimulator([&](aksim::Scenario& s) {
            aksim::Fault fault;
            fault.command = "EREG";
            fault.argument = "32";
            fault.times = 1;
            c.make(fault);
            s.faults << fault;
        });
        open();
        window().VQSondex1()->setTimeOut(300);
        beeper.count = 0;
        const qsizetype from = mark();
        press("ID_Start");
        talvex::testing::settleWindows();
        EXPECT_TRUE(window().DownloadIdle);
        EXPECT_TRUE(window().SSTab1()->isTabEnabled(1));
        if (*c.posted) {
            EXPECT_EQ(receivedFrom(from), QStringList{"EREG 32 0"});
            EXPECT_TRUE(firstMessage().startsWith(c.posted)) << firstMessage().toStdString();
            EXPECT_EQ(beeper.count, 1);
            EXPECT_TRUE(logWithoutTimes().isEmpty());
            EXPECT_EQ(grid(0).Rows(), 1);
        } else {
            EXPECT_EQ(receivedFrom(from), fullDownload());
            EXPECT_EQ(cellsOf(grid(0), 1), stored(0));
            EXPECT_EQ(logWithoutTimes().count("Download Complete\r\n"), 3);
        }
    }
}

// A read refused or unanswered after productive ones ends the kind with the 6630's texts;
// the run goes on with the next store.
TEST_F(Carbon6630OnTheWire, ARefusedOrSilentReadEndsTheKindWithItsTexts) {
    struct Case {
        const char* name;
        std::function<void(aksim::Fault&)> make;
        const char* posted;
        const char* line;
        int beeps;
    };
    const Case cases[] = {
        {"SE", [](aksim::Fault& f) { f.syntaxError = true; }, "Error During Download",
         "Unknown Error During Download ", 3},
        {"Time Out", [](aksim::Fault& f) { f.noReply = true; }, "Communication Error ",
         "Time Out Error During Download ", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(logPath());
        windows.clear();
        // The calibration store's reads after its first are refused or go unanswered.
        startSimulator([&](aksim::Scenario& s) {
            aksim::Fault fault;
            fault.command = "ASTO";
            c.make(fault);
            for (int request = 2 + 2 + 7 + 2 + 8 + 2 + 1 + 1; request <= 2 + 2 + 7 + 2 + 8 + 2 + 1 + 4;
                 ++request) {
                fault.request = request;
                s.faults << fault;
            }
        });
        open();
        window().VQSondex1()->setTimeOut(300);
        beeper.count = 0;
        press("ID_Start");
        talvex::testing::settleWindows();
        EXPECT_EQ(cellsOf(grid(2), 1), stored(2).mid(0, 10));
        const QString posted = firstMessage();
        EXPECT_TRUE(posted.startsWith(c.posted)) << posted.toStdString();
        EXPECT_TRUE(posted.mid(int(qstrlen(c.posted)), 1).front().isDigit()) << posted.toStdString();
        EXPECT_EQ(beeper.count, c.beeps);
        EXPECT_TRUE(logWithoutTimes().endsWith(logBlock(kCaption, {"Downloaded 10 records", c.line})));
        EXPECT_EQ(logWithoutTimes().count("Download Complete\r\n"), 2);
        EXPECT_TRUE(window().DownloadIdle);
    }
}

TEST_F(Carbon6630OnTheWire, AbortDuringTheSelectAndDuringTheReads) {
    startSimulator([](aksim::Scenario& s) {
        aksim::Fault slow;
        slow.command = "EREG";
        slow.delayMs = 400;
        slow.times = 1;
        s.faults << slow;
    });
    open();
    qsizetype from = mark();
    QTimer::singleShot(100, &window(), [&] { window().pressTool(QStringLiteral("ID_Abort")); });
    press("ID_Start");
    talvex::testing::settleWindows();
    // No message, no block; the run ended.
    EXPECT_EQ(receivedFrom(from), QStringList{"EREG 32 0"});
    EXPECT_TRUE(window().messageList().isEmpty());
    EXPECT_TRUE(logWithoutTimes().isEmpty());
    EXPECT_TRUE(window().DownloadIdle);
    EXPECT_TRUE(window().SSTab1()->isTabEnabled(1));

    // In the reads: the kind reports the abort, without a beep, and the later stores wait.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (grid(0).Rows() > 3) {
            watch.stop();
            window().pressTool(QStringLiteral("ID_Abort"));
        }
    });
    watch.start();
    from = mark();
    beeper.count = 0;
    press("ID_Start");
    talvex::testing::settleWindows();
    const int arrived = grid(0).Rows() - 1;
    EXPECT_GT(arrived, 2);
    EXPECT_LT(arrived, 30);
    EXPECT_EQ(cellsOf(grid(0), 1), stored(0).mid(0, arrived));
    EXPECT_FALSE(receivedFrom(from).contains("EREG 32 2"));
    EXPECT_TRUE(firstMessage().startsWith("Download Aborted By User")) << firstMessage().toStdString();
    EXPECT_EQ(beeper.count, 0);
    EXPECT_EQ(logWithoutTimes(), logBlock(kCaption, {QStringLiteral("Downloaded %1 records").arg(arrived),
                                                     "Download aborted by user"}));
    EXPECT_TRUE(window().DownloadIdle);
}

TEST_F(Carbon6630OnTheWire, SavedFilesAreNumberedAfterTheSerialAndLoadBack) {
    startSimulator();
    open();
    press("ID_Start");
    talvex::testing::settleWindows();
    QTemporaryDir empty;
    main.folder = empty.path();
    main.scheduled = true;
    press("ID_Save");
    talvex::testing::settleWindows();
    main.scheduled = false;
    EXPECT_EQ(dialogs.shownCount, 0);
    EXPECT_EQ(QDir(empty.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"66301A1.TXT", "66301C1.TXT", "66301S1.TXT"}));
    QList<QList<QStringList>> saved;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const QString name = QStringLiteral("66301%1%2.TXT").arg(QStringLiteral("SCA")[k]).arg(1);
        const QByteArray bytes = talvex::testing::readFileBytes(empty.filePath(name));
        EXPECT_TRUE(
            bytes.startsWith(QStringLiteral("6630 1.050 %1 D\r\n").arg(QStringLiteral("SCA")[k]).toLatin1()));
        EXPECT_EQ(bytes.count("\r\n"), 2 + stored(k).size());
        saved << cellsOf(grid(k));
    }

    // Each file goes back into the grid of its own kind.
    for (int k : {0, 1, 2}) {
        window().selectTab(TabControl::Kinds, k);
        talvex::testing::settleWindows();
        press("ID_Clear");
        talvex::testing::settleWindows();
    }
    for (int k : {2, 0, 1}) {
        SCOPED_TRACE(k);
        dialogs.openAnswers << empty.filePath(
            QStringLiteral("66301%1%2.TXT").arg(QStringLiteral("SCA")[k]).arg(1));
        press("ID_Load");
        talvex::testing::settleWindows();
        EXPECT_EQ(window().SSTab2()->currentIndex(), k);
        EXPECT_EQ(cellsOf(grid(k)), saved[k]);
    }

    // Beside 66301S3.TXT and 66301C9.TXT the next number is 10 for all three.
    QTemporaryDir other;
    for (const char* name : {"66301S3.TXT", "66301C9.TXT"}) {
        QFile file(other.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    main.folder = other.path();
    main.scheduled = true;
    press("ID_Save");
    talvex::testing::settleWindows();
    main.scheduled = false;
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"66301A10.TXT", "66301C10.TXT", "66301C9.TXT", "66301S10.TXT", "66301S3.TXT"}));

    // An older file titled in words: no names line, no PRC reload; a foreign " C D" file loads.
    const QString older = other.filePath("older.TXT");
    const QString foreign = other.filePath("foreign.TXT");
    for (const auto& [path, bytes] :
         {std::pair{older, QByteArray("Interval Data\r\n7,08:00:00,01/05/2026,1\r\n")},
          std::pair{foreign, QByteArray("5125 1.110 C D\r\nA,B\r\n1,2\r\n")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    dialogs.openAnswers << older;
    press("ID_Load");
    talvex::testing::settleWindows();
    EXPECT_EQ(window().SSTab2()->currentIndex(), 1);
    EXPECT_EQ(cellsOf(grid(1), 1), (QList<QStringList>{{"7", "08:00:00", "01/05/2026", "1"}}));
    EXPECT_EQ(cellsOf(grid(1)).first(), prcNames(1));
    EXPECT_EQ(window().state().PrcVersion, "1.050");
    EXPECT_EQ(window().List1()->ListCount(), 60);
    dialogs.openAnswers << foreign;
    press("ID_Load");
    talvex::testing::settleWindows();
    EXPECT_EQ(cellsOf(grid(1), 1), (QList<QStringList>{{"1", "2"}}));

    // An older file naming a version without a PRC file loads under the names the window has.
    const QString unknown = other.filePath("unknown.TXT");
    {
        QFile file(unknown);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("6630 9.999 A\r\n5,6\r\n");
    }
    dialogs.openAnswers << unknown;
    press("ID_Load");
    talvex::testing::settleWindows();
    EXPECT_EQ(window().SSTab2()->currentIndex(), 2);
    EXPECT_EQ(cellsOf(grid(2)), (QList<QStringList>{prcNames(2), {"5", "6"}}));
    EXPECT_EQ(window().state().PrcVersion, "1.050");
    EXPECT_EQ(window().List1()->ListCount(), 60);
}

TEST_F(Carbon6630OnTheWire, StoragePointersTabAndAStepBackOfTen) {
    startSimulator();
    open();
    qsizetype from = mark();
    ASSERT_TRUE(window().selectTab(TabControl::Kinds, 4));
    talvex::testing::settleWindows();
    QStringList expected;
    for (int store : {0, 2, 4})
        expected << QStringLiteral("EREG 32 %1").arg(store) << "ASTO 1"
                 << "SSTO -1";
    EXPECT_EQ(receivedFrom(from), expected);
    for (int store : {0, 2, 4}) {
        SCOPED_TRACE(store);
        const QString record = QString::fromLatin1(scenario.stores[store / 2].records.first());
        EXPECT_TRUE(window().controls().RecData.value(store)->text().startsWith(record))
            << window().controls().RecData.value(store)->text().toStdString();
    }
    EXPECT_TRUE(window().ATB1()->barVisible(kBarStorage));
    EXPECT_FALSE(window().ATB1()->barVisible(kBarDownLoad));

    // From the last record of every store, a step back of 10 shows the record ten before.
    window().ATB1()->tools("ID_Step").setText(QStringLiteral("10"));
    press("ID_MoveLast");
    talvex::testing::settleWindows();
    from = mark();
    press("ID_StepBackward");
    talvex::testing::settleWindows();
    expected.clear();
    for (int store : {0, 2, 4})
        expected << QStringLiteral("EREG 32 %1").arg(store) << "SSTO -10"
                 << "ASTO 1"
                 << "SSTO -1";
    EXPECT_EQ(receivedFrom(from), expected);
    for (int store : {0, 2, 4}) {
        SCOPED_TRACE(store);
        const QList<QByteArray>& records = scenario.stores[store / 2].records;
        const QString record = QString::fromLatin1(records[records.size() - 11]);
        EXPECT_TRUE(window().controls().RecData.value(store)->text().startsWith(record))
            << window().controls().RecData.value(store)->text().toStdString();
    }
}

TEST_F(Carbon6630OnTheWire, GraphOfABlockAndRegisterReadsOfTheShownRows) {
    startSimulator();
    open();
    press("ID_Start");
    talvex::testing::settleWindows();
    window().selectTab(TabControl::Kinds, 1);
    talvex::testing::settleWindows();
    platform::RecordGrid& concentrations = *window().G1(1);
    concentrations.setRow(2);
    concentrations.setCol(3);
    concentrations.setRowSel(10);
    concentrations.setColSel(5);
    press("ID_Graph");
    talvex::testing::settleWindows();
    press("ID_Graph");
    talvex::testing::settleWindows();
    platform::PlotGraph& graph = *window().CWGraph2();
    ASSERT_EQ(graph.plotCount(), 6);
    for (int p = 1; p <= 6; ++p) {
        SCOPED_TRACE(p);
        const int column = 3 + (p - 1) % 3;
        EXPECT_EQ(graph.plot(p)->name(), concentrations.TextMatrix(0, column));
        EXPECT_EQ(graph.plot(p)->color(), app::PlotColors[p % 14]);
        const QList<QPointF>& points = graph.plot(p)->points();
        ASSERT_EQ(points.size(), 9);
        for (int i = 0; i < 9; ++i) {
            const int row = 2 + i;
            const QDateTime at = QDateTime::fromString(concentrations.TextMatrix(row, 2) + u' ' +
                                                           concentrations.TextMatrix(row, 1),
                                                       QStringLiteral("MM/dd/yyyy HH:mm:ss"));
            ASSERT_TRUE(at.isValid());
            EXPECT_NEAR(points[i].x(), platform::dateTimeSerial(at), 1e-9);
            EXPECT_DOUBLE_EQ(points[i].y(), concentrations.TextMatrix(row, column).toDouble());
        }
    }

    // Registers 4 and 9 shown: exactly their two reads, their values written.
    window().selectTab(TabControl::Main, 1);
    talvex::testing::settleWindows();
    platform::RecordGrid& registers = *window().Grid1();
    for (int row : {4, 9})
        registers.setRowHeight(row, registers.RowHeight(0));
    const qsizetype from = mark();
    press("ID_UpdateRegisters");
    talvex::testing::settleWindows();
    EXPECT_EQ(receivedFrom(from), (QStringList{"AREG 4", "AREG 9"}));
    EXPECT_EQ(registers.TextMatrix(4, 2), "0");
    EXPECT_EQ(registers.TextMatrix(9, 2), "12.061");
}

TEST_F(Carbon6630OnTheWire, KeyPadRhythmKeysScreenAndTheToolBars) {
    startSimulator();
    InstrumentWindow& w = open();
    w.show();
    ASSERT_TRUE(w.selectTab(TabControl::Main, 3));
    ASSERT_TRUE(w.Timer2()->isActive());
    EXPECT_EQ(w.Timer2()->interval(), 500);
    // The test drives the ticks: one of the timer's own would move the rhythm on.
    w.Timer2()->stop();
    talvex::testing::settleWindows();
    EXPECT_TRUE(w.ATB1()->barVisible(kBarBlank));
    KeypadScreen& keypad = w.keypadScreen();
    for (int tick = 1; tick <= 11; ++tick) {
        SCOPED_TRACE(tick);
        QString expected = talvex::testing::expectedTick(ScreenPollVariant::B, tick);
        if (tick == 11) {
            for (int button : {15, 16, 17}) // "1" "2" "3"
                w.controls().Command7[button]->click();
            expected += ",KEYB";
        }
        const qsizetype from = mark();
        EXPECT_TRUE(keypad.ScreenPoll());
        talvex::testing::settleWindows();
        QStringList words;
        for (const QString& request : receivedFrom(from))
            words << request.section(u' ', 0, 0);
        EXPECT_EQ(words.join(u','), expected);
        if (tick == 11) {
            EXPECT_EQ(sim->requests().last().bytes.mid(10, 3), "123");
        }
    }
    EXPECT_TRUE(keypad.keyQueue().isEmpty());
    const QStringList rows = w.VQSondex1()->TextScreen(sondex::vqStringArray).toStringList();
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows[0].trimmed(), "Model 6630 Carbon Monitor");
    EXPECT_EQ(rows[2].trimmed(), "OC  3.42 ug/m3   EC 0.87 ug/m3");

    // The Filter List tab and its bar never show; ID_All outlives a zoom click.
    for (int tab : {0, 1, 2, 3}) {
        SCOPED_TRACE(tab);
        w.selectTab(TabControl::Main, tab);
        talvex::testing::settleWindows();
        EXPECT_FALSE(w.SSTab1()->isTabVisible(4));
        EXPECT_FALSE(w.ATB1()->barVisible(kBarFilterList));
        EXPECT_EQ(w.Timer2()->isActive(), tab == 3);
    }
    EXPECT_FALSE(w.selectTab(TabControl::Main, 4));
    talvex::testing::settleWindows();
    w.selectTab(TabControl::Main, 0);
    talvex::testing::settleWindows();
    w.selectTab(TabControl::Kinds, 3);
    talvex::testing::settleWindows();
    EXPECT_TRUE(w.ATB1()->barVisible(kBarDownLoadGraph));
    click("ID_DLZoomX");
    EXPECT_EQ(w.ATB1()->tools("ID_DLZoomX").state(), 1);
    EXPECT_EQ(w.ATB1()->tools("ID_All").state(), 1);
}

TEST_F(Carbon6630OnTheWire, AScheduledRunWritesThreeFilesAndThreeBlocks) {
    startSimulator();
    open();
    QTemporaryDir folder;
    main.folder = folder.path();
    main.scheduled = true;
    // As the scheduler drives the window: the kind tabs cleared, the kinds of Complete1-3
    // pressed, Start, then Save into the run's folder.
    const app::ScheduleProfile& run = app::findModelProfile(u"6630")->schedule;
    window().selectTab(TabControl::Main, 0);
    talvex::testing::settleWindows();
    for (int tab : run.clearTabs) {
        window().selectTab(TabControl::Kinds, tab);
        talvex::testing::settleWindows();
        press("ID_Clear");
        talvex::testing::settleWindows();
    }
    for (int i = 0; i < 3; ++i)
        press(run.kindTools[size_t(i)]);
    EXPECT_EQ(window().ATB1()->tools("ID_All").state(), 0);
    press("ID_Start");
    talvex::testing::settleWindows();
    window().setSaveFolder(folder.path());
    press("ID_Save");
    talvex::testing::settleWindows();
    main.scheduled = false;

    EXPECT_EQ(dialogs.shownCount, 0);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"66301A1.TXT", "66301C1.TXT", "66301S1.TXT"}));
    EXPECT_EQ(logWithoutTimes().count("[End Download Report for " + kCaption.toLatin1() + "]"), 3);
    EXPECT_EQ(logWithoutTimes().count("Download Complete\r\n"), 3);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
