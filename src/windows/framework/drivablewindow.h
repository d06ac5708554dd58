#pragma once

#include <QString>
#include <QWidget>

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

    // ATB1.Tools(id).State = 1: the tool's whole work is done when this returns. A tool the
    // window lacks is a fault of the caller's table: it is logged and shown in the window's
    // message list, and the result is false.
    virtual bool pressTool(const QString& id) = 0;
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
