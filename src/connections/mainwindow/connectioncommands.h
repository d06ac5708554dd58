#pragma once

#include <QString>

#include <functional>
#include <memory>

// ---------------------------------------------------------------------------------------
// EXTENSION POINT: the connection commands of the main window.
//
// The main window's one command handler (MainWindow::RunMainCommand) sends these tools here:
//   ID_NewConn, ID_NewConnection -> newConnection     ID_EditConnection   -> editConnection
//   ID_DeleteConnection          -> deleteConnection  ID_Properties       -> properties
//   ID_Connect                   -> connect           ID_Disconnect       -> disconnect
//   ID_Display                   -> display           ID_Sched            -> schedule
// and the tick of the scheduler timer `Schedule` (every 5000 ms) to schedulerTick. Connect
// and Display only may go on after they return; whenOpeningEnded tells when they have ended.
// Each command runs under the handler's error routine: throw CommandError (or let a
// platform::DbError through) to end the command with one message box.
//
// makeConnectionCommands() below is the one place that decides which implementation the
// main window uses (ConnectCommands, with the scheduler's commands for ID_Sched and the
// tick); tests install their own with MainWindow::setConnectionCommands.
// ---------------------------------------------------------------------------------------

namespace talvex::connections {

class MainWindow;

class ConnectionCommands {
public:
    virtual ~ConnectionCommands() = default;
    virtual void newConnection(MainWindow& window) = 0;
    virtual void editConnection(MainWindow& window) = 0;
    virtual void deleteConnection(MainWindow& window) = 0;
    virtual void properties(MainWindow& window) = 0;
    virtual void connect(MainWindow& window) = 0;
    virtual void display(MainWindow& window) = 0;
    virtual void disconnect(MainWindow& window) = 0;
    virtual void schedule(MainWindow& window) = 0;
    virtual void schedulerTick(MainWindow& window) = 0;
    // Calls `done` from a later turn once no Connect or Display only of connection `key` is
    // under way (the next turn when none is): the scheduler awaits this after its Connect.
    virtual void whenOpeningEnded(const QString& key, std::function<void()> done);
};

// The commands a new main window gets.
std::unique_ptr<ConnectionCommands> makeConnectionCommands();

} // namespace talvex::connections
