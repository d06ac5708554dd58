// The download and data-file tools of a real instrument window, pressed on its tool bar, over
// the protocol control to the simulator on a pseudo-terminal: the grids get the records the
// instrument served, the download log its blocks, the save folder its files, and a loaded
// file gives the grid back.
#include "app/prcfile.h"
#include "downloadwindow.h"
#include "gridcells.h"
#include "platform/dialogs.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/line/serialline.h"
#include "platform/programfolder.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/vqsondex.h"
#include "simulatedline.h"
#include "support/downloadlogtext.h"
#include "support/mainwindowstub.h"
#include "support/settledtime.h"
#include "support/taskrun.h"
#include "windows/framework/identify/display.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/profile/downloadlog.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/screen/keypadscreen.h"
#include "windows/framework/windowfactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <ostream>

using namespace talvex;
using namespace talvex::windows;
using namespace talvex::testing;

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}

namespace {

const QString kSerial = QStringLiteral("12345");

using Main = talvex::testing::MainWindowStub;

class WindowDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMainWindowLink(&main);
        dialogs = platform::ScriptedDialogs();
        folder = std::make_unique<QTemporaryDir>();
        main.folder = folder->path();
        QFile::remove(logPath());
    }
    void TearDown() override {
        window.reset();
        loaded.reset();
        instrument.stop();
        setMainWindowLink(nullptr);
    }
    static QString logPath() { return platform::programFile(kDownloadLogName); }

    // A window of the model on a line to the simulator, whose stores hold `stores`.
    void open(const QString& model, const QList<QList<QByteArray>>& stores,
              const std::function<void(aksim::Scenario&)>& vary = {},
              const QStringList& down = {QStringLiteral("ID_All")}) {
        ASSERT_NO_FATAL_FAILURE(instrument.start(model, stores, vary));
        window = makeWindow(model, down);
        window->setInstrumentLink(std::make_unique<SondexLink>(*control));
        profile = window->profile();
        ASSERT_NE(profile, nullptr);
    }
    std::unique_ptr<InstrumentWindow> makeWindow(const QString& model,
                                                 const QStringList& down = {QStringLiteral("ID_All")}) {
        return downloadWindow(model, down, kSerial);
    }
    // Presses the tool and waits until the work it started has ended.
    void press(InstrumentWindow& target, const char* id) {
        ASSERT_TRUE(target.pressTool(QString::fromLatin1(id))) << id;
        ASSERT_TRUE(waitForToolWork(target, 120000)) << id;
    }
    const platform::RecordGrid& grid(const InstrumentWindow& target, int k) {
        return *target.G1(findKind(*profile, k)->grid);
    }
    QList<QStringList> records(const InstrumentWindow& target, int k) {
        return cellsOf(grid(target, k)).mid(1);
    }
    int asto() const {
        int count = 0;
        for (const aksim::LoggedRequest& request : sim->requests())
            count += request.command == "ASTO";
        return count;
    }

    Main main;
    std::unique_ptr<QTemporaryDir> folder;
    platform::ScriptedDialogs dialogs;
    platform::DialogSeam::Override useDialogs{dialogs};
    SimulatedLine instrument;
    std::unique_ptr<aksim::Simulator>& sim = instrument.sim;
    std::unique_ptr<sondex::VQSondex>& control = instrument.control;
    std::unique_ptr<InstrumentWindow> window, loaded;
    const WindowProfile* profile = nullptr;
};

// Each shown column of a record grid holds its heading and its widest record whole, unless
// that is wider than the bound of about 32 digits, where the column stops at the bound.
void expectColumnsFitted(const platform::RecordGrid& grid) {
    const int bound = grid.TextWidth(QString(32, u'0'));
    for (int c = 0; c < grid.Cols(); ++c) {
        if (grid.ColWidth(c) == 0)
            continue;
        QString widest;
        for (int r = 0; r < grid.Rows(); ++r)
            if (grid.TextWidth(grid.TextMatrix(r, c)) > grid.TextWidth(widest))
                widest = grid.TextMatrix(r, c);
        SCOPED_TRACE("column " + std::to_string(c) + " \"" + widest.toStdString() + "\"");
        EXPECT_GE(grid.ColWidth(c), std::min(grid.TextWidth(widest) + 6, bound));
        EXPECT_LE(grid.ColWidth(c), std::max(bound, grid.TextWidth(QStringLiteral("00")) + 8));
    }
}

// Reads the model's sample PRC file into the window as Display would, so that the grids
// get the file's column names.
void readSamplePrc(InstrumentWindow& window, const QString& model) {
    const app::PrcModel* prc = app::findPrcModel(model);
    ASSERT_NE(prc, nullptr);
    const QString prefix = prc->prefix.toString();
    const QDir samples(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc"));
    const QStringList names = samples.entryList({prefix + u'*'}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << model.toStdString();
    const QString path = platform::programFile(names.first());
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(samples.filePath(names.first()), path));
    const app::PrcResult read =
        readPrcIntoWindow(window, prc->readsByPath ? path : names.first().mid(prefix.size()));
    ASSERT_TRUE(read) << read.error.toStdString();
}

// With TALVEX_GRID_SHOTS=<folder>, the window on the grid's sub-tab is saved as
// <folder>/<name>.png, to be looked at.
void saveGridShot(InstrumentWindow& window, int subTab, const QString& name) {
    const QString folder = qEnvironmentVariable("TALVEX_GRID_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window.resize(1000, 560);
    window.show();
    window.selectTab(TabControl::Main, 0);
    window.selectTab(TabControl::Kinds, subTab);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    window.hide();
}

struct FamilyCase {
    const char* model;
    QList<int> kinds;        // downloaded and saved, in order; kind k is served by store k
    QList<const char*> form; // the records' form per kind
    QList<int> counts;
    QString completionLine;
};

void PrintTo(const FamilyCase& c, std::ostream* out) {
    *out << c.model;
}

// One test per family: each runs long on a busy machine.
class RoundTrip : public WindowDownloadTest, public ::testing::WithParamInterface<FamilyCase> {};

// Per family: Start fills every kind's grid row for row and writes its block; an unattended
// Save writes one file per kind with one number; Load of each file gives the grid back;
// Continue appends what the instrument stored since.
TEST_P(RoundTrip, StartSaveLoadAndContinuePerFamily) {
    const FamilyCase& c = GetParam();
    const QString model = QString::fromLatin1(c.model);
    QList<QList<QByteArray>> stores;
    for (int i = 0; i < c.kinds.size(); ++i)
        stores << aksim::generateRecords({c.counts[i], c.form[i], 3 * i});
    QFile::remove(logPath());
    open(model, stores);
    if (HasFatalFailure())
        return;
    readSamplePrc(*window, model);
    const QString caption = window->Caption();

    press(*window, "ID_Start");
    EXPECT_TRUE(window->DownloadIdle);
    // The 3315 names its columns by the header line the instrument sends.
    if (model == QLatin1String("3315")) {
        EXPECT_EQ(cellsOf(grid(*window, 0)).first(),
                  QStringLiteral("Date,Time,MassConc,TotalMass,MainFlow,AuxFlow,CaseTemp,Status").split(','));
    }
    QByteArray expectedLog;
    for (int i = 0; i < c.kinds.size(); ++i) {
        ASSERT_EQ(records(*window, c.kinds[i]), rowsOf(stores[i])) << "kind " << c.kinds[i];
        expectColumnsFitted(grid(*window, c.kinds[i]));
        expectedLog +=
            logBlock(caption, {QStringLiteral("Downloaded %1 records").arg(c.counts[i]), c.completionLine});
    }
    EXPECT_EQ(logWithoutTimes(), expectedLog);
    saveGridShot(*window, findKind(*profile, c.kinds.first())->subTab, model);
    EXPECT_TRUE(window->messageList().first().startsWith(profile->kindEnd.countPosted +
                                                         QStringLiteral("%1 records ").arg(c.counts.last())))
        << window->messageList().first().toStdString();

    // Unattended save: no dialog, the scheduled folder, one number for all kinds.
    main.scheduled = true;
    press(*window, "ID_Save");
    main.scheduled = false;
    EXPECT_EQ(dialogs.shownCount, 0);
    QStringList paths;
    for (int k : c.kinds) {
        const RecordKind* kind = findKind(*profile, k);
        const QString path = folder->filePath(kSerial + kind->dataFileLetter + QStringLiteral("1.TXT"));
        paths << path;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QByteArray expected =
            profile->dataFileModelText.toLatin1() + "1.040" + kind->dataFileTag.toLatin1() + "\r\n";
        QStringList names = cellsOf(grid(*window, k)).first();
        expected += names.join(',').toLatin1() + "\r\n";
        for (const QStringList& row : records(*window, k))
            expected += row.join(',').toLatin1() + "\r\n";
        EXPECT_EQ(file.readAll(), expected);
    }

    // Each file loads into a new window's grid of its kind as it was saved.
    loaded = makeWindow(model);
    readSamplePrc(*loaded, model);
    for (int i = 0; i < c.kinds.size(); ++i) {
        dialogs.openAnswers << paths[i];
        press(*loaded, "ID_Load");
        EXPECT_EQ(cellsOf(grid(*loaded, c.kinds[i])), cellsOf(grid(*window, c.kinds[i])));
        expectColumnsFitted(grid(*loaded, c.kinds[i]));
        EXPECT_EQ(loaded->SSTab2()->currentIndex(), findKind(*profile, c.kinds[i])->subTab);
    }

    // Continue appends the records stored since.
    const QList<QByteArray> later = aksim::generateRecords({4, c.form.last(), 5000});
    ASSERT_TRUE(sim->appendRecords(int(c.kinds.size()) - 1, later));
    press(*window, "ID_Continue");
    EXPECT_EQ(records(*window, c.kinds.last()), rowsOf(stores.last() + later));
}

const QList<FamilyCase> kFamilyCases = {
    {"5120FRM",
     {0, 1},
     {"\"{date}\",{time},{i:5},{seq:6}", "{date},{time},{i},24.000"},
     {1043, 25},
     "Download completed"},
    {"5125",
     {0, 1, 2},
     {"{date},{time},{i},{seq:4}", "{date},{time},{i}", "{date},{time},1,2,3"},
     {12, 1002, 3},
     "Download completed"},
    {"6630",
     {0, 1, 2},
     {"{i},{time},{date},1.5", "{i},{time},{date},2.5,1", "{i},{time},{date}"},
     {7, 5, 1011},
     "Download Complete"},
    {"3310", {0}, {"{date},{time},0,0,{seq:16}"}, {1007}, "Download completed"},
    {"6610",
     {0, 1, 3},
     {"{date},{time},{i},1", "{date},{time},{i}", "{date},{time},Log {i}"},
     {1001, 8, 3},
     "Download completed"},
    {"3315", {0}, {"{date},{time},1.5,{i},{seq:4}"}, {1001}, "Download completed"},
    {"5130",
     {0, 1, 2},
     {"{i},C{seq:3},{date},{time}", "{date},{time},{i},1,2", "{date},{time},{i}"},
     {4, 1020, 6},
     "Download Completed "},
    {"5110",
     {0, 1},
     {"F{seq:4},{date},{time},{i},1,2,3,4,5", "{date},{time},{i},1,2,3,4,5,6,7"},
     {1010, 9},
     "Download Completed "}};

INSTANTIATE_TEST_SUITE_P(Families, RoundTrip, ::testing::ValuesIn(kFamilyCases),
                         [](const auto& info) { return std::string(info.param.model); });

struct FaultCase {
    const char* name;
    const char* model;
    QString kindTool;
    int stored;
    std::function<void(aksim::Simulator&)> inject;
    int arrived;          // rows in the grid afterwards
    QString posted;       // the newest message-list entry starts with it
    QStringList logLines; // the kind's block; empty: no block
    int astoCount = -1;   // -1: not counted
    bool rewound = true;  // false: the grid stays as it was
};

// Faults end every run, with the records that arrived before them and the texts of the
// window, and leave the window idle with its tabs enabled.
TEST_F(WindowDownloadTest, FaultsEndTheRunWithTheWindowsTexts) {
    const auto refuseReadsFrom = [](int first) {
        return [first](aksim::Simulator& sim) {
            aksim::Fault refuse;
            refuse.command = "ASTO";
            refuse.syntaxError = true;
            for (int request = first; request <= first + 12; ++request)
                sim.addFault(request, refuse);
        };
    };
    const auto silentFrom = [](int first) {
        return [first](aksim::Simulator& sim) {
            aksim::Fault silent;
            silent.noReply = true;
            for (int request = first; request <= first + 12; ++request)
                sim.addFault(request, silent);
        };
    };
    const QList<FaultCase> cases = {
        {"SE after productive reads",
         "5120FRM",
         "ID_FilterData",
         60,
         refuseReadsFrom(5),
         20,
         "Error During Download ",
         {"Downloaded 20 records", "Unknown Error During Download "}},
        {"silence after productive reads",
         "6630",
         "ID_SetPoint",
         60,
         silentFrom(6),
         30,
         "Communication Error ",
         {"Downloaded 30 records", "Time Out Error During Download "}},
        {"refused store select",
         "5120FRM",
         "ID_FilterData",
         60,
         [](aksim::Simulator& sim) {
             aksim::Fault refuse;
             refuse.command = "EREG";
             refuse.syntaxError = true;
             sim.addFault(1, refuse);
         },
         0,
         "Communication Error ",
         {},
         0,
         false},
        {"empty store",
         "3310",
         QString(),
         0,
         {},
         0,
         "Downloaded 0 records ",
         {"Downloaded 0 records", "Download completed"},
         5},
        {"empty store",
         "5120FRM",
         "ID_FilterData",
         0,
         {},
         0,
         "Downloaded 0 records ",
         {"Downloaded 0 records", "Download completed"},
         4},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.model);
        const QList<QByteArray> stored = aksim::generateRecords({c.stored, "{date},{time},{i},{seq:5}"});
        open(QString::fromLatin1(c.model), {stored}, {},
             c.kindTool.isEmpty() ? QStringList() : QStringList{c.kindTool});
        if (HasFatalFailure())
            return;
        control->setTimeOut(300);
        if (c.inject)
            c.inject(*sim);
        const QList<QStringList> before = records(*window, 0);
        press(*window, "ID_Start");

        EXPECT_TRUE(window->DownloadIdle);
        EXPECT_TRUE(window->SSTab1()->isTabEnabled(1));
        EXPECT_EQ(records(*window, 0), c.rewound ? rowsOf(stored.mid(0, c.arrived)) : before);
        EXPECT_TRUE(window->messageList().first().startsWith(c.posted))
            << window->messageList().first().toStdString();
        EXPECT_EQ(logWithoutTimes(),
                  c.logLines.isEmpty() ? QByteArray() : logBlock(window->Caption(), c.logLines));
        if (c.astoCount >= 0) {
            EXPECT_EQ(asto(), c.astoCount);
        }
        TearDown();
        SetUp();
    }
}

// Fault `fault` on the `read`-th read of stored records from now on (counted from 1).
void faultOnRead(aksim::Simulator& sim, int read, aksim::Fault fault) {
    fault.command = "ASTO";
    auto reads = std::make_shared<std::atomic<int>>(0);
    sim.setRequestObserver([&sim, reads, read, fault](const aksim::LoggedRequest& request) {
        if (request.command == QLatin1String("ASTO") && ++*reads == read - 1)
            sim.addFault(request.number + 1, fault);
    });
}

struct LostReplyCase {
    const char* model;
    QString kindTool; // empty: the one store of a mass monitor
    int store;        // the simulator's store that serves the kind
    bool readAgain;   // false: the window cannot step the kind's pointer back
};

// A read's reply lost in the middle of a store of 35 records (the third read left unanswered,
// answered for another station, or garbled), in one model of every family. Where the window
// can step the kind's pointer back, every record is in the grid, the saved file and the count
// exactly once; where it cannot, the kind is reported as timed out and the file keeps the
// records that arrived.
void PrintTo(const LostReplyCase& c, std::ostream* out) {
    *out << c.model << " " << c.kindTool.toStdString();
}

// One test per window and kind: each runs long on a busy machine.
class LostReply : public WindowDownloadTest, public ::testing::WithParamInterface<LostReplyCase> {};

TEST_P(LostReply, AReplyLostInTheMiddleOfAStoreLosesNoRecordWithoutAWord) {
    const LostReplyCase& c = GetParam();
    aksim::Fault unanswered;
    unanswered.noReply = true;
    aksim::Fault otherStation;
    otherStation.station = 5;
    aksim::Fault garbled;
    garbled.missingFields = 1;
    const QList<std::pair<const char*, aksim::Fault>> faults = {
        {"unanswered", unanswered}, {"for another station", otherStation}, {"garbled", garbled}};
    const QList<QByteArray> stored = aksim::generateRecords({35, "{date},{time},{i},{seq:5}"});
    for (const auto& [faultName, fault] : faults) {
        SCOPED_TRACE(std::string(c.model) + " " + c.kindTool.toStdString() + ", the read " + faultName);
        QList<QList<QByteArray>> stores(c.store + 1);
        stores[c.store] = stored;
        open(QString::fromLatin1(c.model), stores, {},
             c.kindTool.isEmpty() ? QStringList() : QStringList{c.kindTool});
        if (HasFatalFailure())
            return;
        SettledTime time; // replies in real time, silence timed out at once
        time.waiter.watch(sim.get());
        window->setInstrumentLink(
            std::make_unique<CountingLink>(std::make_unique<SondexLink>(*control), time.sent));
        faultOnRead(*sim, 3, fault);

        press(*window, "ID_Start");
        main.scheduled = true;
        press(*window, "ID_Save");
        main.scheduled = false;

        const int k = c.kindTool.isEmpty() ? 0 : [&] {
            for (const RecordKind& kind : profile->kinds)
                if (kind.kindTool == c.kindTool)
                    return kind.k;
            return -1;
        }();
        const RecordKind* kind = findKind(*profile, k);
        ASSERT_NE(kind, nullptr);
        const QList<QByteArray> arrived = c.readAgain ? stored : stored.mid(0, 20);
        EXPECT_EQ(records(*window, k), rowsOf(arrived));
        QFile file(folder->filePath(kSerial + kind->dataFileLetter + QStringLiteral("1.TXT")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QList<QByteArray> fileRecords;
        for (qsizetype i = 2; i + 1 < lines.size(); ++i)
            fileRecords << lines[i].chopped(1); // without its CR
        EXPECT_EQ(fileRecords, arrived);
        const QString count = QStringLiteral("Downloaded %1 records").arg(arrived.size());
        if (c.readAgain) {
            EXPECT_EQ(logWithoutTimes(),
                      logBlock(window->Caption(), {count, profile->kindEnd.completionLine}));
            EXPECT_TRUE(window->messageList().first().startsWith(
                profile->kindEnd.countPosted + QStringLiteral("%1 records ").arg(arrived.size())))
                << window->messageList().first().toStdString();
        } else {
            EXPECT_EQ(logWithoutTimes(),
                      logBlock(window->Caption(), {count, "Time Out Error During Download "}));
            EXPECT_TRUE(window->messageList().first().startsWith("Communication Error "))
                << window->messageList().first().toStdString();
        }
        // Read again: the pointer moved after the first read.
        bool steppedBack = false, read = false;
        for (const aksim::LoggedRequest& request : sim->requests()) {
            read |= request.command == QLatin1String("ASTO");
            steppedBack |= read && request.command == QLatin1String("SSTO");
        }
        EXPECT_EQ(steppedBack, c.readAgain);
        EXPECT_TRUE(window->DownloadIdle);
        TearDown();
        SetUp();
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, LostReply,
                         ::testing::Values(LostReplyCase{"3310", QString(), 0, true},
                                           LostReplyCase{"5120FRM", QStringLiteral("ID_FilterData"), 0, true},
                                           LostReplyCase{"5110", QStringLiteral("ID_FilterData"), 0, true},
                                           LostReplyCase{"5125", QStringLiteral("ID_IntervalData"), 1, true},
                                           LostReplyCase{"6630", QStringLiteral("ID_DataScreen"), 1, true},
                                           LostReplyCase{"6610", QStringLiteral("ID_CycleData"), 0, true},
                                           // The storage tools never reach the 6610's system log.
                                           LostReplyCase{"6610", QStringLiteral("ID_SystemLog"), 2, false}),
                         [](const auto& info) {
                             QString name = QString::fromLatin1(info.param.model);
                             if (!info.param.kindTool.isEmpty())
                                 name += QLatin1Char('_') + info.param.kindTool.mid(3);
                             return name.toStdString();
                         });

// A record wider than the column-name table: its columns beyond the table get empty names,
// and the download and its block complete.
TEST_F(WindowDownloadTest, ARecordOf120FieldsIsDownloadedWhole) {
    QByteArray wide = "01/05/2026,00:00:00";
    for (int f = 2; f < 120; ++f)
        wide += ',' + QByteArray::number(f);
    open(QStringLiteral("5120FRM"), {{wide, wide}}, {}, {QStringLiteral("ID_FilterData")});
    window->state().PrcHeaders.set(0, 100, QStringLiteral("Last"));
    press(*window, "ID_Start");

    const QList<QStringList> rows = cellsOf(grid(*window, 0));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1], rowsOf({wide}).first());
    EXPECT_EQ(rows[0].size(), 120);
    EXPECT_EQ(rows[0][100], "Last");
    EXPECT_EQ(rows[0][119], "");
    EXPECT_EQ(logWithoutTimes(), logBlock(window->Caption(), {"Downloaded 2 records", "Download completed"}));
}

// ID_Abort during the reads ends the run at once: the read on the wire ends without its
// records, the kind keeps what arrived before it and reports the abort, the next kind is not
// read.
TEST_F(WindowDownloadTest, AbortDuringTheReadsEndsTheRun) {
    const QList<QByteArray> filter = aksim::generateRecords({1500, "{date},{time},{i}"});
    const QList<QByteArray> interval = aksim::generateRecords({40, "{date},{time},{i},1"});
    open(QStringLiteral("5120FRM"), {filter, interval});
    struct {
        bool tabEnabled = true, copyEnabled = true, abortEnabled = false;
        QString count;
    } duringRun;
    QTimer watch;
    watch.setInterval(0);
    int rowsAtAbort = -1;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (grid(*window, 0).Rows() > 200) {
            watch.stop();
            rowsAtAbort = grid(*window, 0).Rows() - 1;
            // Meanwhile the other tabs and ID_Copy are locked, and the progress window counts.
            duringRun.tabEnabled = window->SSTab1()->isTabEnabled(1);
            duringRun.copyEnabled = window->ATB1()->tool(QStringLiteral("ID_Copy"))->enabled();
            duringRun.abortEnabled = window->ATB1()->tool(QStringLiteral("ID_Abort"))->enabled();
            if (const QLabel* count = window->findChild<QLabel*>(QStringLiteral("lblCount")))
                duringRun.count = count->text();
            window->pressTool(QStringLiteral("ID_Abort"));
        }
    });
    watch.start();
    press(*window, "ID_Start");

    EXPECT_TRUE(window->DownloadIdle);
    const QList<QStringList> arrived = records(*window, 0);
    ASSERT_EQ(arrived.size(), rowsAtAbort);
    ASSERT_LT(arrived.size(), 1500);
    EXPECT_EQ(arrived, rowsOf(filter.mid(0, arrived.size())));
    EXPECT_TRUE(window->messageList().first().startsWith("Download Aborted By User"));
    EXPECT_FALSE(duringRun.tabEnabled);
    EXPECT_FALSE(duringRun.copyEnabled);
    EXPECT_TRUE(duringRun.abortEnabled);
    EXPECT_TRUE(duringRun.count.endsWith(" Records downloaded")) << duringRun.count.toStdString();
    EXPECT_TRUE(window->SSTab1()->isTabEnabled(1));
    EXPECT_FALSE(window->ATB1()->tool(QStringLiteral("ID_Abort"))->enabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblCount")), nullptr); // released
    EXPECT_EQ(logWithoutTimes(),
              logBlock(window->Caption(), {QStringLiteral("Downloaded %1 records").arg(arrived.size()),
                                           "Download aborted by user"}));
    EXPECT_EQ(sim->registerValue(38), "1"); // the interval store was never selected
}

// Saves never replace a file unattended; an operator's save goes where the dialog says and
// starts there the next time.
TEST_F(WindowDownloadTest, SavesTakeTheNextNumberAndAnOperatorSaveUsesTheDialog) {
    const QList<QByteArray> stored = aksim::generateRecords({3, "{date},{time},{i}"});
    open(QStringLiteral("5120FRM"), {stored, stored});
    press(*window, "ID_Start");
    {
        QFile old(folder->filePath(QStringLiteral("12345I4.TXT")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("kept");
    }
    main.scheduled = true;
    press(*window, "ID_Save");
    press(*window, "ID_Save");
    main.scheduled = false;
    QStringList names = QDir(folder->path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names,
              (QStringList{"12345F5.TXT", "12345F6.TXT", "12345I4.TXT", "12345I5.TXT", "12345I6.TXT"}));
    QFile old(folder->filePath(QStringLiteral("12345I4.TXT")));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "kept");
    EXPECT_TRUE(window->state().LastSaveFolder.isEmpty());

    // Nothing is saved while the download graph is shown.
    window->selectTab(TabControl::Kinds, window->profile()->layout.graphSubTab);
    main.scheduled = true;
    press(*window, "ID_Save");
    main.scheduled = false;
    EXPECT_EQ(QDir(folder->path()).entryList(QDir::Files).size(), 5);
    window->selectTab(TabControl::Kinds, 0);

    // The operator: a dialog per kind with the kind's title, proposing the next name.
    QTemporaryDir chosen;
    main.folder.clear();
    window->state().LastSaveFolder = folder->path();
    dialogs.saveAnswers << chosen.filePath(QStringLiteral("filters.txt"));
    press(*window, "ID_Save"); // the second dialog is cancelled: the filter file stays
    ASSERT_EQ(dialogs.startedIn.size(), 2);
    EXPECT_EQ(dialogs.startedIn[0], folder->filePath(QStringLiteral("12345F7.TXT")));
    EXPECT_TRUE(QFileInfo(chosen.filePath(QStringLiteral("filters.txt"))).isFile());
    EXPECT_EQ(QDir(chosen.path()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(window->state().LastSaveFolder, chosen.path());
}

// Files the window refuses change nothing; a file of names only loads its names.
TEST_F(WindowDownloadTest, LoadRefusesForeignFilesAndTakesAnEmptySavedGrid) {
    open(QStringLiteral("5125"), {});
    const QString foreign = folder->filePath(QStringLiteral("other.TXT"));
    const QString namesOnly = folder->filePath(QStringLiteral("names.TXT"));
    const QString inputTagged = folder->filePath(QStringLiteral("input.TXT"));
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(foreign, "6630 1.050 S D\r\na,b\r\n1,2\r\n");
    write(namesOnly, "5125 1.040 I D\r\nDate,Time,Flow\r\n");

    dialogs.openAnswers << foreign;
    press(*window, "ID_Load");
    EXPECT_TRUE(window->messageList().first().startsWith("Not a 5125 data file "));
    EXPECT_EQ(window->SSTab2()->currentIndex(), 0);

    dialogs.openAnswers << namesOnly;
    press(*window, "ID_Load");
    EXPECT_EQ(window->SSTab2()->currentIndex(), 1);
    EXPECT_EQ(cellsOf(grid(*window, 1)), (QList<QStringList>{{"Date", "Time", "Flow"}}));

    // A 5120D has no grid for its input records: such a file is refused like a foreign one.
    loaded = makeWindow(QStringLiteral("5120D"));
    const QList<QStringList> filterGrid = cellsOf(*loaded->G1(0));
    write(inputTagged, "5120D 1.300 P D\r\nDate,Time\r\n1,2\r\n");
    dialogs.openAnswers << inputTagged;
    press(*loaded, "ID_Load");
    EXPECT_TRUE(loaded->messageList().first().startsWith("Not a 5120D data file "));
    EXPECT_EQ(loaded->SSTab2()->currentIndex(), 0);
    EXPECT_EQ(cellsOf(*loaded->G1(0)), filterGrid);
}

// An older file (no names line) reloads the register list and the column names from the PRC
// file its line 1 names only when that file is there; its records load either way. A title
// line reloads nothing.
TEST_F(WindowDownloadTest, OlderFilesReloadTheNamedPrcFileOnlyWhenItExists) {
    open(QStringLiteral("5120FRM"), {});
    const QString prc = platform::programFile(QStringLiteral("VQ5120FRM9.876"));
    {
        QFile file(prc);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[PRC List]\r\nMass\r\nFlow\r\n[End PRC List]\r\n[Filter Data]\r\nStart\r\nStop\r\nID\r\n"
                   "[End Filter Data]\r\n[Interval Data]\r\nDate\r\n[End Interval Data]\r\n");
    }
    struct OlderCase {
        const char* lineOne;
        QString version;   // PrcVersion afterwards
        QStringList names; // the names row afterwards
        QStringList registers;
        int firstRecordLine = 2;
    };
    const QList<OlderCase> cases = {
        {"5120 9.875 F", "1.04", {"", "", ""}, {}}, // no such PRC file: nothing reloaded
        // A title line names no version; its " D" makes line 2 the names line.
        {"Filter Data", "1.04", {"", "", ""}, {}, 3},
        {"5120 9.876 F", "9.876", {"Start", "Stop", "ID"}, {"Mass", "Flow"}},
    };
    for (const OlderCase& c : cases) {
        SCOPED_TRACE(c.lineOne);
        const QString path = folder->filePath(QStringLiteral("older.TXT"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(c.lineOne) + "\r\n1,2,3\r\n4,5,6\r\n");
        file.close();
        dialogs.openAnswers << path;
        press(*window, "ID_Load");
        const QList<QStringList> records{{"1", "2", "3"}, {"4", "5", "6"}};
        EXPECT_EQ(cellsOf(grid(*window, 0)),
                  QList<QStringList>{c.names} + records.mid(c.firstRecordLine - 2));
        EXPECT_EQ(window->state().PrcVersion, c.version);
        QStringList registers;
        for (int i = 0; i < window->List1()->ListCount(); ++i)
            registers << window->List1()->List(i);
        EXPECT_EQ(registers, c.registers);
    }
    QFile::remove(prc);
}

} // namespace

namespace {

// The command words the instrument received from request `from` on.
QStringList commandsFrom(const aksim::Simulator& sim, qsizetype from) {
    QStringList words;
    const QList<aksim::LoggedRequest> requests = sim.requests();
    for (qsizetype i = from; i < requests.size(); ++i)
        words << requests[i].command;
    return words;
}

// ID_Start pressed while the key pad's screen poll waits for its reply: the download starts
// once the poll has ended, and every record of every kind arrives.
TEST_F(WindowDownloadTest, StartPressedDuringAScreenPollRunsAfterItAndReadsEveryRecord) {
    const QList<QList<QByteArray>> stores = {aksim::generateRecords({45, "{date},{time},{i},{seq:4}"}),
                                             aksim::generateRecords({12, "{date},{time},{i}"}),
                                             aksim::generateRecords({3, "{date},{time},1,2,3"})};
    open(QStringLiteral("5125"), stores);
    ASSERT_TRUE(window->keypadScreen().ScreenPoll());
    ASSERT_TRUE(control->requestPending());
    // A tick of the poll in the middle of the run waits for its end.
    bool tickTaken = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (grid(*window, 0).Rows() > 10) {
            watch.stop();
            tickTaken = window->keypadScreen().ScreenPoll();
        }
    });
    watch.start();
    press(*window, "ID_Start");

    EXPECT_TRUE(tickTaken);
    const QStringList words = commandsFrom(*sim, 0);
    const qsizetype select = words.indexOf(QStringLiteral("EREG"));
    const qsizetype lastRead = words.lastIndexOf(QStringLiteral("ASTO"));
    ASSERT_GT(select, 0) << words.join(' ').toStdString();
    EXPECT_FALSE(words.mid(select, lastRead - select).contains(QStringLiteral("SCRF")))
        << words.join(' ').toStdString();
    EXPECT_TRUE(words.mid(lastRead).contains(QStringLiteral("SCRF"))) << words.join(' ').toStdString();
    for (int k = 0; k < stores.size(); ++k)
        EXPECT_EQ(records(*window, k), rowsOf(stores[k])) << "kind " << k;
    for (const QString& message : window->messageList())
        EXPECT_FALSE(message.startsWith(QStringLiteral("Communication"))) << message.toStdString();
    EXPECT_TRUE(window->DownloadIdle);
}

// ID_Abort, then ID_Start, while a read is on the wire: the aborted run ends at the abort and
// writes its report, the new one starts after it and reads the whole store again.
TEST_F(WindowDownloadTest, StartAfterAbortWaitsForTheAbortedRunsReport) {
    const QList<QByteArray> filter = aksim::generateRecords({600, "{date},{time},{i}"});
    open(QStringLiteral("5120FRM"), {filter}, {}, {QStringLiteral("ID_FilterData")});
    const QString caption = window->Caption();
    struct {
        int selects = 0;
        bool idle = true;
        QByteArray log;
        int rows = -1;
    } atSecondRun;
    QObject::connect(control.get(), &sondex::VQSondex::requestStarted, window.get(), [&](int command) {
        if (command == sondex::akEREG && ++atSecondRun.selects == 2) {
            atSecondRun.idle = window->DownloadIdle;
            atSecondRun.log = logWithoutTimes();
            atSecondRun.rows = int(records(*window, 0).size());
        }
    });
    QTimer watch;
    watch.setInterval(0);
    int rowsAtAbort = -1;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (grid(*window, 0).Rows() > 100) {
            watch.stop();
            ASSERT_TRUE(control->requestPending());
            rowsAtAbort = grid(*window, 0).Rows() - 1;
            window->pressTool(QStringLiteral("ID_Abort"));
            window->pressTool(QStringLiteral("ID_Start"));
        }
    });
    watch.start();
    press(*window, "ID_Start");

    ASSERT_EQ(atSecondRun.selects, 2);
    EXPECT_FALSE(atSecondRun.idle);
    ASSERT_EQ(atSecondRun.rows, rowsAtAbort);
    ASSERT_LT(atSecondRun.rows, 600);
    const QByteArray aborted = logBlock(
        caption, {QStringLiteral("Downloaded %1 records").arg(atSecondRun.rows), "Download aborted by user"});
    EXPECT_EQ(atSecondRun.log, aborted);
    EXPECT_EQ(records(*window, 0), rowsOf(filter));
    EXPECT_EQ(logWithoutTimes(),
              aborted + logBlock(caption, {"Downloaded 600 records", "Download completed"}));
    EXPECT_TRUE(window->DownloadIdle);
}

// The window destroyed (the program ends) or its line lost while a read is on the wire: the
// run ends at that read and nothing more goes out; the next request the instrument sees is
// the select of the next download, which reads every record.
TEST_F(WindowDownloadTest, AWindowGoneOrALineLostDuringARunSendsNothingMore) {
    const QList<QByteArray> filter = aksim::generateRecords({300, "{date},{time},{i}"});
    for (const bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "line lost");
        open(QStringLiteral("5120FRM"), {filter}, {}, {QStringLiteral("ID_FilterData")});
        if (HasFatalFailure())
            return;
        // What was written up to the end is counted where it is written: the simulator logs a
        // frame on its own thread, and may not have read the last one yet.
        qsizetype written = sim->requests().size();
        QObject::connect(control.get(), &sondex::VQSondex::requestStarted, control.get(), [&] { ++written; });
        qsizetype sentAtEnd = -1;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (grid(*window, 0).Rows() <= 50)
                return;
            watch.stop();
            if (destroyed)
                window.reset();
            else
                window->requests().lineLost();
            sentAtEnd = written;
        });
        watch.start();
        ASSERT_TRUE(window->pressTool(QStringLiteral("ID_Start")));
        ASSERT_TRUE(waitUntil([&] { return sentAtEnd >= 0; }, 60000));
        if (destroyed) {
            window = makeWindow(QStringLiteral("5120FRM"), {QStringLiteral("ID_FilterData")});
            window->setInstrumentLink(std::make_unique<SondexLink>(*control));
        } else {
            EXPECT_TRUE(window->DownloadIdle);
            EXPECT_TRUE(window->SSTab1()->isTabEnabled(1));
        }
        press(*window, "ID_Start");
        const QStringList after = commandsFrom(*sim, sentAtEnd);
        EXPECT_EQ(after.value(0), QStringLiteral("EREG")) << after.join(' ').toStdString();
        EXPECT_EQ(records(*window, 0), rowsOf(filter));
        TearDown();
        SetUp();
    }
}

} // namespace
