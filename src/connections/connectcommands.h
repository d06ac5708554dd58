#pragma once

#include "connections/mainwindow/connectioncommands.h"
#include "connections/mainwindow/connectionlist.h"

#include <QString>
#include <memory>

namespace talvex::connections {

// The connection commands of the main window: new, edit, delete and properties of a
// connection, and opening (Connect, Display only) and closing (Disconnect) its instrument
// window. The schedule dialog and the scheduler's tick go to `scheduling`.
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

private:
    // Shows the connection type dialog for CurrentKey; on OK writes the model into `item`.
    void chooseModel(MainWindow& window, ListItem item);
    std::unique_ptr<ConnectionCommands> m_scheduling;
};

// A connection key not yet used: the key of `now` ("MM-dd-yyyy HH:mm:ss"), or, when the
// list or the settings hold it already, the next second's key that neither holds.
QString newConnectionKey(const ConnectionListView& list);

// Takes the first free window slot for `key` (its settings loaded, marked taken);
// -1 when all are taken.
int takeWindowSlot(const QString& key);

} // namespace talvex::connections
