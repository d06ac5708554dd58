#pragma once

#include "windows/framework/mainwindowlink.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QString>
#include <QWidget>

class QCloseEvent;
class QLineEdit;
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

namespace talvex::windows {

Q_DECLARE_LOGGING_CATEGORY(lcWindows)

// The window's common dialog, as far as others set it: the scheduler points its save
// folder here (by the property name "InitDir") before it presses ID_Save.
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
    QString model;                  // "5125", "3310", ...
    bool statusToFoundItem = false; // closing writes "Inactive" into the item found by key
    bool reportsLineDrops = true;   // a dropped line is listed in the message list
};

// An instrument window: the one base of every model's window. The main window creates it
// hidden, configures and opens its line SaxComm2, binds the protocol control VQSondex1,
// sets DisplayOnly and calls Display; the window then lives on its events until it closes.
// Closing is refused while a download runs; otherwise it marks its connection inactive,
// frees its slot, releases its line and hands its list item back.
class InstrumentWindow : public QWidget {
    Q_OBJECT
    // Found by name by the main window and the scheduler.
    Q_PROPERTY(QString Tag READ Tag WRITE setTag)
    Q_PROPERTY(bool DisplayOnly MEMBER DisplayOnly)
public:
    // `storedProperties` are the protocol control's stored properties of the model.
    InstrumentWindow(const WindowTraits& traits, const sondex::PropertyBag& storedProperties,
                     QWidget* parent = nullptr);
    ~InstrumentWindow() override;

    const WindowTraits& traits() const { return m_traits; }
    QString model() const { return m_traits.model; }

    // The connection key while the window is open on a connection; "" before Display and
    // after the close.
    QString Tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }
    // The window number (its ConnectionSlots index) as decimal text.
    QLineEdit* FormNum() const { return m_formNum; }

    platform::SerialLine* SaxComm2() const { return m_saxComm2; }
    sondex::VQSondex* VQSondex1() const { return m_sondex; }
    platform::ToolBarHost* ATB1() const { return m_atb1; }
    CommonDialog* CD1() const { return m_cd1; }

    // Set by the main window before Display: true for a window opened without a line.
    bool DisplayOnly = false;

    // Makes the window ready for its connection: takes the current list item and window
    // number, sends the connection command, identifies the instrument (runDisplay).
    void Display();

    // Held by every handler of the window that may wait with events running: a close
    // accepted meanwhile deletes the window only once the last such handler has returned.
    class Busy {
    public:
        explicit Busy(InstrumentWindow& window);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        QPointer<InstrumentWindow> m_window;
    };

    // Presses a tool as the scheduler does (State := 1): the window's tool handler has done
    // the tool's whole work when this returns.
    void pressTool(const QString& id);

    // The message list: newest entry first.
    void PostToMessageList(const QString& text, bool select = true);
    QStringList messageList() const;

    // Window state shared with the framework's behaviour.
    bool DownloadIdle = true; // a window that never ran Display runs no download and closes
    bool DisplayFailed = false;
    ConnectionItemRef ConnectionItem;

    // The close handling; true when the window may close.
    bool CloseInstrumentWindow();
    // True once a close went through: the window is on its way out (deleted as soon as no
    // handler of it runs) and is not shown again.
    bool isUnloaded() const { return m_unloaded; }
    // The line-state event of SaxComm2.
    void ReportLineDropped();

protected:
    // What Display does; the model windows replace the identification.
    virtual void runDisplay();
    // The tool handler (ToolClick of ATB1). The base has no tools of its own.
    virtual void RunTool(platform::Tool* tool);
    // Stops the window's timers before the close yields to pending events.
    virtual void stopTimers() {}

    void closeEvent(QCloseEvent* event) override;

    // Waits until the clock's second has changed five times, without handling events:
    // the line settles after a connection command.
    static void SettleWait();
    // Sends the slot's connection command, when there is one, and lets the line settle.
    void sendConnectionCommand(int windowNumber);
    // The window number held in FormNum, or -1 when it holds none.
    int windowNumber() const;

private:
    WindowTraits m_traits;
    QString m_tag;
    QLineEdit* m_formNum = nullptr;
    platform::SerialLine* m_saxComm2 = nullptr;
    sondex::VQSondex* m_sondex = nullptr;
    platform::ToolBarHost* m_atb1 = nullptr;
    QVBoxLayout* m_content = nullptr;
    CommonDialog* m_cd1 = nullptr;
    bool m_unloaded = false;
    int m_busy = 0;
    bool m_deletePending = false;
};

} // namespace talvex::windows
