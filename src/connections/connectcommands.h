#pragma once

#include "app/connectionsettings.h"
#include "connections/mainwindow/connectioncommands.h"
#include "connections/mainwindow/connectionlist.h"
#include "windows/framework/requests/procedures.h"
#include "windows/framework/requests/task.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace talvex::windows {
class InstrumentWindow;
}

namespace talvex::connections {

// The connection commands of the main window: new, edit, delete and properties of a
// connection, and opening (Connect, Display only) and closing (Disconnect) its instrument
// window. The schedule dialog and the scheduler's tick go to `scheduling`.
//
// Connect and Display only return once the window is made; the rest (the wait for the line,
// the window's Display, showing it) goes on as a procedure of the commands that awaits the
// clock and the window while the program runs on. It ends once the window's Display has
// ended, or once the line failed to open and the window was closed; a window that closes
// meanwhile ends it. whenOpeningEnded tells its end (the scheduler awaits it).
class ConnectCommands : public ConnectionCommands {
public:
    explicit ConnectCommands(std::unique_ptr<ConnectionCommands> scheduling = nullptr);
    ~ConnectCommands() override;

    void newConnection(MainWindow& window) override;
    void editConnection(MainWindow& window) override;
    void deleteConnection(MainWindow& window) override;
    void properties(MainWindow& window) override;
    void connect(MainWindow& window) override;
    void display(MainWindow& window) override;
    void disconnect(MainWindow& window) override;
    void schedule(MainWindow& window) override;
    void schedulerTick(MainWindow& window) override;
    void whenOpeningEnded(const QString& key, std::function<void()> done) override;

private:
    using InstrumentRef = QPointer<windows::InstrumentWindow>;
    // Shows the connection type dialog for CurrentKey; on OK writes the model into `item`.
    void chooseModel(MainWindow& window, ListItem item);
    // Connect from the new window on: the line, the window's Display, showing it.
    windows::Task<void> openLine(MainWindow& window, ListItem item, int slot,
                                 app::ConnectionSettings settings, InstrumentRef instrument);
    // Display only from the new window on.
    windows::Task<void> openWithoutLine(ListItem item, int slot, InstrumentRef instrument);
    // Runs the opening of the window of connection `key` (Connect, Display only); it goes
    // when it has ended or with the commands.
    void start(windows::Task<void> procedure, const QString& what, const QString& key);
    // Awaits the end of the window's Display (nothing of the window's left in its queue).
    windows::Task<void> displayEnded(const InstrumentRef& instrument);

    std::unique_ptr<ConnectionCommands> m_scheduling;
    QHash<QString, int> m_opening; // Connects and Displays only under way, by connection key
    QMultiHash<QString, std::function<void()>> m_openingWaiters;
    windows::Procedures m_procedures; // last: what still runs goes first
};

// A connection key not yet used: the key of `now` ("MM-dd-yyyy HH:mm:ss"), or, when the
// list or the settings hold it already, the next second's key that neither holds.
QString newConnectionKey(const ConnectionListView& list);

// Takes the first free window slot for `key` (its settings loaded, marked taken);
// -1 when all are taken.
int takeWindowSlot(const QString& key);

} // namespace talvex::connections
