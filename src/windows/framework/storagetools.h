#pragma once

#include <QString>

#include <functional>

// The kind tools, the storage tools and the grid tools of a window, filled into its tool
// units: kind clicks release each other once, the storage tools send their plan through
// the request gate, ID_Clear and ID_Copy act on the record grid of the sub-tab on show.
namespace talvex::windows {

class InstrumentWindow;

// Fills the KindSelection, StoragePointer and GridTools slots of the window's tool units
// and makes each record grid repaint when a mouse button is released over it.
void fillStorageToolUnits(InstrumentWindow& window);

// Puts one record read into its storage line RecData(index) at once; nothing once the
// window is gone.
std::function<void(int index, const QString& record)> storageLineWriter(InstrumentWindow& window);

} // namespace talvex::windows
