// Real 6610 and 6650 windows identified by the simulator over a pseudo-terminal, then used as
// an operator would: the download of every kind, the data files saved and loaded, the storage
// pointers, the Refresh button, the window built from a chosen PRC file, and an unattended
// run as the scheduler drives it.
#include "support/taskrun.h"
#include "windows/framework/display/displayfixture.h"

#include "aksim/aksim.h"
#include "aksim/graphic/monobitmap.h"
#include "app/prcfilechooser.h"
#include "app/programstate.h"
#include "connections/scheduledwindow.h"
#include "connections/scheduleprofile.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/graph/plotgraph.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/line/serialline.h"
#include "platform/toolbar/toolbarhost.h"
#include "platform/waiter.h"
#include "protocol/screens/screenssimulated.h"
#include "protocol/vqsondex.h"
#include "windows/framework/profile/downloadlog.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/screen/simwindow.h"
#include "windows/framework/simrequests.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <utility>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::putPrcFiles;

namespace {

// The window's pauses are counted, not waited; the protocol control's waits run as in the
// program.
struct PauseCountingClock : platform::Clock {
    QList<int> pauses;
    QDateTime now() const override { return platform::Clock::production().now(); }
    double seconds() const override { return platform::Clock::production().seconds(); }
    void callAfter(int ms, QObject* context, std::function<void()> call) override {
        if (qobject_cast<sondex::VQSondex*>(context)) {
            platform::Clock::production().callAfter(ms, context, std::move(call));
            return;
        }
        if (ms > 0)
            pauses << ms;
        platform::Clock::production().callAfter(0, context, std::move(call));
    }
};

QString sample(const QString& model) {
    return model == u"6650" ? QStringLiteral("VQ6650N1.200") : QStringLiteral("VQ66101.100");
}

class ContinuousWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setMainWindowLink(&main);
        app::InitPlotColors();
        main.folder = saveFolder.path();
        QFile::remove(logPath());
    }
    void TearDown() override {
        window.reset();
        line.reset();
        sim.reset();
        setMainWindowLink(nullptr);
    }
    static QString logPath() { return platform::programFile(kDownloadLogName); }

    // A window of `model` on its simulator, whose scenario `vary` may change, with the
    // model's PRC file alone in the program folder; Display has run when `display` is set.
    void open(const QString& model, const std::function<void(aksim::Scenario&)>& vary = {},
              bool display = true) {
        window.reset();
        line.reset();
        sim.reset();
        putPrcFiles(sample(model), {sample(model)});
        aksim::Scenario scenario = talvex::testing::scenarioOf(model);
        QString error;
        if (vary)
            vary(scenario);
        sim = std::make_unique<aksim::Simulator>(scenario);
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
        window.reset(createInstrumentWindow(model));
        ASSERT_NE(window, nullptr);
        platform::SerialLine* own = window->SaxComm2();
        own->setSettings(QStringLiteral("9600,n,8,1"));
        own->setCommport(sim->slaveDevice());
        own->setRThreshold(1);
        own->setPortOpen(true);
        ASSERT_TRUE(own->PortOpen());
        window->VQSondex1()->CommControl(own);
        main.current = std::make_shared<talvex::testing::TestItem>("K1", "Roof", model);
        if (display) {
            EXPECT_TRUE(talvex::testing::displayWindow(*window));
            ASSERT_FALSE(window->DisplayFailed);
        }
        from = int(sim->requests().size());
    }
    // The requests since open() or the last call.
    QStringList sent() {
        const QStringList all = talvex::testing::receivedRequests(*sim);
        const QStringList since = all.mid(from);
        from = int(all.size());
        return since;
    }
    // ID_Start with its pauses counted, not waited; the pauses it made.
    QList<int> startDownload() {
        PauseCountingClock clock;
        platform::ClockSeam::Override useClock(clock);
        press("ID_Start");
        EXPECT_TRUE(talvex::testing::waitForToolWork(*window));
        return clock.pauses;
    }
    void press(const char* id) { ASSERT_TRUE(window->pressTool(QString::fromLatin1(id))) << id; }
    platform::Tool* tool(const char* id) const { return window->ATB1()->tool(QString::fromLatin1(id)); }
    // Only `kindTool` selected, ID_All included among the released.
    void selectOnly(const QString& kindTool) {
        tool("ID_All")->setState(0);
        for (const RecordKind& kind : window->profile()->kinds)
            if (platform::Tool* t = window->ATB1()->tool(kind.kindTool))
                t->setState(0);
        ASSERT_TRUE(window->pressTool(kindTool));
        talvex::testing::settleWindows();
    }
    QStringList entriesStartingWith(const QString& start) const {
        QStringList found;
        for (const QString& entry : window->messageList())
            if (entry.startsWith(start))
                found << entry;
        return found;
    }

    talvex::testing::TestMainWindow main;
    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxSeam::Override useBoxes{boxes};
    platform::ScriptedDialogs dialogs;
    platform::DialogSeam::Override useDialogs{dialogs};
    QTemporaryDir saveFolder;
    std::unique_ptr<aksim::Simulator> sim;
    std::unique_ptr<platform::SerialLine> line;
    std::unique_ptr<InstrumentWindow> window;
    int from = 0;
};

QStringList downloadOf(int storePrc, int kind, int reads) {
    QStringList requests{QStringLiteral("EREG %1 %2").arg(storePrc).arg(kind), QStringLiteral("SSTO B")};
    for (int i = 0; i < reads; ++i)
        requests << QStringLiteral("ASTO 10");
    return requests;
}

// ID_All and Start fetch every kind from its first record: the 6610 its three kinds with a
// report block each, the 6650 its five kinds with a pause after each rewind and no block.
// Each kind's end is listed with its record count.
TEST_F(ContinuousWindow, StartDownloadsEveryKindOfTheModel) {
    struct Case {
        const char* model;
        int storePrc;
        QList<int> kinds;
        QList<int> reads;
        int requests;
        bool writesReport;
    };
    const Case cases[] = {{"6610", 158, {0, 1, 3}, {7, 8, 8}, 29, true},
                          {"6650", 127, {0, 1, 2, 3, 4}, {7, 8, 8, 8, 8}, 49, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const QString model = QString::fromLatin1(c.model);
        QFile::remove(logPath());
        open(model);
        if (HasFatalFailure())
            return;
        const QList<int> pauses = startDownload();
        EXPECT_TRUE(window->DownloadIdle);

        QStringList expected;
        for (int i = 0; i < c.kinds.size(); ++i)
            expected << downloadOf(c.storePrc, c.kinds[i], c.reads[i]);
        const QStringList requests = sent();
        EXPECT_EQ(requests.size(), c.requests);
        EXPECT_EQ(requests, expected);
        EXPECT_EQ(pauses, c.writesReport ? QList<int>() : QList<int>(5, 2000));

        QStringList counts;
        for (int i = 0; i < c.kinds.size(); ++i) {
            const int stored = int(sim->scenario().stores[i].records.size());
            EXPECT_EQ(window->G1(c.kinds[i])->Rows(), stored + 1) << "kind " << c.kinds[i];
            counts.prepend(QStringLiteral("Down loaded %1 records ").arg(stored));
        }
        QStringList listed = entriesStartingWith(QStringLiteral("Down loaded "));
        for (QString& entry : listed)
            entry.truncate(entry.indexOf(u"records ") + 8);
        EXPECT_EQ(listed, counts);

        QFile log(logPath());
        const QByteArray text = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        EXPECT_EQ(text.count("Download completed\r\n"), c.writesReport ? 3 : 0);
        EXPECT_EQ(text.count("[End Download Report for "), c.writesReport ? 3 : 0);
    }
}

// Save offers one file per kind named by serial, letter and number with the PRC name the
// instrument matches in line 1; each file loads back into a new window. A 6650 refuses the
// 6610's system log, and the 6610 the kinds of its form it does not use.
TEST_F(ContinuousWindow, SavedFilesLoadBackAndForeignFilesAreRefused) {
    struct Case {
        const char* model;
        QList<int> kinds;
        QStringList names;
        QString lineOne;
    };
    const Case cases[] = {
        {"6610", {0, 1, 3}, {"66102C1.TXT", "66102L1.TXT", "66102S1.TXT"}, "6610 VQ66101.100 C D"},
        {"6650",
         {0, 1, 2, 3, 4},
         {"66507C1.TXT", "66507L1.TXT", "66507F1.TXT", "66507A1.TXT", "66507Q1.TXT"},
         "6650 VQ6650N1.200 C D"},
    };
    QString systemLog6610;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const QString model = QString::fromLatin1(c.model);
        open(model);
        if (HasFatalFailure())
            return;
        startDownload();
        dialogs = platform::ScriptedDialogs();
        for (const QString& name : c.names)
            dialogs.saveAnswers << saveFolder.filePath(model + name);
        press("ID_Save");
        talvex::testing::settleWindows();
        QStringList offered;
        for (const QString& start : dialogs.startedIn)
            offered << QFileInfo(start).fileName();
        EXPECT_EQ(offered, c.names);
        QFile first(saveFolder.filePath(model + c.names[0]));
        ASSERT_TRUE(first.open(QIODevice::ReadOnly));
        EXPECT_EQ(first.readLine(), c.lineOne.toLatin1() + "\r\n");
        if (model == u"6610")
            systemLog6610 = saveFolder.filePath(model + c.names[2]);

        std::unique_ptr<InstrumentWindow> loaded(createInstrumentWindow(model));
        for (int i = 0; i < c.names.size(); ++i) {
            const RecordKind& kind = *findKind(*window->profile(), c.kinds[i]);
            dialogs.openAnswers << saveFolder.filePath(model + c.names[i]);
            ASSERT_TRUE(loaded->pressTool("ID_Load"));
            talvex::testing::settleWindows();
            const platform::RecordGrid& grid = *loaded->G1(kind.grid);
            EXPECT_EQ(grid.Rows(), window->G1(kind.grid)->Rows()) << kind.caption.toStdString();
            EXPECT_EQ(grid.TextMatrix(grid.Rows() - 1, 0),
                      window->G1(kind.grid)->TextMatrix(grid.Rows() - 1, 0));
        }
        EXPECT_TRUE(entriesStartingWith("Not a ").isEmpty());

        if (model == u"6650") {
            dialogs.openAnswers << systemLog6610;
            ASSERT_TRUE(loaded->pressTool("ID_Load"));
            talvex::testing::settleWindows();
            EXPECT_TRUE(loaded->messageList().value(0).startsWith("Not a 6650 data file "));
        }
    }

    // Files of the kinds the 6610 does not use, by tag and by title line.
    open("6610", {}, false);
    for (const char* lineOne : {"6610 VQ66101.100 F D", "6610 VQ66101.100 Q D", "6610 VQ66101.100 A D",
                                "Flash Data", "Aqueous Data", "Audit Data"}) {
        SCOPED_TRACE(lineOne);
        const QString path = saveFolder.filePath("foreign.TXT");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(lineOne) + "\r\nDate,Time\r\n1,2\r\n");
        file.close();
        dialogs.openAnswers << path;
        const QList<int> rows = {window->G1(2)->Rows(), window->G1(4)->Rows(), window->G1(5)->Rows()};
        press("ID_Load");
        talvex::testing::settleWindows();
        EXPECT_TRUE(window->messageList().value(0).startsWith("Not a 6610 data file "));
        EXPECT_EQ((QList<int>{window->G1(2)->Rows(), window->G1(4)->Rows(), window->G1(5)->Rows()}), rows);
    }

    // An older file (no " D"): no names line, and nothing taken from its line 1.
    window->state().PrcVersion = QStringLiteral("1.100");
    const QString older = saveFolder.filePath("older.TXT");
    QFile file(older);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("6610 2.000 C\r\n7,8\r\n");
    file.close();
    dialogs.openAnswers << older;
    press("ID_Load");
    talvex::testing::settleWindows();
    EXPECT_EQ(window->G1(0)->Rows(), 2);
    EXPECT_EQ(window->G1(0)->TextMatrix(1, 1), "8");
    EXPECT_EQ(window->state().PrcVersion, "1.100");
}

// The Storage Pointers sub-tab reads the shown kinds' records; a storage tool with ID_All
// acts on every storage kind; Step Forward " 10 " steps one kind and goes back one.
TEST_F(ContinuousWindow, StoragePointers) {
    struct Case {
        const char* model;
        int storePrc;
        QStringList kindTools;
        int tabRequests;
        int allRequests;
    };
    const Case cases[] = {
        {"6610", 158, {"ID_CycleData", "ID_DataLogger"}, 6, 8},
        {"6650",
         127,
         {"ID_CycleData", "ID_DataLogger", "ID_FlashData", "ID_AuditData", "ID_AqueousData"},
         15,
         20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const QString model = QString::fromLatin1(c.model);
        open(model);
        if (HasFatalFailure())
            return;
        window->SSTab2()->setCurrentIndex(6);
        talvex::testing::settleWindows();
        QStringList tabRead;
        for (int k = 0; k < c.kindTools.size(); ++k)
            tabRead << QStringLiteral("EREG %1 %2").arg(c.storePrc).arg(k) << "ASTO 1"
                    << "SSTO -1";
        EXPECT_EQ(sent(), tabRead);
        EXPECT_EQ(tabRead.size(), c.tabRequests);
        EXPECT_TRUE(window->controls().RecData.value(0)->text().endsWith("\r\n"));

        ASSERT_EQ(tool("ID_All")->state(), 1);
        press("ID_MoveFirst");
        talvex::testing::settleWindows();
        EXPECT_EQ(sent().size(), c.allRequests);

        tool("ID_Step")->setText(QStringLiteral("10")); // its list entry: the combo takes no typing
        for (int k = 0; k < c.kindTools.size(); ++k) {
            SCOPED_TRACE(k);
            selectOnly(c.kindTools[k]);
            press("ID_StepForward");
            talvex::testing::settleWindows();
            EXPECT_EQ(sent(), (QStringList{QStringLiteral("EREG %1 %2").arg(c.storePrc).arg(k), "SSTO 10",
                                           "ASTO 1", "SSTO -1"}));
            // From the first record: ten on, the record shown, one back.
            EXPECT_EQ(sim->storePointer(k), 10);
        }
    }
}

// Refresh asks for the whole screen with the screen timer stopped meanwhile; the Key Pad
// area then shows the simulator's picture pixel for pixel.
TEST_F(ContinuousWindow, RefreshShowsTheWholeScreen) {
    open("6610");
    if (HasFatalFailure())
        return;
    window->show();
    window->SSTab1()->setCurrentIndex(3);
    talvex::testing::settleWindows();
    ASSERT_TRUE(window->Timer2()->isActive());
    sent(); // what the timer's ticks asked so far is not the Refresh's
    bool tickingDuringWait = true;
    // Runs at the first event pass of the request's wait.
    QTimer::singleShot(0, window.get(), [&] { tickingDuringWait = window->Timer2()->isActive(); });
    window->controls().cmdRefresh->click();
    talvex::testing::settleWindows();
    EXPECT_EQ(sent(), QStringList{"SCRF"});
    EXPECT_FALSE(tickingDuringWait);
    EXPECT_TRUE(window->Timer2()->isActive());
    window->Timer2()->stop();
    aksim::MonoBitmap picture;
    ASSERT_TRUE(aksim::MonoBitmap::fromSettings(sim->scenario().screen, &picture));
    EXPECT_EQ(screentest::rowsDifferingFrom(*window->VQSondex1(), picture), QList<int>());
}

// Calls `shown` at the first Show event of the watched window.
class ShowWatch : public QObject {
public:
    explicit ShowWatch(std::function<void()> shown) : m_shown(std::move(shown)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && m_shown)
            std::exchange(m_shown, nullptr)();
        return false;
    }

private:
    std::function<void()> m_shown;
};

QShortcut* shortcutOf(InstrumentWindow& window, const QKeySequence& key) {
    for (QShortcut* shortcut : window.findChildren<QShortcut*>())
        if (shortcut->key() == key)
            return shortcut;
    return nullptr;
}

// The chooser, once it is up, picks `name` with OK, or is cancelled when `name` is empty.
void answerChooser(const QString& name, bool* shown) {
    QTimer::singleShot(0, [name, shown] {
        app::PrcFileChooser* chooser = app::loadedPrcFileChooser();
        if (!chooser || !chooser->isVisible())
            return;
        *shown = true;
        if (name.isEmpty()) {
            chooser->Cancel->click();
            return;
        }
        chooser->PRCCombo->setCurrentIndex(chooser->PRCCombo->findText(name));
        chooser->OKButton->click();
    });
}

// A 6650 opened without a line fails to identify; F5 and a chosen file give it the register
// views and the kinds' column names without a request, once, however often it is built;
// every other tool stays dead. On an identified window F5 does nothing.
TEST_F(ContinuousWindow, The6650BuiltFromAChosenPrcFile) {
    putPrcFiles(sample("6650"), {sample("6650")});
    QFile::copy(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc/VQ6650S1.200"),
                platform::programFile("VQ6650S1.200"));
    delete app::loadedPrcFileChooser();

    std::unique_ptr<InstrumentWindow> failed(createInstrumentWindow("6650"));
    failed->DisplayOnly = true;
    main.current = std::make_shared<talvex::testing::TestItem>("K2", "Yard", "6650");
    {
        platform::FakeClock clock;
        platform::ClockSeam::Override useClock(clock);
        platform::FakeClockWaiter waiter(clock);
        platform::WaiterSeam::Override useWaiter(waiter);
        EXPECT_TRUE(talvex::testing::displayWindow(*failed));
    }
    ASSERT_TRUE(failed->DisplayFailed);
    EXPECT_EQ(boxes.lastText(), "Unable to Communicate with Instrument");
    const QString caption = failed->Caption();
    const QStringList statuses = main.statuses;

    QShortcut* f5 = shortcutOf(*failed, QKeySequence(Qt::Key_F5));
    ASSERT_NE(f5, nullptr);
    bool shown = false;
    answerChooser(QString(), &shown); // Cancel: nothing built, nothing listed
    emit f5->activated();
    EXPECT_TRUE(shown);
    EXPECT_EQ(failed->List1()->ListCount(), 0);
    EXPECT_TRUE(failed->messageList().isEmpty());

    const platform::PlotGraph& plots = *failed->controls().CWGraph1;
    for (int use = 1; use <= 2; ++use) {
        SCOPED_TRACE(use);
        shown = false;
        answerChooser(QStringLiteral("VQ6650S1.200"), &shown);
        emit f5->activated();
        EXPECT_TRUE(shown);
        EXPECT_EQ(failed->List1()->ListCount(), 129);
        EXPECT_EQ(failed->controls().List4->ListCount(), 129);
        EXPECT_EQ(failed->Grid1()->Rows(), 130);
        ASSERT_EQ(plots.plotCount(), 129);
        for (int i : {0, 13, 14, 128}) {
            EXPECT_FALSE(plots.plot(i + 1)->isVisible());
            EXPECT_EQ(plots.plot(i + 1)->color(), app::PlotColors[size_t(i % 14)]) << i;
        }
        const QList<int> columns = {7, 7, 7, 4, 5};
        for (int k = 0; k < 5; ++k) {
            const platform::RecordGrid& grid = *failed->G1(k);
            EXPECT_EQ(grid.Cols(), columns[k]) << k;
            EXPECT_EQ(grid.Rows(), 1) << k;
            for (int col = 0; col < grid.Cols(); ++col)
                EXPECT_FALSE(grid.TextMatrix(0, col).isEmpty()) << k << ',' << col;
        }
        EXPECT_TRUE(failed->messageList().isEmpty());
    }
    EXPECT_EQ(failed->G1(0)->TextMatrix(0, 0), failed->state().PrcHeaders.at(0, 0));
    EXPECT_EQ(failed->Caption(), caption);
    EXPECT_EQ(main.statuses, statuses);
    for (const char* id : {"ID_Start", "ID_Copy", "ID_Clear", "ID_MoveFirst", "ID_UpdateRegisters"})
        ASSERT_TRUE(failed->pressTool(id));
    EXPECT_EQ(failed->G1(0)->Cols(), 7);
    EXPECT_TRUE(failed->DownloadIdle);

    // A section without lines: its grid gets no columns and the others are built.
    QFile original(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc/VQ6650S1.200"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray text = original.readAll();
    const qsizetype start = text.indexOf("[Flash Data]");
    const qsizetype end = text.indexOf("[End Flash Data]");
    text.remove(start + 14, end - start - 14); // "[Flash Data]\r\n" stays
    QFile empty(platform::programFile("VQ6650S9.000"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write(text);
    empty.close();
    delete app::loadedPrcFileChooser();
    answerChooser(QStringLiteral("VQ6650S9.000"), &shown);
    emit f5->activated();
    EXPECT_EQ(failed->G1(2)->Cols(), 0);
    EXPECT_EQ(failed->G1(3)->Cols(), 4);
    EXPECT_EQ(failed->List1()->ListCount(), 129);
    QFile::remove(platform::programFile("VQ6650S9.000"));

    // No 6650 file at all: no chooser, the tool's failure listed, the views kept.
    putPrcFiles(sample("6610"), {sample("6610")});
    delete app::loadedPrcFileChooser();
    shown = false;
    answerChooser(QStringLiteral("VQ6650S1.200"), &shown);
    emit f5->activated();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_TRUE(failed->messageList().value(0).startsWith("No 6650 PRC file in the program folder "));
    EXPECT_EQ(failed->List1()->ListCount(), 129);

    // An identified window: no dialog, nothing changed, no request.
    open("6650");
    if (HasFatalFailure())
        return;
    const int registers = window->List1()->ListCount();
    shown = false;
    answerChooser(QStringLiteral("VQ6650S1.200"), &shown);
    emit shortcutOf(*window, QKeySequence(Qt::Key_F5))->activated();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(window->List1()->ListCount(), registers);
    EXPECT_EQ(window->controls().CWGraph1->plotCount(), registers);
    EXPECT_TRUE(sent().isEmpty());
    delete app::loadedPrcFileChooser();
}

// While the 6650's Display waits for the serial number it is shown already; a tool pressed
// then does nothing, and a sub-tab chosen then takes effect when Display ends.
TEST_F(ContinuousWindow, The6650IgnoresToolsAndHoldsTabsUntilDisplayEnds) {
    open(
        "6650",
        [](aksim::Scenario& s) {
            aksim::Fault slow;
            slow.command = "AREG";
            slow.delayMs = 300;
            s.faults << slow;
        },
        false);
    if (HasFatalFailure())
        return;
    bool pressedWhileShown = false;
    bool storageBar = true;
    // Once the window has shown itself, at the next event pass of Display's waits.
    ShowWatch watch([&] {
        QTimer::singleShot(0, window.get(), [&] {
            pressedWhileShown = window->isVisible();
            window->SSTab2()->setCurrentIndex(6);
            storageBar = window->ATB1()->barVisible("Storage");
            window->pressTool(QStringLiteral("ID_Start"));
        });
    });
    window->installEventFilter(&watch);
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    talvex::testing::settleWindows();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pressedWhileShown);
    EXPECT_FALSE(window->DisplayFailed);
    QStringList storageRead;
    for (int k = 0; k < 5; ++k)
        storageRead << QStringLiteral("EREG 127 %1").arg(k) << "ASTO 1"
                    << "SSTO -1";
    EXPECT_EQ(sent(), QStringList({"AKID", "LCFG", "AREG 2"}) + storageRead);
    EXPECT_EQ(window->G1(0)->Rows(), 1);
    // No download ran; the sub-tab's tool bar and storage lines came when Display ended.
    EXPECT_TRUE(window->messageList().isEmpty());
    EXPECT_FALSE(storageBar);
    EXPECT_TRUE(window->ATB1()->barVisible("Storage"));
    EXPECT_FALSE(window->ATB1()->barVisible("Down Load"));
    EXPECT_TRUE(window->controls().RecData.value(0)->text().endsWith("\r\n"));
}

// An unattended run as the scheduler drives it: the kinds chosen, Start, Save into the
// schedule's folder without a dialog; the 6610 writes its report blocks, the 6650 none.
TEST_F(ContinuousWindow, ScheduledRunPerModel) {
    struct Case {
        const char* model;
        QStringList files;
        int blocks;
    };
    const Case cases[] = {
        {"6610", {"66102C1.TXT", "66102L1.TXT", "66102S1.TXT"}, 3},
        {"6650", {"66507A1.TXT", "66507C1.TXT", "66507F1.TXT", "66507L1.TXT", "66507Q1.TXT"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const QString model = QString::fromLatin1(c.model);
        QFile::remove(logPath());
        QTemporaryDir folder;
        main.folder = folder.path();
        main.scheduled = true;
        open(model);
        if (HasFatalFailure())
            return;
        PauseCountingClock clock;
        platform::ClockSeam::Override useClock(clock);
        dialogs = platform::ScriptedDialogs();
        std::unique_ptr<connections::ScheduledWindow> driven = connections::driveWindow(window.get());
        ASSERT_NE(driven, nullptr);
        driven->setDownloadTab(0);
        driven->setKindTab(0);
        const app::ScheduleProfile* profile = connections::scheduleProfile(model);
        ASSERT_NE(profile, nullptr);
        for (int tab : profile->clearTabs) {
            driven->setKindTab(tab);
            driven->pressTool(QStringLiteral("ID_Clear"), [] {});
            talvex::testing::settleWindows();
        }
        for (const char* kindTool : profile->kindTools)
            if (kindTool)
                driven->pressTool(QString::fromLatin1(kindTool), [] {});
        driven->pressTool(QStringLiteral("ID_Start"), [] {});
        EXPECT_TRUE(talvex::testing::waitForToolWork(*window));
        driven->setInitDir(folder.path());
        driven->pressTool(QStringLiteral("ID_Save"), [] {});
        talvex::testing::settleWindows();
        main.scheduled = false;

        EXPECT_EQ(dialogs.shownCount, 0);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name), c.files);
        QFile log(logPath());
        const QByteArray text = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        EXPECT_EQ(text.count("[End Download Report for "), c.blocks);
    }
}

} // namespace
