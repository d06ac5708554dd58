/*
 * Shared scaffolding for the connections main-window tests. Each MainWindowTest starts from a
 * newly created settings database, a cleared current group, cleared group and schedule flags and
 * an empty recent-group list. It then builds a new MainWindow whose connection commands are
 * replaced by a RecordingCommands, which only logs the command names. Message boxes go to a
 * ScriptedMessageBoxes through a seam override held for the whole test, and modal group-name
 * dialogs are answered by a GroupDialogScript that polls for them on a timer. Tests queue their
 * answers before the action that opens a box or dialog, then read what was shown or called.
 */
#pragma once

#include "app/groups.h"
#include "app/programstate.h"
#include "app/settingsdb.h"
#include "connections/mainwindow/connectioncommands.h"
#include "connections/mainwindow/mainwindow.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "platform/toolbar/toolbarhost.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace talvex::testing {

// A fresh settings database in the test's program folder, opened with its cursors.
inline void freshSettingsDatabase() {
    // The open database is closed first, so removal and re-creation start with no file at all;
    // creating and then opening leaves the cursors ready for the test.
    app::settingsDb().Close();
    QFile::remove(app::settingsDatabasePath());
    app::CreateSettingsDatabase();
    app::OpenSettingsDatabase();
}

// Answers the modal group-name dialogs in the order they come, from the event loop that
// each dialog's exec() runs. A dialog that comes without a script left is cancelled and
// fails the test, as does a script never used.
class GroupDialogScript : public QObject {
public:
    GroupDialogScript() {
        // The timer polls every 5 ms. A modal dialog's exec() runs its own event loop and the
        // timer still fires inside it, which is how a script reaches a dialog that blocks the
        // caller.
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }
    ~GroupDialogScript() override {
        // A script still queued here means the test expected a dialog that never appeared.
        if (!m_scripts.isEmpty())
            ADD_FAILURE() << m_scripts.size() << " group-name dialog(s) expected but not shown";
    }
    // Scripts are used in the order they were queued, one for each dialog shown.
    void then(std::function<void(app::GroupNameDialog&)> script) { m_scripts.append(std::move(script)); }
    void answer(const QString& name) {
        // The name is captured by value because the script runs later, from tick(); tick() fails
        // the test if button 0 did not close the dialog.
        then([name](app::GroupNameDialog& dialog) {
            dialog.Text1()->setText(name);
            dialog.Command1_Click(0);
        });
    }
    void cancel() {
        then([](app::GroupNameDialog& dialog) { dialog.Command1_Click(1); });
    }

private:
    void tick() {
        // Only a visible GroupNameDialog that is the active modal widget is handled; any other
        // modal window is left alone.
        auto* dialog = qobject_cast<app::GroupNameDialog*>(QApplication::activeModalWidget());
        // m_running guards against reentry, because a script's button click can process events in
        // which this timer fires again before the script returns.
        if (!dialog || !dialog->isVisible() || m_running)
            return;
        m_running = true;
        if (m_scripts.isEmpty()) {
            ADD_FAILURE() << "a group-name dialog came unexpected";
            // Index 1 is the button cancel() uses, so an unexpected dialog is closed and the
            // blocked exec() returns.
            dialog->Command1_Click(1);
        } else {
            m_scripts.takeFirst()(*dialog);
            // A dialog left open would keep exec() waiting forever, so it is closed with button 1
            // after the failure is noted.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the group-name dialog stayed open";
                dialog->Command1_Click(1);
            }
        }
        m_running = false;
    }

    QTimer m_timer;
    QList<std::function<void(app::GroupNameDialog&)>> m_scripts;
    bool m_running = false;
};

// Connection commands that note what reached them.
struct RecordingCommands : connections::ConnectionCommands {
    // Each command adds one fixed word in the order it arrives; tests compare the list as a whole.
    QStringList calls;
    // When set, onConnect runs after "connect" is recorded; when empty, nothing extra happens.
    std::function<void()> onConnect;
    void newConnection(connections::MainWindow&) override { calls << "new"; }
    void editConnection(connections::MainWindow&) override { calls << "edit"; }
    void deleteConnection(connections::MainWindow&) override { calls << "delete"; }
    void properties(connections::MainWindow&) override { calls << "properties"; }
    void connect(connections::MainWindow&) override {
        calls << "connect";
        if (onConnect)
            onConnect();
    }
    void display(connections::MainWindow&) override { calls << "display"; }
    void disconnect(connections::MainWindow&) override { calls << "disconnect"; }
    void schedule(connections::MainWindow&) override { calls << "schedule"; }
    void schedulerTick(connections::MainWindow&) override { calls << "tick"; }
};

class MainWindowTest : public ::testing::Test {
protected:
    // The database, the group and schedule flags and the recent groups are reset before a new
    // MainWindow is made, so no state carries over from an earlier test.
    void SetUp() override {
        freshSettingsDatabase();
        app::CurrentGroup.clear();
        app::GroupChanged = false;
        app::ScheduleChanged = false;
        app::clearRecentGroups();
        boxes.clear();
        window = std::make_unique<connections::MainWindow>();
        auto recorder = std::make_unique<RecordingCommands>();
        // The raw pointer is taken before ownership moves into the window, so it is valid only
        // while window lives.
        commands = recorder.get();
        window->setConnectionCommands(std::move(recorder));
    }
    // The window is destroyed first, while the box override and the dialog script are still in
    // place.
    void TearDown() override { window.reset(); }

    platform::Tool& tool(const char* id) {
        return window->SSActiveToolBars1().tools(QString::fromLatin1(id));
    }
    // A command is triggered by setting the tool's state to 1, with the tool looked up by its id.
    void press(const char* id) { tool(id).setState(1); }
    connections::ListItem addItem(const QString& name, const QString& key, const QString& model,
                                  const QString& status) {
        // The row is added through the list itself; the model and status columns are filled
        // afterwards.
        connections::ListItem item = window->ListView1().add(name, key, 1, 1);
        item.setSubItem(connections::ModelColumn, model);
        item.setSubItem(connections::StatusColumn, status);
        return item;
    }
    QStringList shownTexts() const {
        QStringList texts;
        for (const platform::MessageRequest& request : boxes.shown())
            texts << request.text;
        return texts;
    }

    platform::ScriptedMessageBoxes boxes;
    // useBoxes is declared after boxes, so it is built after boxes and destroyed before it, and
    // every message box the window raises during the test reaches boxes.
    platform::MessageBoxSeam::Override useBoxes{boxes};
    // groupDialogs is destroyed after window, and its destructor then reports any queued script
    // that was never used.
    GroupDialogScript groupDialogs;
    std::unique_ptr<connections::MainWindow> window;
    RecordingCommands* commands = nullptr;
};

} // namespace talvex::testing
