#pragma once

#include "app/startup.h"
#include "connections/mainwindow/connectionlist.h"
#include "platform/toolbar/toolcommands.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QTimer;

namespace talvex::platform {
class SerialLine;
class Tool;
class ToolBarHost;
} // namespace talvex::platform

namespace talvex::connections {

Q_DECLARE_LOGGING_CATEGORY(lcMainWindow)

class ConnectionCommands;

// The main window: the connection list of the open group, the tool bar and menus from which
// every main command is given, the connection status, the scheduler's timer, and the quit
// sequence. Closing it ends the program.
class MainWindow : public QMainWindow, public app::StartupWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // --- controls reached from outside ---------------------------------------------------
    platform::ToolBarHost& SSActiveToolBars1() const { return *m_toolBars; }
    ConnectionListView& ListView1() const { return *m_list; }
    // Panel 1 of the status bar: the last text written stays until the next.
    QString statusText() const;
    void setStatusText(const QString& text);
    QLabel* statusPanel() const { return m_statusPanel; }
    // The scheduler's timer (5000 ms), running except during the quit dialogue.
    QTimer& Schedule() const { return *m_schedule; }

    // The PRC-mismatch flags (FirmwareVersionMismatch_ + model), one per model whose profile
    // names one, keyed by the model string: -1 once the warning of that model was shown in
    // this run, else 0. A model without a flag reads 0 and ignores writes.
    int firmwareVersionMismatch(const QString& model) const;
    void setFirmwareVersionMismatch(const QString& model, int value);
    // Clears every flag.
    void Display();

    // --- commands -----------------------------------------------------------------------
    // The one handler of every tool of the window (and of every tool the scheduler presses):
    // dispatches on the tool's ID and reports a failing command in one message box.
    void RunMainCommand(platform::Tool* tool);
    // Runs one command under the handler's error routine.
    void runGuarded(const std::function<void()>& command);

    // The connection commands behind the list's tools; see connectioncommands.h.
    void setConnectionCommands(std::unique_ptr<ConnectionCommands> commands);
    // Calls `done` from a later turn once no Connect or Display only of connection `key` is
    // under way (ConnectionCommands::whenOpeningEnded).
    void whenOpeningEnded(const QString& key, std::function<void()> done);

    // Sets the caption for CurrentGroup ("Talvex     Connection List    Group <name>").
    void showGroupCaption() override;

    // The quit sequence of the window's close; true when the program ends.
    bool ConfirmQuit();

    // The serial line of the system-information command, created at its first use.
    platform::SerialLine* informationLine() const { return m_infoLine.get(); }

    // --- start-up and groups ------------------------------------------------------------
    QWidget& window() override { return *this; }
    platform::ToolBarHost& toolBars() override { return *m_toolBars; }
    void clearItems() override;
    void addItem(const app::GroupRow& row) override;
    QList<app::GroupRow> items() const override;

Q_SIGNALS:
    // The quit sequence reached its end: the program ends now (the program's main leaves
    // its event loop on it; open instrument windows go without their close handling).
    void programEnding();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTools();
    void buildCommands();
    void RenameConnection(const ListItem& item, const QString& newText);
    void exitCommand();
    bool hasActiveConnection() const;
    void showSystemInformation();
    void showAbout();
    void showConversion();
    void reportCommandError(int number, const QString& description);

    platform::ToolBarHost* m_toolBars;
    ConnectionListView* m_list;
    QLabel* m_statusPanel;
    QTimer* m_schedule;
    std::unique_ptr<ConnectionCommands> m_commands;
    platform::ToolCommands m_mainCommands;
    std::unique_ptr<platform::SerialLine> m_infoLine;
    bool m_ending = false;
    QHash<QString, int> m_firmwareVersionMismatch;
};

// The main window of the run (null before it exists and after it is gone). The instrument
// windows reach its list, status bar and flags through it.
MainWindow* mainWindow();

// The program's windows in the order they were loaded, the main window first. The
// instrument windows enter themselves when they are created; a window that is destroyed
// drops out. Renaming a connection and finding a connection's window walk this list; a
// window's connection key is its "Tag" property.
void registerLoadedWindow(QWidget* window);
QList<QWidget*> loadedWindows();

} // namespace talvex::connections
