#include "connections/connectcommands.h"

#include "app/connectionsettings.h"
#include "app/modelchoicedialog.h"
#include "app/programstate.h"
#include "app/settingsdb.h"
#include "connections/connectionpropertiesdialog.h"
#include "connections/instrumentwindows.h"
#include "connections/mainwindow/commanderror.h"
#include "connections/mainwindow/mainwindow.h"
#include "connections/mainwindow/modelicons.h"
#include "platform/clock.h"
#include "platform/db/dberror.h"
#include "platform/line/linesettings.h"
#include "platform/line/serialline.h"
#include "platform/messagebox.h"
#include "platform/skiponerror.h"
#include "platform/text.h"
#include "protocol/vqsondex.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/requests/requestqueue.h"

#include <QCoreApplication>
#include <QFont>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace talvex::connections {

Q_LOGGING_CATEGORY(lcConnect, "talvex.connections.connect")

namespace {

const QString kInactive = QStringLiteral("Inactive");
const QString kActive = QStringLiteral("Active");
const QString kDisplayOnly = QStringLiteral("Display Only");

bool keyHasSettings(const QString& key) {
    try {
        return app::LoadConnectionSettings(key).Key == key;
    } catch (const platform::DbError&) {
        return false; // an unreadable table holds no key the new connection could meet
    }
}

// The window's name and details in front of its caption stay its own; restored and
// brought to the front, as a second open of the same connection does.
void bringToFront(QWidget* window) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

void freeSlot(int slot) {
    app::ConnectionSlots()[slot].Active = false;
}

// The screen font of text-screen instruments: the one row of table Font, without
// strikethrough or underline whatever those columns hold.
QFont screenFont() {
    platform::Recordset& fonts = app::settingsDb().FontCursor();
    fonts.MoveFirst();
    QFont font(fonts.value(QStringLiteral("FontName")).toString());
    font.setBold(fonts.value(QStringLiteral("FontBold")).toBool());
    font.setItalic(fonts.value(QStringLiteral("FontItalic")).toBool());
    font.setPointSizeF(fonts.value(QStringLiteral("FontSize")).toDouble());
    font.setStrikeOut(false);
    font.setUnderline(false);
    return font;
}

// A settings value read as the classic numeric value of its text, rounded half to even.
int roundedValue(const QVariant& value) {
    return static_cast<int>(std::nearbyint(platform::leadingNumber(value.toString())));
}

// The slot for a new window of the item's connection; -1 when the connection's window is
// open already, which is then brought to the front instead.
int slotForNewWindow(const ListItem& item) {
    if (QWidget* open = findOpenWindow(item.key())) {
        bringToFront(open);
        return -1;
    }
    const int slot = takeWindowSlot(item.key());
    if (slot < 0)
        throw CommandError(0, QStringLiteral("No more instrument windows can be opened."));
    return slot;
}

// Creates the window of the item's model for `slot`; a model without a window type opens
// nothing and gives its slot back.
windows::InstrumentWindow* createWindowInSlot(MainWindow& owner, const ListItem& item, int slot) {
    windows::InstrumentWindow* instrument = loadInstrumentWindow(item.subItem(ModelColumn), &owner);
    if (!instrument) {
        freeSlot(slot);
        return nullptr;
    }
    InstrumentWindows()[slot] = instrument;
    return instrument;
}

// The window is shown once its Display has ended; one closed meanwhile (Disconnect during
// its identification) is not shown again.
void showWhenDisplayed(windows::InstrumentWindow& instrument) {
    QObject::connect(
        &instrument, &windows::InstrumentWindow::displayEnded, &instrument,
        [window = &instrument] {
            if (!window->isUnloaded())
                window->show();
        },
        Qt::SingleShotConnection);
}

} // namespace

QString newConnectionKey(const ConnectionListView& list) {
    QDateTime time = platform::currentClock().now();
    time.setTime(QTime(time.time().hour(), time.time().minute(), time.time().second()));
    QString key = app::connectionKeyAt(time);
    // Two connections made within one second would share a key: the later one takes the
    // next second that no item and no stored settings hold.
    while (list.findItem(key).isValid() || keyHasSettings(key)) {
        time = time.addSecs(1);
        key = app::connectionKeyAt(time);
    }
    return key;
}

int takeWindowSlot(const QString& key) {
    for (int slot = 0; slot <= app::ConnectionSlotTable::Last; ++slot) {
        if (app::ConnectionSlots()[slot].Active)
            continue;
        app::ConnectionSlots()[slot] = app::LoadConnectionSettings(key);
        app::ConnectionSlots()[slot].Active = true;
        return slot;
    }
    return -1;
}

ConnectCommands::ConnectCommands(std::unique_ptr<ConnectionCommands> scheduling)
    : m_scheduling(std::move(scheduling)), m_procedures(lcConnect()) {}

ConnectCommands::~ConnectCommands() {
    // The procedures still awaiting end with m_procedures, where they wait. Whoever waits for
    // one of them is told from a later turn: it will do no more.
    for (std::function<void()>& done : std::exchange(m_openingWaiters, {}))
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
}

void ConnectCommands::chooseModel(MainWindow& window, ListItem item) {
    app::ModelChoiceDialog::setSettingsHandler(
        [](QWidget* owner, const QString& key) { showConnectionProperties(owner, key); });
    {
        app::ModelChoiceDialog dialog(&window);
        // A new item has no model yet: its dialog starts on the default choice.
        dialog.setChosenModel(item.subItem(ModelColumn));
        dialog.exec();
    }
    if (!app::DialogOK || !item.isValid())
        return;
    const QString key = item.key();
    item.setSubItem(ModelColumn, app::SelectedModel);
    // An open connection keeps its status; its window stays as it was opened.
    if (!findOpenWindow(key))
        item.setSubItem(StatusColumn, kInactive);
    if (app::LoadConnectionSettings(key).Key != key) {
        app::ConnectionSettings& defaults = app::ConnectionSlots()[-1];
        defaults.Key = key;
        // The machine's devices now, not at start-up: a port plugged in since then counts.
        defaults.ModemName = app::defaultDevice();
        // Without its row the connection is not opened until its properties are saved.
        app::retryWhileLocked([&defaults] { app::SaveConnectionSettings(defaults); },
                              app::notSavedWhileLocked(QStringLiteral("The new connection's settings"),
                                                       QStringLiteral("to go on without them until its "
                                                                      "properties are saved")),
                              &window, window.windowTitle());
    }
    const int icon = iconIndexForModel(app::SelectedModel, item.icon());
    item.setIcon(icon);
    item.setSmallIcon(icon);
    app::GroupChanged = true;
}

void ConnectCommands::newConnection(MainWindow& window) {
    ConnectionListView& list = window.ListView1();
    const QString key = newConnectionKey(list);
    app::CurrentKey = key;
    ListItem item = list.add(QStringLiteral("New Connection"), key, 1, 1);
    list.setSelectedItem(item);
    app::DialogOK = false;
    chooseModel(window, item);
    if (!app::DialogOK)
        list.remove(list.findItem(key));
}

void ConnectCommands::editConnection(MainWindow& window) {
    ConnectionListView& list = window.ListView1();
    if (list.count() == 0)
        return;
    ListItem item = list.selectedItem();
    app::CurrentKey = item.key();
    list.setSelectedItem(item);
    app::DialogOK = false;
    chooseModel(window, item);
    app::ScheduleChanged = true;
}

void ConnectCommands::deleteConnection(MainWindow& window) {
    ConnectionListView& list = window.ListView1();
    if (list.count() == 0)
        return;
    ListItem item = list.selectedItem();
    if (item.subItem(StatusColumn) == kActive) {
        platform::messageBox(QStringLiteral("Can not remove active connection."), platform::MsgButtons::OK,
                             platform::MsgIcon::None, window.windowTitle(), &window);
        return;
    }
    if (platform::messageBox(QStringLiteral("Remove selected connection ?"), platform::MsgButtons::YesNo,
                             platform::MsgIcon::None, window.windowTitle(),
                             &window) == platform::MsgResult::Yes)
        list.remove(item);
    app::GroupChanged = true;
    app::ScheduleChanged = true;
}

void ConnectCommands::properties(MainWindow& window) {
    ConnectionListView& list = window.ListView1();
    if (list.count() == 0)
        return;
    const ListItem item = list.selectedItem();
    ConnectionPropertiesDialog dialog(&window);
    dialog.setWindowTitle(item.text());
    dialog.setTag(item.key());
    dialog.Display();
    dialog.exec();
}

void ConnectCommands::connect(MainWindow& window) {
    ConnectionListView& list = window.ListView1();
    if (list.count() == 0)
        return;
    const QString statusBefore = window.statusText();
    window.setStatusText(QStringLiteral("Attempting to Connect!"));
    // This command's own item and slot: what runs while it awaits the line cannot change them.
    ListItem item = list.selectedItem();
    CurrentListItem = item;
    const int slot = slotForNewWindow(item);
    if (slot < 0) {
        // Its window was open and is in front again: nothing is being attempted.
        window.setStatusText(statusBefore);
        return;
    }
    const app::ConnectionSettings settings = app::ConnectionSlots()[slot];
    if (!settings.Modem) {
        freeSlot(slot); // nothing will be opened in it
        return;
    }
    if (settings.ModemName.trimmed().isEmpty()) {
        // Waiting for a line without a device would only end in "Port Not Opened!".
        freeSlot(slot);
        window.setStatusText(QStringLiteral("Port Not Opened! No device selected."));
        return;
    }

    // From here on a failing step is passed over.
    const InstrumentRef instrument = createWindowInSlot(window, item, slot);
    if (!instrument)
        return;
    start(openLine(window, item, slot, settings, instrument), QStringLiteral("connect"), item.key());
}

windows::Task<void> ConnectCommands::openLine(MainWindow& window, ListItem item, int slot,
                                              app::ConnectionSettings settings, InstrumentRef instrument) {
    // The new window's own events run before its line is set up.
    co_await m_procedures.pause(100);
    if (!instrument) {
        freeSlot(slot);
        co_return;
    }

    platform::SerialLine* line = instrument->SaxComm2();
    platform::skipOnError(lcConnect(), "line settings", [&] {
        // Settings the line cannot take (none stored, ",,,") leave it at its own, as a
        // refused assignment would.
        if (platform::parseLineSettings(settings.PortSettings))
            line->setSettings(settings.PortSettings);
        line->setCommport(settings.ModemName);
        line->setPhoneNumber(settings.PhoneNumber);
        line->setHandShaking(settings.HandShaking);
        line->setLocation(line->Locations(settings.Location));
        if (!settings.Config.isNull() && !settings.Config.toString().isEmpty())
            line->setConfig(settings.Config.toString());
        line->setSThreshold(0);
        line->setRThreshold(1);
        line->setDialTimeOut(60000);
        line->setPortOpen(true);
    });
    const QString status = line->PortStatus();
    if (line->GetPortType(line->Commport()) == 2)
        item.setSubItem(ModemStatusColumn, status);
    else
        item.setSubItem(ModemStatusColumn, QStringLiteral("Not Used"));

    // Wait for the line: up to the tenth change of the clock's second, looking every 100 ms.
    const auto lineOpen = [&instrument] { return instrument && instrument->SaxComm2()->PortOpen(); };
    QDateTime seen = platform::currentClock().now();
    for (int changes = 0; changes < 10 && instrument && !lineOpen();) {
        co_await m_procedures.pause(100);
        const QDateTime now = platform::currentClock().now();
        if (now.toSecsSinceEpoch() != seen.toSecsSinceEpoch()) {
            ++changes;
            seen = now;
        }
    }

    if (!lineOpen()) {
        // Only the window made here is closed; it never ran Display, so it closes at once.
        if (instrument)
            instrument->close();
        freeSlot(slot);
        window.setStatusText(QStringLiteral("Port Not Opened!"));
        co_return;
    }

    item.setSubItem(StatusColumn, kActive);
    line->setVisible(true);
    sondex::VQSondex* control = instrument->VQSondex1();
    platform::skipOnError(lcConnect(), "bind", [&] { control->CommControl(line); });
    platform::skipOnError(lcConnect(), "station", [&] {
        const QChar station = platform::ansiChar(roundedValue(settings.StationNumber));
        control->Invoke(QStringLiteral("StationNumber"), sondex::DispatchKind::PropertyPut,
                        {QString(station)});
    });
    platform::skipOnError(lcConnect(), "channel 1", [&] {
        control->Invoke(QStringLiteral("Channel1"), sondex::DispatchKind::PropertyPut,
                        {roundedValue(settings.Channel1)});
    });
    platform::skipOnError(lcConnect(), "channel 2", [&] {
        control->Invoke(QStringLiteral("Channel2"), sondex::DispatchKind::PropertyPut,
                        {roundedValue(settings.Channel2)});
    });
    if (control->ScreenType() == sondex::vqText)
        platform::skipOnError(lcConnect(), "screen font", [&] { control->setFontObject(screenFont()); });
    instrument->DisplayOnly = false;
    CurrentListItem = item;
    app::CurrentWindowNumber = slot;
    showWhenDisplayed(*instrument);
    platform::skipOnError(lcConnect(), "display", [&] { instrument->Display(); });
    // Connect has ended once the window's Display has.
    co_await displayEnded(instrument);
}

void ConnectCommands::display(MainWindow& window) {
    ConnectionListView& list = window.ListView1();
    if (list.count() == 0)
        return;
    ListItem item = list.selectedItem();
    CurrentListItem = item;
    const int slot = slotForNewWindow(item);
    if (slot < 0)
        return;

    const InstrumentRef instrument = createWindowInSlot(window, item, slot);
    if (!instrument)
        return;
    start(openWithoutLine(item, slot, instrument), QStringLiteral("display only"), item.key());
}

windows::Task<void> ConnectCommands::openWithoutLine(ListItem item, int slot, InstrumentRef instrument) {
    // The new window's own events run first.
    co_await m_procedures.pause(0);
    item.setSubItem(StatusColumn, kDisplayOnly);
    if (!instrument) {
        freeSlot(slot);
        co_return;
    }
    CurrentListItem = item;
    app::CurrentWindowNumber = slot;
    instrument->DisplayOnly = true;
    showWhenDisplayed(*instrument);
    platform::skipOnError(lcConnect(), "display", [&] { instrument->Display(); });
    co_await displayEnded(instrument);
}

windows::Task<void> ConnectCommands::displayEnded(const InstrumentRef& instrument) {
    if (!instrument)
        co_return;
    // Display is the window's first job; its queue also falls idle when the window closes.
    // (The awaiter's arguments are named: see task.h.)
    const windows::Procedures::Start whenIdle = [&instrument](std::function<void()> resume) {
        if (instrument)
            instrument->requests().whenIdle(std::move(resume));
        else
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(resume));
    };
    co_await m_procedures.whenCalled(whenIdle);
}

void ConnectCommands::start(windows::Task<void> procedure, const QString& what, const QString& key) {
    ++m_opening[key];
    m_procedures.start(std::move(procedure), what, [this, key] {
        if (--m_opening[key] > 0)
            return;
        m_opening.remove(key);
        // Told from a later turn: this is the procedure's last step.
        for (std::function<void()>& done : m_openingWaiters.values(key))
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
        m_openingWaiters.remove(key);
    });
}

void ConnectCommands::whenOpeningEnded(const QString& key, std::function<void()> done) {
    if (m_opening.contains(key))
        m_openingWaiters.insert(key, std::move(done));
    else
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
}

void ConnectCommands::disconnect(MainWindow& window) {
    ConnectionListView& list = window.ListView1();
    if (list.count() == 0)
        return;
    window.setStatusText(QStringLiteral("Not Connected"));
    if (QWidget* open = findOpenWindow(list.selectedItem().key()))
        open->close(); // the window's close handling may refuse
}

void ConnectCommands::schedule(MainWindow& window) {
    if (m_scheduling)
        m_scheduling->schedule(window);
}

void ConnectCommands::schedulerTick(MainWindow& window) {
    if (m_scheduling)
        m_scheduling->schedulerTick(window);
}

} // namespace talvex::connections
