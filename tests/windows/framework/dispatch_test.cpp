// The tool dispatch of the model windows: the gate of a failed window, the cut of the message
// list, the failure handlers, a cancelled dialog, and the download log block on disk.
#include "windows/framework/windowfactory.h"

#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/vqsondex.h"
#include "support/mainwindowstub.h"
#include "support/scriptedlink.h"
#include "windows/framework/modelhooks.h"
#include "windows/framework/profile/downloadlog.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::ScriptedLink;

namespace {

// The fake clock's time as it appears in posted messages and log headers. Each message is expected
// to read as its text directly followed by this date.
const QString kDate = QStringLiteral("12/9/2026 5:07:04 PM");

using Main = talvex::testing::MainWindowStub;

// Every test links a fresh stub main window and starts with no download log file. The clock and
// beep overrides live as long as the fixture, so windows read the fake time and their beeps are
// counted.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMainWindowLink(&main);
        QFile::remove(logPath());
    }
    void TearDown() override { setMainWindowLink(nullptr); }

    // The window takes ownership of the ScriptedLink; link stays a raw pointer to it and is valid
    // while that window lives. The caption is the text the log blocks carry.
    std::unique_ptr<InstrumentWindow> open(const char* model) {
        std::unique_ptr<InstrumentWindow> window(createInstrumentWindow(QString::fromLatin1(model)));
        auto owned = std::make_unique<ScriptedLink>();
        link = owned.get();
        window->setInstrumentLink(std::move(owned));
        window->setCaption(QStringLiteral("Roof ") + QString::fromLatin1(model));
        return window;
    }
    static QString logPath() { return platform::programFile(kDownloadLogName); }
    // A missing log reads as empty bytes, which is what a case that writes no block expects.
    static QByteArray logBytes() {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    Main main;
    ScriptedLink* link = nullptr;
    platform::FakeClock clock;
    // Each override is declared after the object it refers to, so it is built after it and
    // destroyed before it.
    platform::ClockSeam::Override useClock{clock};
    platform::CountingBeeper beeper;
    platform::BeepSeam::Override useBeep{beeper};
};

// Each entry ends in a space, which the stamp then directly follows.
QStringList numbered(int count) {
    QStringList entries;
    for (int i = 0; i < count; ++i)
        entries << QStringLiteral("message %1 ").arg(i);
    return entries;
}

} // namespace

TEST_F(DispatchTest, CommandCutsTheListToItsTwentyNewestEntriesUnlessTheFailedWindowRefusesIt) {
    struct Case {
        const char* model;
        int entries;
        bool displayFailed;
        const char* tool;
        int kept;
        bool runs;
    };
    const Case cases[] = {
        {"5125", 25, false, "ID_Clear", 20, true},
        {"5125", 20, false, "ID_Clear", 20, true},
        {"5125", 30, true, "ID_Clear", 30, false},
        {"6630", 30, true, "ID_Start", 30, false},
        // The one tool a failed 6650 window lets through.
        {"6650", 30, true, "ID_CREATE_UI_FROM_PRC", 20, true},
        {"6650", 30, true, "ID_Save", 30, false},
        // A tool the dispatch does not name is cut for and then does nothing.
        {"5110", 25, false, "ID_FilterSend", 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.tool);
        std::unique_ptr<InstrumentWindow> window = open(c.model);
        QStringList ran;
        // Every unit's command records its tool id, so ran shows whether the pressed tool's
        // command ran.
        for (int u = 0; u < int(ToolUnit::Count); ++u)
            window->toolUnits().fill(ToolUnit(u), [&](platform::Tool& tool) { ran << tool.id(); });
        // The hooks also record any tool handed to them. A press that reaches neither a unit
        // command nor the hooks leaves ran empty, as the 5110 case expects.
        struct Family : ModelHooks {
            QStringList* ran;
            bool extraTool(WindowContext&, platform::Tool& tool) override {
                *ran << tool.id();
                return true;
            }
        };
        auto family = std::make_shared<Family>();
        family->ran = &ran;
        window->setHooks(family);
        const QStringList posted = numbered(c.entries);
        for (const QString& message : posted)
            window->PostToMessageList(message, PostOptions{message == posted.last(), false});
        window->DisplayFailed = c.displayFailed;

        // pressTool reports true in every case here, refused presses included.
        EXPECT_TRUE(window->pressTool(QString::fromLatin1(c.tool)));

        // The expected list is newest first, with the stamp on each entry, cut to the entries the
        // case keeps.
        QStringList newestFirst;
        for (int i = c.entries - 1; i >= 0; --i)
            newestFirst << posted[i] + kDate;
        EXPECT_EQ(window->messageList(), newestFirst.mid(0, c.kept));
        // The ErrorList tool's list mirrors the message list and is left on its first entry.
        EXPECT_EQ(window->ATB1()->tools("ID_ErrorList").listCount(), window->messageList().size());
        EXPECT_EQ(window->ATB1()->tools("ID_ErrorList").listIndex(), 0);
        EXPECT_EQ(ran, c.runs ? QStringList{QString::fromLatin1(c.tool)} : QStringList());
        EXPECT_EQ(beeper.count, 0);
    }
}

TEST_F(DispatchTest, FailureHandlersPostTheDescriptionAndEndOnlyAFailedDownload) {
    enum class Outcome { Fails, Cancelled };
    struct Case {
        const char* model;
        const char* tool;
        bool downloadRunning; // DownloadIdle false when the command fails
        bool scheduled;
        Outcome outcome;
        bool posted;
        bool downloadEnded;
    };
    const Case cases[] = {
        // Standard handler.
        {"5125", "ID_Save", false, false, Outcome::Fails, true, false},
        {"5125", "ID_Start", true, false, Outcome::Fails, true, true},
        {"5125", "ID_Start", false, false, Outcome::Fails, true, false}, // refused before it started
        {"6610", "ID_Copy", true, false, Outcome::Fails, true, false},   // another command meanwhile
        {"3310", "ID_Continue", true, true, Outcome::Fails, true, true},
        {"5125", "ID_Save", false, false, Outcome::Cancelled, false, false},
        // The 5120 handler: the same message; the download itself ends whenever it fails.
        {"5120D", "ID_Save", false, false, Outcome::Fails, true, false},
        {"5120D", "ID_Start", true, false, Outcome::Fails, true, true},
        {"5120FRM", "ID_Continue", false, false, Outcome::Fails, true, true},
        {"5120HUB", "ID_Copy", true, true, Outcome::Fails, true, false},
        {"5120D", "ID_Load", false, false, Outcome::Cancelled, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.tool + (c.scheduled ? " scheduled" : ""));
        // The fixture is shared across cases, so the log and the beep count are cleared before
        // each one.
        QFile::remove(logPath());
        beeper.count = 0;
        main.scheduled = c.scheduled;
        std::unique_ptr<InstrumentWindow> window = open(c.model);
        // Every unit's command asks the instrument first and ends before the reply comes.
        link->then("AREG 1", "Time Out");
        for (int u = 0; u < int(ToolUnit::Count); ++u) {
            window->toolUnits().fill(ToolUnit(u), [&](platform::Tool&) {
                const sondex::Request read{sondex::akAREG, 1, {}};
                link->start(read, [](const QString&) {});
                if (c.outcome == Outcome::Fails)
                    throw ToolFailure("Communication Error");
                throw DialogCancelled();
            });
        }
        // A running download means DownloadIdle is false and the Abort tool is enabled. After the
        // press both must be back only when the download ended.
        window->DownloadIdle = !c.downloadRunning;
        window->ATB1()->tools("ID_Abort").setEnabled(c.downloadRunning);

        window->pressTool(QString::fromLatin1(c.tool));

        EXPECT_EQ(link->requests, QStringList{"AREG 1"});
        const QStringList posted = c.posted ? QStringList{"Communication Error " + kDate} : QStringList();
        EXPECT_EQ(window->messageList(), posted);
        EXPECT_EQ(beeper.count, c.posted ? 1 : 0);
        EXPECT_EQ(window->DownloadIdle, !c.downloadRunning || c.downloadEnded);
        EXPECT_EQ(window->ATB1()->tools("ID_Abort").enabled(), c.downloadRunning && !c.downloadEnded);
        // A block is appended to the download log only for a scheduled run that posted its
        // failure.
        const QByteArray logged = c.scheduled && c.posted ? downloadLogBlock(clock.now(), window->Caption(),
                                                                             {"Communication Error "})
                                                          : QByteArray();
        EXPECT_EQ(logBytes(), logged);
    }
    main.scheduled = false;
}

TEST_F(DispatchTest, DownloadLogIsCreatedThenAppendedBlockByBlock) {
    std::unique_ptr<InstrumentWindow> window = open("5125");
    ASSERT_FALSE(QFile::exists(logPath()));
    EXPECT_TRUE(window->AddErrorToDownloadLog("Unable to Communicate with Instrument"));
    window->setCaption("Roof 5125  Version 2.001");
    EXPECT_TRUE(window->AddErrorToDownloadLog(QString()));
    window->setCaption(QString::fromUtf8("Dach \u00e4"));
    EXPECT_TRUE(window->AddErrorToDownloadLog(QString::fromUtf8("\u00b5g")));

    const QByteArray expected = "[" + kDate.toLatin1() +
                                " Download Report for Roof 5125]\r\n"
                                "Unable to Communicate with Instrument\r\n"
                                "[End Download Report for Roof 5125]\r\n"
                                "\r\n"
                                "[" +
                                kDate.toLatin1() +
                                " Download Report for Roof 5125  Version 2.001]\r\n"
                                "\r\n"
                                "[End Download Report for Roof 5125  Version 2.001]\r\n"
                                "\r\n"
                                "[" +
                                kDate.toLatin1() +
                                " Download Report for Dach \xe4]\r\n"
                                "\xb5g\r\n"
                                "[End Download Report for Dach \xe4]\r\n"
                                "\r\n";
    EXPECT_EQ(logBytes(), expected);

    // A folder in the log's place: the block is lost and the window goes on.
    QFile::remove(logPath());
    // A directory at the log path makes the append fail, so the call returns false.
    ASSERT_TRUE(QDir().mkpath(logPath()));
    EXPECT_FALSE(window->AddErrorToDownloadLog("lost"));
    QDir(logPath()).removeRecursively();
}

// The scheduler presses tools by setting State 1: every press runs the command, also of a
// tool that is down already; a release from code runs nothing.
TEST_F(DispatchTest, EveryStateOneFromCodeRunsTheCommandAndAReleaseRunsNothing) {
    // ID_All is down from creation. Setting State 1 on it runs its command again, State 0 runs
    // nothing, and each pressTool of ID_Start runs the command once more.
    std::unique_ptr<InstrumentWindow> window = open("5125");
    QStringList ran;
    // The state is recorded as the command runs, which shows it is already 1 at that time.
    window->toolUnits().fill(ToolUnit::KindSelection,
                             [&](platform::Tool& tool) { ran << tool.id() + QString::number(tool.state()); });
    window->toolUnits().fill(ToolUnit::Download, [&](platform::Tool& tool) { ran << tool.id(); });
    platform::Tool& all = window->ATB1()->tools("ID_All"); // down at creation
    ASSERT_EQ(all.state(), 1);
    all.setState(1);
    all.setState(0);
    all.setState(1);
    window->pressTool("ID_Start");
    window->pressTool("ID_Start");
    EXPECT_EQ(ran, (QStringList{"ID_All1", "ID_All1", "ID_Start", "ID_Start"}));
}

// The key pad's keys and the 6610's refresh button reach the model's hooks.
TEST_F(DispatchTest, KeyPadKeysAndRefreshReachTheModelsHooks) {
    // These hooks record each key number and each refresh, in the order they arrive.
    struct Keys : ModelHooks {
        QStringList calls;
        void queueKey(WindowContext&, int button) override { calls << QString::number(button); }
        void refreshScreen(WindowContext&) override { calls << "refresh"; }
    };
    auto keys = std::make_shared<Keys>();
    std::unique_ptr<InstrumentWindow> continuous = open("6610");
    continuous->setHooks(keys);
    // Command7 is indexed by key number; key 30 exists on the 6610 pad.
    continuous->controls().Command7[30]->click();
    continuous->controls().cmdRefresh->click();
    std::unique_ptr<InstrumentWindow> sampler = open("5120FRM");
    sampler->setHooks(keys);
    sampler->controls().Command7[8]->click();
    // Slot 7 of the 5120 pad holds no button.
    EXPECT_EQ(sampler->controls().Command7[7], nullptr); // the 5120 pad has no key 7
    EXPECT_EQ(keys->calls, (QStringList{"30", "refresh", "8"}));
}
