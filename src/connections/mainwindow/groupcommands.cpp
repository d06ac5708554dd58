/*
 * Runs the main window's group commands: new, open, save as and open recent. They work through
 * app-level group functions and the shared values CurrentGroup, GroupChanged and ScheduleChanged.
 * New and Open first offer to save unsaved changes, and cancelling a name prompt or a save ends
 * the command before the list is touched. Every save goes through saveGroupAs.
 */
#include "connections/mainwindow/groupcommands.h"

#include "app/groups.h"
#include "app/programstate.h"
#include "app/settingsdb.h"
#include "connections/mainwindow/mainwindow.h"
#include "platform/messagebox.h"
#include "platform/toolbar/toolbarhost.h"

namespace talvex::connections {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

bool askSaveChanges(MainWindow& window) {
    return platform::messageBox(QStringLiteral("Save changes ?"), MsgButtons::YesNo, MsgIcon::None,
                                window.windowTitle(), &window) == MsgResult::Yes;
}

// Passed as the onCancel text, telling the operator what cancelling a save leaves.
const QString kKeepList = QStringLiteral("to keep the list as it is, unsaved");

// Loads a group into the list and makes it the open one.
void openNamedGroup(MainWindow& window, const QString& name) {
    app::LoadGroup(window, name);
    app::CurrentGroup = name;
    window.showGroupCaption();
}

} // namespace

// Runs the save under app::retryWhileLocked with a message that names the group. Returns false
// when the save did not happen, and every caller then stops.
bool saveGroupAs(MainWindow& window, const QString& name, const QString& onCancel) {
    return app::retryWhileLocked(
        [&] { app::SaveGroup(window, name); },
        app::notSavedWhileLocked(QStringLiteral("The group \"%1\"").arg(name), onCancel), &window,
        window.windowTitle());
}

void NewGroup(MainWindow& window) {
    // Asks only when there are unsaved changes; answering No discards them.
    if (app::GroupChanged && askSaveChanges(window)) {
        QString name;
        if (!app::askGroupName(&window, true, &name))
            return;
        if (!saveGroupAs(window, name, kKeepList))
            return;
    }
    window.clearItems();
    app::CurrentGroup.clear();
    window.showGroupCaption();
    app::GroupChanged = false;
    // The list contents have changed, so the schedule is flagged as changed as well.
    app::ScheduleChanged = true;
}

void OpenGroup(MainWindow& window) {
    if (app::GroupChanged && askSaveChanges(window)) {
        // When a group is already open, it is saved under its own name without asking. Otherwise a
        // name is asked for first and becomes the current group.
        if (!app::CurrentGroup.trimmed().isEmpty()) {
            window.showGroupCaption();
            if (!saveGroupAs(window, app::CurrentGroup, kKeepList))
                return;
        } else {
            QString name;
            if (!app::askGroupName(&window, true, &name))
                return;
            if (!saveGroupAs(window, name, kKeepList))
                return;
            app::CurrentGroup = name;
            window.showGroupCaption();
        }
    }
    QString name;
    // This second prompt (false) picks the group to open; cancelling it leaves the list as it is,
    // possibly just saved.
    if (!app::askGroupName(&window, false, &name))
        return;
    openNamedGroup(window, name);
    app::GroupChanged = false;
    app::ScheduleChanged = true;
}

void SaveGroupCommand(MainWindow& window) {
    QString name;
    // An empty name is treated like a cancel.
    if (!app::askGroupName(&window, true, &name) || name.isEmpty())
        return;
    if (!saveGroupAs(window, name, kKeepList))
        return;
    app::CurrentGroup = name;
    window.showGroupCaption();
    app::GroupChanged = false;
}

void OpenRecentGroup(MainWindow& window, const platform::Tool& item) {
    // The group name is the tool name after its first three characters; for example, "abcWest"
    // gives "West". A name of three characters or fewer gives nothing.
    const QString name = item.name().mid(3);
    if (name.isEmpty())
        return;
    openNamedGroup(window, name);
    // This command opens the group straight away, with no offer to save the current list first.
    app::ScheduleChanged = true;
}

} // namespace talvex::connections
