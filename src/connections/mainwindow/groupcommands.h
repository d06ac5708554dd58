#pragma once

#include <QString>

namespace talvex::platform {
class Tool;
}

// The File menu's group commands of the main window. Each runs under the window's error
// routine: a database failure ends it there, with the flags and caption as far as it got.
namespace talvex::connections {

class MainWindow;

// Saves the list as the group `name`. While another program keeps the settings database
// locked the operator may try again; false when they cancelled (`onCancel` says what Cancel
// then does), with nothing saved and the list, its name and flags as they were.
bool saveGroupAs(MainWindow& window, const QString& name, const QString& onCancel);

// "&New Group": after an optional save, an empty list without a name.
void NewGroup(MainWindow& window);
// "&Open Group": after an optional save, the group chosen in the name dialog.
void OpenGroup(MainWindow& window);
// "&Save Group": saves the list under the name chosen in the name dialog.
void SaveGroupCommand(MainWindow& window);
// "&1" to "&4": the recent group whose name follows the first three characters of the
// item's caption; nothing for an item without a name.
void OpenRecentGroup(MainWindow& window, const platform::Tool& item);

} // namespace talvex::connections
