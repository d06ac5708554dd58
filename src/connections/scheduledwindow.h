#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

// What an unattended download uses of an instrument window, and how the scheduler finds the
// open window of a connection.
namespace talvex::connections {

class ScheduledWindow {
public:
    virtual ~ScheduledWindow() = default;
    // False once the window has gone or is closing; every other member then does nothing
    // (whenIdle still calls back).
    virtual bool isOpen() const = 0;
    // SSTab1.Tab: 0 shows the download tab.
    virtual void setDownloadTab(int tab) = 0;
    // SSTab2.Tab: the record-kind sub-tab shown.
    virtual void setKindTab(int tab) = 0;
    // CD1.InitDir: where the window's common dialog starts.
    virtual void setInitDir(const QString& folder) = 0;
    // ATB1.Tools(id).State = 1, then `ended` from a later turn once the work the press
    // started has ended (or the window has closed). A tool or tab the window does not have is
    // a failure the window logs and shows.
    virtual void pressTool(const QString& id, std::function<void()> ended) = 0;
    // Calls `done` from a later turn once the work of the tools pressed before has ended
    // (nothing of the window's is queued, running or in flight), or once the window has gone
    // or closed.
    virtual void whenIdle(std::function<void()> done) = 0;
};

// Finds the open instrument window whose Tag is `key`; null when there is none.
using ScheduledWindowFinder = std::function<std::unique_ptr<ScheduledWindow>(const QString& key)>;

std::unique_ptr<ScheduledWindow> findScheduledWindow(const QString& key);

// Replaces the way windows are found and driven (null: back to the standard one). The
// standard one looks through the program's loaded windows, then the other top-level widgets,
// for an instrument window (windows::DrivableWindow) whose Tag is the key, and drives it
// through that interface.
void setScheduledWindowFinder(ScheduledWindowFinder finder);

// The standard driver for one window; null for a widget that is no instrument window.
std::unique_ptr<ScheduledWindow> driveWindow(QWidget* window);
// A window's connection key as the standard finder reads it ("" when it has none).
QString windowTag(QWidget* window);

} // namespace talvex::connections
