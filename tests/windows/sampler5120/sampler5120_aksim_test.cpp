// The 5120FRM, 5120D and 5120HUB windows as a new user meets them: each real window on its
// simulated instrument over a pseudo-terminal, identified by Display, its tools pressed on
// its tool bar. What the instrument received comes from the simulator's request log; what
// the user sees from the window, the download log and the files written. The windows share
// their behaviour, so most cases run once per window from one table.
#include "support/taskrun.h"
#include "windows/framework/display/displayfixture.h"
#include "windows/framework/download/gridcells.h"
#include "windows/framework/download/simulatedline.h"

#include "aksim/aksim.h"
#include "platform/beep.h"
#include "platform/dialogs.h"
#include "platform/graph/graphformats.h"
#include "platform/graph/plotgraph.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/line/serialline.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/protocoltest.h"
#include "protocol/vqsondex.h"
#include "support/downloadlogtext.h"
#include "windows/framework/profile/downloadlog.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/screen/keypadscreen.h"
#include "windows/framework/screen/keypadtable.h"
#include "windows/framework/screen/simwindow.h"
#include "windows/framework/simrequests.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace talvex;
using namespace talvex::windows;
using namespace talvex::testing;

namespace {

struct Window5120 {
    const char* model;
    int store; // the store-select register
    const char* serial;
    const char* refusal;
    bool inputFileRefused; // a " P" file is refused with the refusal text
    const char* noContactLogLine;
};

const Window5120 kWindows[] = {
    {"5120FRM", 38, "20411", "Not a 5120 data file ", false, "Unable to Communicate With Instrument"},
    {"5120D", 42, "20532", "Not a 5120D data file ", true, "Unable to Communicate with Instrument"},
    {"5120HUB", 96, "20618", "Not a 5120 data file ", true, "Unable to Communicate with Instrument"},
};

QString modelOf(const Window5120& w) {
    return QString::fromLatin1(w.model);
}
QString prcName(const Window5120& w) {
    return QStringLiteral("VQ") + modelOf(w) + QStringLiteral("1.300");
}

// The requests of a download of one kind from the first record: the select, the pointer
// to the first record, and N + 4 reads for N reads that brought records.
QStringList kindDownload(int store, int value, int productiveReads, bool fromStart = true) {
    QStringList out{QStringLiteral("EREG %1 %2").arg(store).arg(value)};
    if (fromStart)
        out << QStringLiteral("SSTO B");
    return out + repeated(QStringLiteral("ASTO 10"), productiveReads + 4);
}

QString logPath() {
    return platform::programFile(kDownloadLogName);
}

// Dialogs that also note the title each save dialog was shown with.
struct TitledDialogs : platform::ScriptedDialogs {
    QStringList saveTitles;
    QString saveFileName(QWidget* parent, const QString& title, const QString& fileOrFolder,
                         const QString& filter) override {
        saveTitles << title;
        return ScriptedDialogs::saveFileName(parent, title, fileOrFolder, filter);
    }
};

class SamplerOnTheWire : public ::testing::Test {
protected:
    void SetUp() override {
        setMainWindowLink(&main);
        QFile::remove(logPath());
    }
    void TearDown() override {
        stop();
        setMainWindowLink(nullptr);
    }
    void stop() {
        window.reset();
        wire.stop();
    }

    // A window of the model on its simulator (its scenario changed by `vary`), not yet
    // identified.
    void open(const Window5120& w, const std::function<void(aksim::Scenario&)>& vary = {}) {
        stop();
        ASSERT_NO_FATAL_FAILURE(wire.start(modelOf(w), {}, vary));
        window.reset(createInstrumentWindow(modelOf(w)));
        ASSERT_NE(window, nullptr);
        window->setInstrumentLink(std::make_unique<SondexLink>(*wire.control));
        main.current = std::make_shared<talvex::testing::TestItem>("K1", "North", modelOf(w));
    }
    // The same, identified. A window that opens on its Key Pad then polls the screen every
    // second, and the tests reach the other tabs' tools without leaving the Key Pad: unless
    // `screenPoll`, that poll is stopped, so that the requests seen are those of the test's
    // own presses however slowly the machine runs them.
    void identified(const Window5120& w, const std::function<void(aksim::Scenario&)>& vary = {},
                    bool screenPoll = false) {
        putPrcFiles(prcName(w), {prcName(w)});
        ASSERT_NO_FATAL_FAILURE(open(w, vary));
        EXPECT_TRUE(talvex::testing::displayWindow(*window));
        ASSERT_FALSE(window->DisplayFailed);
        if (!screenPoll)
            window->Timer2()->stop();
    }

    QStringList received() const { return talvex::testing::receivedRequests(*sim); }
    qsizetype mark() const { return sim->requests().size(); }
    QStringList receivedFrom(qsizetype from) const { return received().mid(from); }
    void press(const char* id) { ASSERT_TRUE(window->pressTool(QString::fromLatin1(id))) << id; }
    // Lets the window's queued procedures run to their end.
    void settle() { EXPECT_TRUE(talvex::testing::waitForRequests(*window)); }
    void release(const char* id) { window->ATB1()->tool(QString::fromLatin1(id))->setState(0); }
    int state(const char* id) const { return window->ATB1()->tool(QString::fromLatin1(id))->state(); }
    platform::RecordGrid& grid(int k) const { return *window->G1(k); }
    QString recData(int index) const { return window->controls().RecData.value(index)->text(); }
    QString windowStatus() const { return window->controls().StatusBar1->currentMessage(); }

    talvex::testing::TestMainWindow main;
    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxSeam::Override useBoxes{boxes};
    TitledDialogs dialogs;
    platform::DialogSeam::Override useDialogs{dialogs};
    platform::CountingBeeper beeper;
    platform::BeepSeam::Override useBeeper{beeper};
    talvex::testing::SimulatedLine wire;
    std::unique_ptr<aksim::Simulator>& sim = wire.sim;
    sondex::VQSondex* control() const { return wire.control.get(); }
    std::unique_ptr<InstrumentWindow> window;
};

void serveFirmware(aksim::Scenario& scenario, const QByteArray& version) {
    scenario.registers[1].value = version;
}

void silent(aksim::Scenario& scenario) {
    aksim::Fault fault;
    fault.noReply = true;
    scenario.faults << fault;
}

// Identified: the firmware and the serial read, the caption and the PRC file in use.
// Firmware 1.350 (no PRC file of its own): the box once per model and run, the greatest
// file taken; unattended, a block each time and never a box. No PRC file (F1) and no
// answer (F2), attended and unattended.
TEST_F(SamplerOnTheWire, IdentificationTextsAndTheMismatchBoxOncePerModel) {
    for (const Window5120& w : kWindows) {
        SCOPED_TRACE(w.model);
        const QString model = modelOf(w);
        ASSERT_NO_FATAL_FAILURE(identified(w));
        EXPECT_EQ(received(), (QStringList{"AREG 1", "AREG 2"}));
        EXPECT_EQ(window->Caption(),
                  "North " + model + "  Version 1.300  Instrument Serial " + QString::fromLatin1(w.serial));
        EXPECT_EQ(windowStatus(), prcName(w));
        EXPECT_EQ(window->state().InstrumentSerial, QString::fromLatin1(w.serial));
        EXPECT_EQ(main.statusText(), "Connected");
        EXPECT_GT(window->List1()->ListCount(), 0);
        EXPECT_TRUE(boxes.shown().isEmpty());
    }

    // The serial read unanswered: the serial stays as it started.
    for (const Window5120& w : kWindows) {
        SCOPED_TRACE(w.model);
        putPrcFiles(prcName(w), {prcName(w)});
        ASSERT_NO_FATAL_FAILURE(open(w, [](aksim::Scenario& s) {
            aksim::Fault fault;
            fault.command = "AREG";
            fault.argument = "2";
            fault.noReply = true;
            s.faults << fault;
        }));
        control()->setTimeOut(200);
        EXPECT_TRUE(talvex::testing::displayWindow(*window));
        EXPECT_FALSE(window->DisplayFailed);
        EXPECT_EQ(window->Caption(), "North " + modelOf(w) + "  Version 1.300  Instrument Serial 0000");
    }

    // The three models in one run: each shows its own box once (the hub has a flag of its own).
    for (const Window5120& w : kWindows) {
        SCOPED_TRACE(w.model);
        for (int second = 0; second < 2; ++second) {
            boxes.clear();
            ASSERT_NO_FATAL_FAILURE(identified(w, [](aksim::Scenario& s) { serveFirmware(s, "1.350"); }));
            EXPECT_EQ(boxes.shown().size(), second ? 0 : 1);
            if (!second) {
                EXPECT_EQ(boxes.lastText(), "PRC file does not match current instrument!");
            }
            EXPECT_EQ(window->Caption(), "North " + modelOf(w) + "  Version 1.350  Instrument Serial " +
                                             QString::fromLatin1(w.serial));
            EXPECT_EQ(window->state().PrcVersion, "1.300");
            EXPECT_EQ(windowStatus(), prcName(w));
        }
        EXPECT_EQ(main.flags.value(modelOf(w)), -1); // True
    }

    // Unattended: a block each time, no box, the flag neither read nor set.
    main.flags.clear();
    main.scheduled = true;
    boxes.clear();
    for (const Window5120& w : kWindows) {
        SCOPED_TRACE(w.model);
        const QString opening = "North " + modelOf(w) + "    Version 0.000    Instrument Serial 0000";
        QFile::remove(logPath());
        for (int run = 0; run < 2; ++run)
            ASSERT_NO_FATAL_FAILURE(identified(w, [](aksim::Scenario& s) { serveFirmware(s, "1.350"); }));
        const QByteArray block = logBlock(opening, {"No PRC for Instrument Firmware Version"});
        EXPECT_EQ(logWithoutTimes(), block + block);
        EXPECT_EQ(main.flags.value(modelOf(w)), 0);
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
    main.scheduled = false;

    struct Failure {
        bool noPrc; // F1; else F2, no answer
        bool unattended;
    };
    for (const Window5120& w : kWindows) {
        for (const Failure f :
             {Failure{true, false}, Failure{true, true}, Failure{false, false}, Failure{false, true}}) {
            SCOPED_TRACE(std::string(w.model) + (f.noPrc ? " F1" : " F2") +
                         (f.unattended ? " unattended" : ""));
            const QString model = modelOf(w);
            QFile::remove(logPath());
            boxes.clear();
            main.scheduled = f.unattended;
            putPrcFiles(prcName(w), f.noPrc ? QStringList() : QStringList{prcName(w)});
            ASSERT_NO_FATAL_FAILURE(open(w, f.noPrc ? std::function<void(aksim::Scenario&)>() : silent));
            {
                sondex::testing::FakeTime fake; // the unanswered read times out at once
                EXPECT_TRUE(talvex::testing::displayWindow(*window));
            }
            main.scheduled = false;
            EXPECT_TRUE(window->DisplayFailed);
            if (!f.noPrc) // the time-out came at once: the simulator may still be logging the request
                sim->waitForRequests(1, 5000);
            EXPECT_EQ(received(), f.noPrc ? QStringList() : QStringList{"AREG 1"});
            EXPECT_EQ(window->state().InstrumentSerial, "0000");
            EXPECT_EQ(window->Caption(), "North " + model +
                                             (f.noPrc ? "    Error - No Valid PRC Found!!"
                                                      : "    Error - Unable to Communicate!!"));
            EXPECT_EQ(main.statusText(), f.noPrc ? "No Valid PRC Found!" : "Unable to Communicate!");
            EXPECT_EQ(window->List1()->ListCount(), 0);
            const QString text =
                f.noPrc ? QStringLiteral("No Valid PRC Found!!")
                        : (f.unattended ? QString::fromLatin1(w.noContactLogLine)
                                        : QStringLiteral("Unable to Communicate with Instrument"));
            if (f.unattended) {
                EXPECT_TRUE(boxes.shown().isEmpty());
                EXPECT_EQ(logWithoutTimes(),
                          logBlock("North " + model + "    Version 0.000    Instrument Serial 0000", {text}));
            } else {
                EXPECT_EQ(boxes.lastText(), text);
                EXPECT_FALSE(QFile::exists(logPath()));
            }
        }
    }
}

// ID_All and ID_Start read both stores, filter first, each until three reads in a row bring
// nothing; a block per kind, its names from the PRC file's sections. ID_Continue appends.
TEST_F(SamplerOnTheWire, DownloadBothKindsThenContinue) {
    for (const Window5120& w : kWindows) {
        SCOPED_TRACE(w.model);
        QFile::remove(logPath());
        ASSERT_NO_FATAL_FAILURE(identified(w));
        EXPECT_EQ(state("ID_All"), 1); // down when the window opens
        const qsizetype from = mark();
        beeper.count = 0;
        // While the interval records arrive: main tabs 1 to 3 and every other sub-tab locked.
        QList<bool> enabledDuringRun;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (grid(1).Rows() < 2)
                return;
            watch.stop();
            for (int tab = 1; tab <= 3; ++tab)
                enabledDuringRun << window->SSTab1()->isTabEnabled(tab);
            for (int tab = 0; tab <= 4; ++tab)
                enabledDuringRun << window->SSTab2()->isTabEnabled(tab);
        });
        watch.start();
        press("ID_Start");
        talvex::testing::settleWindows();
        EXPECT_EQ(enabledDuringRun, (QList<bool>{false, false, false, false, true, false, false, false}));
        EXPECT_EQ(receivedFrom(from), kindDownload(w.store, 1, 3) + kindDownload(w.store, 2, 4));
        EXPECT_EQ(grid(0).Rows(), 31);
        EXPECT_EQ(grid(1).Rows(), 37);
        EXPECT_EQ(grid(0).TextMatrix(1, 0), "\"01/05/2026\"");
        EXPECT_EQ(grid(0).TextMatrix(0, 0), "StartDate");
        EXPECT_EQ(grid(0).TextMatrix(0, 2), "FilterID");
        EXPECT_EQ(grid(1).TextMatrix(0, 0), "Date");
        EXPECT_EQ(grid(1).TextMatrix(0, 6), "RH");
        const QString caption = window->Caption();
        EXPECT_EQ(logWithoutTimes(), logBlock(caption, {"Downloaded 30 records", "Download completed"}) +
                                         logBlock(caption, {"Downloaded 36 records", "Download completed"}));
        ASSERT_EQ(window->messageList().size(), 2);
        EXPECT_TRUE(window->messageList()[0].startsWith("Downloaded 36 records "))
            << window->messageList()[0].toStdString();
        EXPECT_TRUE(window->messageList()[1].startsWith("Downloaded 30 records "));
        EXPECT_EQ(beeper.count, 2);
        EXPECT_TRUE(window->DownloadIdle);
        for (int tab = 1; tab <= 3; ++tab)
            EXPECT_TRUE(window->SSTab1()->isTabEnabled(tab)) << tab;
    }

    // Continue from the pointer: five rows in the grid, seven records stored since.
    for (const Window5120& w : kWindows) {
        SCOPED_TRACE(w.model);
        QFile::remove(logPath());
        const QList<QByteArray> filters = aksim::generateRecords({12, "\"{date}\",{time},{i}"});
        ASSERT_NO_FATAL_FAILURE(
            identified(w, [&](aksim::Scenario& s) { s.stores[0].records = filters.mid(0, 5); }));
        press("ID_FilterData");
        talvex::testing::settleWindows();
        EXPECT_EQ(state("ID_All"), 0);
        press("ID_Start");
        talvex::testing::settleWindows();
        ASSERT_EQ(grid(0).Rows(), 6);
        ASSERT_TRUE(sim->appendRecords(0, filters.mid(5)));
        const qsizetype from = mark();
        press("ID_Continue");
        talvex::testing::settleWindows();
        EXPECT_EQ(receivedFrom(from), kindDownload(w.store, 1, 1, false));
        EXPECT_EQ(grid(0).Rows(), 13);
        EXPECT_EQ(grid(0).TextMatrix(12, 2), "11");
        EXPECT_TRUE(window->messageList().first().startsWith("Downloaded 12 records "));
        EXPECT_TRUE(logWithoutTimes().endsWith(
            logBlock(window->Caption(), {"Downloaded 12 records", "Download completed"})));
    }
}

// A select answered otherwise than "OK" ends the run before any read: no block, the second
// kind not read. With no kind selected nothing is sent at all.
TEST_F(SamplerOnTheWire, TheStoreSelectDecidesAndNoKindSendsNothing) {
    struct Case {
        const char* name;
        bool noReply; // else "SE"
        const char* posted;
    };
    for (const Window5120& w : kWindows) {
        for (const Case c : {Case{"Time Out", true, "Communication Port Timed Out "},
                             Case{"SE", false, "Communication Error "}}) {
            SCOPED_TRACE(std::string(w.model) + ' ' + c.name);
            QFile::remove(logPath());
            ASSERT_NO_FATAL_FAILURE(identified(w));
            aksim::Fault fault;
            fault.command = "EREG";
            fault.noReply = c.noReply;
            fault.syntaxError = !c.noReply;
            sim->addFault(0, fault);
            const qsizetype from = mark();
            beeper.count = 0;
            {
                // The unanswered select times out at once; an answer is waited for as usual.
                std::optional<sondex::testing::FakeTime> fake;
                if (c.noReply)
                    fake.emplace();
                press("ID_Start");
                talvex::testing::settleWindows();
            }
            sim->waitForRequests(int(from) + 1, 5000);
            EXPECT_EQ(receivedFrom(from), QStringList{QStringLiteral("EREG %1 1").arg(w.store)});
            ASSERT_EQ(window->messageList().size(), 1);
            EXPECT_TRUE(window->messageList()[0].startsWith(QString::fromLatin1(c.posted)))
                << window->messageList()[0].toStdString();
            EXPECT_EQ(beeper.count, 1);
            EXPECT_FALSE(QFile::exists(logPath()));
            EXPECT_TRUE(window->DownloadIdle);
            EXPECT_TRUE(window->SSTab1()->isTabEnabled(1));
        }

        {
            // The filter kind read, the interval select refused: the filter block stays, the
            // interval grid is not cut.
            SCOPED_TRACE(std::string(w.model) + " second select");
            QFile::remove(logPath());
            ASSERT_NO_FATAL_FAILURE(identified(w));
            grid(1).AddItem("kept");
            aksim::Fault refused;
            refused.syntaxError = true;
            sim->addFault(int(mark()) + 9 + 1, refused); // after the filter kind's nine requests
            press("ID_Start");
            talvex::testing::settleWindows();
            EXPECT_EQ(received().mid(2).last(), QStringLiteral("EREG %1 2").arg(w.store));
            EXPECT_EQ(grid(0).Rows(), 31);
            EXPECT_EQ(grid(1).Rows(), 2);
            EXPECT_TRUE(window->messageList().first().startsWith("Communication Error "));
            EXPECT_EQ(logWithoutTimes(),
                      logBlock(window->Caption(), {"Downloaded 30 records", "Download completed"}));
        }

        SCOPED_TRACE(std::string(w.model) + " no kind");
        QFile::remove(logPath());
        ASSERT_NO_FATAL_FAILURE(identified(w));
        release("ID_All");
        const qsizetype from = mark();
        press("ID_Start");
        talvex::testing::settleWindows();
        EXPECT_EQ(receivedFrom(from), QStringList());
        EXPECT_TRUE(window->messageList().isEmpty());
        EXPECT_TRUE(window->DownloadIdle);
        EXPECT_FALSE(QFile::exists(logPath()));
    }
}

// An attended save shows a dialog per kind and writes both files with one number; each
// loads back into its grid. The older file "5120 1.300 F" reloads its PRC file; a " P"
// file is closed unread by the 5120FRM and refused by the others.
TEST_F(SamplerOnTheWire, SaveAndLoadEachKindAndTheOlderAndInputFiles) {
    QTemporaryDir folder;
    for (const Window5120& w : kWindows) {
        SCOPED_TRACE(w.model);
        const QString model = modelOf(w);
        const QString serial = QString::fromLatin1(w.serial);
        ASSERT_NO_FATAL_FAILURE(identified(w));
        press("ID_Start");
        talvex::testing::settleWindows();
        const QList<QStringList> saved[] = {cellsOf(grid(0)), cellsOf(grid(1))};

        dialogs.saveTitles.clear();
        dialogs.startedIn.clear();
        const QString paths[] = {folder.filePath(serial + "F1.TXT"), folder.filePath(serial + "I1.TXT")};
        window->state().LastSaveFolder = folder.path();
        dialogs.saveAnswers << paths[0] << paths[1];
        // The save writes its files in one go: a tick due before it comes after it.
        bool ticked = false;
        QTimer::singleShot(0, [&] { ticked = true; });
        press("ID_Save");
        EXPECT_FALSE(ticked);
        EXPECT_TRUE(QFile::exists(paths[1]));
        ASSERT_TRUE(waitUntil([&] { return ticked; }, 30000));
        talvex::testing::settleWindows();
        EXPECT_EQ(dialogs.saveTitles, (QStringList{"Save filter data", "Save interval data"}));
        EXPECT_EQ(dialogs.startedIn, (QStringList{paths[0], paths[1]}));
        const char* tags[] = {" F D", " I D"};
        for (int k = 0; k < 2; ++k) {
            const QByteArray bytes = readFileBytes(paths[k]);
            EXPECT_TRUE(bytes.startsWith((model + " 1.300" + tags[k] + "\r\n").toLatin1()))
                << bytes.left(40).toStdString();
            EXPECT_EQ(bytes.count("\r\n"), saved[k].size() + 1);
        }

        // Each file gives its grid back, on its own sub-tab.
        for (int k = 0; k < 2; ++k) {
            window->selectTab(TabControl::Kinds, k);
            talvex::testing::settleWindows();
            press("ID_Clear");
            talvex::testing::settleWindows();
            ASSERT_EQ(grid(k).Rows(), 1);
            window->selectTab(TabControl::Kinds, 1 - k);
            talvex::testing::settleWindows();
            dialogs.openAnswers << paths[k];
            press("ID_Load");
            talvex::testing::settleWindows();
            EXPECT_EQ(window->SSTab2()->currentIndex(), k);
            EXPECT_EQ(cellsOf(grid(k)), saved[k]);
        }

        // The older file: no names line, its PRC version in characters 5 to 10.
        const QString older = folder.filePath("older.TXT");
        {
            QFile file(older);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("5120 1.300 F\r\n\"01/05/2026\",00:00:00,7\r\n");
        }
        window->state().PrcVersion = "0.000";
        window->List1()->Clear();
        dialogs.openAnswers << older;
        press("ID_Load");
        talvex::testing::settleWindows();
        EXPECT_EQ(window->state().PrcVersion, "1.300");
        EXPECT_GT(window->List1()->ListCount(), 0);
        EXPECT_EQ(cellsOf(grid(0)), (QList<QStringList>{{"StartDate", "StartTime", "FilterID"},
                                                        {"\"01/05/2026\"", "00:00:00", "7"}}));

        // The input-data file.
        const QString input = folder.filePath("input.TXT");
        {
            QFile file(input);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write((model + " 1.300 P D\r\nDate,Time\r\n1,2\r\n").toLatin1());
        }
        window->selectTab(TabControl::Kinds, 1);
        talvex::testing::settleWindows();
        const QList<QStringList> before[] = {cellsOf(grid(0)), cellsOf(grid(1))};
        const qsizetype messages = window->messageList().size();
        beeper.count = 0;
        dialogs.openAnswers << input;
        press("ID_Load");
        talvex::testing::settleWindows();
        EXPECT_EQ(window->SSTab2()->currentIndex(), 1);
        EXPECT_EQ(cellsOf(grid(0)), before[0]);
        EXPECT_EQ(cellsOf(grid(1)), before[1]);
        if (w.inputFileRefused) {
            EXPECT_EQ(window->messageList().size(), messages + 1);
            EXPECT_TRUE(window->messageList().first().startsWith(QString::fromLatin1(w.refusal)));
            EXPECT_EQ(beeper.count, 1);
        } else {
            EXPECT_EQ(window->messageList().size(), messages);
            EXPECT_EQ(beeper.count, 0);
        }
    }
}

// A file headed by a kind's title line ("Filter Data", "Interval Data") holds " D": line 2
// is its names line, not a record, and a save writes the names once, as names.
TEST_F(SamplerOnTheWire, ATitleLineFileReadsLineTwoAsItsNames) {
    const QByteArray record = "\"01/05/2026\",00:00:00,16.67";
    for (const Window5120& w : kWindows) {
        SCOPED_TRACE(w.model);
        QTemporaryDir folder;
        ASSERT_NO_FATAL_FAILURE(identified(w));
        for (const auto& [k, title] : {std::pair{0, "Filter Data"}, std::pair{1, "Interval Data"}}) {
            SCOPED_TRACE(title);
            const QString path = folder.filePath("titled.txt");
            {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QByteArray(title) + "\r\nDate,Time,Flow\r\n" + record + "\r\n");
            }
            window->selectTab(TabControl::Kinds, 1 - k);
            talvex::testing::settleWindows();
            dialogs.openAnswers << path;
            press("ID_Load");
            talvex::testing::settleWindows();
            EXPECT_EQ(window->SSTab2()->currentIndex(), k);
            // No reload of a PRC version: the file is no older one.
            EXPECT_EQ(window->state().PrcVersion, "1.300");
            ASSERT_EQ(grid(k).Rows(), 2);
            EXPECT_EQ(cellsOfRow(grid(k), 1), QString::fromLatin1(record).split(','));
            const HeaderTable& names = window->state().PrcHeaders;
            EXPECT_EQ(cellsOfRow(grid(k), 0), (QStringList{names.at(k, 0), names.at(k, 1), names.at(k, 2)}));
        }
        main.folder = folder.path();
        main.scheduled = true;
        press("ID_Save");
        talvex::testing::settleWindows();
        main.scheduled = false;
        const QString serial = QString::fromLatin1(w.serial);
        for (const auto& [k, letter] : {std::pair{0, "F"}, std::pair{1, "I"}}) {
            const QStringList lines =
                QString::fromLatin1(readFileBytes(folder.filePath(serial + letter + "1.TXT"))).split("\r\n");
            EXPECT_EQ(lines, (QStringList{lines.value(0), cellsOfRow(grid(k), 0).join(','),
                                          QString::fromLatin1(record), QString()}));
        }
    }
}

// The unattended save after a download: both files in the schedule's folder, no dialog.
TEST_F(SamplerOnTheWire, UnattendedSaveWritesBothFilesIntoTheSchedulesFolder) {
    for (const Window5120& w : kWindows) {
        SCOPED_TRACE(w.model);
        QTemporaryDir folder;
        main.folder = folder.path();
        ASSERT_NO_FATAL_FAILURE(identified(w));
        press("ID_Start");
        talvex::testing::settleWindows();
        dialogs.shownCount = 0;
        main.scheduled = true;
        press("ID_Save");
        talvex::testing::settleWindows();
        main.scheduled = false;
        EXPECT_EQ(dialogs.shownCount, 0);
        const QString serial = QString::fromLatin1(w.serial);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
                  (QStringList{serial + "F1.TXT", serial + "I1.TXT"}));
        EXPECT_TRUE(readFileBytes(folder.filePath(serial + "I1.TXT"))
                        .startsWith((modelOf(w) + " 1.300 I D\r\nDate,Time,Flow").toLatin1()));
    }
}

// Entering " Storage Pointers" reads both kinds whatever is selected; the storage tools
// read the selected kinds only, each after its store select.
TEST_F(SamplerOnTheWire, StoragePointersAndTheStorageTools) {
    for (const Window5120& w : kWindows) {
        SCOPED_TRACE(w.model);
        ASSERT_NO_FATAL_FAILURE(identified(w));
        const QString s = QString::number(w.store);
        release("ID_All");
        window->selectTab(TabControl::Kinds, 0);
        talvex::testing::settleWindows();
        qsizetype from = mark();
        ASSERT_TRUE(window->selectTab(TabControl::Kinds, 4));
        talvex::testing::settleWindows();
        settle();
        EXPECT_EQ(window->SSTab2()->tabText(4), " Storage Pointers");
        EXPECT_EQ(receivedFrom(from), (QStringList{"EREG " + s + " 1", "ASTO 1", "SSTO -1",
                                                   "EREG " + s + " 2", "ASTO 1", "SSTO -1"}));
        EXPECT_TRUE(recData(1).startsWith("\"01/05/2026\",00:00:00,0001000")) << recData(1).toStdString();
        EXPECT_TRUE(recData(2).startsWith("\"01/05/2026\",00:00:00,16.67")) << recData(2).toStdString();

        // No kind selected: the tools send nothing.
        from = mark();
        press("ID_MoveFirst");
        talvex::testing::settleWindows();
        settle();
        EXPECT_EQ(receivedFrom(from), QStringList());

        press("ID_All");
        talvex::testing::settleWindows();
        from = mark();
        press("ID_MoveFirst");
        talvex::testing::settleWindows();
        settle();
        EXPECT_EQ(receivedFrom(from), (QStringList{"EREG " + s + " 1", "SSTO B", "ASTO 1", "SSTO B",
                                                   "EREG " + s + " 2", "SSTO B", "ASTO 1", "SSTO B"}));

        press("ID_IntervalData");
        talvex::testing::settleWindows();
        EXPECT_EQ(state("ID_All"), 0);
        window->ATB1()->tools("ID_Step").setText(" 10 "); // typed, with blanks
        const QString filterLine = recData(1);
        from = mark();
        press("ID_StepForward");
        talvex::testing::settleWindows();
        settle();
        EXPECT_EQ(receivedFrom(from), (QStringList{"EREG " + s + " 2", "SSTO 10", "ASTO 1", "SSTO -1"}));
        EXPECT_TRUE(recData(2).startsWith("\"01/05/2026\",10:00:00,")) << recData(2).toStdString();
        EXPECT_EQ(recData(1), filterLine);
        EXPECT_TRUE(window->messageList().isEmpty());

        // A window without a PRC file failed: only the 5120FRM's sub-tab handler still reads.
        putPrcFiles(prcName(w), {});
        ASSERT_NO_FATAL_FAILURE(open(w));
        EXPECT_TRUE(talvex::testing::displayWindow(*window));
        ASSERT_TRUE(window->DisplayFailed);
        window->selectTab(TabControl::Kinds, 0);
        talvex::testing::settleWindows();
        from = mark();
        window->selectTab(TabControl::Kinds, 4);
        talvex::testing::settleWindows();
        settle();
        EXPECT_EQ(receivedFrom(from).size(), modelOf(w) == u"5120FRM" ? 6 : 0);
    }
}

// The step list's own empty entry is a step: forward it goes out as an empty action, backward
// as "-", each followed by the read and the step back. Typed text stays whole numbers only.
TEST_F(SamplerOnTheWire, TheStepListsEmptyEntryGoesOutAsAnEmptyAction) {
    for (const Window5120& w : kWindows) {
        SCOPED_TRACE(w.model);
        ASSERT_NO_FATAL_FAILURE(identified(w));
        const QString s = QString::number(w.store);
        press("ID_IntervalData");
        talvex::testing::settleWindows();
        ASSERT_TRUE(window->selectTab(TabControl::Kinds, 4));
        talvex::testing::settleWindows();
        platform::Tool& step = window->ATB1()->tools("ID_Step");
        auto* combo = qobject_cast<QComboBox*>(step.comboWidgets().value(0));
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->count(), 6);
        combo->setCurrentIndex(5);
        talvex::testing::settleWindows();
        Q_EMIT combo->activated(5);
        ASSERT_EQ(step.text(), "");

        qsizetype from = mark();
        press("ID_StepForward");
        talvex::testing::settleWindows();
        EXPECT_EQ(receivedFrom(from), (QStringList{"EREG " + s + " 2", "SSTO", "ASTO 1", "SSTO -1"}));
        from = mark();
        press("ID_StepBackward");
        talvex::testing::settleWindows();
        EXPECT_EQ(receivedFrom(from), (QStringList{"EREG " + s + " 2", "SSTO -", "ASTO 1", "SSTO -1"}));
        EXPECT_TRUE(window->messageList().isEmpty());

        for (const char* typed : {"ten", "-5", "1.5"}) {
            step.setText(QString::fromLatin1(typed));
            from = mark();
            press("ID_StepForward");
            talvex::testing::settleWindows();
            EXPECT_EQ(receivedFrom(from), QStringList()) << typed;
        }
    }
}

// The register report: a read register in 20-character columns.
TEST_F(SamplerOnTheWire, RegisterReportLineOfARegisterRead) {
    QTemporaryDir folder;
    for (const Window5120& w : kWindows) {
        SCOPED_TRACE(w.model);
        ASSERT_NO_FATAL_FAILURE(identified(w));
        window->selectTab(TabControl::Main, 1);
        talvex::testing::settleWindows();
        press("ID_RSelectAll");
        talvex::testing::settleWindows();
        const qsizetype from = mark();
        press("ID_UpdateRegisters");
        talvex::testing::settleWindows();
        EXPECT_EQ(receivedFrom(from).value(9), "AREG 10");
        const QString path = folder.filePath(modelOf(w) + ".txt");
        dialogs.saveAnswers << path;
        press("ID_RSave");
        talvex::testing::settleWindows();
        const QStringList lines = QString::fromLatin1(readFileBytes(path)).split("\r\n");
        ASSERT_GT(lines.size(), 10);
        EXPECT_EQ(lines[10],
                  "10" + QString(18, ' ') + "Flow Rate" + QString(11, ' ') + "16.67" + QString(15, ' '));
    }
}

// ID_Graph on the interval grid plots at the dates inside the marks; a date cell of two
// characters ends it with a message, the plots made before it staying.
TEST_F(SamplerOnTheWire, DownloadGraphOnTheEnclosedDates) {
    for (const Window5120& w : kWindows) {
        SCOPED_TRACE(w.model);
        ASSERT_NO_FATAL_FAILURE(identified(w));
        press("ID_Start");
        talvex::testing::settleWindows();
        ASSERT_EQ(window->SSTab2()->currentIndex(), 1);
        platform::RecordGrid& interval = grid(1);
        interval.setRow(24);
        interval.setCol(2);
        interval.setRowSel(26);
        interval.setColSel(2);
        press("ID_Graph");
        talvex::testing::settleWindows();
        platform::PlotGraph& graph = *window->CWGraph2();
        ASSERT_EQ(graph.plotCount(), 1);
        EXPECT_EQ(graph.plot(1)->name(), "Flow");
        const QList<QPointF> points = graph.plot(1)->points();
        ASSERT_EQ(points.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(points[i].x(),
                        platform::dateTimeSerial(QDateTime(QDate(2026, 1, 5), QTime(23, 0))) + i / 24.0, 1e-6)
                << i;

        const qsizetype messages = window->messageList().size();
        beeper.count = 0;
        interval.setTextMatrix(25, 0, "\"\"");
        interval.setColSel(3);
        press("ID_Graph");
        talvex::testing::settleWindows();
        EXPECT_EQ(graph.plotCount(), 1);
        EXPECT_EQ(window->messageList().size(), messages + 1);
        EXPECT_EQ(beeper.count, 1);
        EXPECT_TRUE(window->DownloadIdle);
    }
}

// Part of the tab handlers' table, on the real windows: the tool bars and timers each tab
// combination leaves.
TEST_F(SamplerOnTheWire, ToolBarsAndTimersFollowTheTabs) {
    struct Row {
        int main, sub;
        QStringList
            shown; // of "Down Load", "Down Load Graph", "Storage", "Registers", "Active Graph", "Blank"
        bool timer1, timer2;
    };
    const QList<Row> rows = {
        {0, 0, {"Down Load"}, false, false},
        {0, 1, {"Down Load"}, false, false},
        {0, 3, {"Down Load Graph"}, false, false},
        {0, 4, {"Storage"}, false, false},
        {1, 0, {"Registers"}, false, false},
        {2, 0, {"Active Graph"}, true, false},
        {3, 0, {"Blank"}, false, true},
    };
    const QStringList bars = {"Down Load", "Down Load Graph", "Storage",
                              "Registers", "Active Graph",    "Blank"};
    for (const Window5120& w : kWindows) {
        const bool hub = modelOf(w) == u"5120HUB";
        ASSERT_NO_FATAL_FAILURE(identified(w));
        window->show();
        EXPECT_EQ(window->SSTab1()->currentIndex(), hub ? 0 : 3) << w.model;
        EXPECT_EQ(window->SSTab2()->currentIndex(), modelOf(w) == u"5120D" ? 4 : 0) << w.model;
        EXPECT_EQ(window->SSTab2()->tabText(3),
                  modelOf(w) == u"5120D" ? "Download Graph" : "Down load Graph");
        EXPECT_EQ(window->SSTab1()->isTabVisible(3), !hub) << w.model;
        EXPECT_FALSE(window->SSTab2()->isTabVisible(2)) << w.model;
        // The PRC file in use shows on the Key Pad, on the hub beside the storage pointers.
        QWidget* statusPage = hub ? window->SSTab2()->widget(4) : window->SSTab1()->widget(3);
        EXPECT_TRUE(statusPage->isAncestorOf(window->controls().StatusBar1)) << w.model;
        // The hub's "Blank" bar keeps whatever it showed: it is left out of the comparison.
        const bool blankAtStart = window->ATB1()->barVisible("Blank");
        for (const Row& row : rows) {
            if (hub && row.main == 3)
                continue; // its Key Pad tab is hidden
            SCOPED_TRACE(std::string(w.model) +
                         QStringLiteral(" %1/%2").arg(row.main).arg(row.sub).toStdString());
            window->selectTab(TabControl::Main, 0);
            talvex::testing::settleWindows();
            window->selectTab(TabControl::Kinds, row.sub);
            talvex::testing::settleWindows();
            window->selectTab(TabControl::Main, row.main);
            talvex::testing::settleWindows();
            QStringList shown;
            for (const QString& bar : bars)
                if (window->ATB1()->barVisible(bar) && !(hub && bar == u"Blank"))
                    shown << bar;
            EXPECT_EQ(shown, row.shown);
            EXPECT_EQ(window->Timer1()->isActive(), row.timer1);
            EXPECT_EQ(window->Timer2()->isActive(), row.timer2);
            EXPECT_EQ(window->Timer1()->interval(), 1000);
            EXPECT_EQ(window->Timer2()->interval(), 1000);
        }
        if (hub) {
            EXPECT_EQ(window->ATB1()->barVisible("Blank"), blankAtStart);
        }
        window->Timer1()->stop();
        window->Timer2()->stop();
    }
}

// A window that opens on its Key Pad polls the screen once it is identified, as if the
// operator had chosen the tab; none polls while Display identifies it. The hub opens on its
// first tab and polls nothing.
TEST_F(SamplerOnTheWire, AWindowOpeningOnItsKeyPadPollsTheScreen) {
    for (const Window5120& w : kWindows) {
        SCOPED_TRACE(w.model);
        const bool hub = modelOf(w) == u"5120HUB";
        ASSERT_NO_FATAL_FAILURE(identified(w, {}, true));
        EXPECT_EQ(received(), (QStringList{"AREG 1", "AREG 2"}));
        EXPECT_EQ(window->Timer2()->isActive(), !hub);
        EXPECT_FALSE(window->Timer1()->isActive());
        EXPECT_EQ(window->ATB1()->barVisible("Blank"), !hub);
        if (hub)
            continue;
        ASSERT_TRUE(waitUntil([&] { return received().contains("CRSR"); }, 30000));
        EXPECT_EQ(received().mid(2, 2), (QStringList{"SCRF", "CRSR"}));
        EXPECT_TRUE(control()->Text().startsWith("Model " + modelOf(w) + " Sampler"))
            << control()->Text().toStdString();
        window->Timer2()->stop();
    }
}

// The keypad of the 5120FRM and 5120D: three presses in one tick go out as one KEYB of the
// table's codes, 10 and 11 among them inside the frame, with a beep per press. The hub's
// screen poll sends nothing.
TEST(SamplerKeypadOnTheWire, ThreeKeysInOneKeybWithABeepEach) {
    platform::CountingBeeper beeper;
    platform::BeepSeam::Override useBeeper(beeper);
    setMainWindowLink(nullptr);
    for (const char* model : {"5120FRM", "5120D", "5120HUB"}) {
        SCOPED_TRACE(model);
        talvex::testing::SimWindow w(QString::fromLatin1(model));
        w.window->Timer2()->stop(); // the test drives the ticks
        const bool hub = QString::fromLatin1(model) == u"5120HUB";
        beeper.count = 0;
        const WindowControls& c = w.window->controls();
        c.Command7.value(8)->click();  // F1
        c.Command7.value(24)->click(); // .
        c.Command7.value(13)->click(); // Shift
        const int before = w.requestCount();
        EXPECT_EQ(beeper.count, 3); // one per press
        w.window->keypadScreen().ScreenPoll();
        talvex::testing::settleWindows();
        const QStringList sent = w.received(before);
        if (hub) {
            EXPECT_EQ(sent, QStringList());
            continue;
        }
        EXPECT_EQ(beeper.count, 4); // and one for the instrument's "OK" to the keys
        EXPECT_EQ(sent.filter(QRegularExpression("^KEYB")), QStringList{"KEYB 18 10 11"});
        bool framed = false;
        for (const aksim::LoggedRequest& request : w.sim->requests())
            if (request.command == u"KEYB")
                framed = request.bytes == QByteArray("\x02"
                                                     "4KEYB K0 "
                                                     "\x12"
                                                     "\n"
                                                     "\x0b"
                                                     "\x03");
        EXPECT_TRUE(framed);

        // Every key of the pad in one tick: the codes 10 to 22 and 48 to 57 arrive as sent.
        QByteArray sentKeys;
        for (const KeypadKey& key : KeypadTable::forKind(KeypadKind::Table3).keys()) {
            c.Command7.value(key.index)->click();
            sentKeys += char(key.code);
        }
        const int from = w.requestCount();
        w.window->keypadScreen().ScreenPoll();
        talvex::testing::settleWindows();
        QByteArray arrived;
        const QList<aksim::LoggedRequest> requests = w.sim->requests();
        for (qsizetype i = from; i < requests.size(); ++i)
            if (requests[i].command == u"KEYB")
                arrived = requests[i].bytes;
        EXPECT_EQ(arrived, "\x02"
                           "4KEYB K0 " +
                               sentKeys + "\x03");
        QByteArray codes = sentKeys;
        std::sort(codes.begin(), codes.end());
        QByteArray expectedCodes;
        for (int code = 10; code <= 22; ++code)
            expectedCodes += char(code);
        for (int code = 48; code <= 57; ++code)
            expectedCodes += char(code);
        EXPECT_EQ(codes, expectedCodes);
    }
}

} // namespace
