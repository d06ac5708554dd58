#pragma once

#include <QString>

// The kind tools, the storage tools and the grid tools of a window, filled into its tool
// units: kind clicks release each other once, the storage tools send their plan through
// the request queue, ID_Clear and ID_Copy act on the record grid of the sub-tab on show.
namespace talvex::windows {

class WindowContext;

// Fills the KindSelection, StoragePointer and GridTools slots of the window's tool units
// and makes each record grid repaint when a mouse button is released over it.
void fillStorageToolUnits(WindowContext& window);

// Puts a record read into the storage line RecData(recData).
void showStorageLine(WindowContext& window, int recData, const QString& text);

} // namespace talvex::windows
