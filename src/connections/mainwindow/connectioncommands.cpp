#include "connections/mainwindow/connectioncommands.h"

namespace talvex::connections {

namespace {

// Placeholder until the connection commands and the scheduler are built: every tool that
// reaches it does nothing.
class PendingConnectionCommands : public ConnectionCommands {
public:
    void newConnection(FList&) override {}
    void editConnection(FList&) override {}
    void deleteConnection(FList&) override {}
    void properties(FList&) override {}
    void connect(FList&) override {}
    void display(FList&) override {}
    void disconnect(FList&) override {}
    void schedule(FList&) override {}
    void schedulerTick(FList&) override {}
};

} // namespace

std::unique_ptr<ConnectionCommands> makeConnectionCommands() {
    return std::make_unique<PendingConnectionCommands>();
}

} // namespace talvex::connections
