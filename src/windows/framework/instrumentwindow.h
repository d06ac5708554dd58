#pragma once

#include "platform/toolbar/toolcommands.h"
#include "windows/framework/drivablewindow.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/mainwindowlink.h"
#include "windows/framework/reporting.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/requests/task.h"
#include "windows/framework/tooldispatch.h"
#include "windows/framework/windowlayout.h"
#include "windows/framework/windowstate.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QCloseEvent;
class QShowEvent;
class QLineEdit;
class QTabWidget;
class QTimer;
class QVBoxLayout;

namespace sondex {
class PropertyBag;
class VQSondex;
} // namespace sondex

namespace talvex::platform {
class SerialLine;
class Tool;
class ToolBarHost;
} // namespace talvex::platform

namespace talvex::app {
struct ModelProfile;
}

namespace talvex::windows {

class FilterEditor;
class GraphTabs;
class KeypadScreen;
class LineWatch;
class ModelHooks;
class RequestQueue;
struct WindowProfile;

Q_DECLARE_LOGGING_CATEGORY(lcWindows)

// The window's common dialog, as far as others set it: the scheduler points its save
// folder here (setSaveFolder) before it presses ID_Save. The members stay readable by
// their design names as well.
class CommonDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString InitDir MEMBER InitDir)
    Q_PROPERTY(QString FileName MEMBER FileName)
    Q_PROPERTY(QString DialogTitle MEMBER DialogTitle)
public:
    using QObject::QObject;
    QString InitDir;
    QString FileName;
    QString DialogTitle;
};

// What distinguishes one model's window in the parts every window shares.
struct WindowTraits {
    QString model;                              // the model string
    const app::ModelProfile* profile = nullptr; // its registry row; null for a window of no model
    // The layout, tools and state the window is built from; null builds the bare window
    // (its tool bar "Blank" with the message list, and the protocol control).
    const WindowProfile* layout = nullptr;
    bool statusToFoundItem = false; // closing writes "Inactive" into the item found by key
    bool reportsLineDrops = true;   // a dropped line is listed in the message list
};

// An instrument window: the one base of every model's window. The main window creates it
// hidden, configures and opens its line SaxComm2, binds the protocol control VQSondex1,
// sets DisplayOnly and calls Display; the window then lives on its events until it closes.
// Closing is refused while a download runs; otherwise it ends the window's requests, marks
// its connection inactive, frees its slot, releases its line and hands its list item back;
// the window is deleted once the last of its procedures has ended.
//
// One class for every model: the tabs, grids, graphs, key pad, timers and tool bars come
// from the model's WindowProfile (windowlayout), the commands from the dispatch table that
// the behaviour units fill (tooldispatch), and what differs in behaviour from ModelHooks.
class InstrumentWindow : public QWidget, public DrivableWindow, private DispatchTarget {
    Q_OBJECT
    // The design's names of the window interface; the program's own code goes through
    // DrivableWindow.
    Q_PROPERTY(QString Tag READ Tag WRITE setTag)
    Q_PROPERTY(bool DisplayOnly MEMBER DisplayOnly)
public:
    // `storedProperties` are the protocol control's stored properties of the model.
    InstrumentWindow(const WindowTraits& traits, const sondex::PropertyBag& storedProperties,
                     QWidget* parent = nullptr);
    ~InstrumentWindow() override;

    const WindowTraits& traits() const { return m_traits; }
    QString model() const { return m_traits.model; }
    // The profile the window is built from; null for a bare window.
    const WindowProfile* profile() const { return m_traits.layout; }

    // The controls made from the profile (all null in a bare window), by the names the
    // behaviour looks them up by.
    const WindowControls& controls() const { return m_controls; }
    QTabWidget* SSTab1() const { return m_controls.SSTab1; }
    QTabWidget* SSTab2() const { return m_controls.SSTab2; }
    platform::RecordGrid* G1(int index) const { return m_controls.G1.value(index); }
    platform::RecordGrid* Grid1() const { return m_controls.Grid1; }
    platform::CheckList* List1() const { return m_controls.List1; }
    platform::PlotGraph* CWGraph1() const { return m_controls.CWGraph1; }
    platform::PlotGraph* CWGraph2() const { return m_controls.CWGraph2; }
    QTimer* Timer1() const { return m_controls.Timer1; }
    QTimer* Timer2() const { return m_controls.Timer2; }
    QTimer* Timer3() const { return m_controls.Timer3; }

    // The window's variables, shared by the behaviour units.
    WindowState& state() { return m_state; }
    const WindowState& state() const { return m_state; }

    // The slots of the units that carry the tool commands; a unit fills its own.
    ToolUnits& toolUnits() { return m_units; }

    // The steps the model's family fills (defaults when none were set).
    ModelHooks& hooks() const { return *m_hooks; }
    // The same, for a caller that may wait: hooks replaced meanwhile live until it returns.
    std::shared_ptr<ModelHooks> sharedHooks() const { return m_hooks; }
    void setHooks(std::shared_ptr<ModelHooks> hooks);

    // The link behind the window's request queue (requests()): the protocol control VQSondex1
    // unless another was put in its place.
    void setInstrumentLink(std::unique_ptr<InstrumentLink> link);
    // What the last replies left in the control (register value, software version,
    // configuration, records), read after an awaited request.
    const InstrumentLink& results() const { return *m_link; }
    // The window's one request queue: its procedures (ticks, tools, tab reads) run through it
    // one after another, one request in flight on the line.
    RequestQueue& requests() const { return *m_queue; }

    // The Key Pad tab (screen poll, key queue, font), the filter grid's editors and tools,
    // and the line watch.
    KeypadScreen& keypadScreen() const { return *m_keypadScreen; }
    FilterEditor& filterEditor() const { return *m_filterEditor; }
    // The two graphs' behaviour; null in a window built without a profile.
    GraphTabs* graphTabs() const { return m_graphTabs; }
    const LineWatch& lineWatch() const { return *m_lineWatch; }

    // The connection key while the window is open on a connection; "" before Display and
    // after the close.
    QString Tag() const override { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }
    // The caption's start from Display on: the connection's name, a blank and its model.
    QString connectionCaption() const { return m_connectionCaption; }
    // The window number (its ConnectionSlots index) as decimal text.
    QLineEdit* FormNum() const { return m_formNum; }

    platform::SerialLine* SaxComm2() const { return m_saxComm2; }
    sondex::VQSondex* VQSondex1() const { return m_sondex; }
    platform::ToolBarHost* ATB1() const { return m_atb1; }
    CommonDialog* CD1() const { return m_cd1; }

    // Set by the main window before Display: true for a window opened without a line.
    bool DisplayOnly = false;

    // Makes the window ready for its connection: takes the current list item and window
    // number at once, then submits the rest as the job "display" of the request queue (the
    // connection command, the settle wait, the identification: runDisplay) and returns.
    // displayEnded() tells when that job has ended; connect to it before calling.
    void Display();

    // Held by every handler of the window that may run a nested event loop (a modal
    // dialog): a close accepted meanwhile deletes the window only once the last such
    // handler has returned.
    class Busy {
    public:
        explicit Busy(InstrumentWindow& window);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        QPointer<InstrumentWindow> m_window;
    };

    // The driving interface of the main window and the scheduler.
    bool isDownloadIdle() const override { return DownloadIdle; }
    bool pressTool(const QString& id) override;
    void whenRequestsIdle(std::function<void()> done) override { requests().whenIdle(std::move(done)); }
    bool selectTab(TabControl control, int index) override;
    void setSaveFolder(const QString& folder) override;

    // The message list: newest entry first. The entry is the message directly followed by
    // the date and time; by default it is selected and the beep sounds.
    void PostToMessageList(const QString& message, PostOptions options = {});
    QStringList messageList() const;
    // One block with `text` in the download log; false when it could not be written.
    bool AddErrorToDownloadLog(const QString& text);
    // The end of a running download: DownloadIdle true, the abort tool off, the tabs and
    // the copy tool on again.
    void EndDownload();

    // True while Display's job runs on a window whose profile has it ignore its tools and
    // tab handlers meanwhile: it is shown during its identification, before the views they
    // act on are built.
    bool displayRunning() const override;
    // A tab handler refused while Display ran (the operator chose a tab on the window shown
    // meanwhile): it runs when Display ends, in the order the tabs were chosen, once each.
    using TabHandler = void (*)(InstrumentWindow&);
    void runWhenDisplayEnds(TabHandler handler);

    // Window state shared with the framework's behaviour.
    bool DownloadIdle = true; // a window that never ran Display runs no download and closes
    bool DisplayFailed = false;
    ConnectionItemRef ConnectionItem;

    // The close handling; true when the window may close.
    bool CloseInstrumentWindow();
    // True once a close went through: the window is on its way out (deleted as soon as none
    // of its procedures or handlers runs) and is not shown again.
    bool isUnloaded() const { return m_unloaded; }
    // The line-state event of SaxComm2.
    void ReportLineDropped();

signals:
    // Display's job has ended, whatever its outcome, also when a close ended it; not
    // emitted while the window is being destroyed. The tabs chosen meanwhile and the
    // opening tab have been handled by then.
    void displayEnded();

protected:
    // What Display's job does: the connection command and the settle wait, then the hooks
    // identify the instrument, check the model's settings and finish its view. A close
    // ends it at its next await (RequestsEnded).
    Task<void> runDisplay();
    // The tool handler (ToolClick of ATB1): nothing while the identification has failed
    // (except the profile's exemptions); otherwise the message list is cut back and the
    // tool's command runs from toolCommands(), else the model's extra-tool hook, under the
    // profile's failure handler.
    virtual void RunTool(platform::Tool* tool);
    // The window's tool commands by tool ID.
    platform::ToolCommands& toolCommands() { return m_toolCommands; }
    // Shows tab `index` of a tab control; false when the window has no such tab. The base
    // has no tab controls.
    virtual bool showTab(TabControl control, int index);
    // Stops the window's timers before the close yields to pending events.
    virtual void stopTimers();
    // The content area below the tool bar, for the windows built on this base.
    QVBoxLayout* contentLayout() const { return m_content; }

    void closeEvent(QCloseEvent* event) override;
    // The first showing places the window in the program's cascade of windows.
    void showEvent(QShowEvent* event) override;

    // Inside a job of `queue`: resumes once the clock's second has changed five times; the
    // line settles after a connection command. Nothing of the window is sent meanwhile.
    static Task<void> SettleWait(RequestQueue& queue);
    // Sends the slot's connection command, when there is one, and lets the line settle.
    Task<void> sendConnectionCommand(int windowNumber);
    // The window number held in FormNum, or -1 when it holds none.
    int windowNumber() const;
    // A tool or tab the window lacks: logged and shown in the message list.
    void reportMissing(const QString& what);

private:
    void buildFromProfile(const WindowProfile& profile);
    // DispatchTarget
    bool displayFailed() const override { return DisplayFailed; }
    bool downloadIdle() const override { return DownloadIdle; }
    bool scheduledDownload() const override;
    void trimMessageList() override;
    void postFailure(const QString& entry) override;
    void logFailure(const QString& entry) override;
    void endDownload() override { EndDownload(); }
    void unlistedTool(platform::Tool& tool) override;
    void familyTool(platform::Tool& tool);
    // Display's job: runDisplay, then what waited for its end.
    Task<void> displayJob();
    void endDisplay();
    // Passes over a step of Display that failed (logged); rethrows the end of the window's
    // requests by a close. To be called from a catch handler.
    void passOverFailedStep(const char* what) const;
    // Carries out an accepted close: the window is deleted once none of its procedures and
    // handlers runs.
    void unload();
    void deleteWhenUnwound();

    bool m_displayRunning = false;
    bool m_destroying = false;
    QList<TabHandler> m_afterDisplay;
    WindowTraits m_traits;
    WindowControls m_controls;
    WindowState m_state;
    ToolUnits m_units;
    DispatchPolicy m_policy;
    std::unique_ptr<MessageListView> m_messages;
    QString m_tag;
    QLineEdit* m_formNum = nullptr;
    platform::SerialLine* m_saxComm2 = nullptr;
    sondex::VQSondex* m_sondex = nullptr;
    platform::ToolBarHost* m_atb1 = nullptr;
    QVBoxLayout* m_content = nullptr;
    CommonDialog* m_cd1 = nullptr;
    std::unique_ptr<InstrumentLink> m_link;
    std::unique_ptr<RequestQueue> m_queue; // over m_link
    KeypadScreen* m_keypadScreen = nullptr;
    GraphTabs* m_graphTabs = nullptr;
    FilterEditor* m_filterEditor = nullptr;
    LineWatch* m_lineWatch = nullptr;
    std::shared_ptr<ModelHooks> m_hooks;
    platform::ToolCommands m_toolCommands;
    QString m_connectionCaption;
    bool m_unloaded = false;
    bool m_placed = false;
    int m_busy = 0;
    bool m_deletePending = false;
    bool m_deleting = false;
};

} // namespace talvex::windows
