/*
 * Tests the instrument window's own life cycle against a main-window link written for the test:
 * Display taking a connection slot and identifying a simulated instrument, a close that is refused
 * or runs in order, where status writes go, dropped lines, tool presses and when the window is
 * deleted. Row and RowHandle model a connection list whose rows can leave it. TestLink records
 * every status write and can call a hook at that moment. LinkScope installs that link and scripted
 * message boxes for one test. OpenWindow opens a line to a simulator, marks a slot active and runs
 * Display; tests that wait on time also swap in a FakeClock and a waiter driven by it.
 */
#include "windows/framework/instrumentwindow.h"

#include "aksim/aksim.h"
#include "app/programstate.h"
#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/line/serialline.h"
#include "platform/messagebox.h"
#include "platform/toolbar/toolbarhost.h"
#include "platform/waiter.h"
#include "protocol/propertybag.h"
#include "protocol/vqsondex.h"
#include "support/scriptedlink.h"
#include "support/simdevice.h"
#include "support/taskrun.h"
#include "support/testenv.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::waitUntil;

namespace {

// A connection list of the test: rows that can leave the list (their handles then read
// empty and ignore writes, as the main window's do).
struct Row {
    QString key, text;
    std::array<QString, 4> sub;
    // Set to false when the list is filled again without this row; every handle on it then reads
    // empty strings and drops writes.
    bool inList = true;
};

// Handles share their Row through shared_ptr, so a handle made at add() and one made later by
// findListItem see the same row; sameItem compares row pointers, not keys, so a new row with an
// equal key is a different item.
class RowHandle : public ConnectionItemHandle {
public:
    explicit RowHandle(std::shared_ptr<Row> row) : m_row(std::move(row)) {}
    bool isValid() const override { return m_row->inList; }
    QString key() const override { return isValid() ? m_row->key : QString(); }
    QString text() const override { return isValid() ? m_row->text : QString(); }
    // No bounds check: c must be 0 to 3, the size of sub.
    QString subItem(int c) const override { return isValid() ? m_row->sub[c] : QString(); }
    void setSubItem(int c, const QString& t) override {
        if (isValid())
            m_row->sub[c] = t;
    }
    bool sameItem(const ConnectionItemHandle& other) const override {
        auto* o = dynamic_cast<const RowHandle*>(&other);
        return o && o->m_row == m_row;
    }
    std::shared_ptr<Row> m_row;
};

// The main window as the window sees it; every status write is recorded together with what
// the window and its slot look like at that moment.
class TestLink : public MainWindowLink {
public:
    // Kept in the order added; findListItem returns the first row still in the list whose key
    // matches.
    std::vector<std::shared_ptr<Row>> rows;
    // What CurrentListItem returns; tests set it before Display and read it after a close to see
    // which item the window selected.
    ConnectionItemRef current;
    int windowNumber = 0;
    QStringList statuses;
    // Called after the text is appended, so statusText() inside the hook already returns the new
    // text.
    std::function<void(const QString&)> onStatus;

    ConnectionItemRef add(const QString& key, const QString& text, const QString& model) {
        auto row = std::make_shared<Row>();
        row->key = key;
        row->text = text;
        row->sub[1] = model;
        row->sub[2] = QStringLiteral("Active");
        rows.push_back(row);
        return std::make_shared<RowHandle>(row);
    }
    ConnectionItemRef CurrentListItem() const override { return current; }
    void setCurrentListItem(const ConnectionItemRef& item) override { current = item; }
    int CurrentWindowNumber() const override { return windowNumber; }
    ConnectionItemRef findListItem(const QString& key) const override {
        for (const auto& row : rows)
            if (row->inList && row->key == key)
                return std::make_shared<RowHandle>(row);
        // Null when no row still in the list has the key, as after inList is cleared with no fresh
        // row added.
        return nullptr;
    }
    // value(-1) gives an empty string before any status has been written.
    QString statusText() const override { return statuses.value(statuses.size() - 1); }
    void setStatusText(const QString& text) override {
        statuses << text;
        if (onStatus)
            onStatus(text);
    }
    // Fixed answers: no firmware mismatch is ever recorded and no download is scheduled.
    int firmwareVersionMismatch(const QString&) const override { return 0; }
    void setFirmwareVersionMismatch(const QString&, int) override {}
    bool ScheduledDownload() const override { return false; }
    QString ScheduledSaveFolder() const override { return QString(); }
};

// Message boxes are scripted so that a failing identification never waits for an operator.
struct LinkScope {
    TestLink link;
    platform::ScriptedMessageBoxes boxes;
    // Members are destroyed in reverse order, so the box override ends before the scripted boxes
    // it points at are destroyed.
    platform::MessageBoxSeam::Override useBoxes{boxes};
    LinkScope() { setMainWindowLink(&link); }
    // Runs before the members are destroyed, so the global link is cleared while link still
    // exists.
    ~LinkScope() { setMainWindowLink(nullptr); }
};

aksim::Scenario instrument() {
    aksim::Scenario s;
    s.model = QStringLiteral("5125");
    s.baud = 0;
    s.texts[QStringLiteral("akid")] = "5125 1.234";
    return s;
}

// By default status writes go to the window's own item and line drops are reported.
WindowTraits traits(const QString& model, bool toFound = false, bool reports = true) {
    WindowTraits t;
    t.model = model;
    t.statusToFoundItem = toFound;
    t.reportsLineDrops = reports;
    return t;
}

// A window opened on a simulated instrument's line and displayed for slot `slot`.
struct OpenWindow {
    // Declared before the window pointer and outlives the destructor body, so the window is
    // deleted while the simulator still serves its line.
    aksim::Simulator sim{instrument()};
    // A QPointer, so the destructor's delete finds null if the window has already deleted itself
    // after a close.
    QPointer<InstrumentWindow> window;
    OpenWindow(TestLink& link, const ConnectionItemRef& item, int slot,
               const WindowTraits& t = traits("5125")) {
        QString error;
        EXPECT_TRUE(sim.start(&error)) << error.toStdString();
        window = new InstrumentWindow(t, sondex::PropertyBag());
        platform::SerialLine* line = window->SaxComm2();
        line->setSettings(QStringLiteral("9600,n,8,1"));
        line->setCommport(talvex::testing::linkedDevice(sim));
        line->setRThreshold(1);
        line->setPortOpen(true);
        EXPECT_TRUE(line->PortOpen());
        window->VQSondex1()->CommControl(line);
        // The slot is marked active before Display so close tests can watch it being freed.
        app::ConnectionSlots()[slot] = app::defaultConnectionSettings(QDateTime::currentDateTime());
        app::ConnectionSlots()[slot].Active = true;
        // Display reads its item and slot number through the link, which is why Tag and FormNum
        // come out as the key and the slot.
        link.current = item;
        link.windowNumber = slot;
        EXPECT_TRUE(talvex::testing::displayWindow(*window));
        window->show();
    }
    ~OpenWindow() { delete window.data(); }
};

} // namespace

TEST(InstrumentWindowBase, DisplayTakesTheConnectionAndIdentifiesTheInstrument) {
    LinkScope scope;
    ConnectionItemRef item = scope.link.add("01-02-2026 03:04:05", "Roof", "5125");
    OpenWindow open(scope.link, item, 7);
    InstrumentWindow& w = *open.window;
    EXPECT_EQ(w.objectName(), "fControl5125");
    EXPECT_EQ(w.Tag(), "01-02-2026 03:04:05");
    EXPECT_EQ(w.FormNum()->text(), "7");
    // Reached by name by the main window and the scheduler.
    EXPECT_EQ(w.property("Tag").toString(), "01-02-2026 03:04:05");
    ASSERT_NE(w.findChild<QObject*>("CD1"), nullptr);
    w.findChild<QObject*>("CD1")->setProperty("InitDir", "/data/roof");
    EXPECT_EQ(w.CD1()->InitDir, "/data/roof");
    EXPECT_EQ(w.findChild<platform::ToolBarHost*>("ATB1"), w.ATB1());
    EXPECT_TRUE(w.DownloadIdle);
    EXPECT_FALSE(w.DisplayFailed);
    EXPECT_TRUE(w.ConnectionItem && w.ConnectionItem->sameItem(*item));
    EXPECT_EQ(scope.link.statusText(), "Connected");
    EXPECT_TRUE(w.Caption().startsWith("Roof 5125")) << w.Caption().toStdString();
    // No connection command: the identification is the first thing on the line.
    ASSERT_FALSE(open.sim.requests().isEmpty());
    EXPECT_EQ(open.sim.requests().first().command, "AKID");
    EXPECT_TRUE(open.sim.received().startsWith('\x02'));
}

TEST(InstrumentWindowBase, ConnectionCommandIsSentRawBeforeTheIdentification) {
    LinkScope scope;
    ConnectionItemRef item = scope.link.add("01-02-2026 03:04:06", "Roof", "5125");
    aksim::Simulator sim{instrument()};
    ASSERT_TRUE(sim.start());
    InstrumentWindow w(traits("5125"), sondex::PropertyBag());
    w.SaxComm2()->setCommport(talvex::testing::linkedDevice(sim));
    w.SaxComm2()->setRThreshold(1);
    w.SaxComm2()->setPortOpen(true);
    w.VQSondex1()->CommControl(w.SaxComm2());
    // Another slot's command must not be sent.
    app::ConnectionSlots()[1] = app::defaultConnectionSettings(QDateTime::currentDateTime());
    app::ConnectionSlots()[1].AutoConnectTime = QStringLiteral("WRONG");
    app::ConnectionSlots()[2] = app::defaultConnectionSettings(QDateTime::currentDateTime());
    app::ConnectionSlots()[2].AutoConnectTime = QStringLiteral("AT\r") + QChar(0xE9);
    scope.link.current = item;
    scope.link.windowNumber = 2;
    EXPECT_TRUE(talvex::testing::displayWindow(w));
    EXPECT_EQ(scope.link.statusText(), "Connected");
    const QByteArray received = sim.received();
    // Five bytes: "AT", CR, the 0xE9 character sent as one byte, then 0x02 opening the
    // identification, so the command goes out raw and unframed.
    EXPECT_TRUE(received.startsWith(QByteArray("AT\r\xE9\x02", 5))) << received.toStdString();
    EXPECT_FALSE(received.contains("WRONG"));
}

TEST(InstrumentWindowBase, SettleWaitLastsFiveChangesOfTheClocksSecond) {
    // Exposes the protected SettleWait so it can run on a bare RequestQueue.
    struct Probe : InstrumentWindow {
        using InstrumentWindow::SettleWait;
    };
    // The clock starts 0.3 s into second 4: five changes of the second land at second 9, a wait of
    // 4.7 s, inside the 4 to 5 s bounds checked below.
    platform::FakeClock clock(QDateTime(QDate(2026, 12, 9), QTime(17, 7, 4, 300)));
    platform::ClockSeam::Override useClock(clock);
    platform::FakeClockWaiter waiter(clock);
    platform::WaiterSeam::Override useWaiter(waiter);
    const double start = clock.seconds();
    talvex::testing::ScriptedLink link;
    RequestQueue queue(link);
    talvex::testing::finishTask(Probe::SettleWait(queue));
    const double waited = clock.seconds() - start;
    EXPECT_TRUE(link.requests.isEmpty());
    EXPECT_GE(waited, 4.0);
    EXPECT_LE(waited, 5.0);
}

TEST(InstrumentWindowBase, NoAnswerLeavesTheWindowFailed) {
    LinkScope scope;
    platform::ScriptedMessageBoxes& boxes = scope.boxes;
    ConnectionItemRef item = scope.link.add("01-02-2026 03:04:07", "Yard", "6630");
    // With no line the identification never gets a reply; the FakeClockWaiter lets its timeouts
    // pass without real waiting.
    InstrumentWindow w(traits("6630"), sondex::PropertyBag()); // no line at all
    platform::FakeClock clock;
    platform::ClockSeam::Override useClock(clock);
    platform::FakeClockWaiter waiter(clock);
    platform::WaiterSeam::Override useWaiter(waiter);
    scope.link.current = item;
    scope.link.windowNumber = 4;
    EXPECT_TRUE(talvex::testing::displayWindow(w));
    EXPECT_TRUE(w.DisplayFailed);
    EXPECT_EQ(scope.link.statusText(), "Unable to Communicate!");
    // The caption is the item's text, the model, four spaces, then the error.
    EXPECT_EQ(w.Caption(), "Yard 6630    Error - Unable to Communicate!!");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.lastText(), "Unable to Communicate with Instrument");
    EXPECT_EQ(boxes.shown()[0].title, "TALVEX");
}

TEST(InstrumentWindowBase, CloseIsRefusedWhileADownloadRuns) {
    LinkScope scope;
    platform::FakeClock clock;
    platform::ClockSeam::Override useClock(clock);
    platform::CountingBeeper beeper;
    platform::BeepSeam::Override useBeep(beeper);
    ConnectionItemRef item = scope.link.add("01-02-2026 03:04:08", "Roof", "5125");
    InstrumentWindow w(traits("5125"), sondex::PropertyBag());
    scope.link.current = item;
    w.ConnectionItem = item;
    w.setTag(item->key());
    w.show();
    // While DownloadIdle is false every close is refused, with one beep and one listed message
    // each time.
    w.DownloadIdle = false;
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(beeper.count, 2);
    // The message ends with the clock's date and time, joined with no separator.
    EXPECT_EQ(w.messageList(), QStringList({"Stop down load before closing form12/9/2026 5:07:04 PM",
                                            "Stop down load before closing form12/9/2026 5:07:04 PM"}));
    EXPECT_EQ(w.ATB1()->tools("ID_ErrorList").listIndex(), 0);
    // Nothing else changed.
    EXPECT_EQ(w.Tag(), item->key());
    EXPECT_EQ(item->subItem(StatusSubItem), "Active");
    EXPECT_TRUE(scope.link.statuses.isEmpty());
}

TEST(InstrumentWindowBase, CloseRunsInOrderAndReleasesTheLine) {
    LinkScope scope;
    ConnectionItemRef item = scope.link.add("01-02-2026 03:04:09", "Roof", "5125");
    scope.link.add("01-02-2026 03:04:10", "Other", "3310");
    OpenWindow open(scope.link, item, 5);
    QPointer<InstrumentWindow> w = open.window;
    platform::SerialLine* line = w->SaxComm2();
    // Cleared so that afterwards a non-null current shows the close itself selected the window's
    // item.
    scope.link.current = nullptr;
    struct Moment {
        QString status, tag;
        bool slotActive, portOpen;
        QString listStatus, modemStatus;
    };
    std::vector<Moment> moments;
    // Snapshots the window, slot, port and list at each status write; a single write is expected,
    // and every value at it must already be final.
    scope.link.onStatus = [&](const QString& text) {
        moments.push_back({text, w->Tag(), app::ConnectionSlots()[5].Active, line->PortOpen(),
                           item->subItem(StatusSubItem), item->subItem(ModemStatusSubItem)});
    };
    EXPECT_TRUE(w->close());
    ASSERT_EQ(moments.size(), 1u);
    // By the time the status panel reads "Not Connected" everything before it is done.
    EXPECT_EQ(moments[0].status, "Not Connected");
    // Tag is emptied on this path; compare the close whose item left the list, where Tag keeps the
    // key.
    EXPECT_EQ(moments[0].tag, "");
    EXPECT_FALSE(moments[0].slotActive);
    EXPECT_FALSE(moments[0].portOpen);
    EXPECT_EQ(moments[0].listStatus, "Inactive");
    EXPECT_EQ(moments[0].modemStatus, "Not Used");
    ASSERT_TRUE(scope.link.current);
    EXPECT_TRUE(scope.link.current->sameItem(*item));
    // The other connection is untouched.
    EXPECT_EQ(scope.link.rows[1]->sub[2], "Active");
    // The window goes away with its close.
    waitUntil([&] { return w.isNull(); }, 30000);
    EXPECT_TRUE(w.isNull());
}

// A window that never ran Display: the close goes through at once, leaves slot 0 and the item as
// they were, writes only "Not Connected" and selects no item.
TEST(InstrumentWindowBase, AWindowThatNeverRanDisplayClosesAtOnceAndFreesNoSlot) {
    LinkScope scope;
    ConnectionItemRef item = scope.link.add(QString(), "New Connection", "5125"); // an item without key
    app::ConnectionSlots()[0].Active = true;
    auto* w = new InstrumentWindow(traits("5125"), sondex::PropertyBag());
    QPointer<InstrumentWindow> alive(w);
    w->show();
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(app::ConnectionSlots()[0].Active);
    EXPECT_EQ(item->subItem(StatusSubItem), "Active");
    EXPECT_EQ(scope.link.statuses, QStringList({"Not Connected"}));
    EXPECT_FALSE(scope.link.current);
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); }, 30000)); // and goes away
}

// The slot is freed as well: it would otherwise stay taken until the program restarts.
TEST(InstrumentWindowBase, CloseWithoutListItemStillReleasesTheLineAndTheSlot) {
    LinkScope scope;
    ConnectionItemRef item = scope.link.add("01-02-2026 03:04:11", "Roof", "5125");
    OpenWindow open(scope.link, item, 6);
    // The window's own handle is now invalid and findListItem misses the key, yet the close must
    // still close the port and free slot 6.
    scope.link.rows[0]->inList = false; // the list was filled again without this connection
    EXPECT_TRUE(open.window->close());
    EXPECT_FALSE(open.window->SaxComm2()->PortOpen());
    EXPECT_FALSE(app::ConnectionSlots()[6].Active);
    EXPECT_EQ(open.window->Tag(), "01-02-2026 03:04:11");
    EXPECT_EQ(scope.link.statusText(), "Not Connected");
}

TEST(InstrumentWindowBase, StatusGoesToTheFoundItemOrToTheWindowsOwnItem) {
    for (bool toFound : {true, false}) {
        SCOPED_TRACE(toFound ? "mass monitor" : "other models");
        LinkScope scope;
        ConnectionItemRef old = scope.link.add("01-02-2026 03:04:12", "Roof", "3310");
        // toFound and reports are set opposite, so one loop covers both trait combinations.
        OpenWindow open(scope.link, old, 8, traits("3310", toFound, !toFound));
        // The list is filled again: an item with the same key that is a new one.
        scope.link.rows[0]->inList = false;
        ConnectionItemRef fresh = scope.link.add("01-02-2026 03:04:12", "Roof", "3310");
        EXPECT_TRUE(open.window->close());
        // With toFound the status is written to the item found by key, the fresh row; otherwise to
        // the window's own, now invalid, item, so the fresh row keeps "Active".
        EXPECT_EQ(fresh->subItem(StatusSubItem), toFound ? "Inactive" : "Active");
        EXPECT_EQ(fresh->subItem(ModemStatusSubItem), ""); // sub-item 3 always goes to the own item
        EXPECT_FALSE(app::ConnectionSlots()[8].Active);
    }
}

TEST(InstrumentWindowBase, ADroppedLineIsListedWithDateAndTime) {
    for (bool reports : {true, false}) {
        SCOPED_TRACE(reports ? "reports" : "watchdog model");
        LinkScope scope;
        platform::CountingBeeper beeper;
        platform::BeepSeam::Override useBeep(beeper);
        ConnectionItemRef item = scope.link.add("01-02-2026 03:04:13", "Roof", "6610");
        OpenWindow open(scope.link, item, 9, traits(reports ? "6610" : "3315", false, reports));
        // A state change while the port is still open adds no message.
        open.window->SaxComm2()->lineStateChanged(); // while the line is open: nothing
        EXPECT_TRUE(open.window->messageList().isEmpty());
        // Stopping the simulator drops the line; the loop waits for the port to close, then
        // processEvents delivers the queued notification.
        open.sim.stop();
        ASSERT_TRUE(waitUntil([&] { return !open.window->SaxComm2()->PortOpen(); }, 30000));
        QApplication::processEvents();
        if (reports) {
            ASSERT_EQ(open.window->messageList().size(), 1);
            EXPECT_TRUE(open.window->messageList()[0].startsWith("The serial port has disconnected"));
            EXPECT_GT(open.window->messageList()[0].size(),
                      QString("The serial port has disconnected").size());
            EXPECT_EQ(open.window->ATB1()->tools("ID_ErrorList").listIndex(), 0);
        } else {
            EXPECT_TRUE(open.window->messageList().isEmpty());
        }
        // Neither a reported nor an unreported drop beeps.
        EXPECT_EQ(beeper.count, 0);
        EXPECT_EQ(item->subItem(StatusSubItem), "Active"); // the list is not changed
    }
}

TEST(InstrumentWindowBase, PressingAToolRaisesTheWindowsToolHandler) {
    struct Counting : InstrumentWindow {
        Counting() : InstrumentWindow(::traits("5125"), sondex::PropertyBag()) {
            platform::ToolSpec spec;
            spec.id = QStringLiteral("ID_Start");
            ATB1()->addTool(spec);
        }
        QStringList clicked;
        // Overriding RunTool records each tool handed to it; the unknown id never reaches it.
        void RunTool(platform::Tool* tool) override { clicked << tool->id(); }
    };
    Counting w;
    w.pressTool("ID_Start");
    w.pressTool("ID_Start");
    w.pressTool("ID_Unknown");
    EXPECT_EQ(w.clicked, QStringList({"ID_Start", "ID_Start"}));
}

// A close while a handler of the window is still on the stack (a modal dialog) goes through
// at once; the window is deleted only once that handler has returned.
TEST(InstrumentWindowBase, ACloseDuringAHandlerDeletesTheWindowOnceTheHandlerHasReturned) {
    LinkScope scope;
    auto* w = new InstrumentWindow(traits("5125"), sondex::PropertyBag());
    QPointer<InstrumentWindow> alive(w);
    w->show();
    {
        // While busy is in scope a DeferredDelete flush must not delete the window; the close
        // itself still writes its status at once.
        InstrumentWindow::Busy busy(*w);
        EXPECT_TRUE(w->close());
        w->close(); // changes nothing more
        EXPECT_TRUE(w->isUnloaded());
        EXPECT_EQ(scope.link.statuses, QStringList{"Not Connected"});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(alive.isNull());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Once busy has left scope the same flush deletes the window.
    EXPECT_TRUE(alive.isNull());
}

// Closing a window while its Display awaits a slow reply on the wire: Display ends there and
// sends nothing more, the line and the slot are released once, and the window is deleted once
// Display's job has unwound.
TEST(InstrumentWindowBase, ACloseDuringDisplayOnTheWireSendsNothingMore) {
    LinkScope scope;
    ConnectionItemRef item = scope.link.add("01-02-2026 03:04:14", "Roof", "5125");
    aksim::Scenario slowScenario = instrument();
    aksim::Fault slow;
    slow.command = "AKID";
    // The AKID reply is delayed 3000 ms so the close lands while Display waits on the wire.
    slow.delayMs = 3000;
    slowScenario.faults << slow;
    aksim::Simulator sim{slowScenario};
    ASSERT_TRUE(sim.start());
    QPointer<InstrumentWindow> w = new InstrumentWindow(traits("5125"), sondex::PropertyBag());
    platform::SerialLine* line = w->SaxComm2();
    line->setSettings(QStringLiteral("9600,n,8,1"));
    line->setCommport(talvex::testing::linkedDevice(sim));
    line->setRThreshold(1);
    line->setPortOpen(true);
    ASSERT_TRUE(line->PortOpen());
    w->VQSondex1()->CommControl(line);
    app::ConnectionSlots()[10] = app::defaultConnectionSettings(QDateTime::currentDateTime());
    app::ConnectionSlots()[10].Active = true;
    scope.link.current = item;
    scope.link.windowNumber = 10;
    int ended = 0;
    // Connected with w as context, so the counter is dropped when the window is deleted.
    QObject::connect(w, &InstrumentWindow::displayEnded, w, [&] { ++ended; });
    w->Display();
    w->show();
    // Waits until AKID has reached the simulator, so Display is mid-request when the close comes.
    ASSERT_TRUE(sim.waitForRequests(1, 5000));
    EXPECT_EQ(ended, 0) << "Display is under way";

    EXPECT_TRUE(w->close());
    // The close ends Display, so displayEnded fires once at the close and not again when the
    // delayed reply would have come.
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(line->PortOpen());
    EXPECT_FALSE(app::ConnectionSlots()[10].Active);
    EXPECT_EQ(item->subItem(StatusSubItem), "Inactive");
    ASSERT_TRUE(waitUntil([&] { return w.isNull(); }, 30000));
    // One status write only: the aborted identification reports no failure and shows no box.
    EXPECT_EQ(scope.link.statuses, QStringList{"Not Connected"}) << "no failure reported, the close once";
    EXPECT_TRUE(scope.boxes.shown().isEmpty());
    ASSERT_EQ(sim.requests().size(), 1);
    EXPECT_EQ(sim.requests().first().command, "AKID");
}
