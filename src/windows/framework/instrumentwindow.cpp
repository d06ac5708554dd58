#include "windows/framework/instrumentwindow.h"

#include "app/programstate.h"
#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/line/serialline.h"
#include "platform/repaintturns.h"
#include "platform/skiponerror.h"
#include "platform/text.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/vqsondex.h"
#include "windows/framework/datafiles/datafiletools.h"
#include "windows/framework/download/downloadtools.h"
#include "windows/framework/download/storebook.h"
#include "windows/framework/filters/filtereditor.h"
#include "windows/framework/graphs/graphtabs.h"
#include "windows/framework/identify/display.h"
#include "windows/framework/identify/identification.h"
#include "windows/framework/linewatch.h"
#include "windows/framework/modelhooks.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/registers/registertab.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/screen/keypadscreen.h"
#include "windows/framework/storage/storagetools.h"
#include "windows/framework/tabs/tabhandling.h"
#include "windows/framework/tabs/tabpages.h"
#include "windows/framework/windowplacement.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace talvex::windows {

Q_LOGGING_CATEGORY(lcWindows, "talvex.windows")

namespace {

const QString kErrorList = QStringLiteral("ID_ErrorList");

bool isModem(const platform::SerialLine* line) {
    return line->GetPortType(line->Commport()) == 2;
}

} // namespace

InstrumentWindow::InstrumentWindow(const WindowTraits& traits, const sondex::PropertyBag& storedProperties,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window), m_traits(traits) {
    setObjectName(QStringLiteral("fControl") + traits.model);
    setWindowTitle(QStringLiteral("AK Protocol Control Unit"));

    m_formNum = new QLineEdit(this);
    m_formNum->setObjectName(QStringLiteral("FormNum"));
    m_formNum->hide();

    // The line is the window's own; the main window configures and opens it.
    m_saxComm2 = new platform::SerialLine(this);
    m_saxComm2->setObjectName(QStringLiteral("SaxComm2"));
    connect(m_saxComm2, &platform::SerialLine::lineStateChanged, this, [this] {
        // A window on its way out released the line itself.
        if (m_unloaded)
            return;
        // The drop is listed first; what waits for the line ends now instead of timing out
        // request by request, and reports what it could not finish after it.
        if (m_traits.reportsLineDrops)
            ReportLineDropped();
        if (!m_saxComm2->PortOpen() && m_queue)
            m_queue->lineLost();
    });
    // A line closed on purpose ends the waits the same way; only a drop is reported.
    connect(m_saxComm2, &platform::SerialLine::released, this, [this] {
        if (!m_unloaded && m_queue)
            m_queue->lineLost();
    });

    m_cd1 = new CommonDialog(this);
    m_cd1->setObjectName(QStringLiteral("CD1"));

    m_atb1 = new platform::ToolBarHost(this);
    m_atb1->setObjectName(QStringLiteral("ATB1"));
    if (m_traits.layout) {
        buildToolBars(*m_atb1, *m_traits.layout);
    } else {
        platform::ToolSpec errorList;
        errorList.id = kErrorList;
        errorList.name = QStringLiteral("Error List");
        errorList.kind = platform::ToolKind::ComboBox;
        errorList.toolTip = QStringLiteral("Message list");
        m_atb1->addTool(errorList)->setComboWidth(275);
        m_atb1->addToolBar(QStringLiteral("Blank"));
        m_atb1->placeTool(QStringLiteral("Blank"), kErrorList);
    }
    m_messages = std::make_unique<MessageListView>(m_atb1->tools(kErrorList));
    connect(m_atb1, &platform::ToolBarHost::toolClick, this, [this](platform::Tool* tool) {
        Busy busy(*this);
        RunTool(tool);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The bars stand one above the other; the tab handlers show the one of the page on show.
    for (const QString& name : m_atb1->barNames())
        layout->addWidget(m_atb1->toolBar(name));
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(m_content, 1);

    m_sondex = sondex::VQSondex::create(storedProperties, this);
    m_sondex->setObjectName(QStringLiteral("VQSondex1"));
    m_link = std::make_unique<SondexLink>(*m_sondex);
    m_queue = std::make_unique<RequestQueue>(*m_link);
    m_hooks = std::make_shared<ModelHooks>();
    if (m_traits.layout)
        buildFromProfile(*m_traits.layout);
    else
        m_content->addWidget(m_sondex, 0, Qt::AlignLeft | Qt::AlignTop);
    m_keypadScreen = new KeypadScreen(*this);
    m_filterEditor = new FilterEditor(*this);
    m_lineWatch = new LineWatch(*this);
}

void InstrumentWindow::buildFromProfile(const WindowProfile& profile) {
    m_controls = buildWindowControls(*this, profile, *m_sondex);
    m_content->addWidget(m_controls.SSTab1);
    m_state = initialWindowState(profile);
    keepStoreCursorsInBook(profile);
    m_policy = dispatchPolicy(profile);
    fillDispatchTable(m_toolCommands, profile, m_units, [this](platform::Tool& tool) { familyTool(tool); });
    wireRegisterTab(*this);
    m_graphTabs = new GraphTabs(*this);
    installDownloadTools(*this);
    installDataFileTools(*this);
    // The key pad's keys and the screen's refresh are the model family's (hooks).
    for (int index = 0; index < m_controls.Command7.size(); ++index) {
        if (QPushButton* key = m_controls.Command7[index])
            connect(key, &QPushButton::clicked, this, [this, index] {
                Busy busy(*this);
                std::shared_ptr<ModelHooks> hooks = m_hooks;
                hooks->queueKey(*this, index);
            });
    }
    if (m_controls.cmdRefresh)
        connect(m_controls.cmdRefresh, &QPushButton::clicked, this, [this] {
            Busy busy(*this);
            std::shared_ptr<ModelHooks> hooks = m_hooks;
            hooks->refreshScreen(*this);
        });
    // Before the first tab change the bar of the opening pages shows.
    showToolBarForPages(*m_atb1, profile, m_controls.SSTab1->currentIndex(),
                        m_controls.SSTab2->currentIndex());
    wireTabHandlers(*this);
    fillStorageToolUnits(*this);
}

void InstrumentWindow::keepStoreCursorsInBook(const WindowProfile& profile) {
    ShelfOwner owner;
    owner.model = profile.model;
    // The serial number the window starts with stands for none read.
    owner.serial = [this, unread = initialSerial(profile)] {
        return m_state.InstrumentSerial == unread ? QString() : m_state.InstrumentSerial;
    };
    owner.connection = [this] { return m_tag; };
    owner.tell = [this](const QString& notice) {
        PostToMessageList(notice, PostOptions{.select = true, .beep = true});
        if (mainWindowLink().ScheduledDownload())
            AddErrorToDownloadLog(notice.trimmed());
    };
    m_state.storeCursors.setShelf(bookShelf(std::move(owner)));
}

InstrumentWindow::~InstrumentWindow() {
    // A procedure still awaiting a reply ends here, while the window it acts on is whole.
    m_destroying = true;
    if (m_queue)
        m_queue->close();
}

void InstrumentWindow::setHooks(std::shared_ptr<ModelHooks> hooks) {
    if (hooks)
        m_hooks = std::move(hooks);
}

void InstrumentWindow::setInstrumentLink(std::unique_ptr<InstrumentLink> link) {
    if (!link)
        return;
    // The queue stays, as the behaviour units hold it; the control behind it changes.
    m_queue->setControl(*link);
    m_link = std::move(link);
}

int InstrumentWindow::windowNumber() const {
    bool ok = false;
    const int n = m_formNum->text().trimmed().toInt(&ok);
    return ok ? n : -1;
}

void InstrumentWindow::handlerEntered() {
    ++m_busy;
}

void InstrumentWindow::handlerLeft() {
    if (--m_busy == 0 && m_deletePending)
        deleteWhenUnwound();
}

void InstrumentWindow::Display() {
    // The list item and window number are the main window's current ones now, whenever the
    // job gets the line.
    MainWindowLink& main = mainWindowLink();
    DownloadIdle = true;
    DisplayFailed = false;
    ConnectionItem = main.CurrentListItem();
    const QString name = ConnectionItem ? ConnectionItem->text() : QString();
    const QString model = ConnectionItem ? ConnectionItem->subItem(ModelSubItem) : m_traits.model;
    m_tag = ConnectionItem ? ConnectionItem->key() : QString();
    m_formNum->setText(QString::number(main.CurrentWindowNumber()));
    m_connectionCaption = name + QLatin1Char(' ') + model;
    // A window without a starting caption keeps its design caption until it is identified:
    // an unattended failure's report block is named by it.
    if (!profile() || profile()->identity.initialCaption)
        setCaption(m_connectionCaption);
    platform::skipOnError(lcWindows(), "starting caption", [&] { startDisplay(*this); });

    m_displayRunning = true;
    const RequestQueue::Outcome outcome = m_queue->submit(
        QStringLiteral("display"), RequestQueue::JobKind::Command, [this] { return displayJob(); });
    // A window closed before its Display never runs it.
    if (outcome == RequestQueue::Outcome::Dropped && m_displayRunning)
        endDisplay();
}

Task<void> InstrumentWindow::displayJob() {
    try {
        co_await runDisplay();
    } catch (const RequestsEnded&) {
        // Closed meanwhile: nothing more is sent, nothing more is built.
    } catch (const std::exception& failure) {
        qCWarning(lcWindows) << "Display:" << failure.what();
    }
    endDisplay();
}

void InstrumentWindow::endDisplay() {
    m_displayRunning = false;
    if (m_destroying)
        return;
    // The tabs the operator chose meanwhile get their tool bars, timers and reads now that
    // the views they act on are built. They submit their own jobs, which run after this one.
    const QList<TabHandler> held = std::exchange(m_afterDisplay, {});
    for (TabHandler handler : held)
        if (!m_unloaded)
            handler(*this);
    // The window opens on its tab as if the operator had chosen it, so a Key Pad or a
    // real-time graph it opens on polls at once; a window closed meanwhile starts nothing.
    if (!m_unloaded && !held.contains(&ShowMainTab))
        ShowMainTab(*this);
    emit displayEnded();
}

void InstrumentWindow::runWhenDisplayEnds(TabHandler handler) {
    m_afterDisplay.removeAll(handler);
    m_afterDisplay.append(handler);
}

bool InstrumentWindow::displayRunning() const {
    return m_displayRunning && profile() && profile()->identity.inputWaitsForDisplay;
}

void InstrumentWindow::passOverFailedStep(const char* what) const {
    try {
        throw;
    } catch (const RequestsEnded& ended) {
        // A close ends Display; a lost line only fails the step, as a request without an
        // answer would.
        if (!ended.lineLost())
            throw;
        platform::logSkippedStep(lcWindows(), QtDebugMsg, what, ended.what());
    } catch (const std::exception& failure) {
        platform::logSkippedStep(lcWindows(), QtDebugMsg, what, failure.what());
    } catch (...) {
        platform::logSkippedStep(lcWindows(), QtDebugMsg, what, nullptr);
    }
}

Task<void> InstrumentWindow::runDisplay() {
    if (sendsConnectionCommand(*this)) {
        try {
            co_await sendConnectionCommand(windowNumber());
        } catch (...) {
            passOverFailedStep("connection command");
        }
    }

    // Held here, so that hooks replaced during one of their awaits live until they end.
    const std::shared_ptr<ModelHooks> hooks = m_hooks;
    Identification identification = Identification::Failed;
    try {
        identification = co_await hooks->identifyInstrument(*this);
    } catch (...) {
        passOverFailedStep("identification");
    }
    // A window closed from inside a step (one of its dialogs) builds and reports no more.
    if (m_queue->closed())
        co_return;
    switch (identification) {
    case Identification::Identified: {
        bool settingsValid = true;
        try {
            settingsValid = co_await hooks->checkModelSettings(*this);
        } catch (...) {
            passOverFailedStep("model settings");
        }
        if (m_queue->closed())
            co_return;
        if (!settingsValid) {
            DisplayFailed = true;
            co_return;
        }
        platform::skipOnError(lcWindows(), "register views", [&] { prepareRegisterViews(*this); });
        try {
            co_await hooks->finishModelView(*this);
        } catch (...) {
            passOverFailedStep("model view");
        }
        co_return;
    }
    case Identification::Unanswered:
        co_return;
    case Identification::Failed:
        break;
    }
    // An identification that reported its own failure has set DisplayFailed.
    if (!DisplayFailed)
        failDisplay(*this, DisplayFailure::NoContact);
}

Task<void> InstrumentWindow::sendConnectionCommand(int windowNumber) {
    if (windowNumber < 0 || windowNumber > app::ConnectionSlotTable::Last)
        co_return;
    const QString command = app::ConnectionSlots()[windowNumber].AutoConnectTime;
    if (command.isEmpty())
        co_return;
    // Unframed, no reply awaited.
    const sondex::Request raw{sondex::AKNone, command, false};
    co_await m_queue->request(raw);
    co_await SettleWait(*m_queue);
}

Task<void> InstrumentWindow::SettleWait(RequestQueue& queue) {
    platform::Clock& clock = platform::currentClock();
    qint64 remembered = clock.now().toSecsSinceEpoch();
    int changes = 0;
    while (changes < 5) {
        // Wakes just past the next change of the second; the window's events run meanwhile,
        // its requests wait behind this job.
        const int ms = 1001 - clock.now().time().msec();
        co_await queue.pause(ms);
        const qint64 now = clock.now().toSecsSinceEpoch();
        if (now != remembered) {
            ++changes;
            remembered = now;
        }
    }
}

bool InstrumentWindow::pressTool(const QString& id) {
    platform::Tool* tool = m_atb1->tool(id);
    if (!tool) {
        reportMissing(QStringLiteral("tool ") + id);
        return false;
    }
    tool->setState(1);
    return true;
}

bool InstrumentWindow::selectTab(TabControl control, int index) {
    if (showTab(control, index))
        return true;
    reportMissing(
        (control == TabControl::Main ? QStringLiteral("SSTab1 tab ") : QStringLiteral("SSTab2 tab ")) +
        QString::number(index));
    return false;
}

bool InstrumentWindow::showTab(TabControl control, int index) {
    QTabWidget* tabs = control == TabControl::Main ? m_controls.SSTab1 : m_controls.SSTab2;
    return tabs && selectPage(*tabs, index);
}

void InstrumentWindow::stopTimers() {
    for (QTimer* timer : {m_controls.Timer1, m_controls.Timer2, m_controls.Timer3}) {
        if (timer)
            timer->stop();
    }
}

void InstrumentWindow::setSaveFolder(const QString& folder) {
    m_cd1->InitDir = folder;
}

void InstrumentWindow::reportMissing(const QString& what) {
    qCWarning(lcWindows) << objectName() << "has no" << what;
    PostToMessageList(QStringLiteral("This window has no ") + what + QLatin1Char(' '));
}

void InstrumentWindow::RunTool(platform::Tool* tool) {
    if (tool)
        runTool(*this, m_policy, m_toolCommands, *tool);
}

void InstrumentWindow::unlistedTool(platform::Tool& tool) {
    // A model window's dispatch names every tool that does something; a bare window leaves
    // its tools to the hooks.
    if (!profile())
        familyTool(tool);
}

void InstrumentWindow::familyTool(platform::Tool& tool) {
    // Held here, so that hooks replaced during one of their waits live until they return.
    std::shared_ptr<ModelHooks> hooks = m_hooks;
    hooks->extraTool(*this, tool);
}

bool InstrumentWindow::scheduledDownload() const {
    return mainWindowLink().ScheduledDownload();
}

void InstrumentWindow::trimMessageList() {
    m_messages->trimForCommand();
}

void InstrumentWindow::postFailure(const QString& entry) {
    PostToMessageList(entry);
}

void InstrumentWindow::logFailure(const QString& entry) {
    AddErrorToDownloadLog(entry);
}

void InstrumentWindow::PostToMessageList(const QString& message, PostOptions options) {
    m_messages->post(message, options);
}

QStringList InstrumentWindow::messageList() const {
    return m_messages->entries();
}

bool InstrumentWindow::AddErrorToDownloadLog(const QString& text) {
    QString error;
    if (appendToDownloadLog(Caption(), {text}, &error))
        return true;
    qCWarning(lcWindows) << "download log:" << error;
    return false;
}

void InstrumentWindow::EndDownload() {
    endWindowDownload(*this);
}

bool InstrumentWindow::CloseInstrumentWindow() {
    if (!DownloadIdle) {
        PostToMessageList(QStringLiteral("Stop down load before closing form"));
        return false;
    }
    MainWindowLink& link = mainWindowLink();
    // Nothing refuses the close from here on: what ends with the queue sees the window going.
    m_unloaded = true;
    stopTimers();
    // The procedures awaiting their requests end here (Display among them): nothing is sent
    // after the close.
    m_queue->close();

    // A window that never took a connection has no key; an item without a key is not its.
    ConnectionItemRef found = m_tag.isEmpty() ? nullptr : link.findListItem(m_tag);
    if (found) {
        platform::skipOnError(lcWindows(), "list status", [&] {
            const ConnectionItemRef& statusItem = m_traits.statusToFoundItem ? found : ConnectionItem;
            if (statusItem)
                statusItem->setSubItem(StatusSubItem, QStringLiteral("Inactive"));
        });
        platform::skipOnError(lcWindows(), "modem status", [&] {
            if (ConnectionItem)
                ConnectionItem->setSubItem(ModemStatusSubItem, isModem(m_saxComm2)
                                                                   ? QStringLiteral("Disconnected")
                                                                   : QStringLiteral("Not Used"));
        });
        m_tag.clear();
    }
    // The slot is freed also when the list no longer carries the window's key: it would stay
    // taken until the program restarts. A window whose Display never ran holds no window
    // number and frees no slot.
    const int n = windowNumber();
    if (n >= 0 && n <= app::ConnectionSlotTable::Last)
        platform::skipOnError(lcWindows(), "slot", [&] { app::ConnectionSlots()[n].Active = false; });

    platform::skipOnError(lcWindows(), "line release", [&] {
        if (isModem(m_saxComm2))
            m_saxComm2->releaseLine();
        else
            m_saxComm2->setPortOpen(false);
    });
    link.setStatusText(QStringLiteral("Not Connected"));
    link.setCurrentListItem(ConnectionItem);
    return true;
}

bool InstrumentWindow::event(QEvent* event) {
    return platform::repaintPutBack(*this, *event) || QWidget::event(event);
}

void InstrumentWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A caller that placed the window itself keeps its place.
    if (!m_placed && !event->spontaneous() && !testAttribute(Qt::WA_Moved))
        placeNewWindow(*this);
    m_placed = true;
}

void InstrumentWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (m_unloaded)
        return;
    // A procedure awaiting its reply ends at once; one still on the stack (a modal dialog of
    // a handler) finds the queue closed at its next await. A download refuses, as ever.
    if (!CloseInstrumentWindow())
        return;
    event->accept();
    unload();
}

void InstrumentWindow::unload() {
    m_deletePending = true;
    deleteWhenUnwound();
}

void InstrumentWindow::deleteWhenUnwound() {
    // A handler still on the stack deletes the window when it returns (Busy); a procedure of
    // the queue still on it, once it has ended.
    if (m_deleting || m_busy > 0)
        return;
    if (m_queue->busy()) {
        m_queue->whenIdle([self = QPointer<InstrumentWindow>(this)] {
            if (self)
                self->deleteWhenUnwound();
        });
        return;
    }
    m_deleting = true;
    deleteLater();
}

void InstrumentWindow::ReportLineDropped() {
    if (m_saxComm2->PortOpen())
        return;
    const QString text = isModem(m_saxComm2) ? QStringLiteral("The Modem has disconnected")
                                             : QStringLiteral("The serial port has disconnected");
    PostToMessageList(text, PostOptions{true, false});
}

} // namespace talvex::windows
