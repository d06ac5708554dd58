#pragma once

namespace talvex::platform {
class Tool;
}

// The File menu's group commands of the main window. Each runs under the window's error
// routine: a database failure ends it there, with the flags and caption as far as it got.
namespace talvex::connections {

class MainWindow;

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
