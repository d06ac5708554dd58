#pragma once

#include "platform/toolbar/toolcommands.h"
#include "windows/framework/drivablewindow.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/mainwindowlink.h"
#include "windows/framework/reporting.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/requests/task.h"
#include "windows/framework/tooldispatch.h"
#include "windows/framework/windowcontext.h"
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
class InstrumentWindow : public QWidget, public WindowContext, public DrivableWindow, private DispatchTarget {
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

    // The context its parts work on.
    QWidget& widget() override { return *this; }
    const WindowTraits& traits() const override { return m_traits; }
    const WindowControls& controls() const override { return m_controls; }
    WindowState& state() override { return m_state; }
    const WindowState& state() const override { return m_state; }
    ToolUnits& toolUnits() override { return m_units; }
    ModelHooks& hooks() const override { return *m_hooks; }
    std::shared_ptr<ModelHooks> sharedHooks() const override { return m_hooks; }
    void setHooks(std::shared_ptr<ModelHooks> hooks);

    // The link behind the window's request queue (requests()): the protocol control VQSondex1
    // unless another was put in its place.
    void setInstrumentLink(std::unique_ptr<InstrumentLink> link);
    const InstrumentLink& results() const override { return *m_link; }
    RequestQueue& requests() const override { return *m_queue; }

    KeypadScreen& keypadScreen() const override { return *m_keypadScreen; }
    FilterEditor& filterEditor() const override { return *m_filterEditor; }
    GraphTabs* graphTabs() const override { return m_graphTabs; }
    const LineWatch& lineWatch() const override { return *m_lineWatch; }

    // The connection key while the window is open on a connection; "" before Display and
    // after the close.
    QString Tag() const override { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    QString Caption() const override { return windowTitle(); }
    void setCaption(const QString& caption) override { setWindowTitle(caption); }
    QString connectionCaption() const override { return m_connectionCaption; }
    // The window number (its ConnectionSlots index) as decimal text.
    QLineEdit* FormNum() const { return m_formNum; }

    platform::SerialLine* SaxComm2() const override { return m_saxComm2; }
    sondex::VQSondex* VQSondex1() const override { return m_sondex; }
    platform::ToolBarHost* ATB1() const override { return m_atb1; }
    CommonDialog* CD1() const override { return m_cd1; }

    // Makes the window ready for its connection: takes the current list item and window
    // number at once, then submits the rest as the job "display" of the request queue (the
    // connection command, the settle wait, the identification: runDisplay) and returns.
    // displayEnded() tells when that job has ended; connect to it before calling.
    void Display();

    // The driving interface of the main window and the scheduler.
    bool isDownloadIdle() const override { return DownloadIdle; }
    bool pressTool(const QString& id) override;
    void whenRequestsIdle(std::function<void()> done) override { requests().whenIdle(std::move(done)); }
    bool selectTab(TabControl control, int index) override;
    void setSaveFolder(const QString& folder) override;

    // The message list: newest entry first. The entry is the message directly followed by
    // the date and time; by default it is selected and the beep sounds.
    using WindowContext::PostToMessageList;
    void PostToMessageList(const QString& message, PostOptions options) override;
    QStringList messageList() const;
    bool AddErrorToDownloadLog(const QString& text) override;
    // The end of a running download: DownloadIdle true, the abort tool off, the tabs and
    // the copy tool on again.
    void EndDownload();

    // True while Display's job runs on a window whose profile has it ignore its tools and
    // tab handlers meanwhile: it is shown during its identification, before the views they
    // act on are built.
    bool displayRunning() const override;
    // A tab handler refused while Display ran (the operator chose a tab on the window shown
    // meanwhile): it runs when Display ends, in the order the tabs were chosen, once each.
    void runWhenDisplayEnds(TabHandler handler) override;

    // The close handling; true when the window may close.
    bool CloseInstrumentWindow();
    // True once a close went through: the window is on its way out (deleted as soon as none
    // of its procedures or handlers runs) and is not shown again.
    bool isUnloaded() const override { return m_unloaded; }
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

    // Repaints take turns with the other instrument windows (platform/repaintturns.h).
    bool event(QEvent* event) override;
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
    void handlerEntered() override;
    void handlerLeft() override;
    void buildFromProfile(const WindowProfile& profile);
    // Where the kinds' storage pointers stand is kept in the program's store book, for the
    // instrument this window identified.
    void keepStoreCursorsInBook(const WindowProfile& profile);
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
