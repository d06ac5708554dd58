// The 5110 window as an operator meets it, against the simulator on a pseudo-terminal with a
// fake clock: identification by the location register, the download of both stores with the
// column names their width picks, the log blocks and messages of every ending, the data files
// it saves and loads, the register report, the download graph's print and the main tabs.
#include "support/taskrun.h"
#include "windows/framework/display/displayfixture.h"
#include "windows/framework/download/gridcells.h"

#include "prcsamples.h"
#include "support/settledtime.h"

#include "aksim/aksim.h"
#include "app/connectionsettings.h"
#include "app/programstate.h"
#include "platform/beep.h"
#include "platform/dialogs.h"
#include "platform/graph/graphformats.h"
#include "platform/graph/plotgraph.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/printer.h"
#include "platform/programfolder.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/protocoltest.h"
#include "protocol/vqsondex.h"
#include "support/downloadlogtext.h"
#include "windows/framework/profile/downloadlog.h"
#include "windows/framework/simrequests.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace talvex;
using namespace talvex::windows;
using namespace talvex::testing;

namespace {

const QString kCaption = QStringLiteral("North  Instrument Location Roof North");

// The download requests of one kind read from its first record with `reads` record reads.
QStringList kindFromStart(int k, int reads) {
    return QStringList{QStringLiteral("EREG 6 %1").arg(k), QStringLiteral("SSTO B")} +
           repeated(QStringLiteral("ASTO 10"), reads);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A printer whose dialog always chooses a PDF file.
struct PdfPrinter : platform::Printer {
    explicit PdfPrinter(QString file) : path(std::move(file)) {}
    bool printPage(QWidget*, const std::function<void(QPainter&)>& drawPage) override {
        QPdfWriter writer(path);
        QPainter painter(&writer);
        drawPage(painter);
        return true;
    }
    QString path;
};

class Sampler5110Window : public ::testing::Test, protected talvex::testing::OperatorSeams {
protected:
    void SetUp() override {
        setMainWindowLink(&main);
        app::InitPlotColors();
        QFile::remove(platform::programFile(kDownloadLogName));
        putSamplePrcFiles({"VQ51101.040", "VQ51101.060"});
        main.folder = folder.path();
    }
    void TearDown() override {
        window.reset();
        control.reset();
        line.reset();
        sim.reset();
        setMainWindowLink(nullptr);
    }

    // The simulator of the 5110 scenario, changed by `vary`, and a window on a line to it;
    // `display`: identified as the main window does it.
    void open(const std::function<void(aksim::Scenario&)>& vary = {}, bool display = true) {
        window.reset();
        control.reset();
        line.reset();
        aksim::Scenario scenario;
        ASSERT_TRUE(aksim::loadScenario(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/scenarios/5110.json"),
                                        &scenario));
        scenario.baud = 0;
        if (vary)
            vary(scenario);
        sim = std::make_unique<aksim::Simulator>(std::move(scenario));
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
        time.sent = 0;
        time.waiter.watch(sim.get());
        line = sondex::testing::openLine(sim->slaveDevice());
        ASSERT_TRUE(line->PortOpen());
        control.reset(sondex::VQSondex::create({}));
        control->CommControl(line.get());
        window.reset(createInstrumentWindow(QStringLiteral("5110")));
        ASSERT_NE(window, nullptr);
        window->setInstrumentLink(std::make_unique<talvex::testing::CountingLink>(
            std::make_unique<SondexLink>(*control), time.sent));
        main.current = std::make_shared<talvex::testing::TestItem>("K1", "North", "5110");
        main.statuses.clear();
        if (!display)
            return;
        EXPECT_TRUE(talvex::testing::displayWindow(*window));
        ASSERT_FALSE(window->DisplayFailed);
        mark = sim->requests().size();
    }
    // What the simulator received since the last mark, and a new mark.
    QStringList receivedSinceMark() {
        const QStringList all = talvex::testing::receivedRequests(*sim);
        const QStringList since = all.mid(mark);
        mark = all.size();
        return since;
    }
    void press(const char* id) { ASSERT_TRUE(window->pressTool(QString::fromLatin1(id))) << id; }
    platform::RecordGrid& grid(int k) { return *window->G1(k); }
    QStringList headings(int k) { return cellsOfRow(grid(k), 0); }
    platform::Tool& tool(const char* id) { return window->ATB1()->tools(QString::fromLatin1(id)); }
    // Only `id` of the kind tools down (ID_All included).
    void choose(const char* id) {
        for (const char* kind : {"ID_All", "ID_FilterData", "ID_InputData"})
            tool(kind).setState(0);
        press(id);
        talvex::testing::settleWindows();
    }
    // The operator ticks register `prc` in the register list: its grid row shows.
    void tickRegister(int prc) {
        window->List1()->setSelected(prc - 1, true);
        emit window->List1()->Click();
    }
    QString newestMessage() const { return window->messageList().value(0); }
    // The names of columns 0 to `columns` - 1 in kind k's row of a table.
    QStringList names(const HeaderTable& table, int k, int columns) const {
        QStringList out;
        for (int c = 0; c < columns; ++c)
            out << table.at(k, c);
        return out;
    }
    // `fault` for `count` requests from the `first` after the last mark on.
    void faultReadsFrom(qsizetype first, const aksim::Fault& fault, int count = 12) {
        for (qsizetype n = first; n < first + count; ++n)
            sim->addFault(int(mark + n), fault);
    }

    talvex::testing::SettledTime time;
    talvex::testing::TestMainWindow main;
    QTemporaryDir folder;
    std::unique_ptr<aksim::Simulator> sim;
    std::unique_ptr<platform::SerialLine> line;
    std::unique_ptr<sondex::VQSondex> control;
    std::unique_ptr<InstrumentWindow> window;
    qsizetype mark = 0;
};

// Identification by the location register with the PRC files the folder holds, and its two
// failures: no PRC file (nothing asked; unattended, a block named by the design caption) and
// no contact ("SE" to the location, or a window opened for display only, without a line).
TEST_F(Sampler5110Window, Identification) {
    // An older instrument's register list, one register shorter, tells the two files apart.
    const auto putOlderList = [] {
        QByteArray bytes = readFileBytes(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc/VQ51101.040"));
        bytes.replace("Parameter 40\r\n[End PRC List]", "[End PRC List]");
        writeFile(platform::programFile("VQ51101.040"), bytes);
    };
    struct Case {
        const char* name;
        QStringList files;
        bool olderList;
        int registers;
        const char* lastName1040; // PrcHeaders(0, 9)
        const char* lastName1060; // PrcHeaders1060(0, 12)
    };
    const QList<Case> cases = {
        {"both files", {"VQ51101.040", "VQ51101.060"}, true, 40, "Status", "Status"},
        {"only 1.060", {"VQ51101.060"}, false, 40, "", "Status"},
        {"only 1.040", {}, true, 39, "Status", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putSamplePrcFiles(c.files);
        if (c.olderList)
            putOlderList();
        open();
        if (HasFatalFailure())
            return;
        EXPECT_EQ(talvex::testing::receivedRequests(*sim), QStringList{"AREG 7"});
        EXPECT_EQ(window->Caption(), kCaption);
        EXPECT_EQ(main.statuses, QStringList{"Connected"});
        EXPECT_EQ(window->List1()->ListCount(), c.registers);
        EXPECT_EQ(window->List1()->List(9), "Flow Rate");
        EXPECT_EQ(window->state().PrcHeaders.at(0, 9), c.lastName1040);
        EXPECT_EQ(window->state().PrcHeaders1060.at(0, 12), c.lastName1060);
        EXPECT_EQ(window->state().PrcVersion, "1.060");
        EXPECT_EQ(window->state().InstrumentSerial, "");
    }

    // No PRC file, unattended: nothing asked, a block under the design caption.
    putSamplePrcFiles({});
    main.scheduled = true;
    open({}, false);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    main.scheduled = false;
    EXPECT_TRUE(talvex::testing::receivedRequests(*sim).isEmpty());
    EXPECT_TRUE(window->DisplayFailed);
    EXPECT_EQ(window->Caption(), "North 5110    Error - No Valid PRC Found!!");
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(readFileBytes(platform::programFile(kDownloadLogName)),
              QByteArray("[12/9/2026 5:07:04 PM Download Report for AK Protocol Control Unit]\r\n"
                         "No Valid PRC Found!!\r\n"
                         "[End Download Report for AK Protocol Control Unit]\r\n"
                         "\r\n"));

    // "SE" to the location: no contact.
    putSamplePrcFiles({"VQ51101.060"});
    open(
        [](aksim::Scenario& s) {
            aksim::Fault refuse;
            refuse.command = "AREG";
            refuse.syntaxError = true;
            s.faults << refuse;
        },
        false);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    EXPECT_EQ(talvex::testing::receivedRequests(*sim), QStringList{"AREG 7"});
    EXPECT_TRUE(window->DisplayFailed);
    EXPECT_EQ(boxes.lastText(), "Unable to Communicate with Instrument");
    EXPECT_EQ(window->Caption(), "North 5110    Error - Unable to Communicate!!");
    EXPECT_EQ(main.statusText(), "Unable to Communicate!");
    EXPECT_EQ(window->state().PrcVersion, "??????");

    // Display only: the window's own control has no line; the connection command is not sent.
    open({}, false);
    if (HasFatalFailure())
        return;
    window.reset(createInstrumentWindow(QStringLiteral("5110")));
    time.waiter.watch(nullptr);
    app::ConnectionSlots()[3].AutoConnectTime = QStringLiteral("ATDT5551234\r");
    window->DisplayOnly = true;
    const double before = time.clock.seconds();
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    app::ConnectionSlots()[3].AutoConnectTime.clear();
    EXPECT_TRUE(sim->received().isEmpty());
    EXPECT_TRUE(window->DisplayFailed);
    EXPECT_EQ(window->Caption(), "North 5110    Error - Unable to Communicate!!");
    EXPECT_LT(time.clock.seconds() - before, 4.0) << "no wait after a connection command";
}

// ID_All and ID_Start over both stores of the 1.060 layout: 30 filter records in seven reads,
// 36 input records in eight, each kind named from PrcHeaders1060, a block per kind.
TEST_F(Sampler5110Window, StartDownloadsBothStoresNamedByTheirWidth) {
    open();
    if (HasFatalFailure())
        return;
    choose("ID_All");
    press("ID_Start");
    talvex::testing::settleWindows();

    EXPECT_EQ(receivedSinceMark(), kindFromStart(0, 7) + kindFromStart(1, 8));
    EXPECT_TRUE(window->DownloadIdle);
    EXPECT_EQ(grid(0).Rows(), 31);
    EXPECT_EQ(grid(1).Rows(), 37);
    EXPECT_EQ(cellsOfRow(grid(0), 1), QString::fromLatin1(sim->scenario().stores[0].records[0]).split(','));
    EXPECT_EQ(cellsOfRow(grid(1), 36), QString::fromLatin1(sim->scenario().stores[1].records[35]).split(','));
    const WindowState& state = window->state();
    EXPECT_EQ(headings(0), names(state.PrcHeaders1060, 0, 13));
    EXPECT_EQ(headings(1), names(state.PrcHeaders1060, 1, 11));
    EXPECT_EQ(headings(0).first(), "FilterID");
    EXPECT_EQ(headings(1).last(), "Status");
    EXPECT_EQ(logWithoutTimes(), logBlock(kCaption, {"Downloaded 30 records", "Download Completed "}) +
                                     logBlock(kCaption, {"Downloaded 36 records", "Download Completed "}));
    EXPECT_TRUE(newestMessage().startsWith("Downloaded 36 records ")) << newestMessage().toStdString();
    // Every main tab and sub-tab is back.
    for (int tab = 0; tab < window->SSTab1()->count(); ++tab)
        EXPECT_TRUE(window->SSTab1()->isTabEnabled(tab)) << tab;
    EXPECT_TRUE(tool("ID_Copy").enabled());
    EXPECT_FALSE(tool("ID_Abort").enabled());
}

// The stores' width decides the names: ten fields take PrcHeaders for either kind, twelve
// keep the names row; a batch's comma-less and empty records add no row but count.
TEST_F(Sampler5110Window, HeadingsFollowTheRecordWidth) {
    // Ten fields in both stores (the 1.040 layout): the test stores answer the window's selects.
    open([](aksim::Scenario& s) {
        std::swap(s.stores[0].records, s.stores[2].records);
        std::swap(s.stores[1].records, s.stores[3].records);
    });
    if (HasFatalFailure())
        return;
    choose("ID_All");
    press("ID_Start");
    talvex::testing::settleWindows();
    const WindowState& state = window->state();
    EXPECT_EQ(headings(0), names(state.PrcHeaders, 0, 10));
    EXPECT_EQ(headings(1), names(state.PrcHeaders, 1, 10));
    EXPECT_EQ(headings(1).value(9), "Status");
    EXPECT_EQ(grid(1).Rows(), 37);

    // The width stays with the click: an empty input store after ten-field filter records
    // names its two columns from PrcHeaders too.
    open([](aksim::Scenario& s) {
        std::swap(s.stores[0].records, s.stores[2].records);
        s.stores[1].records.clear();
    });
    if (HasFatalFailure())
        return;
    choose("ID_All");
    press("ID_Start");
    talvex::testing::settleWindows();
    EXPECT_EQ(grid(1).Rows(), 1);
    EXPECT_EQ(headings(1), names(window->state().PrcHeaders, 1, 2));

    // Twelve fields: no table fits, the names row stays as it was.
    open([](aksim::Scenario& s) {
        for (QByteArray& record : s.stores[0].records)
            record.truncate(record.lastIndexOf(','));
    });
    if (HasFatalFailure())
        return;
    grid(0).setTextMatrix(0, 0, "kept");
    choose("ID_FilterData");
    press("ID_Start");
    talvex::testing::settleWindows();
    EXPECT_EQ(grid(0).Cols(), 12);
    EXPECT_EQ(grid(0).TextMatrix(0, 0), "kept");
    EXPECT_EQ(grid(0).TextMatrix(0, 11), "");

    // The mixed batch: 30 records counted, 28 rows; its first record is 13 wide.
    open([](aksim::Scenario& s) { std::swap(s.stores[0].records, s.stores[4].records); });
    if (HasFatalFailure())
        return;
    choose("ID_FilterData");
    press("ID_Start");
    talvex::testing::settleWindows();
    EXPECT_EQ(grid(0).Rows(), 29);
    EXPECT_EQ(headings(0), names(window->state().PrcHeaders1060, 0, 13));
    EXPECT_EQ(
        logWithoutTimes().right(logBlock(kCaption, {"Downloaded 28 records", "Download Completed "}).size()),
        logBlock(kCaption, {"Downloaded 28 records", "Download Completed "}));
}

// Records stored while the window read its empty store come with the last read of the kind:
// the instrument's pointer has passed them, so they go into the grid and the count.
TEST_F(Sampler5110Window, TheLastReadsRecordsAreKept) {
    const QList<QByteArray> later =
        aksim::generateRecords({3, "{i:6},01/05/2026,{time},1,2,3,4,5,6,7,8,9,0", 900});
    open([&](aksim::Scenario& s) {
        // Requests: AREG 7, EREG, SSTO, three reads of records and three empty ones (the 9th).
        s.stores[0].appends << aksim::RecordAppend{9, later};
    });
    if (HasFatalFailure())
        return;
    choose("ID_FilterData");
    press("ID_Start");
    talvex::testing::settleWindows();
    EXPECT_EQ(receivedSinceMark(), kindFromStart(0, 7));
    EXPECT_EQ(grid(0).Rows(), 34);
    EXPECT_EQ(cellsOfRow(grid(0), 33), QString::fromLatin1(later.last()).split(','));
    EXPECT_EQ(logWithoutTimes(), logBlock(kCaption, {"Downloaded 33 records", "Download Completed "}));
}

// Every way a download ends, with its message, its log lines, its beep.
TEST_F(Sampler5110Window, EndingsOfADownload) {
    // The select of the input store answered by nobody: the filter block stands, none follows.
    open();
    if (HasFatalFailure())
        return;
    aksim::Fault silent;
    silent.noReply = true;
    sim->addFault(int(mark + 10), silent); // EREG 6 1, after EREG, SSTO and seven reads
    choose("ID_All");
    beeper.count = 0;
    press("ID_Start");
    talvex::testing::settleWindows();
    EXPECT_EQ(receivedSinceMark(), kindFromStart(0, 7) + QStringList{"EREG 6 1"});
    EXPECT_EQ(logWithoutTimes(), logBlock(kCaption, {"Downloaded 30 records", "Download Completed "}));
    EXPECT_TRUE(newestMessage().startsWith("Communication Port has timed out"))
        << newestMessage().toStdString();
    EXPECT_FALSE(newestMessage().startsWith("Communication Port has timed out "));
    EXPECT_EQ(beeper.count, 2); // the completed filter kind, then the time-out
    EXPECT_TRUE(window->DownloadIdle);

    // Abort while the filter records arrive: its block says so, no beep, no input kind.
    open();
    if (HasFatalFailure())
        return;
    QFile::remove(platform::programFile(kDownloadLogName));
    QTimer abort;
    bool locked = false; // only "Down load Data" and the kind's sub-tab while records arrive
    QObject::connect(&abort, &QTimer::timeout, [&] {
        if (grid(0).Rows() > 1) {
            abort.stop();
            locked = window->SSTab2()->isTabEnabled(0) && !window->SSTab2()->isTabEnabled(4) &&
                     window->SSTab1()->isTabEnabled(0) && !window->SSTab1()->isTabEnabled(1) &&
                     !window->SSTab1()->isTabEnabled(2);
            press("ID_Abort");
        }
    });
    abort.start(0);
    choose("ID_All");
    beeper.count = 0;
    press("ID_Start");
    talvex::testing::settleWindows();
    EXPECT_FALSE(receivedSinceMark().contains("EREG 6 1"));
    const QString rows = QString::number(grid(0).Rows() - 1);
    EXPECT_EQ(logWithoutTimes(),
              logBlock(kCaption, {"Downloaded " + rows + " records", "Download aborted by user"}));
    EXPECT_TRUE(newestMessage().startsWith("Download Aborted By User ")) << newestMessage().toStdString();
    EXPECT_EQ(beeper.count, 0);
    EXPECT_TRUE(locked);
    EXPECT_TRUE(window->SSTab1()->isTabEnabled(1));
    EXPECT_EQ(headings(0), names(window->state().PrcHeaders1060, 0, 13));

    // The reads after the records are answered with what the control cannot take apart: the
    // batch the first of them may have passed is read again from the store's first record
    // and on by the thirty received, unreadable too, and the kind ends as timed out with the
    // records that arrived, its pointer left where the batch began.
    open();
    if (HasFatalFailure())
        return;
    QFile::remove(platform::programFile(kDownloadLogName));
    aksim::Fault garbled;
    garbled.command = "ASTO";
    garbled.missingFields = 3;
    faultReadsFrom(6, garbled); // after EREG, SSTO and the three reads of records
    choose("ID_FilterData");
    beeper.count = 0;
    press("ID_Start");
    talvex::testing::settleWindows();
    EXPECT_EQ(receivedSinceMark(),
              kindFromStart(0, 4) + QStringList({"SSTO B", "SSTO 30", "ASTO 10", "SSTO B", "SSTO 30"}));
    EXPECT_EQ(logWithoutTimes(),
              logBlock(kCaption, {"Downloaded 30 records", "Time Out Error During Download "}));
    EXPECT_TRUE(newestMessage().startsWith("Communication Error ")) << newestMessage().toStdString();
    EXPECT_EQ(beeper.count, 1);

    // The instrument falls silent after the records: the pointer's moves are not answered
    // either, and are tried once more.
    open();
    if (HasFatalFailure())
        return;
    QFile::remove(platform::programFile(kDownloadLogName));
    faultReadsFrom(6, silent);
    choose("ID_FilterData");
    press("ID_Start");
    talvex::testing::settleWindows();
    EXPECT_EQ(receivedSinceMark(), kindFromStart(0, 4) + QStringList({"SSTO B", "SSTO B"}));
    EXPECT_EQ(logWithoutTimes(),
              logBlock(kCaption, {"Downloaded 30 records", "Time Out Error During Download "}));
    EXPECT_TRUE(newestMessage().startsWith("Communication Error ")) << newestMessage().toStdString();
}

// Saved names begin with the kind letter; the number goes above every 5110 number of the
// folder, whatever other files stand there; line 1 carries 1.060 whatever the width.
TEST_F(Sampler5110Window, SaveNamesAndNumbers) {
    open();
    if (HasFatalFailure())
        return;
    choose("ID_All");
    press("ID_Start");
    talvex::testing::settleWindows();
    // Attended: the first proposal stands in no folder; the operator picks one.
    dialogs.saveAnswers << folder.filePath("F1.TXT") << folder.filePath("P1.TXT");
    press("ID_Save");
    talvex::testing::settleWindows();
    // The folder of one save is the one it started with.
    EXPECT_EQ(dialogs.startedIn, (QStringList{"F1.TXT", "P1.TXT"}));
    const QByteArray filter = readFileBytes(folder.filePath("F1.TXT"));
    EXPECT_TRUE(filter.startsWith("5110 1.060 F D\r\nFilterID,StartDate,")) << filter.left(40).toStdString();
    EXPECT_EQ(filter.count("\r\n"), 32);
    EXPECT_TRUE(readFileBytes(folder.filePath("P1.TXT")).startsWith("5110 1.060 P D\r\nDate,Time,Flow,"));

    for (const char* name : {"F7.TXT", "P7.TXT", "04512S9.TXT", "Notes.TXT"})
        writeFile(folder.filePath(name), "x\r\n");
    dialogs.startedIn.clear();
    dialogs.saveAnswers << folder.filePath("F8.TXT") << folder.filePath("P8.TXT");
    press("ID_Save");
    talvex::testing::settleWindows();
    EXPECT_EQ(dialogs.startedIn, (QStringList{folder.filePath("F8.TXT"), folder.filePath("P8.TXT")}));
    EXPECT_EQ(readFileBytes(folder.filePath("F7.TXT")), "x\r\n");
    EXPECT_EQ(readFileBytes(folder.filePath("04512S9.TXT")), "x\r\n");

    // Nothing on the download graph.
    window->selectTab(TabControl::Kinds, 3);
    talvex::testing::settleWindows();
    dialogs.startedIn.clear();
    press("ID_Save");
    talvex::testing::settleWindows();
    EXPECT_TRUE(dialogs.startedIn.isEmpty());
}

// Loads: the window's own files restore the grids, another model's " I D" is refused, and
// an older file of 13-field records reloads the 1.060 names and register list.
TEST_F(Sampler5110Window, LoadKinds) {
    open();
    if (HasFatalFailure())
        return;
    choose("ID_All");
    press("ID_Start");
    talvex::testing::settleWindows();
    const QStringList filterNames = headings(0);
    const QStringList lastInput = cellsOfRow(grid(1), 36);
    main.scheduled = true;
    press("ID_Save");
    talvex::testing::settleWindows();
    main.scheduled = false;

    open();
    if (HasFatalFailure())
        return;
    struct Case {
        const char* name;
        QByteArray bytes; // empty: the saved file of that name
        int subTab;       // -1: refused
        int rows;
    };
    const QByteArray older =
        "5110 1.040 F\r\n" + sim->scenario().stores[0].records.mid(0, 3).join("\r\n") + "\r\n";
    const QList<Case> cases = {
        {"F1.TXT", {}, 0, 31},
        {"P1.TXT", {}, 1, 37},
        {"5120 1.300 I D", "5120 1.300 I D\r\nA,B\r\n1,2\r\n", -1, 0},
        {"older filter file", older, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString path = folder.filePath(QString::fromLatin1(c.name));
        if (!c.bytes.isEmpty()) {
            path = folder.filePath(QStringLiteral("other.txt"));
            writeFile(path, c.bytes);
        }
        window->selectTab(TabControl::Kinds, 3);
        talvex::testing::settleWindows();
        tickRegister(10);
        beeper.count = 0;
        dialogs.openAnswers << path;
        press("ID_Load");
        talvex::testing::settleWindows();
        if (c.subTab < 0) {
            EXPECT_TRUE(newestMessage().startsWith("Not a 5110 data file ")) << newestMessage().toStdString();
            EXPECT_EQ(beeper.count, 1);
            EXPECT_EQ(window->SSTab2()->currentIndex(), 3);
            continue;
        }
        EXPECT_EQ(window->SSTab2()->currentIndex(), c.subTab);
        EXPECT_EQ(grid(c.subTab).Rows(), c.rows);
    }
    EXPECT_EQ(cellsOfRow(grid(1), 36), lastInput);
    // The older file: records from line 2, the 1.060 names, the 1.040 names kept.
    EXPECT_EQ(cellsOfRow(grid(0), 1), QString::fromLatin1(sim->scenario().stores[0].records[0]).split(','));
    EXPECT_EQ(headings(0), filterNames);
    EXPECT_EQ(window->state().PrcHeaders.at(0, 9), "Status");
    EXPECT_EQ(window->state().PrcHeaders1060.at(0, 12), "Status");
    // The register view is read afresh from VQ51101.060: nothing ticked.
    EXPECT_EQ(window->List1()->ListCount(), 40);
    EXPECT_FALSE(window->List1()->Selected(9));
    EXPECT_EQ(window->Grid1()->RowHeight(10), 0);

    // Without VQ51101.060 nothing is reloaded; the records load all the same.
    QFile::remove(platform::programFile("VQ51101.060"));
    tickRegister(10);
    dialogs.openAnswers << folder.filePath(QStringLiteral("other.txt"));
    press("ID_Load");
    talvex::testing::settleWindows();
    EXPECT_EQ(grid(0).Rows(), 4);
    EXPECT_TRUE(window->List1()->Selected(9));
    EXPECT_GT(window->Grid1()->RowHeight(10), 0);
    EXPECT_EQ(sim->requests().size(), mark) << "a load asks the instrument nothing";
}

// A file headed by the title line "Input Data" holds " D": line 2 is its names line, no PRC
// file is read again, and a save writes the names once, as names.
TEST_F(Sampler5110Window, ATitleLineFileReadsLineTwoAsItsNames) {
    open();
    if (HasFatalFailure())
        return;
    const QByteArray record = sim->scenario().stores[1].records[0];
    const QString path = folder.filePath(QStringLiteral("titled.dat"));
    writeFile(path, "Input Data\r\nDate,Time,Flow\r\n" + record + "\r\n");
    tickRegister(10);
    dialogs.openAnswers << path;
    press("ID_Load");
    talvex::testing::settleWindows();
    EXPECT_EQ(window->SSTab2()->currentIndex(), 1);
    ASSERT_EQ(grid(1).Rows(), 2);
    EXPECT_EQ(cellsOfRow(grid(1), 1), QString::fromLatin1(record).split(','));
    EXPECT_TRUE(window->List1()->Selected(9)) << "the register view was not read again";

    main.scheduled = true;
    press("ID_Save");
    talvex::testing::settleWindows();
    main.scheduled = false;
    const QStringList saved = QDir(folder.path()).entryList({QStringLiteral("P*.TXT")}, QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    const QStringList lines =
        QString::fromLatin1(readFileBytes(folder.filePath(saved.first()))).split("\r\n");
    EXPECT_EQ(lines,
              (QStringList{"5110 1.060 P D", headings(1).join(','), QString::fromLatin1(record), QString()}));
}

// Register 10 read and reported; the download graph printed and its print cancelled; the
// main tabs' tool bars and timer; the Filter List tools only trim the message list.
TEST_F(Sampler5110Window, RegistersGraphPrintTabsAndIdleTools) {
    open();
    if (HasFatalFailure())
        return;
    QTabWidget& main = *window->SSTab1();
    QTabWidget& kinds = *window->SSTab2();
    EXPECT_EQ(main.tabText(0), "Down load Data");
    EXPECT_EQ(kinds.tabText(4), " Storage Pointers");
    for (int tab : {3, 4, 5})
        EXPECT_FALSE(main.isTabVisible(tab)) << tab;
    EXPECT_FALSE(kinds.isTabVisible(2));
    EXPECT_EQ(main.currentIndex(), 0);
    EXPECT_EQ(kinds.currentIndex(), 0);
    window->selectTab(TabControl::Main, 1);
    talvex::testing::settleWindows();
    EXPECT_TRUE(window->ATB1()->barVisible("Registers"));
    EXPECT_FALSE(window->ATB1()->barVisible("Down Load"));
    tickRegister(10);
    press("ID_UpdateRegisters");
    talvex::testing::settleWindows();
    EXPECT_EQ(receivedSinceMark(), QStringList{"AREG 10"});
    const QString report = folder.filePath("registers.txt");
    dialogs.saveAnswers << report;
    press("ID_RSave");
    talvex::testing::settleWindows();
    EXPECT_EQ(readFileBytes(report), QByteArray("PRC") + QByteArray(17, ' ') + "Name" + QByteArray(16, ' ') +
                                         "Value" + QByteArray(15, ' ') + "\r\n10" + QByteArray(18, ' ') +
                                         "Flow Rate" + QByteArray(11, ' ') + "16.67" + QByteArray(15, ' ') +
                                         "\r\n");

    window->selectTab(TabControl::Main, 2);
    talvex::testing::settleWindows();
    EXPECT_TRUE(window->ATB1()->barVisible("Active Graph"));
    EXPECT_TRUE(window->Timer1()->isActive());
    window->selectTab(TabControl::Main, 0);
    talvex::testing::settleWindows();
    EXPECT_FALSE(window->Timer1()->isActive());
    EXPECT_TRUE(window->ATB1()->barVisible("Down Load"));
    for (const char* bar :
         {"Registers", "Active Graph", "Blank", "Filter List", "Storage", "Down Load Graph"})
        EXPECT_FALSE(window->ATB1()->barVisible(bar)) << bar;
    receivedSinceMark();

    // The input records' date and time give the graph its X values.
    choose("ID_InputData");
    press("ID_Start");
    talvex::testing::settleWindows();
    receivedSinceMark();
    platform::RecordGrid& input = grid(1);
    input.setRow(1);
    input.setCol(2);
    input.setRowSel(36);
    input.setColSel(2);
    press("ID_Graph");
    talvex::testing::settleWindows();
    ASSERT_EQ(window->CWGraph2()->plotCount(), 1);
    // Named after its column; X from the plain date and the time of each row, Y its cells.
    const platform::Plot& flow = *window->CWGraph2()->plot(1);
    EXPECT_EQ(flow.name(), "Flow");
    ASSERT_EQ(flow.pointCount(), 36);
    EXPECT_DOUBLE_EQ(flow.points()[1].x(),
                     platform::dateTimeSerial(QDateTime(QDate(2026, 1, 5), QTime(1, 0))));
    EXPECT_DOUBLE_EQ(flow.points()[1].y(), 16.71);
    window->selectTab(TabControl::Kinds, 3);
    talvex::testing::settleWindows();
    EXPECT_TRUE(window->ATB1()->barVisible("Down Load Graph"));
    platform::ScriptedPrinter printer;
    platform::PrinterSeam::Override usePrinter{printer};
    const QStringList before = window->messageList();
    press("ID_Print"); // cancelled
    EXPECT_TRUE(printer.pages.isEmpty());
    EXPECT_EQ(window->messageList(), before);
    printer.answers << true;
    press("ID_Print");
    talvex::testing::settleWindows();
    EXPECT_EQ(printer.pages.size(), 1);
    // The same page to a PDF file, where the operator chose a PDF printer.
    PdfPrinter pdf(folder.filePath("graph.pdf"));
    platform::PrinterSeam::Override usePdf{pdf};
    press("ID_Print");
    talvex::testing::settleWindows();
    EXPECT_TRUE(readFileBytes(pdf.path).startsWith("%PDF"));

    // Back on main tab 0 with the storage sub-tab: "Storage", and nothing read.
    window->selectTab(TabControl::Main, 1);
    talvex::testing::settleWindows();
    window->selectTab(TabControl::Kinds, 4);
    talvex::testing::settleWindows();
    receivedSinceMark();
    window->selectTab(TabControl::Main, 0);
    talvex::testing::settleWindows();
    EXPECT_TRUE(window->ATB1()->barVisible("Storage"));
    EXPECT_TRUE(receivedSinceMark().isEmpty());

    for (int i = 0; i < 25; ++i)
        window->PostToMessageList(QStringLiteral("entry %1").arg(i));
    for (const char* id :
         {"ID_FilterRetrieve", "ID_FilterSend", "ID_FilterSave", "ID_FilterLoad", "ID_16/32"}) {
        press(id);
        talvex::testing::settleWindows();
        EXPECT_EQ(window->messageList().size(), 20) << id;
    }
    EXPECT_TRUE(receivedSinceMark().isEmpty());
    EXPECT_EQ(dialogs.shownCount, 1); // the register report's
}

} // namespace
