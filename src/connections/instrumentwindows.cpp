/*
 * Connects the instrument windows to the connection list and the main window. List items are
 * wrapped in handles the windows can hold, and one link object answers the windows by forwarding
 * to the main window or to program state. A fixed table of weak pointers keeps the latest window
 * for each slot. findOpenWindow searches the loaded windows by Tag. loadInstrumentWindow looks up
 * the model profile, installs the link, has the factory build the window and registers it as
 * loaded.
 */
#include "connections/instrumentwindows.h"

#include "app/models/modelprofile.h"
#include "app/programstate.h"
#include "connections/mainwindow/mainwindow.h"
#include "windows/framework/drivablewindow.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/mainwindowlink.h"
#include "windows/framework/windowfactory.h"

#include <QWidget>

#include <stdexcept>

namespace talvex::connections {

namespace {

// A list item as the windows hold it: the list's own handle, which reads empty and
// ignores writes once its item has gone.
class ListItemHandle : public windows::ConnectionItemHandle {
public:
    explicit ListItemHandle(const ListItem& item) : m_item(item) {}
    bool isValid() const override { return m_item.isValid(); }
    QString key() const override { return m_item.key(); }
    QString text() const override { return m_item.text(); }
    QString subItem(int column) const override { return m_item.subItem(column); }
    void setSubItem(int column, const QString& text) override { m_item.setSubItem(column, text); }
    // Only another ListItemHandle can match. Equality goes through ListItem::operator==, which is
    // false when either item is invalid, so two handles of a removed item never match.
    bool sameItem(const ConnectionItemHandle& other) const override {
        const auto* list = dynamic_cast<const ListItemHandle*>(&other);
        return list && list->m_item == m_item;
    }
    const ListItem& item() const { return m_item; }

private:
    ListItem m_item;
};

// An invalid item becomes a null ref rather than an empty handle, so the windows see "no item" as
// null.
windows::ConnectionItemRef wrap(const ListItem& item) {
    return item.isValid() ? std::make_shared<ListItemHandle>(item) : nullptr;
}

class ConnectionsMainWindowLink : public windows::MainWindowLink {
public:
    windows::ConnectionItemRef CurrentListItem() const override { return wrap(connections::CurrentListItem); }
    // A null ref, or a ref of any other handle type, resets CurrentListItem to an empty item.
    void setCurrentListItem(const windows::ConnectionItemRef& item) override {
        const auto* list = dynamic_cast<const ListItemHandle*>(item.get());
        connections::CurrentListItem = list ? list->item() : ListItem();
    }
    int CurrentWindowNumber() const override { return app::CurrentWindowNumber; }
    windows::ConnectionItemRef findListItem(const QString& key) const override {
        // When mainWindow() gives null, each forwarder here returns a neutral value (a null item,
        // empty text, a mismatch of 0) or drops the write.
        MainWindow* main = mainWindow();
        return main ? wrap(main->ListView1().findItem(key)) : nullptr;
    }
    QString statusText() const override {
        MainWindow* main = mainWindow();
        return main ? main->statusText() : QString();
    }
    void setStatusText(const QString& text) override {
        if (MainWindow* main = mainWindow())
            main->setStatusText(text);
    }
    int firmwareVersionMismatch(const QString& model) const override {
        MainWindow* main = mainWindow();
        return main ? main->firmwareVersionMismatch(model) : 0;
    }
    void setFirmwareVersionMismatch(const QString& model, int value) override {
        if (MainWindow* main = mainWindow())
            main->setFirmwareVersionMismatch(model, value);
    }
    bool ScheduledDownload() const override { return app::ScheduledDownload; }
    QString ScheduledSaveFolder() const override { return app::ScheduledSaveFolder; }
};

} // namespace

// Throws for slots outside 0 to 100 because it returns a reference to write through; slot 101, for
// example, throws. at() returns null for such slots instead.
QPointer<windows::InstrumentWindow>& InstrumentWindowTable::operator[](int slot) {
    if (slot < 0 || slot >= Count)
        throw std::out_of_range("window slot out of range");
    return m_windows[static_cast<size_t>(slot)];
}

windows::InstrumentWindow* InstrumentWindowTable::at(int slot) const {
    if (slot < 0 || slot >= Count)
        return nullptr;
    // A QPointer whose window has been destroyed gives null here.
    return m_windows[static_cast<size_t>(slot)].data();
}

InstrumentWindowTable& InstrumentWindows() {
    // Function-local static, built on the first call and shared by every caller.
    static InstrumentWindowTable table;
    return table;
}

QWidget* findOpenWindow(const QString& key) {
    if (key.isEmpty())
        return nullptr;
    // Goes through the windows in load order and returns the first one whose Tag matches.
    for (QWidget* window : loadedWindows()) {
        const windows::DrivableWindow* instrument = windows::drivableWindow(window);
        if (instrument && instrument->Tag() == key)
            return window;
    }
    return nullptr;
}

windows::MainWindowLink& mainWindowLinkForWindows() {
    static ConnectionsMainWindowLink link;
    return link;
}

windows::InstrumentWindow* loadInstrumentWindow(const QString& model, QWidget* parent) {
    // An unknown model returns null before the link is touched or any window is built.
    const app::ModelProfile* profile = app::findModelProfile(model);
    if (!profile)
        return nullptr;
    // The link is installed before the factory builds the window.
    windows::setMainWindowLink(&mainWindowLinkForWindows());
    windows::InstrumentWindow* window = windows::createInstrumentWindow(*profile, parent);
    registerLoadedWindow(window);
    return window;
}

} // namespace talvex::connections
