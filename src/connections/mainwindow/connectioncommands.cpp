#include "connections/mainwindow/connectioncommands.h"

#include "connections/connectcommands.h"
#include "connections/scheduler.h"

#include <QCoreApplication>
#include <QTimer>

namespace talvex::connections {

void ConnectionCommands::whenOpeningEnded(const QString&, std::function<void()> done) {
    // Commands whose Connect ends within the press.
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
}

// The connection commands open and close the instrument windows; the schedule dialog and the
// scheduler's tick are handed on to the scheduling commands.
std::unique_ptr<ConnectionCommands> makeConnectionCommands() {
    return std::make_unique<ConnectCommands>(makeSchedulingCommands());
}

} // namespace talvex::connections
