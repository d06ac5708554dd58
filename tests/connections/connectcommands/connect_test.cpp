/*
 * Drives the main window's connection commands (new connection, Connect, Disconnect, Display only)
 * against simulated instruments on pseudo-terminals. Each test checks the list item's status
 * columns, the status bar, the connection slots and the instrument window the command opens.
 * Connections are added through the fixture's addConnection and then selected. The fixture's press
 * sets a tool's state and pumps events until the main window reports that the opening on the key
 * selected at the press has ended. Fake clocks and waiters are swapped in through the platform
 * seams where a test measures or counts Connect's waits. QPointer follows windows that close later
 * from the event loop.
 */
#include "connectfixture.h"

#include "platform/line/modemconfig.h"
#include "platform/line/serialline.h"
#include "protocol/vqsondex.h"

#include <QLineEdit>

using namespace talvex;
using namespace talvex::testing;
using connections::ModelColumn;
using connections::ModemStatusColumn;
using connections::StatusColumn;

using ConnectCommandTest = ConnectTest;

TEST_F(ConnectCommandTest, ANewConnectionEditedToTheDeviceConnects) {
    SimulatedInstrument instrument("5125");
    // New connection; its settings point at the simulator's device through "Settings >>".
    onNextModal<app::ModelChoiceDialog>([&](app::ModelChoiceDialog& type) {
        // The properties handler is armed inside the type dialog's handler, so it is already
        // polling when Command1(2) opens the properties dialog; Command1(0) is reached only after
        // that click returns.
        onNextModal<connections::ConnectionPropertiesDialog>(
            [&](connections::ConnectionPropertiesDialog& setup) {
                // A path typed into the editable device box is stored as typed, and Command2(0) is
                // the button that accepts and writes the settings row.
                setup.Combo1()->setEditText(instrument.device());
                setup.Command2(0)->click();
            });
        type.Command1(2)->click();
        type.Command1(0)->click();
    });
    press("ID_NewConn");
    // The new connection must be the list's only item; the ASSERT stops the test before item(0)
    // could be read from an empty list.
    ASSERT_EQ(list().count(), 1);
    const ListItem item = list().item(0);

    press("ID_Connect");
    // A plain device line uses no modem, so the modem column reads "Not Used" while the status
    // reads "Active".
    EXPECT_EQ(item.subItem(StatusColumn), "Active");
    EXPECT_EQ(item.subItem(ModemStatusColumn), "Not Used");
    EXPECT_EQ(window->statusText(), "Connected");
    // One connection takes exactly one slot, the first, and leaves slot 1 free.
    EXPECT_TRUE(slotTaken(0));
    EXPECT_FALSE(slotTaken(1));
    windows::InstrumentWindow* w = windowOf(item.key());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Tag(), item.key());
    // FormNum holds the window's slot index, and InstrumentWindows is indexed by that slot, so
    // slot 0 must map back to this same window.
    EXPECT_EQ(w->FormNum()->text(), "0");
    EXPECT_EQ(connections::InstrumentWindows().at(0), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->DisplayOnly);
    // The window's comm control is opened with a receive threshold of 1 and a dial timeout of
    // 60000 ms.
    EXPECT_TRUE(w->SaxComm2()->PortOpen());
    EXPECT_TRUE(w->SaxComm2()->Visible());
    EXPECT_EQ(w->SaxComm2()->RThreshold(), 1);
    EXPECT_EQ(w->SaxComm2()->DialTimeOut(), 60000);
    EXPECT_TRUE(w->Caption().startsWith("New Connection Model 5125"));
    EXPECT_EQ(instrument.sim.requests().value(0).command, "AREG"); // the firmware register
    // The whole flow, including the two nested dialogs, must finish without raising a single
    // message box.
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// The 5110 identifies itself by its location register rather than by firmware and serial;
// once it has answered, the status bar tells so as for every other model.
TEST_F(ConnectCommandTest, A5110ThatAnswersShowsConnected) {
    aksim::Scenario scenario = instrumentScenario("5110");
    // Register 7 is given a name and a value, and the caption checked below must end with both,
    // joined by a space.
    scenario.registers[7] = {QStringLiteral("Instrument Location"), "Roof North"};
    SimulatedInstrument instrument(scenario);
    const ListItem item = addConnection("Roof", "01-01-2026 01:01:01", "5110", instrument.device());
    press("ID_Connect");
    windows::InstrumentWindow* w = windowOf(item.key());
    ASSERT_NE(w, nullptr);
    // DisplayFailed staying false shows that identification through the location register counted
    // as a success.
    EXPECT_FALSE(w->DisplayFailed);
    EXPECT_TRUE(w->Caption().endsWith("Instrument Location Roof North"));
    EXPECT_EQ(item.subItem(StatusColumn), "Active");
    EXPECT_EQ(window->statusText(), "Connected");
}

TEST_F(ConnectCommandTest, SlotsAreTakenInOrderAndFreedByTheClose) {
    // Three instruments of different models; only the first two are connected at first, so the
    // third can show which slot is reused.
    SimulatedInstrument a("5125"), b("5130"), c("6630");
    const ListItem first = addConnection("A", "05-05-2026 05:05:01", "5125", a.device());
    const ListItem second = addConnection("B", "05-05-2026 05:05:02", "5130", b.device());
    const ListItem third = addConnection("C", "05-05-2026 05:05:03", "6630", c.device());
    select(first);
    press("ID_Connect");
    select(second);
    press("ID_Connect");
    ASSERT_NE(windowOf(second.key()), nullptr);
    EXPECT_EQ(windowOf(first.key())->FormNum()->text(), "0");
    EXPECT_EQ(windowOf(second.key())->FormNum()->text(), "1");
    EXPECT_TRUE(slotTaken(0) && slotTaken(1));

    // Disconnect the first: its window closes and frees slot 0 for the next connection.
    QPointer<windows::InstrumentWindow> closed = windowOf(first.key());
    select(first);
    press("ID_Disconnect");
    EXPECT_EQ(first.subItem(StatusColumn), "Inactive");
    EXPECT_EQ(first.subItem(ModemStatusColumn), "Not Used");
    EXPECT_FALSE(slotTaken(0));
    EXPECT_EQ(window->statusText(), "Not Connected");
    // After Disconnect the list's current item is still the disconnected connection.
    EXPECT_TRUE(connections::CurrentListItem == first);
    waitUntil([&] { return closed.isNull(); }, 30000);
    EXPECT_TRUE(closed.isNull());
    // The slot table entry for slot 0 is cleared once the window is gone.
    EXPECT_EQ(connections::InstrumentWindows().at(0), nullptr); // no dangling entry

    select(third);
    press("ID_Connect");
    ASSERT_NE(windowOf(third.key()), nullptr);
    // The third connection gets slot 0, the lowest free one, not slot 2, while the second keeps
    // slot 1.
    EXPECT_EQ(windowOf(third.key())->FormNum()->text(), "0");
    EXPECT_EQ(second.subItem(StatusColumn), "Active");
}

TEST_F(ConnectCommandTest, ConnectOnAnOpenConnectionRestoresItsWindow) {
    SimulatedInstrument a("5125");
    const ListItem item = addConnection("A", "06-06-2026 06:06:06", "5125", a.device());
    press("ID_Connect");
    windows::InstrumentWindow* w = windowOf(item.key());
    ASSERT_NE(w, nullptr);
    w->showMinimized();
    // Request count and status are taken before the second Connect so that any new traffic or
    // status change it caused would show.
    const int requests = a.sim.requests().size();
    const QString status = window->statusText();
    ASSERT_EQ(status, "Connected");
    press("ID_Connect");
    EXPECT_EQ(window->statusText(), status); // nothing is left "attempting"
    // A second Connect on an open connection brings the minimized window back to normal.
    EXPECT_FALSE(w->windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(slotTaken(1));
    EXPECT_EQ(windowOf(item.key()), w);
    EXPECT_EQ(a.sim.requests().size(), requests); // no second Display
    // Display only likewise brings it to the front without a slot.
    press("ID_Display");
    // Display only on the open connection takes no second slot either.
    EXPECT_FALSE(slotTaken(1));
    EXPECT_EQ(item.subItem(StatusColumn), "Active");
}

TEST_F(ConnectCommandTest, ALineThatDoesNotOpenClosesOnlyItsOwnWindow) {
    SimulatedInstrument a("5125");
    const ListItem open = addConnection("Open", "07-07-2026 07:07:01", "5125", a.device());
    const ListItem broken =
        addConnection("Broken", "07-07-2026 07:07:02", "5125", "/dev/talvex-no-such-device");
    press("ID_Connect"); // the first item
    QPointer<windows::InstrumentWindow> openWindow = windowOf(open.key());
    ASSERT_FALSE(openWindow.isNull());

    // The Override objects install the fake clock and waiter only for this test's scope; press
    // then advances the fake clock 100 ms at each poll until Connect ends.
    platform::FakeClock clock;
    platform::ClockSeam::Override useClock(clock);
    platform::FakeClockWaiter waiter(clock);
    platform::WaiterSeam::Override useWaiter(waiter);
    select(broken);
    // The operator selects the open connection while Connect waits.
    QTimer::singleShot(0, window.get(), [&] { select(open); });
    const double start = clock.seconds();
    press("ID_Connect");
    const double waited = clock.seconds() - start;
    // The failed open is given up after roughly 9 to 10.5 seconds of fake time, measured by
    // press's 100 ms steps.
    EXPECT_GE(waited, 9.0);
    EXPECT_LE(waited, 10.5);
    EXPECT_EQ(window->statusText(), "Port Not Opened!");
    // The slot the broken connection tried is released again, and slot 0 stays with the open
    // connection.
    EXPECT_FALSE(slotTaken(1));
    EXPECT_TRUE(slotTaken(0));
    EXPECT_EQ(broken.subItem(StatusColumn), "Inactive");
    EXPECT_EQ(broken.subItem(ModemStatusColumn), "Not Used");
    // The other connection's window is untouched.
    ASSERT_FALSE(openWindow.isNull());
    EXPECT_TRUE(openWindow->isVisible());
    EXPECT_EQ(openWindow->Tag(), open.key());
    EXPECT_EQ(open.subItem(StatusColumn), "Active");
    // No window is left registered under the broken key.
    EXPECT_EQ(windowOf(broken.key()), nullptr);
}

TEST_F(ConnectCommandTest, AConnectionThatMayNotBeOpenedTakesNoSlot) {
    // With Modem false the connection may not be opened: Connect leaves the status bar at
    // "Attempting to Connect!", takes no slot and opens no window.
    const ListItem item = addConnection("Off", "08-08-2026 08:08:08", "5125", "/dev/null",
                                        [](app::ConnectionSettings& s) { s.Modem = false; });
    press("ID_Connect");
    EXPECT_EQ(window->statusText(), "Attempting to Connect!");
    EXPECT_FALSE(slotTaken(0));
    EXPECT_EQ(windowOf(item.key()), nullptr);
    EXPECT_EQ(item.subItem(StatusColumn), "Inactive");
    // A key without settings is one too.
    const ListItem bare = list().add("Bare", "08-08-2026 08:08:09", 1, 1);
    select(bare);
    press("ID_Connect");
    EXPECT_FALSE(slotTaken(0));
}

TEST_F(ConnectCommandTest, AConnectionWithoutADeviceSaysSoAtOnce) {
    platform::FakeClock clock;
    platform::ClockSeam::Override useClock(clock);
    platform::FakeClockWaiter waiter(clock);
    platform::WaiterSeam::Override useWaiter(waiter);
    // Both an empty device and one made only of spaces are treated as no device.
    for (const QString& device : {QString(), QStringLiteral("  ")}) {
        const ListItem item = addConnection("No device", "08-08-2026 08:08:10", "5125", device);
        select(item);
        const double start = clock.seconds();
        press("ID_Connect");
        // press checks the ended flag before it advances the fake clock, so an unchanged clock
        // means Connect had already ended before the first poll.
        EXPECT_EQ(clock.seconds(), start); // no wait for a line that cannot open
        EXPECT_EQ(window->statusText(), "Port Not Opened! No device selected.");
        EXPECT_FALSE(slotTaken(0));
        EXPECT_EQ(windowOf(item.key()), nullptr);
        EXPECT_EQ(item.subItem(StatusColumn), "Inactive");
        // The item is removed each round because both rounds reuse the same key.
        list().remove(item);
    }
}

namespace {

// The program's own waits, counting the ones that hold every event back.
class CountingWaiter : public platform::Waiter {
public:
    void sleep(int ms) override {
        // Counted before forwarding, so even a sleep of 0 ms is seen.
        ++blockingSleeps;
        platform::Waiter::production().sleep(ms);
    }
    void pumpEvents() override { platform::Waiter::production().pumpEvents(); }
    void waitEvents(int maxMs) override { platform::Waiter::production().waitEvents(maxMs); }
    // Number of sleep calls made while this waiter was installed.
    int blockingSleeps = 0;
};

} // namespace

TEST_F(ConnectCommandTest, ConnectWaitsWithEventsRunning) {
    SimulatedInstrument a("5125");
    const ListItem item = addConnection("A", "08-08-2026 08:08:11", "5125", a.device());
    CountingWaiter waiter;
    platform::WaiterSeam::Override useWaiter(waiter);
    bool handledDuringConnect = false;
    bool connecting = true;
    // handledDuringConnect becomes true only if the zero-delay timer fires before press returns,
    // since connecting is set false right after it.
    QTimer::singleShot(0, window.get(), [&] { handledDuringConnect = connecting; });
    press("ID_Connect");
    connecting = false;
    EXPECT_EQ(item.subItem(StatusColumn), "Active");
    // Connect must wait only by pumping or waiting for events, never with a blocking sleep.
    EXPECT_EQ(waiter.blockingSleeps, 0);
    EXPECT_TRUE(handledDuringConnect);
}

TEST_F(ConnectCommandTest, DisplayOnlyOpensAWindowWithoutALine) {
    // The fake clock and waiter let any wait inside Display only finish at once.
    platform::FakeClock clock;
    platform::ClockSeam::Override useClock(clock);
    platform::FakeClockWaiter waiter(clock);
    platform::WaiterSeam::Override useWaiter(waiter);
    // Modem false would stop Connect, but Display only still opens a window, with no line and its
    // port left closed.
    const ListItem item = addConnection("Saved data", "09-09-2026 09:09:09", "5110", "/dev/null",
                                        [](app::ConnectionSettings& s) { s.Modem = false; });
    press("ID_Display");
    windows::InstrumentWindow* w = windowOf(item.key());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(item.subItem(StatusColumn), "Display Only");
    EXPECT_TRUE(w->DisplayOnly);
    EXPECT_FALSE(w->SaxComm2()->PortOpen());
    EXPECT_TRUE(w->isVisible());
    // A display-only window still takes a slot, the first one.
    EXPECT_TRUE(slotTaken(0));
    EXPECT_EQ(w->FormNum()->text(), "0");
    // A display-only connection may be removed; its window stays.
    boxes.answer(platform::MsgResult::Yes);
    press("ID_DeleteConnection");
    EXPECT_EQ(list().count(), 0);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ConnectCommandTest, DisconnectWithoutWindowOrDuringADownload) {
    SimulatedInstrument a("5125");
    const ListItem item = addConnection("A", "10-10-2026 10:10:10", "5125", a.device());
    // The status text is set by hand so that Disconnect without any window is seen to reset it.
    window->setStatusText("Connected");
    press("ID_Disconnect");
    EXPECT_EQ(window->statusText(), "Not Connected");
    EXPECT_EQ(item.subItem(StatusColumn), "Inactive");

    press("ID_Connect");
    windows::InstrumentWindow* w = windowOf(item.key());
    ASSERT_NE(w, nullptr);
    // DownloadIdle false stands for a download in progress, which makes Disconnect refuse to close
    // the window.
    w->DownloadIdle = false;
    press("ID_Disconnect");
    // Even the refused Disconnect sets the status bar to "Not Connected", while the item stays
    // "Active" and keeps its slot.
    EXPECT_EQ(window->statusText(), "Not Connected");
    EXPECT_EQ(windowOf(item.key()), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->messageList().value(0).startsWith("Stop down load before closing form"));
    EXPECT_EQ(item.subItem(StatusColumn), "Active");
    EXPECT_TRUE(slotTaken(0));
    // Once the download is idle the same command closes the connection and frees slot 0.
    w->DownloadIdle = true;
    press("ID_Disconnect");
    EXPECT_EQ(item.subItem(StatusColumn), "Inactive");
    EXPECT_FALSE(slotTaken(0));
}

TEST_F(ConnectCommandTest, StationChannelsAndScreenFontComeFromTheSettings) {
    aksim::Scenario scenario = instrumentScenario("3310");
    scenario.station = 5;
    scenario.channel = "A1";
    SimulatedInstrument text(scenario);
    SimulatedInstrument graphic("6610");
    // The UPDATE has no WHERE, so every row of the Font table gets these values.
    app::settingsDb().database().Execute(
        R"(UPDATE "Font" SET "FontName" = ?, "FontBold" = ?, "FontSize" = ?, "FontStrikeThru" = ?, "FontUnderline" = ?)",
        {QStringLiteral("Courier"), true, 11.0, true, true});
    const ListItem mass =
        addConnection("Mass", "11-11-2026 11:11:01", "3310", text.device(), [](app::ConnectionSettings& s) {
            // The station setting "053" reaches the protocol control as 5, the offset of 48 that
            // the properties dialog shows between its station up-down and label; the channel texts
            // are read as plain numbers, "049" becoming 49.
            s.StationNumber = QStringLiteral("053");
            s.Channel1 = QStringLiteral("65");
            s.Channel2 = QStringLiteral("049");
        });
    const ListItem continuous = addConnection("Continuous", "11-11-2026 11:11:02", "6610", graphic.device());
    select(mass);
    press("ID_Connect");
    windows::InstrumentWindow* w = windowOf(mass.key());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->VQSondex1()->StationNumber(), 5);
    EXPECT_EQ(w->VQSondex1()->Channel1(), 65);
    EXPECT_EQ(w->VQSondex1()->Channel2(), 49);
    // The simulator serves station 5, so "Connected" shows that the station from the settings was
    // the one addressed.
    EXPECT_EQ(window->statusText(), "Connected"); // the instrument answered at its station
    const QFont font = w->VQSondex1()->Font();
    EXPECT_EQ(font.family(), "Courier");
    EXPECT_TRUE(font.bold());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 11.0);
    // The table sets strike-through and underline too, yet only family, bold and size reach the
    // screen font.
    EXPECT_FALSE(font.strikeOut());
    EXPECT_FALSE(font.underline());
    // The 3310 gets a text screen of 4 rows by 20 columns.
    EXPECT_EQ(w->VQSondex1()->Rows(), 4);
    EXPECT_EQ(w->VQSondex1()->Cols(), 20);

    select(continuous);
    press("ID_Connect");
    windows::InstrumentWindow* g = windowOf(continuous.key());
    ASSERT_NE(g, nullptr);
    // The 6610 gets a graphic screen, and the font from the table is not applied to it.
    EXPECT_EQ(g->VQSondex1()->ScreenType(), sondex::vqGraphic);
    EXPECT_NE(g->VQSondex1()->Font().family(), "Courier");
}

TEST_F(ConnectCommandTest, AModemEntryShowsTheModemStatus) {
    aksim::Scenario scenario = instrumentScenario("5125");
    scenario.modem.enabled = true;
    SimulatedInstrument modem(scenario);
    // The modem entry's name maps to the simulator's device, and the connection stores that name
    // rather than a path, so Connect dials through the modem.
    platform::setModemEntries({{QStringLiteral("Sim Modem"), modem.device(), QString()}});
    const ListItem item = addConnection("Remote", "12-12-2026 12:12:12", "5125", "Sim Modem",
                                        [](app::ConnectionSettings& s) { s.PhoneNumber = "5551234"; });
    press("ID_Connect");
    EXPECT_EQ(item.subItem(StatusColumn), "Active");
    const QString modemStatus = item.subItem(ModemStatusColumn);
    // The modem column must hold some modem state other than "Not Used"; its exact text is not
    // fixed here.
    EXPECT_FALSE(modemStatus.isEmpty());
    EXPECT_NE(modemStatus, "Not Used");
    windows::InstrumentWindow* w = windowOf(item.key());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SaxComm2()->PortStatus(), "Connected");
    EXPECT_EQ(window->statusText(), "Connected");
    EXPECT_FALSE(modem.sim.modemCommands().isEmpty());

    press("ID_Disconnect");
    EXPECT_EQ(item.subItem(StatusColumn), "Inactive");
    // After Disconnect the modem column reads "Disconnected" rather than "Not Used".
    EXPECT_EQ(item.subItem(ModemStatusColumn), "Disconnected");
    EXPECT_FALSE(slotTaken(0));
    // Modem entries are global, so they are cleared for the tests that follow.
    platform::setModemEntries({});
}

TEST_F(ConnectCommandTest, AWindowClosedWhileItIdentifiesIsNotShown) {
    aksim::Scenario scenario = instrumentScenario("5125");
    aksim::Fault slow;
    slow.command = "AREG";
    // The firmware register answer is delayed by 1500 ms, which keeps the new window waiting for
    // identification long enough to disconnect it.
    slow.delayMs = 1500;
    scenario.faults.append(slow);
    SimulatedInstrument a(scenario);
    const ListItem item = addConnection("A", "01-03-2026 01:03:01", "5125", a.device());
    QPointer<windows::InstrumentWindow> opened;
    bool shownAtDisplaysEnd = true;
    // Disconnect is pressed while the new window waits for the instrument's answer: as soon
    // as the window has taken its connection.
    QTimer poll;
    // The poll runs every 10 ms from inside press's event loop and acts once, on the first tick
    // that finds the window.
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!opened && windowOf(item.key())) {
            poll.stop();
            opened = windowOf(item.key());
            // The window is the connection's context, so the handler goes away with the window; it
            // records whether the window was visible when its Display ended.
            QObject::connect(opened, &windows::InstrumentWindow::displayEnded, opened,
                             [&] { shownAtDisplaysEnd = opened->isVisible(); });
            select(item);
            press("ID_Disconnect");
        }
    });
    poll.start();
    press("ID_Connect");
    // waitUntil returns whether the window was deleted within 30 seconds; the message is printed
    // only on failure.
    ASSERT_TRUE(waitUntil([&] { return opened.isNull(); }, 30000)) << "deleted once its Display has ended";
    // A window disconnected while identifying must not be shown when its Display ends.
    EXPECT_FALSE(shownAtDisplaysEnd);
    EXPECT_FALSE(slotTaken(0));
    EXPECT_EQ(item.subItem(StatusColumn), "Inactive");
    EXPECT_EQ(windowOf(item.key()), nullptr);
}
