#pragma once

#include <QString>
#include <memory>

// What an instrument window uses of the main window: its connection list, its status panel,
// the item and window number of the window being opened, and the per-model warning flags.
// The main window's side installs the link; the windows reach the main window only
// through it, so the window library does not depend on the main window's library.
namespace talvex::windows {

// Columns of a connection-list item that the windows read or write.
constexpr int ModelSubItem = 1;
constexpr int StatusSubItem = 2;
constexpr int ModemStatusSubItem = 3;

// One item of the connection list, held weakly: once the item has left the list it reads
// empty and ignores writes.
class ConnectionItemHandle {
public:
    virtual ~ConnectionItemHandle() = default;
    virtual bool isValid() const = 0;
    virtual QString key() const = 0;
    virtual QString text() const = 0;
    virtual QString subItem(int column) const = 0;
    virtual void setSubItem(int column, const QString& text) = 0;
    // True when both handles stand for the same item of the list.
    virtual bool sameItem(const ConnectionItemHandle& other) const = 0;
};
using ConnectionItemRef = std::shared_ptr<ConnectionItemHandle>;

class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;

    // The item and slot of the window being opened; a closing window hands its item back.
    virtual ConnectionItemRef CurrentListItem() const = 0;
    virtual void setCurrentListItem(const ConnectionItemRef& item) = 0;
    virtual int CurrentWindowNumber() const = 0;

    // The first item of the connection list whose key equals `key`, or null.
    virtual ConnectionItemRef findListItem(const QString& key) const = 0;

    // Panel 1 of the main window's status bar.
    virtual QString statusText() const = 0;
    virtual void setStatusText(const QString& text) = 0;

    // FirmwareVersionMismatch_<model>: -1 once the PRC-mismatch warning of that model was
    // shown in this run; models without a flag read 0 and ignore writes.
    virtual int firmwareVersionMismatch(const QString& model) const = 0;
    virtual void setFirmwareVersionMismatch(const QString& model, int value) = 0;

    // True while the scheduler drives a window; the folder its save goes to.
    virtual bool ScheduledDownload() const = 0;
    virtual QString ScheduledSaveFolder() const = 0;
};

// The link in force: the one installed, else a detached link that holds the values written
// to it (a window without a main window, as in tests of the window alone).
MainWindowLink& mainWindowLink();
// Installs `link` (null: back to the detached one). The caller keeps it alive while installed.
void setMainWindowLink(MainWindowLink* link);

} // namespace talvex::windows
