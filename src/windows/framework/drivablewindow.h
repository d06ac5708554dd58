#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

// What the main window and the scheduler use of an instrument window, as typed members:
// its connection key and download state, its tools, its two tab controls and its save
// folder. They reach a window only through this interface, never by the names of its
// children.
namespace talvex::windows {

// The window's two tab controls.
enum class TabControl {
    Main,  // SSTab1: the main tabs; 0 is the download tab
    Kinds, // SSTab2: the record-kind sub-tabs on the download tab
};

class DrivableWindow {
public:
    virtual ~DrivableWindow() = default;

    // The connection key while the window is open on a connection, else "".
    virtual QString Tag() const = 0;
    // False while a download runs.
    virtual bool isDownloadIdle() const = 0;

    // ATB1.Tools(id).State = 1: starts the tool's work (whenRequestsIdle tells when it has
    // ended). A tool the window lacks is a fault of the caller's table: it is logged and
    // shown in the window's message list, and the result is false.
    virtual bool pressTool(const QString& id) = 0;
    // Calls `done` from a later turn of the event loop once nothing the window started is
    // queued, running or in flight: the work of the tools pressed before has ended. A window
    // that closes meanwhile calls it too. A window that sends no requests calls it at the
    // next turn.
    virtual void whenRequestsIdle(std::function<void()> done) {
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
    }
    // Presses the tool and calls `ended` once the work the press started has ended (or the
    // window has closed); false when the window lacks the tool.
    bool pressToolThen(const QString& id, std::function<void()> ended) {
        const bool pressed = pressTool(id);
        whenRequestsIdle(std::move(ended));
        return pressed;
    }
    // SSTab1.Tab / SSTab2.Tab := index, which raises the tab handlers as a click does. A tab
    // the window lacks is reported as a missing tool is; the result is false.
    virtual bool selectTab(TabControl control, int index) = 0;
    // CD1.InitDir: where the window's file dialogs start; it stays set for later dialogs.
    virtual void setSaveFolder(const QString& folder) = 0;
};

// The interface of a program window, or null when the widget is no instrument window.
inline DrivableWindow* drivableWindow(QWidget* window) {
    return dynamic_cast<DrivableWindow*>(window);
}

} // namespace talvex::windows
