#pragma once

#include "windows/framework/mainwindowlink.h"
#include "windows/framework/reporting.h"
#include "windows/framework/tooldispatch.h"
#include "windows/framework/windowcontrols.h"
#include "windows/framework/windowstate.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

namespace sondex {
class VQSondex;
}

namespace talvex::platform {
class SerialLine;
class ToolBarHost;
} // namespace talvex::platform

namespace talvex::app {
struct ModelProfile;
}

// What the parts of an instrument window work on. The window (instrumentwindow.h) is built
// from its parts: the Display steps, the download and data-file tools, the storage and kind
// tools, the register tab, the graphs, the key pad screen, the filter editor, the tab
// handlers, the line watch and the model's hooks. Each part is handed the window as this
// context and reaches nothing else of it, so the parts sit below the window and never
// include it: the window's profile and controls, its state and request queue, its line and
// protocol control, its message list and download log, and the few lifecycle facts a part
// must respect (a window closing, a Display still running).
namespace talvex::windows {

Q_DECLARE_LOGGING_CATEGORY(lcWindows)

class FilterEditor;
class GraphTabs;
class InstrumentLink;
class KeypadScreen;
class LineWatch;
class ModelHooks;
class RequestQueue;
struct WindowProfile;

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

class WindowContext {
public:
    virtual ~WindowContext() = default;

    // --- What the window is
    // The window as a widget: the parent of the dialogs a part opens, what it repaints.
    virtual QWidget& widget() = 0;
    virtual const WindowTraits& traits() const = 0;
    QString model() const { return traits().model; }
    // The profile the window is built from; null for a bare window.
    const WindowProfile* profile() const { return traits().layout; }

    // --- Its controls, by the names the behaviour looks them up by (all null in a bare window)
    virtual const WindowControls& controls() const = 0;
    QTabWidget* SSTab1() const { return controls().SSTab1; }
    QTabWidget* SSTab2() const { return controls().SSTab2; }
    platform::RecordGrid* G1(int index) const { return controls().G1.value(index); }
    platform::RecordGrid* Grid1() const { return controls().Grid1; }
    platform::CheckList* List1() const { return controls().List1; }
    platform::PlotGraph* CWGraph1() const { return controls().CWGraph1; }
    platform::PlotGraph* CWGraph2() const { return controls().CWGraph2; }
    QTimer* Timer1() const { return controls().Timer1; }
    QTimer* Timer2() const { return controls().Timer2; }
    QTimer* Timer3() const { return controls().Timer3; }
    virtual platform::ToolBarHost* ATB1() const = 0;
    virtual CommonDialog* CD1() const = 0;
    virtual platform::SerialLine* SaxComm2() const = 0;
    virtual sondex::VQSondex* VQSondex1() const = 0;

    // --- Its state and its requests
    virtual WindowState& state() = 0;
    virtual const WindowState& state() const = 0;
    // The window's one request queue: its procedures (ticks, tools, tab reads) run through
    // it one after another, one request in flight on the line.
    virtual RequestQueue& requests() const = 0;
    // What the last replies left in the control (values, records, headers), read after an
    // awaited request.
    virtual const InstrumentLink& results() const = 0;
    // The slots of the parts that carry the tool commands; a part fills its own.
    virtual ToolUnits& toolUnits() = 0;
    // The steps the model's family fills (defaults when none were set).
    virtual ModelHooks& hooks() const = 0;
    // The same, for a caller that may wait: hooks replaced meanwhile live until it returns.
    virtual std::shared_ptr<ModelHooks> sharedHooks() const = 0;

    // The window's flags, by their design names.
    bool DisplayOnly = false; // opened without a line
    bool DownloadIdle = true; // no download runs (a window that never ran Display closes)
    bool DisplayFailed = false;
    ConnectionItemRef ConnectionItem;

    // --- What it tells
    virtual QString Caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
    // The caption's start from Display on: the connection's name, a blank and its model.
    virtual QString connectionCaption() const = 0;
    // The message list: the entry is the message directly followed by the date and time.
    virtual void PostToMessageList(const QString& message, PostOptions options) = 0;
    void PostToMessageList(const QString& message) { PostToMessageList(message, PostOptions{}); }
    // One block with `text` in the download log; false when it could not be written.
    virtual bool AddErrorToDownloadLog(const QString& text) = 0;

    // --- Its lifecycle
    // True once a close went through: the window is on its way out.
    virtual bool isUnloaded() const = 0;
    // True while Display's job runs on a window whose profile has it ignore its tools and
    // tab handlers meanwhile.
    virtual bool displayRunning() const = 0;
    // A tab handler refused while Display ran: it runs when Display ends, once.
    using TabHandler = void (*)(WindowContext&);
    virtual void runWhenDisplayEnds(TabHandler handler) = 0;
    // Held by every handler of the window that may run a nested event loop (a modal
    // dialog): a close accepted meanwhile deletes the window only once the last such handler
    // has returned.
    class Busy {
    public:
        explicit Busy(WindowContext& window);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        WindowContext* m_window;
        QPointer<QObject> m_alive;
    };

    // --- Its other parts, for a part that hands on to another
    virtual KeypadScreen& keypadScreen() const = 0;
    virtual FilterEditor& filterEditor() const = 0;
    // The two graphs' behaviour; null in a window built without a profile.
    virtual GraphTabs* graphTabs() const = 0;
    virtual const LineWatch& lineWatch() const = 0;

protected:
    // A handler that may run a nested event loop has begun or ended (Busy).
    virtual void handlerEntered() = 0;
    virtual void handlerLeft() = 0;
};

} // namespace talvex::windows
