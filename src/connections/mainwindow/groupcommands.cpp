#include "connections/mainwindow/groupcommands.h"

#include "app/groups.h"
#include "app/programstate.h"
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

// Loads a group into the list and makes it the open one.
void openNamedGroup(MainWindow& window, const QString& name) {
    app::LoadGroup(window, name);
    app::CurrentGroup = name;
    window.showGroupCaption();
}

} // namespace

void NewGroup(MainWindow& window) {
    if (app::GroupChanged && askSaveChanges(window)) {
        QString name;
        if (!app::askGroupName(&window, true, &name))
            return;
        app::SaveGroup(window, name);
    }
    window.clearItems();
    app::CurrentGroup.clear();
    window.showGroupCaption();
    app::GroupChanged = false;
    app::ScheduleChanged = true;
}

void OpenGroup(MainWindow& window) {
    if (app::GroupChanged && askSaveChanges(window)) {
        if (!app::CurrentGroup.trimmed().isEmpty()) {
            window.showGroupCaption();
            app::SaveGroup(window, app::CurrentGroup);
        } else {
            QString name;
            if (!app::askGroupName(&window, true, &name))
                return;
            app::SaveGroup(window, name);
            app::CurrentGroup = name;
            window.showGroupCaption();
        }
    }
    QString name;
    if (!app::askGroupName(&window, false, &name))
        return;
    openNamedGroup(window, name);
    app::GroupChanged = false;
    app::ScheduleChanged = true;
}

void SaveGroupCommand(MainWindow& window) {
    QString name;
    if (!app::askGroupName(&window, true, &name) || name.isEmpty())
        return;
    app::SaveGroup(window, name);
    app::CurrentGroup = name;
    window.showGroupCaption();
    app::GroupChanged = false;
}

void OpenRecentGroup(MainWindow& window, const platform::Tool& item) {
    const QString name = item.name().mid(3);
    if (name.isEmpty())
        return;
    openNamedGroup(window, name);
    app::ScheduleChanged = true;
}

} // namespace talvex::connections
