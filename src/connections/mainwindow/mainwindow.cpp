/*
 * Builds the main window and sends every tool press through one command table. The constructor
 * creates the tool host, list and status panel and records itself as the run's main window. It
 * then fills the tools and the ID-to-handler table, and only after that connects the tool host's
 * click signal to RunMainCommand. RunMainCommand finds the handler by tool ID and runs it under
 * runGuarded, which turns any std::exception into a single message box. Connection commands are
 * reached through m_commands at each press, so a replaced set takes effect without rebuilding the
 * table. Closing goes through ConfirmQuit, which pauses the scheduler's timer and restarts it on
 * each path that keeps the program open after pausing it.
 */
#include "connections/mainwindow/mainwindow.h"

#include "app/about.h"
#include "app/convert.h"
#include "app/help.h"
#include "app/models/modelprofile.h"
#include "app/programstate.h"
#include "connections/mainwindow/commanderror.h"
#include "connections/mainwindow/connectioncommands.h"
#include "connections/mainwindow/groupcommands.h"
#include "connections/mainwindow/modelicons.h"
#include "connections/mainwindow/screenfont.h"
#include "platform/db/dberror.h"
#include "platform/line/serialline.h"
#include "platform/messagebox.h"
#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/drivablewindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

namespace talvex::connections {

Q_LOGGING_CATEGORY(lcMainWindow, "talvex.mainwindow")

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;
using platform::Tool;
using platform::ToolKind;
using platform::ToolSpec;

namespace {

// A guarded pointer, so mainWindow() reads null once the window has been destroyed instead of a
// dangling address.
QPointer<MainWindow> g_mainWindow;
// Guarded pointers as well: an entry turns null when its window is destroyed, and loadedWindows()
// prunes those entries before copying the rest.
QList<QPointer<QWidget>> g_loadedWindows;

// The status-column text that marks a connection as open; hasActiveConnection compares against it
// exactly, so "active" or "Active " do not count.
const QString kActive = QStringLiteral("Active");

// The number and description of a failure as the error routine shows them.
std::pair<int, QString> failureOf(const std::exception& failure) {
    // CommandError is tried before DbError. Any other exception keeps its what() text but takes
    // the engine-failure number, so reportCommandError shows that text under the window title.
    if (const auto* command = dynamic_cast<const CommandError*>(&failure))
        return {command->number(), command->description()};
    if (const auto* db = dynamic_cast<const platform::DbError*>(&failure))
        return {db->number(), db->description()};
    return {platform::dberr::EngineFailure, QString::fromUtf8(failure.what())};
}

// The main window's size, 9015 x 6045 twips at 15 twips per pixel.
constexpr int kInitialWidth = 601;
constexpr int kInitialHeight = 403;

} // namespace

MainWindow* mainWindow() {
    return g_mainWindow.data();
}

// Null pointers and repeated registrations are ignored, so each window keeps the position of its
// first registration.
void registerLoadedWindow(QWidget* window) {
    if (window && !g_loadedWindows.contains(window))
        g_loadedWindows.append(window);
}

QList<QWidget*> loadedWindows() {
    // Removes the entries whose windows are gone, so the returned list never holds a null pointer.
    g_loadedWindows.removeAll(nullptr);
    QList<QWidget*> windows;
    for (const QPointer<QWidget>& window : std::as_const(g_loadedWindows))
        windows.append(window.data());
    return windows;
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), m_toolBars(new platform::ToolBarHost(this)), m_list(new ConnectionListView(this)),
      m_statusPanel(new QLabel(QStringLiteral("Not Connected"))), m_schedule(new QTimer(this)),
      m_commands(makeConnectionCommands()) {
    setObjectName(QStringLiteral("fList"));
    setWindowTitle(QStringLiteral("Talvex"));
    setWindowIcon(programIcon());
    // Set before the tools and commands are built, so code reached from the constructor already
    // finds this window through mainWindow().
    g_mainWindow = this;
    registerLoadedWindow(this);
    // One flag per profile marked for a mismatch, each starting at 0. setFirmwareVersionMismatch
    // only updates existing keys, so this loop fixes which models can ever hold a flag.
    for (const app::ModelProfile& profile : app::modelProfiles())
        if (profile.mismatchFlag)
            m_firmwareVersionMismatch.insert(profile.model, 0);

    buildTools();
    buildCommands();
    setCentralWidget(m_list);

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    m_statusPanel->setObjectName(QStringLiteral("Panel1"));
    m_statusPanel->setMinimumWidth(96);
    m_statusPanel->setToolTip(QStringLiteral("Communications Status"));
    // The panel was created without a parent; adding it here reparents it to the status bar. The
    // stretch of 1 lets it take the bar's spare width.
    bar->addWidget(m_statusPanel, 1);

    resize(kInitialWidth, kInitialHeight);
    // Aligns the window's centre with the centre of the usable screen area. For example, an area
    // of 1920 x 1040 at the origin has its centre at (959, 519) and the 601 x 403 window has its
    // centre at (300, 201), so it moves to (659, 318). Without a primary screen, the window stays
    // where Qt puts it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Keep this after buildTools and buildCommands, because the Details tool's starting state is
    // set in buildTools before any click handler listens.
    connect(m_toolBars, &platform::ToolBarHost::toolClick, this,
            [this](Tool* tool) { RunMainCommand(tool); });
    connect(m_list, &ConnectionListView::afterLabelEdit, this,
            [this](const ListItem& item, const QString& newText) { RenameConnection(item, newText); });

    m_schedule->setObjectName(QStringLiteral("Schedule"));
    // The scheduler is polled every five seconds from construction on; ConfirmQuit is the only
    // place shown that pauses it.
    m_schedule->setInterval(5000);
    connect(m_schedule, &QTimer::timeout, this, [this] {
        // The tick reports nothing itself; a failure must not escape into the event loop.
        try {
            m_commands->schedulerTick(*this);
        } catch (const std::exception& e) {
            qCWarning(lcMainWindow) << "scheduler tick failed:" << e.what();
        }
    });
    m_schedule->start();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildTools() {
    platform::ToolBarHost& host = *m_toolBars;
    // Small enough pictures that all the tools fit the window's initial width.
    host.addToolBar(QStringLiteral("ToolBar1"))->setIconSize(QSize(20, 20));
    host.addMenuBar(QStringLiteral("ToolBar2"));

    // Converts the Latin-1 literals and asks toolIcon for a picture by ID; menus and IDs unknown
    // to toolIcon get an empty icon. The added tool is returned so the combo box's width can be
    // set.
    auto add = [&host](const char* id, const char* name, ToolKind kind, const char* category,
                       const char* toolTip, const char* description = "", const char* group = "") {
        const QString toolId = QString::fromLatin1(id);
        return host.addTool(ToolSpec{toolId, QString::fromLatin1(name), kind, QString::fromLatin1(category),
                                     QString::fromLatin1(toolTip), QString::fromLatin1(description),
                                     QString::fromLatin1(group), toolIcon(toolId)});
    };
    const auto Button = ToolKind::Button;
    const auto State = ToolKind::StateButton;

    // ToolBar1, left to right.
    add("ID_LargeIcons", "LargeIcons", State, "List", "Large Icons", "", "List");
    add("ID_SmallIcons", "SmallIcons", State, "List", "", "Small Icons", "List");
    add("ID_List", "List", State, "List", "", "List", "List");
    add("ID_Details", "Details", State, "List", "", "Details", "List");
    add("ID_NewConn", "New Connection", Button, "Connection", "New connection", "New Connection");
    add("ID_EditConnection", "EditConnection", Button, "Connection", "Edit selected connection");
    add("ID_DeleteConnection", "DeleteConnection", Button, "Connection", "Delete Connection");
    add("ID_Font", "Font", Button, "Font", "Set Font for all text based instruments");
    add("ID_Connect", "Connect", Button, "Connection", "Connect to selected instrument");
    add("ID_Disconnect", "Disconnect", Button, "Connection", "Disconnect from selected instument");
    add("ID_Properties", "Properties", Button, "Connection", "Display connection properties");
    add("ID_Sched", "Sched", Button, "Schedule", "Schedule downloads");
    add("ID_SchedList", "SchedList", ToolKind::ComboBox, "Schedule", "Scheduled downloads")
        ->setComboWidth(190);
    const QString bar1 = QStringLiteral("ToolBar1");
    // "|" stands for a separator; every other entry must be an ID added above, because tools are
    // placed by ID in this order.
    for (const char* id : {"ID_LargeIcons", "ID_SmallIcons", "ID_List", "ID_Details", "|", "ID_NewConn",
                           "ID_EditConnection", "ID_DeleteConnection", "ID_Font", "|", "ID_Connect",
                           "ID_Disconnect", "ID_Properties", "|", "ID_Sched", "ID_SchedList"}) {
        if (qstrcmp(id, "|") == 0)
            host.addSeparator(bar1);
        else
            host.placeTool(bar1, QString::fromLatin1(id));
    }

    // ToolBar2, the menu bar.
    add("ID_File", "&File", ToolKind::Menu, "File", "");
    add("ID_Help", "&Help", ToolKind::Menu, "File", "");
    add("ID_NewGroup", "&New Group", Button, "File", "");
    add("ID_OpenGroup", "&Open Group", Button, "File", "");
    add("ID_SaveGroup", "&Save Group", Button, "File", "");
    add("ID_NewConnection", "New Connection", Button, "File", "");
    add("ID_1", "&1", Button, "File", "");
    add("ID_2", "&2", Button, "File", "");
    add("ID_3", "&3", Button, "File", "");
    add("ID_4", "&4", Button, "File", "");
    add("ID_Exit", "E&xit", Button, "File", "");
    add("ID_Index", "&Show Help", Button, "File", "");
    add("ID_ShowInfo", "System &Info", Button, "File", "");
    add("ID_AboutTalvex", "&About Talvex", Button, "File", "");
    add("ID_ConvertDataFile", "Con&vert Data File", Button, "File", "");
    const QString bar2 = QStringLiteral("ToolBar2");
    host.placeTool(bar2, QStringLiteral("ID_File"));
    host.placeTool(bar2, QStringLiteral("ID_Help"));
    // Same convention as the tool bar order: "|" adds a separator to the named menu, and any other
    // entry is placed in it by ID.
    auto fill = [&host](const char* menu, std::initializer_list<const char*> ids) {
        for (const char* id : ids) {
            if (qstrcmp(id, "|") == 0)
                host.addMenuSeparator(QString::fromLatin1(menu));
            else
                host.placeInMenu(QString::fromLatin1(menu), QString::fromLatin1(id));
        }
    };
    // The four recent-group items "&1" to "&4" sit between separators, above Exit.
    fill("ID_File", {"ID_NewGroup", "ID_OpenGroup", "ID_SaveGroup", "|", "ID_NewConnection", "|", "ID_1",
                     "ID_2", "ID_3", "ID_4", "|", "ID_Exit"});
    fill("ID_Help", {"ID_Index", "|", "ID_ShowInfo", "ID_AboutTalvex", "ID_ConvertDataFile"});

    // Defined for the commands and the scheduler, but on no bar and no menu.
    add("ID_Display", "Display", Button, "Connection", "Show instrument form");

    // The report view is the one shown at start; pressed before any handler listens.
    host.tools(QStringLiteral("ID_Details")).setState(1);
}

// --- status bar, flags, caption ---------------------------------------------------------

QString MainWindow::statusText() const {
    return m_statusPanel->text();
}

void MainWindow::setStatusText(const QString& text) {
    m_statusPanel->setText(text);
}

int MainWindow::firmwareVersionMismatch(const QString& model) const {
    return m_firmwareVersionMismatch.value(model, 0);
}

void MainWindow::setFirmwareVersionMismatch(const QString& model, int value) {
    const auto flag = m_firmwareVersionMismatch.find(model);
    if (flag != m_firmwareVersionMismatch.end())
        *flag = value;
}

void MainWindow::Display() {
    // Only the values are reset; the keys stay, so later writes for the same models still land.
    for (int& flag : m_firmwareVersionMismatch)
        flag = 0;
}

void MainWindow::showGroupCaption() {
    setWindowTitle(app::groupCaption(app::CurrentGroup));
}

void MainWindow::setConnectionCommands(std::unique_ptr<ConnectionCommands> commands) {
    // A null argument leaves the current set in place.
    if (commands)
        m_commands = std::move(commands);
}

void MainWindow::whenOpeningEnded(const QString& key, std::function<void()> done) {
    m_commands->whenOpeningEnded(key, std::move(done));
}

// --- the group list ---------------------------------------------------------------------

void MainWindow::clearItems() {
    m_list->clear();
}

// The row's first sub-item goes to the model column and its second to the status column; items()
// reads them back from the same columns, so rows round-trip unchanged.
void MainWindow::addItem(const app::GroupRow& row) {
    ListItem item = m_list->add(row.text, row.key, row.icon, row.smallIcon);
    item.setSubItem(ModelColumn, row.subItem1);
    item.setSubItem(StatusColumn, row.subItem2);
}

QList<app::GroupRow> MainWindow::items() const {
    QList<app::GroupRow> rows;
    for (int i = 0; i < m_list->count(); ++i) {
        const ListItem item = m_list->item(i);
        rows.append(app::GroupRow{item.text(), item.key(), item.icon(), item.smallIcon(),
                                  item.subItem(ModelColumn), item.subItem(StatusColumn)});
    }
    return rows;
}

// --- the command handler ----------------------------------------------------------------

void MainWindow::buildCommands() {
    platform::ToolCommands& table = m_mainCommands;
    // Returns a handler bound to one view mode, so the four view tools share this one piece of
    // code.
    auto view = [this](ListViewMode mode) { return [this, mode](Tool&) { m_list->setView(mode); }; };
    table.add({"ID_LargeIcons"}, view(ListViewMode::LargeIcons));
    table.add({"ID_SmallIcons"}, view(ListViewMode::SmallIcons));
    table.add({"ID_List"}, view(ListViewMode::List));
    table.add({"ID_Details"}, view(ListViewMode::Report));
    // The connection commands are looked up at each press: the set can be replaced.
    table.add({"ID_NewConn", "ID_NewConnection"}, [this](Tool&) { m_commands->newConnection(*this); });
    table.add({"ID_Display"}, [this](Tool&) { m_commands->display(*this); });
    table.add({"ID_EditConnection"}, [this](Tool&) { m_commands->editConnection(*this); });
    table.add({"ID_DeleteConnection"}, [this](Tool&) { m_commands->deleteConnection(*this); });
    table.add({"ID_Connect"}, [this](Tool&) { m_commands->connect(*this); });
    table.add({"ID_Disconnect"}, [this](Tool&) { m_commands->disconnect(*this); });
    table.add({"ID_Properties"}, [this](Tool&) { m_commands->properties(*this); });
    table.add({"ID_Sched"}, [this](Tool&) { m_commands->schedule(*this); });
    table.add({"ID_NewGroup"}, [this](Tool&) { NewGroup(*this); });
    table.add({"ID_OpenGroup"}, [this](Tool&) { OpenGroup(*this); });
    table.add({"ID_SaveGroup"}, [this](Tool&) { SaveGroupCommand(*this); });
    // All four recent items share one handler, which receives the pressed tool so OpenRecentGroup
    // can read its caption.
    table.add({"ID_1", "ID_2", "ID_3", "ID_4"}, [this](Tool& tool) { OpenRecentGroup(*this, tool); });
    table.add({"ID_Exit"}, [this](Tool&) { exitCommand(); });
    table.add({"ID_Index"}, [this](Tool&) { app::sendHelpKey(this); });
    table.add({"ID_ShowInfo"}, [this](Tool&) { showSystemInformation(); });
    table.add({"ID_AboutTalvex"}, [this](Tool&) { showAbout(); });
    table.add({"ID_ConvertDataFile"}, [this](Tool&) { showConversion(); });
    // The font command runs under the same error routine as the others.
    table.add({"ID_Font"}, [this](Tool&) { runScreenFontCommand(this); });
}

void MainWindow::RunMainCommand(Tool* tool) {
    // A null tool does nothing.
    if (!tool)
        return;
    // The menus and the schedule list have no command.
    const platform::ToolCommands::Handler* command = m_mainCommands.find(tool->id());
    if (!command)
        return;
    // The handler is captured by address and runs synchronously inside runGuarded, so it is used
    // before this call returns.
    runGuarded([command, tool] { (*command)(*tool); });
}

// Only exceptions derived from std::exception are caught here; anything else propagates to the
// caller.
void MainWindow::runGuarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        const auto [number, description] = failureOf(e);
        reportCommandError(number, description);
    }
}

// The failure is always logged. A TAPI error gets a fixed restart message, a cancelled dialog
// shows "Cancel" with an empty title, and every other number shows its description under the
// window title.
void MainWindow::reportCommandError(int number, const QString& description) {
    qCInfo(lcMainWindow) << "command failed:" << number << description;
    if (number == CommandError::TapiError)
        platform::messageBox(QStringLiteral("TAPI Error, please restart Talvex"), MsgButtons::OK,
                             MsgIcon::None, windowTitle(), this);
    else if (number == CommandError::DialogCancelled)
        platform::messageBox(QStringLiteral("Cancel"), MsgButtons::OK, MsgIcon::None, QString(), this);
    else
        platform::messageBox(description, MsgButtons::OK, MsgIcon::None, windowTitle(), this);
}

// --- rename -----------------------------------------------------------------------------

void MainWindow::RenameConnection(const ListItem& item, const QString& newText) {
    // Both change flags are set on every label edit, so the group and the schedule count as
    // changed even when the text did not change.
    app::GroupChanged = true;
    app::ScheduleChanged = true;
    // The item's current text is taken as the old name; the edited text is still only in newText
    // at this point.
    const QString oldText = item.text();
    const QString key = item.key();
    for (QWidget* window : loadedWindows()) {
        const windows::DrivableWindow* instrument = windows::drivableWindow(window);
        const QString caption = window->windowTitle();
        // Only the first window whose Tag equals the connection key and whose caption begins with
        // the old name is renamed. Its caption keeps everything after the old name: for example,
        // "Site A - Data" renamed from "Site A" to "North" becomes "North - Data".
        if (instrument && instrument->Tag() == key && caption.startsWith(oldText)) {
            window->setWindowTitle(newText + caption.mid(oldText.length()));
            break;
        }
    }
}

// --- the small commands -----------------------------------------------------------------

void MainWindow::showSystemInformation() {
    // Created at the first use and kept afterwards, so informationLine() stays null until this
    // command has run once.
    if (!m_infoLine)
        m_infoLine = std::make_unique<platform::SerialLine>();
    m_infoLine->showInformation(this);
}

void MainWindow::showAbout() {
    app::AboutDialog about(this);
    // A modal dialog, destroyed when this method returns.
    about.exec();
}

void MainWindow::showConversion() {
    auto* dialog = new app::DataFileConversionDialog(this);
    // Modeless: the dialog deletes itself when closed, so no pointer to it is kept.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

// --- quitting ---------------------------------------------------------------------------

bool MainWindow::hasActiveConnection() const {
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i).subItem(StatusColumn) == kActive)
            return true;
    }
    return false;
}

void MainWindow::exitCommand() {
    // Refuses to quit while any row's status is "Active". Otherwise close() goes through
    // closeEvent and ConfirmQuit, which asks again and checks the connections again.
    if (hasActiveConnection()) {
        platform::messageBox(QStringLiteral("Close all connections before exiting program"), MsgButtons::OK,
                             MsgIcon::None, windowTitle(), this);
        return;
    }
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // m_ending is set at the end of ConfirmQuit, so any later close of this window is accepted
    // without a second question.
    if (m_ending || ConfirmQuit())
        event->accept();
    else
        event->ignore();
}

bool MainWindow::ConfirmQuit() {
    // Any answer other than Yes returns before the timer is stopped, so nothing needs to be
    // restarted on that path.
    if (platform::messageBox(QStringLiteral("Quit Talvex ?"), MsgButtons::YesNo, MsgIcon::None, windowTitle(),
                             this) != MsgResult::Yes)
        return false;
    // No scheduled download may start while the quit dialogue runs.
    m_schedule->stop();
    if (hasActiveConnection()) {
        platform::messageBox(QStringLiteral("Close connections before exiting program"), MsgButtons::OK,
                             MsgIcon::None, windowTitle(), this);
        m_schedule->start();
        return false;
    }
    try {
        // With no unsaved changes, no save question is asked. Answering No skips the save but
        // still ends the program.
        if (app::GroupChanged) {
            const MsgResult answer =
                platform::messageBox(QStringLiteral("Save changes ?"), MsgButtons::YesNoCancel, MsgIcon::None,
                                     windowTitle(), this);
            if (answer == MsgResult::Cancel) {
                m_schedule->start();
                return false;
            }
            if (answer == MsgResult::Yes) {
                QString name;
                if (!app::askGroupName(this, true, &name)) {
                    m_schedule->start();
                    return false;
                }
                // What the operator would lose to another program's lock keeps the program open.
                if (!saveGroupAs(*this, name, QStringLiteral("to go back without quitting"))) {
                    m_schedule->start();
                    return false;
                }
                // The current group changes only after a successful save, so the caption shows the
                // new name only when it was written.
                app::CurrentGroup = name;
                showGroupCaption();
            }
        }
        // Records the current group among the recent groups on every path that reaches here, saved
        // or not.
        app::updateRecentGroups(app::CurrentGroup);
    } catch (const CommandError& e) {
        // A failure in the save or in the recent-group update shows only its number under "Flist
        // Error", and quitting still continues below.
        platform::messageBox(QString::number(e.number()), MsgButtons::OK, MsgIcon::None,
                             QStringLiteral("Flist Error"), this);
    } catch (const platform::DbError& e) {
        platform::messageBox(QString::number(e.number()), MsgButtons::OK, MsgIcon::None,
                             QStringLiteral("Flist Error"), this);
    } catch (const std::exception&) {
        platform::messageBox(QString::number(platform::dberr::EngineFailure), MsgButtons::OK, MsgIcon::None,
                             QStringLiteral("Flist Error"), this);
    }
    // The end: open instrument windows go with the process, without their own close handling.
    m_ending = true;
    // Emitted before returning true, so the listener is told the program ends before closeEvent
    // accepts the close.
    Q_EMIT programEnding();
    return true;
}

} // namespace talvex::connections
