// The window's own logic on a scripted instrument: what Display asks and shows, the hooks it
// runs, the tool dispatch, the driving interface, and re-entry while a request waits.
#include "windows/framework/instrumentwindow.h"

#include "app/connectionsettings.h"
#include "app/programstate.h"
#include "platform/messagebox.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/propertybag.h"
#include "support/scriptedlink.h"
#include "support/taskrun.h"
#include "windows/framework/modelhooks.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::ScriptedLink;

namespace {

class Item : public ConnectionItemHandle {
public:
    bool isValid() const override { return true; }
    QString key() const override { return QStringLiteral("12-09-2026 17:07:04"); }
    QString text() const override { return QStringLiteral("Roof"); }
    QString subItem(int column) const override { return sub[size_t(column)]; }
    void setSubItem(int column, const QString& text) override { sub[size_t(column)] = text; }
    bool sameItem(const ConnectionItemHandle& other) const override { return &other == this; }
    std::array<QString, 4> sub{QString(), QStringLiteral("5125"), QStringLiteral("Active"), QString()};
};

// Records the hook steps Display runs, with what the window showed at each.
struct RecordingHooks : ModelHooks {
    QStringList steps;
    bool settingsValid = true;
    std::function<void(WindowContext&)> duringCheck; // as a modal dialog of the step would
    Task<bool> checkModelSettings(WindowContext& window) override {
        steps << "check " + window.Caption();
        if (duringCheck)
            duringCheck(window);
        co_return settingsValid;
    }
    Task<void> finishModelView(WindowContext&) override {
        steps << "finish";
        co_return;
    }
    bool extraTool(WindowContext&, platform::Tool& tool) override {
        steps << "extra " + tool.id();
        return true;
    }
};

class WindowLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMainWindowLink(nullptr);
        mainWindowLink().setCurrentListItem(item);
        mainWindowLink().setStatusText(QString());
        window = new InstrumentWindow(WindowTraits{QStringLiteral("5125")}, sondex::PropertyBag());
        auto owned = std::make_unique<ScriptedLink>();
        link = owned.get();
        window->setInstrumentLink(std::move(owned));
        window->setHooks(hooks);
    }
    void TearDown() override {
        delete window.data();
        setMainWindowLink(nullptr);
    }
    platform::Tool& addTool(const char* id) {
        platform::ToolSpec spec;
        spec.id = spec.name = QString::fromLatin1(id);
        return *window->ATB1()->addTool(spec);
    }

    std::shared_ptr<Item> item = std::make_shared<Item>();
    std::shared_ptr<RecordingHooks> hooks = std::make_shared<RecordingHooks>();
    QPointer<InstrumentWindow> window;
    ScriptedLink* link = nullptr;
    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxSeam::Override useBoxes{boxes};
};

// The window's tool table, reached the way a family's code reaches it.
struct TableWindow : InstrumentWindow {
    using InstrumentWindow::InstrumentWindow;
    using InstrumentWindow::toolCommands;
};

} // namespace

TEST_F(WindowLogicTest, DisplayIdentifiesThenRunsTheModelsSettingsCheckAndViewHooks) {
    ScriptedLink::Step akid;
    akid.request = "AKID";
    akid.softwareVersion = "2.001";
    link->then(akid);
    EXPECT_TRUE(talvex::testing::displayWindow(*window));

    EXPECT_EQ(link->requests, QStringList{"AKID"});
    EXPECT_TRUE(link->unexpected.isEmpty());
    EXPECT_EQ(window->Caption(), "Roof 5125  Version 2.001");
    EXPECT_EQ(window->Tag(), item->key());
    EXPECT_EQ(mainWindowLink().statusText(), "Connected");
    EXPECT_FALSE(window->DisplayFailed);
    EXPECT_EQ(hooks->steps, (QStringList{"check Roof 5125  Version 2.001", "finish"}));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(WindowLogicTest, FailedIdentificationOrSettingsCheckFailsTheWindow) {
    struct Case {
        const char* reply;
        bool settingsValid;
        QStringList steps;
        bool boxShown;
    };
    const Case cases[] = {
        {"Time Out", true, {}, true},
        {"SE", true, {}, true},
        {"OK", false, {"check Roof 5125  Version "}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        boxes.clear();
        hooks->steps.clear();
        hooks->settingsValid = c.settingsValid;
        link->then("AKID", c.reply);
        EXPECT_TRUE(talvex::testing::displayWindow(*window));
        EXPECT_TRUE(window->DisplayFailed);
        EXPECT_EQ(hooks->steps, c.steps);
        EXPECT_EQ(boxes.shown().size(), c.boxShown ? 1 : 0);
        if (c.boxShown) {
            EXPECT_EQ(window->Caption(), "Roof 5125    Error - Unable to Communicate!!");
        }
    }
    EXPECT_EQ(link->pendingSteps(), 0);
}

TEST_F(WindowLogicTest, ToolsDispatchThroughTheTableElseTheExtraToolHookAndNotAfterAFailure) {
    delete window.data();
    auto* table = new TableWindow(WindowTraits{QStringLiteral("5125")}, sondex::PropertyBag());
    window = table;
    window->setHooks(hooks);
    QStringList ran;
    table->toolCommands().add({"ID_Start", "ID_Continue"}, [&](platform::Tool& tool) { ran << tool.id(); });
    addTool("ID_Start");
    addTool("ID_Continue");
    addTool("ID_CREATE_UI_FROM_PRC");

    EXPECT_TRUE(window->pressTool("ID_Start"));
    EXPECT_TRUE(window->pressTool("ID_Continue"));
    EXPECT_TRUE(window->pressTool("ID_CREATE_UI_FROM_PRC"));
    EXPECT_EQ(ran, (QStringList{"ID_Start", "ID_Continue"}));
    EXPECT_EQ(hooks->steps, QStringList{"extra ID_CREATE_UI_FROM_PRC"});

    window->DisplayFailed = true;
    window->pressTool("ID_Start");
    window->pressTool("ID_CREATE_UI_FROM_PRC");
    EXPECT_EQ(ran.size(), 2);
    EXPECT_EQ(hooks->steps.size(), 1);
}

TEST_F(WindowLogicTest, AToolOrTabTheWindowLacksIsReportedNotPassedOver) {
    addTool("ID_Save");
    EXPECT_TRUE(window->pressTool("ID_Save"));
    EXPECT_TRUE(window->messageList().isEmpty());

    EXPECT_FALSE(window->pressTool("ID_FlashData"));
    EXPECT_FALSE(window->selectTab(TabControl::Kinds, 2));
    const QStringList messages = window->messageList();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith("This window has no SSTab2 tab 2 ")) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].startsWith("This window has no tool ID_FlashData ")) << messages[1].toStdString();

    window->setSaveFolder("/data/site");
    EXPECT_EQ(window->CD1()->InitDir, "/data/site");
    EXPECT_TRUE(window->isDownloadIdle());
    DrivableWindow* driven = drivableWindow(window);
    ASSERT_EQ(driven, static_cast<DrivableWindow*>(window.data()));
    EXPECT_EQ(drivableWindow(nullptr), nullptr);
}

namespace {

// A tool's job: notes what it finds at its start (whether Display has ended), then reads
// register 5.
Task<void> readFive(InstrumentWindow& window, QStringList& ran, const int& displaysEnded) {
    ran << window.Caption() + (displaysEnded == 0 ? " during" : " after");
    const sondex::Request read{sondex::akAREG, 5, {}};
    co_await window.requests().request(read);
}

} // namespace

// A tool pressed while Display awaits its reply waits its turn on the line: its request
// follows Display's, and it finds the window identified.
TEST_F(WindowLogicTest, AToolPressedDuringDisplayRunsAfterIt) {
    delete window.data();
    auto* table = new TableWindow(WindowTraits{QStringLiteral("5125")}, sondex::PropertyBag());
    window = table;
    auto owned = std::make_unique<ScriptedLink>();
    link = owned.get();
    window->setInstrumentLink(std::move(owned));
    QStringList ran;
    int ended = 0;
    table->toolCommands().add({"ID_Start"}, [&](platform::Tool& tool) {
        InstrumentWindow* w = window;
        w->requests().submit(tool.id(), RequestQueue::JobKind::Command,
                             [w, &ran, &ended] { return readFive(*w, ran, ended); });
    });
    addTool("ID_Start");
    QObject::connect(window, &InstrumentWindow::displayEnded, window, [&] { ++ended; });

    ScriptedLink::Step akid;
    akid.request = "AKID";
    akid.softwareVersion = "2.001";
    akid.duringWait = [&] { window->pressTool("ID_Start"); };
    link->then(akid).then("AREG 5");
    window->Display();
    EXPECT_EQ(ended, 0);
    ASSERT_TRUE(talvex::testing::waitForRequests(*window));

    EXPECT_EQ(link->requests, (QStringList{"AKID", "AREG 5"}));
    EXPECT_EQ(link->overlappingStarts, 0);
    EXPECT_EQ(ran, QStringList{"Roof 5125  Version 2.001 after"});
    EXPECT_EQ(ended, 1);
}

// A close while Display awaits its reply goes through at once: Display ends at that await and
// sends nothing more, the window's connection is released once, and the window is deleted
// after Display's job has ended.
TEST_F(WindowLogicTest, ACloseDuringDisplayEndsItAtItsAwait) {
    int ended = 0;
    QObject::connect(window, &InstrumentWindow::displayEnded, window, [&] {
        ++ended;
        EXPECT_EQ(link->requests, QStringList{"AKID"});
        EXPECT_TRUE(window->isUnloaded());
    });
    ScriptedLink::Step akid;
    akid.request = "AKID";
    akid.duringWait = [&] {
        EXPECT_TRUE(window->close());
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(window->isUnloaded());
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(mainWindowLink().statusText(), "Not Connected");
    };
    link->then(akid).then("AREG 1");
    window->show();
    window->Display();
    ASSERT_TRUE(talvex::testing::waitUntil([&] { return window.isNull(); }, 30000));
    link = nullptr; // went with the window

    EXPECT_EQ(ended, 1);
    // Display ended with the close, reporting nothing.
    EXPECT_EQ(mainWindowLink().statusText(), "Not Connected");
    EXPECT_EQ(hooks->steps, QStringList{});
    EXPECT_EQ(boxes.shown().size(), 0);
}

// A close while the line settles after the connection command: the identification is never
// asked for.
TEST_F(WindowLogicTest, ACloseDuringTheSettleWaitSendsNoIdentification) {
    app::ConnectionSlots()[0].AutoConnectTime = QStringLiteral("X");
    link->then("RAW X").then("AKID");
    int ended = 0;
    QObject::connect(window, &InstrumentWindow::displayEnded, window, [&] { ++ended; });
    window->Display();
    app::ConnectionSlots()[0].AutoConnectTime.clear();
    // The command has gone out and its (unawaited) end has passed: the settle wait runs.
    ASSERT_TRUE(
        talvex::testing::waitUntil([&] { return !link->inFlight() && !link->requests.isEmpty(); }, 30000));
    EXPECT_EQ(ended, 0) << "Display is under way";
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(link->requests, QStringList{"RAW X"});
    ASSERT_TRUE(talvex::testing::waitUntil([&] { return window.isNull(); }, 30000));
    link = nullptr;
    EXPECT_EQ(hooks->steps, QStringList{});
}

// A close from inside Display's job (a modal dialog of one of its steps): the job goes on to
// its next await on a window still whole, and the window is deleted once the job has ended.
TEST_F(WindowLogicTest, ACloseFromInsideDisplaysJobDeletesTheWindowOnceItHasEnded) {
    ScriptedLink::Step akid;
    akid.request = "AKID";
    link->then(akid);
    bool aliveAfterClose = false;
    hooks->duringCheck = [&](WindowContext& w) {
        EXPECT_TRUE(w.widget().close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveAfterClose = !window.isNull();
    };
    window->Display();
    ASSERT_TRUE(talvex::testing::waitUntil([&] { return window.isNull(); }, 30000));
    link = nullptr;
    EXPECT_TRUE(aliveAfterClose);
    // Nothing more is built on the closed window.
    EXPECT_EQ(hooks->steps, QStringList{"check Roof 5125  Version "});
}
