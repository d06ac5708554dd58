// The 3310, 3315 and 3350 windows as an operator meets them: each window's own line and
// protocol control on a pseudo-terminal served by the simulator of its model, Display first,
// then the tools, tabs and keys, checked from what crossed the wire, the grid, the files and
// the download log. The clock is a fake one that moves with every wait, so that the control's
// time-outs pass quickly while the replies still arrive over the real line.
#include "support/taskrun.h"
#include "support/windowline.h"
#include "windows/framework/display/displayfixture.h"
#include "windows/framework/download/gridcells.h"

#include "aksim/aksim.h"
#include "app/programstate.h"
#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/line/modemconfig.h"
#include "platform/line/serialline.h"
#include "platform/programfolder.h"
#include "platform/text.h"
#include "platform/toolbar/toolbarhost.h"
#include "platform/waiter.h"
#include "protocol/vqsondex.h"
#include "support/downloadlogtext.h"
#include "support/faketime.h"
#include "support/simdevice.h"
#include "support/testenv.h"
#include "windows/framework/profile/downloadlog.h"
#include "windows/framework/screen/keypadscreen.h"
#include "windows/framework/screen/simwindow.h"
#include "windows/framework/simrequests.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>

using namespace talvex;
using namespace talvex::windows;
using namespace talvex::testing;

namespace {

// The fake clock moves three times as fast as real time while the window waits: a silent
// instrument's time-out passes three times as fast, and a reply still has a third of the
// time-out in real time to cross the line. The clock moves by the time the wait really took,
// never by the whole wait when an event (a reply, a timer of the test) ends it early.
class BriskWaiter : public platform::Waiter {
public:
    explicit BriskWaiter(platform::FakeClock& clock) : m_clock(clock) {}
    void sleep(int ms) override { m_clock.advanceMs(ms); }
    void pumpEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
    void waitEvents(int maxMs) override {
        QElapsedTimer took;
        took.start();
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(std::max(1, maxMs / 3));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        m_clock.advanceMs(std::clamp<qint64>(3 * took.elapsed(), 1, std::max(1, maxMs)));
    }

private:
    platform::FakeClock& m_clock;
};

using BriskTime = FakeTime<BriskWaiter>;

QString prcSampleOf(const QString& model) {
    if (model == QLatin1String("3310"))
        return QStringLiteral("VQ33101.200");
    if (model == QLatin1String("3315"))
        return QStringLiteral("VQ33151.234");
    return QStringLiteral("VQ335010.020");
}

const QString kModemName = QStringLiteral("Sim modem");

class MassMonitorOnTheWire : public ::testing::Test, protected talvex::testing::OperatorSeams {
protected:
    void SetUp() override {
        setMainWindowLink(&main);
        app::InitPlotColors();
        QFile::remove(platform::programFile(kDownloadLogName));
        main.folder = folder.path();
    }
    void TearDown() override {
        close();
        platform::setModemEntries({});
        setMainWindowLink(nullptr);
    }
    void close() {
        time.reset();
        window.reset();
        sim.reset();
    }

    // A window of `model` on its simulator (varied by `vary`), its line open through the
    // window's own SaxComm2, a modem line when `modem` is set; Display not yet run.
    void open(const QString& model, const std::function<void(aksim::Scenario&)>& vary = {},
              bool modem = false) {
        close();
        aksim::Scenario scenario = talvex::testing::scenarioOf(model);
        QString error;
        scenario.modem.enabled = modem;
        if (vary)
            vary(scenario);
        sim = std::make_unique<aksim::Simulator>(std::move(scenario));
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
        const QString device = talvex::testing::linkedDevice(*sim);
        window.reset(createInstrumentWindow(model));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(talvex::testing::openWindowLine(*window, device, modem ? kModemName : QString()))
            << window->SaxComm2()->PortStatus().toStdString();
        main.current = std::make_shared<talvex::testing::TestItem>("K1", "North", model);
        main.statuses.clear();
        boxes.clear();
        time = std::make_unique<BriskTime>();
        mark();
    }
    // open(), then Display with the model's PRC file in the program folder, and the storage
    // records on show.
    void identified(const QString& model, const std::function<void(aksim::Scenario&)>& vary = {},
                    bool modem = false) {
        putPrcFiles(prcSampleOf(model), {prcSampleOf(model)});
        open(model, vary, modem);
        if (!window)
            return;
        EXPECT_TRUE(talvex::testing::displayWindow(*window));
        ASSERT_FALSE(window->DisplayFailed);
        // As the operator would: "Down Load Data", then "Storage Data", whose bar holds the
        // download tools.
        window->selectTab(TabControl::Main, 0);
        talvex::testing::settleWindows();
        window->selectTab(TabControl::Kinds, 0);
        talvex::testing::settleWindows();
        mark();
        boxes.clear();
    }

    // Requests from here on are what received() and keybs() report.
    void mark() { from = sim->requests().size(); }
    QStringList received() const { return talvex::testing::receivedRequests(*sim).mid(from); }
    int count(const QString& request) const { return int(received().count(request)); }
    void press(const char* id) { ASSERT_TRUE(window->pressTool(QString::fromLatin1(id))) << id; }
    platform::RecordGrid& grid() const { return *window->G1(0); }
    QString windowStatus() const { return window->controls().StatusBar1->currentMessage(); }
    // The key codes of every KEYB the instrument received, one list per request.
    QList<QList<int>> keybs() const {
        QList<QList<int>> sent;
        for (const aksim::LoggedRequest& request : sim->requests().mid(from)) {
            if (request.command != "KEYB")
                continue;
            // STX, station, command word, blank, two channel characters, blank, keys, ETX.
            QList<int> codes;
            for (char key : request.bytes.mid(10, request.bytes.size() - 11))
                codes << int(uchar(key));
            sent << codes;
        }
        return sent;
    }

    talvex::testing::TestMainWindow main;
    QTemporaryDir folder;
    std::unique_ptr<aksim::Simulator> sim;
    std::unique_ptr<InstrumentWindow> window;
    std::unique_ptr<BriskTime> time;
    qsizetype from = 0;
};

struct IdentityCase {
    const char* model;
    QStringList requests;
    const char* caption;
    const char* status;
};

TEST_F(MassMonitorOnTheWire, EachModelNamesItsVersionAndSerial) {
    const QList<IdentityCase> cases = {
        {"3310", {"AREG 64", "AREG 63"}, "North 3310  Version 1.200  Instrument Serial 04512", "VQ33101.200"},
        {"3350",
         {"AREG 64", "AREG 63"},
         "North 3350  Version 10.020  Instrument Serial 05120",
         "VQ335010.020"},
        {"3315",
         {"AREG 2", "AREG 1", "LCFG"},
         "North 3315 - Dichot  Version 1.234 Serial No. 03315",
         "VQ33151.234"},
    };
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.model);
        const QString model = QString::fromLatin1(c.model);
        putPrcFiles(prcSampleOf(model), {prcSampleOf(model)});
        open(model);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(talvex::testing::displayWindow(*window));
        EXPECT_EQ(received(), c.requests);
        EXPECT_FALSE(window->DisplayFailed);
        EXPECT_EQ(window->Caption(), c.caption);
        EXPECT_EQ(windowStatus(), c.status);
        EXPECT_EQ(main.statusText(), "Connected");
        EXPECT_GT(window->List1()->ListCount(), 30);
        EXPECT_TRUE(boxes.shown().isEmpty());
    }

    // The serial counts only when its own read answered: without it the starting serial stays.
    putPrcFiles("VQ33101.200", {"VQ33101.200"});
    open("3310", [](aksim::Scenario& s) {
        aksim::Fault mute;
        mute.command = "AREG";
        mute.argument = "63";
        mute.noReply = true;
        s.faults << mute;
    });
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    EXPECT_EQ(received(), (QStringList{"AREG 64", "AREG 63"}));
    EXPECT_FALSE(window->DisplayFailed);
    EXPECT_EQ(window->Caption(), "North 3310  Version 1.200  Instrument Serial 00000");
}

// F1: no PRC file, no request. F2: a silent instrument, unattended, writes its block under
// the starting caption; the 3315 only tells the main window and stays usable.
TEST_F(MassMonitorOnTheWire, NoPrcFileAndASilentInstrument) {
    for (const char* m : {"3310", "3350", "3315"}) {
        SCOPED_TRACE(m);
        const QString model = QString::fromLatin1(m);
        putPrcFiles(prcSampleOf(model), {});
        open(model);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(talvex::testing::displayWindow(*window));
        EXPECT_TRUE(received().isEmpty());
        EXPECT_TRUE(window->DisplayFailed);
        EXPECT_EQ(window->Caption(), "North " + model + "    Error - No Valid PRC Found!!");
        EXPECT_EQ(boxes.lastText(), "No Valid PRC Found!!");
        EXPECT_EQ(main.statusText(), "No Valid PRC Found!");
    }

    const auto silent = [](aksim::Scenario& s) {
        aksim::Fault mute;
        mute.noReply = true;
        s.faults << mute;
    };
    main.scheduled = true;
    for (const char* m : {"3310", "3350"}) {
        SCOPED_TRACE(m);
        const QString model = QString::fromLatin1(m);
        QFile::remove(platform::programFile(kDownloadLogName));
        putPrcFiles(prcSampleOf(model), {prcSampleOf(model)});
        open(model, silent);
        EXPECT_TRUE(talvex::testing::displayWindow(*window));
        EXPECT_EQ(received(), QStringList{"AREG 64"});
        EXPECT_TRUE(window->DisplayFailed);
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_EQ(logWithoutTimes(),
                  logBlock("North " + model + "    Version 0.000    Instrument Serial 00000",
                           {"Unable to Communicate with Instrument"}));
        EXPECT_EQ(window->Caption(), "North " + model + "    Error - Unable to Communicate!!");
        EXPECT_EQ(main.statusText(), "Unable to Communicate!");
    }

    QFile::remove(platform::programFile(kDownloadLogName));
    putPrcFiles("VQ33151.234", {"VQ33151.234", "VQ33151.300"});
    open("3315", silent);
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    EXPECT_EQ(received(), (QStringList{"AREG 2", "AREG 1"}));
    EXPECT_FALSE(window->DisplayFailed);
    EXPECT_EQ(main.statuses, QStringList{"Unable to connect and get version/Serial information"});
    EXPECT_EQ(window->Caption(), "North 3315    Version 0.000    Instrument Serial 00000");
    EXPECT_EQ(window->state().InstrumentSerial, "00000");
    EXPECT_EQ(window->List1()->ListCount(), 2); // the PRC files found
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(readFileBytes(platform::programFile(kDownloadLogName)).isEmpty());
    // The window stays usable: its tools answer. The PRC file names in List1 are no
    // registers: ticked, they ask the instrument nothing.
    EXPECT_TRUE(window->pressTool(QStringLiteral("ID_Clear")));
    talvex::testing::settleWindows();
    mark();
    window->List1()->setSelected(0, true);
    window->List1()->setListIndex(0);
    Q_EMIT window->List1()->Click();
    EXPECT_TRUE(window->pressTool(QStringLiteral("ID_UpdateRegisters")));
    talvex::testing::settleWindows();
    EXPECT_EQ(received(), QStringList());
    main.scheduled = false;
}

const QStringList kStorageVariables = {"AREG 77", "AREG 78", "AREG 79", "AREG 80",
                                       "AREG 81", "AREG 82", "AREG 83", "AREG 84"};

QStringList times(int n, const QString& request) {
    QStringList requests;
    for (int i = 0; i < n; ++i)
        requests << request;
    return requests;
}

// ID_Start per model: the requests, the grid, the names row, the message and the log block.
TEST_F(MassMonitorOnTheWire, StartReadsTheWholeStorePerModel) {
    // The 3310 names its columns after registers 77 to 84.
    identified("3310");
    const QList<QByteArray> stored = talvex::testing::scenarioOf(QStringLiteral("3310")).stores[0].records;
    ASSERT_EQ(stored.size(), 36);
    const QString caption3310 = window->Caption();
    press("ID_Start");
    talvex::testing::settleWindows();
    EXPECT_EQ(received(), kStorageVariables + QStringList{"SSTO B"} + times(9, "ASTO 10"));
    EXPECT_EQ(cellsOf(grid()).mid(1), rowsOf(stored));
    EXPECT_EQ(cellsOfRow(grid(), 0), (QStringList{"Date",
                                                  "Time",
                                                  "",
                                                  "",
                                                  "Mass Concentration",
                                                  "",
                                                  "Total Mass",
                                                  "",
                                                  "Main Flow",
                                                  "",
                                                  "Aux Flow",
                                                  "",
                                                  "Case Temperature",
                                                  "",
                                                  "Air Temperature",
                                                  "",
                                                  "Cap Temperature",
                                                  "",
                                                  "Frequency",
                                                  ""}));
    EXPECT_TRUE(window->messageList().first().startsWith("Downloaded 36 records "));
    EXPECT_EQ(logWithoutTimes(), logBlock(caption3310, {"Downloaded 36 records", "Download completed"}));
    EXPECT_TRUE(window->DownloadIdle);

    // The 3315 reads first, then names its columns by the store's header line.
    QFile::remove(platform::programFile(kDownloadLogName));
    identified("3315");
    press("ID_Start");
    talvex::testing::settleWindows();
    EXPECT_EQ(received(), QStringList{"SSTO B"} + times(8, "ASTO 10") + QStringList{"LDHD"});
    EXPECT_EQ(grid().Rows(), 37);
    EXPECT_EQ(cellsOfRow(grid(), 0),
              QStringLiteral("Date,Time,MassConc,TotalMass,MainFlow,AuxFlow,CaseTemp,Status").split(','));
    EXPECT_EQ(logWithoutTimes(),
              logBlock(window->Caption(), {"Downloaded 36 records", "Download completed"}));

    // An empty 3315 store: one read. A name of the header line is cut at its line feed.
    QFile::remove(platform::programFile(kDownloadLogName));
    identified("3315", [](aksim::Scenario& s) {
        s.stores[0].records.clear();
        s.stores[0].header = "Date,Time,Mass\nConc,TotalMass";
    });
    press("ID_Start");
    talvex::testing::settleWindows();
    EXPECT_EQ(received(), (QStringList{"SSTO B", "ASTO 10", "LDHD"}));
    EXPECT_EQ(cellsOfRow(grid(), 0), (QStringList{"Date", "Time", "Mass", "TotalMass"}));
    EXPECT_TRUE(window->messageList().first().startsWith("No More Data to Download"));
    EXPECT_EQ(logWithoutTimes(),
              logBlock(window->Caption(), {"Downloaded 0 records", "No More Data to Download"}));

    // The 3350 as the 3310, without a block.
    QFile::remove(platform::programFile(kDownloadLogName));
    identified("3350");
    press("ID_Start");
    talvex::testing::settleWindows();
    EXPECT_EQ(received(), kStorageVariables + QStringList{"SSTO B"} + times(9, "ASTO 10"));
    EXPECT_EQ(grid().Rows(), 37);
    EXPECT_EQ(grid().TextMatrix(0, 18), "Frequency");
    EXPECT_TRUE(window->messageList().first().startsWith("Downloaded 36 records "));
    EXPECT_TRUE(readFileBytes(platform::programFile(kDownloadLogName)).isEmpty());
}

// On a modem line the mass monitors poll the empty store 30 times more than on a serial line.
TEST_F(MassMonitorOnTheWire, AModemLineReadsThirtyEmptyPollsMore) {
    for (const auto& [model, reads] : {std::pair{"3310", 4 + 32}, std::pair{"3315", 4 + 31}}) {
        SCOPED_TRACE(model);
        identified(QString::fromLatin1(model), {}, true);
        ASSERT_EQ(window->SaxComm2()->GetPortType(window->SaxComm2()->Commport()), 2);
        press("ID_Start");
        talvex::testing::settleWindows();
        EXPECT_EQ(count("ASTO 10"), reads);
        EXPECT_EQ(grid().Rows(), 37);
    }
}

// A silent instrument ends the download as a communication error once its first read was
// tried again from the store's first record (and the pointer once more left there); an abort
// is reported without a beep, and a Continue after it brings exactly the records it lacks,
// once the record one short of the count is found to be the last one received.
TEST_F(MassMonitorOnTheWire, SilenceAndAbortEndTheDownloadWithTheirTexts) {
    identified("3310");
    aksim::Fault mute;
    mute.command = "ASTO";
    mute.noReply = true;
    sim->addFault(0, mute);
    press("ID_Start");
    talvex::testing::settleWindows();
    EXPECT_EQ(count("ASTO 10"), 2);
    EXPECT_EQ(count("SSTO B"), 3);
    EXPECT_TRUE(window->messageList().first().startsWith("Communication Error "));
    EXPECT_EQ(logWithoutTimes(),
              logBlock(window->Caption(), {"Downloaded 0 records", "Time Out Error During Download "}));
    EXPECT_TRUE(window->DownloadIdle);

    QFile::remove(platform::programFile(kDownloadLogName));
    identified("3310");
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (grid().Rows() > 10) {
            watch.stop();
            window->pressTool(QStringLiteral("ID_Abort"));
        }
    });
    watch.start();
    // Every request the window sends, the read the abort ends among them.
    int written = 0;
    QObject witness;
    QObject::connect(window->VQSondex1(), &sondex::VQSondex::requestStarted, &witness,
                     [&written] { ++written; });
    const int beepsBefore = beeper.count;
    press("ID_Start");
    talvex::testing::settleWindows();
    EXPECT_TRUE(window->messageList().first().startsWith("Download Aborted By User"));
    EXPECT_EQ(beeper.count, beepsBefore);
    const int rows = grid().Rows() - 1;
    EXPECT_GE(rows, 10);
    EXPECT_LT(rows, 36);
    // Whole batches only: the read the abort ended added nothing.
    EXPECT_EQ(rows % 10, 0);
    // The read awaited at the abort ends without its records, whatever the instrument did with
    // it: the instrument's pointer stands behind the rows, or behind the batch the abort
    // interrupted when the instrument had sent it already.
    ASSERT_TRUE(sim->waitForRequests(int(from) + written, 30000));
    const int pointer = sim->storePointer(0);
    EXPECT_TRUE(pointer == rows || pointer == rows + 10) << pointer << " after " << rows << " rows";
    EXPECT_EQ(logWithoutTimes(),
              logBlock(window->Caption(),
                       {QStringLiteral("Downloaded %1 records").arg(rows), "Download aborted by user"}));
    EXPECT_TRUE(window->DownloadIdle);

    // Continue sets the pointer where the grid's records end, the last of them read there
    // first, and reads on.
    const qsizetype sent = received().size();
    press("ID_Continue");
    talvex::testing::settleWindows();
    EXPECT_EQ(received().mid(sent, kStorageVariables.size() + 4),
              kStorageVariables +
                  QStringList({"SSTO B", QStringLiteral("SSTO %1").arg(rows - 1), "ASTO 1", "ASTO 10"}));
    EXPECT_EQ(cellsOf(grid()).mid(1),
              rowsOf(talvex::testing::scenarioOf(QStringLiteral("3310")).stores[0].records));
}

// ID_Clear and ID_Load would rewrite the grid being filled: during a download they do nothing.
TEST_F(MassMonitorOnTheWire, ClearAndLoadDoNothingDuringADownload) {
    identified("3310");
    QTimer watch;
    watch.setInterval(0);
    bool pressed = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (grid().Rows() > 10) {
            watch.stop();
            pressed =
                window->pressTool(QStringLiteral("ID_Clear")) && window->pressTool(QStringLiteral("ID_Load"));
        }
    });
    watch.start();
    press("ID_Start");
    talvex::testing::settleWindows();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(grid().Rows(), 37);
    EXPECT_EQ(dialogs.shownCount, 0);
    EXPECT_TRUE(window->messageList().first().startsWith("Downloaded 36 records "));
}

struct SaveCase {
    const char* model;
    const char* name;
    const char* lineOne;
    const char* refusal;
    bool repaints; // the window repaints itself after the save
};

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// ID_Save proposes the serial's next name and writes the model's lines; ID_Load of the file
// gives a new window the same grid; a file of another kind is refused.
TEST_F(MassMonitorOnTheWire, SaveAndLoadRoundTrips) {
    const QList<SaveCase> cases = {
        {"3310", "04512S1.TXT", "3310 1.200 S D", "Not a 3310 data file ", false},
        {"3315", "03315S1.TXT", "3315 1.234 S D", "Not a 3315 data file ", true},
        {"3350", "05120S1.TXT", "3350 10.020 S D", "Not an 3350 data file ", false},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.model);
        const QString model = QString::fromLatin1(c.model);
        identified(model);
        press("ID_Start");
        talvex::testing::settleWindows();
        const QList<QStringList> downloaded = cellsOf(grid());
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        window->state().LastSaveFolder = folder.path();
        dialogs.startedIn.clear();
        dialogs.saveAnswers << path;
        window->show();
        ASSERT_TRUE(talvex::testing::waitUntil(
            [&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 30000));
        // Whatever is still to be painted is painted now: a paint during the save is then
        // the save's own, not a late one of the show or the download.
        QCoreApplication::sendPostedEvents();
        window->repaint();
        PaintCounter painted;
        window->installEventFilter(&painted);
        press("ID_Save");
        talvex::testing::settleWindows();
        window->removeEventFilter(&painted);
        EXPECT_EQ(painted.paints > 0, c.repaints);
        ASSERT_EQ(dialogs.startedIn.size(), 1);
        EXPECT_EQ(dialogs.startedIn[0], path);
        const QList<QByteArray> lines = readFileBytes(path).split('\n');
        ASSERT_EQ(lines.size(), 2 + 36 + 1);
        EXPECT_EQ(lines[0], QByteArray(c.lineOne) + '\r');
        EXPECT_EQ(lines[1], downloaded[0].join(',').toLatin1() + '\r');

        std::unique_ptr<InstrumentWindow> loaded(createInstrumentWindow(model));
        dialogs.openAnswers << path;
        ASSERT_TRUE(loaded->pressTool(QStringLiteral("ID_Load")));
        talvex::testing::settleWindows();
        EXPECT_EQ(cellsOf(*loaded->G1(0)), downloaded);
        EXPECT_EQ(loaded->SSTab2()->currentIndex(), 0);

        const QString foreign = folder.filePath(QStringLiteral("other.TXT"));
        QFile file(foreign);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("6630 1.050 C D\r\nDate,Time\r\n1,2\r\n");
        file.close();
        dialogs.openAnswers << foreign;
        ASSERT_TRUE(loaded->pressTool(QStringLiteral("ID_Load")));
        talvex::testing::settleWindows();
        EXPECT_TRUE(loaded->messageList().first().startsWith(QString::fromLatin1(c.refusal)));
        EXPECT_EQ(cellsOf(*loaded->G1(0)), downloaded);
        QFile::remove(path);
    }
}

// The register report: fixed 20-character columns on the 3310, a tab after every cell on the
// 3315.
TEST_F(MassMonitorOnTheWire, RegisterReportLayouts) {
    struct Case {
        const char* model;
        int prc;
        QByteArray lines;
    };
    const QList<Case> cases = {
        {"3310", 8,
         "PRC" + QByteArray(17, ' ') + "Name" + QByteArray(16, ' ') + "Value" + QByteArray(15, ' ') + "\r\n" +
             "8" + QByteArray(19, ' ') + "Mass Concentration" + QByteArray(2, ' ') + "18.42" +
             QByteArray(15, ' ') + "\r\n"},
        {"3315", 5, "PRC\tName\tValue\t\r\n5\tMass Concentration\t21.07\t\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        identified(QString::fromLatin1(c.model));
        platform::CheckList& list = *window->List1();
        list.setSelected(c.prc - 1, true);
        list.setListIndex(c.prc - 1);
        Q_EMIT list.Click();
        press("ID_UpdateRegisters");
        talvex::testing::settleWindows();
        EXPECT_EQ(received(), QStringList{QStringLiteral("AREG %1").arg(c.prc)});
        const QString path = folder.filePath(QStringLiteral("registers.txt"));
        dialogs.saveAnswers << path;
        press("ID_RSave");
        talvex::testing::settleWindows();
        EXPECT_EQ(readFileBytes(path), c.lines);
    }
}

// The Storage Pointers tab reads the record at the pointer (the 3310 and 3350 reset their
// storage control first); the step tools move around the read.
TEST_F(MassMonitorOnTheWire, StoragePointersSequences) {
    for (const auto& [model, reset] :
         {std::pair{"3310", true}, std::pair{"3350", true}, std::pair{"3315", false}}) {
        SCOPED_TRACE(model);
        identified(QString::fromLatin1(model));
        window->selectTab(TabControl::Kinds, 0);
        talvex::testing::settleWindows();
        mark();
        window->selectTab(TabControl::Kinds, 4);
        talvex::testing::settleWindows();
        const QStringList read = {"ASTO 1", "SSTO -1"};
        EXPECT_EQ(received(), reset ? QStringList{"EREG 31 0"} + read : read);
        EXPECT_EQ(window->controls().RecData.value(0)->text().trimmed().left(19), "01/05/2026,00:00:00");

        mark();
        press("ID_StepBackward");
        talvex::testing::settleWindows();
        EXPECT_EQ(received(), (QStringList{"SSTO -1", "ASTO 1", "SSTO -1"}));
    }
}

// Presses between two ticks of the screen poll go out in one KEYB, every byte as it was
// pressed; a KEYB without an answer keeps the queue for the next tick.
TEST_F(MassMonitorOnTheWire, KeypadPressesReachTheInstrumentAsBytes) {
    identified("3310");
    window->selectTab(TabControl::Main, 3);
    window->Timer2()->stop(); // the test gives the ticks
    talvex::testing::settleWindows();
    const auto pressKey = [&](int index) { window->controls().Command7.value(index)->click(); };
    auto* mode = window->findChild<QLabel*>(QStringLiteral("Label2"));
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(mode->text().isEmpty());

    pressKey(22); // "7"
    pressKey(44); // Shift
    EXPECT_EQ(mode->text(), "Shift");
    pressKey(5);  // Lock
    pressKey(39); // CTRL
    EXPECT_EQ(mode->text(), "CTRL");
    pressKey(6); // arrow up
    EXPECT_TRUE(mode->text().isEmpty());
    mark();
    window->keypadScreen().ScreenPoll();
    talvex::testing::settleWindows();
    EXPECT_EQ(received(),
              (QStringList{"SCRF", "CRSR", QString("KEYB ") + QChar(119) + QChar(107) + QChar(66)}));
    EXPECT_EQ(keybs(), (QList<QList<int>>{{119, 107, 66}}));
    EXPECT_TRUE(window->state().KeyQueue.isEmpty());

    // F2 asks first: OK queues 145, Cancel nothing; Shift + F2 queues 128 without asking.
    boxes.answer(platform::MsgResult::OK);
    pressKey(21);
    boxes.answer(platform::MsgResult::Cancel);
    pressKey(21);
    pressKey(44);
    pressKey(21);
    EXPECT_EQ(boxes.shown().size(), 2);
    // The codes without a character of their own in the 8-bit character set go out intact.
    for (int index : {5, 17, 19, 20})
        pressKey(index);
    mark();
    aksim::Fault mute;
    mute.command = "KEYB";
    mute.noReply = true;
    sim->addFault(int(sim->requests().size()) + 3, mute);
    window->keypadScreen().ScreenPoll();
    talvex::testing::settleWindows();
    EXPECT_EQ(window->state().KeyQueue.size(), 6);
    pressKey(38); // "0", pressed between the ticks
    window->keypadScreen().ScreenPoll();
    talvex::testing::settleWindows();
    EXPECT_EQ(keybs(),
              (QList<QList<int>>{{145, 128, 129, 141, 143, 144}, {145, 128, 129, 141, 143, 144, 112}}));
    EXPECT_TRUE(window->state().KeyQueue.isEmpty());
}

// What the scheduler does with a due entry: the pages, ID_Clear (3315, 3350), ID_Start, then
// ID_Save into the schedule's folder; no dialog, and the block of the models that write one.
TEST_F(MassMonitorOnTheWire, AScheduledRunSavesIntoTheSchedulesFolder) {
    for (const auto& [model, file, blocks] :
         {std::tuple{"3310", "04512S1.TXT", true}, std::tuple{"3315", "03315S1.TXT", true},
          std::tuple{"3350", "05120S1.TXT", false}}) {
        SCOPED_TRACE(model);
        QFile::remove(platform::programFile(kDownloadLogName));
        identified(QString::fromLatin1(model));
        main.scheduled = true;
        window->selectTab(TabControl::Main, 0);
        talvex::testing::settleWindows();
        window->selectTab(TabControl::Kinds, 0);
        talvex::testing::settleWindows();
        if (QLatin1String(model) != QLatin1String("3310"))
            press("ID_Clear");
        press("ID_Start");
        talvex::testing::settleWindows();
        window->CD1()->InitDir = folder.path();
        press("ID_Save");
        talvex::testing::settleWindows();
        main.scheduled = false;
        EXPECT_EQ(dialogs.shownCount, 0);
        EXPECT_TRUE(boxes.shown().isEmpty());
        const QList<QByteArray> lines = readFileBytes(folder.filePath(QString::fromLatin1(file))).split('\n');
        EXPECT_EQ(lines.size(), 2 + 36 + 1);
        EXPECT_EQ(logWithoutTimes().isEmpty(), !blocks);
        if (blocks) {
            EXPECT_EQ(logWithoutTimes(),
                      logBlock(window->Caption(), {"Downloaded 36 records", "Download completed"}));
        }
        QFile::remove(folder.filePath(QString::fromLatin1(file)));
    }
}

} // namespace
