#pragma once

#include <QMap>
#include <QString>

// The kind tools, the storage tools and the grid tools of a window, filled into its tool
// units: kind clicks release each other once, the storage tools send their plan through
// the request gate, ID_Clear and ID_Copy act on the record grid of the sub-tab on show.
namespace talvex::windows {

class InstrumentWindow;

// Fills the KindSelection, StoragePointer and GridTools slots of the window's tool units
// and makes each record grid repaint when a mouse button is released over it.
void fillStorageToolUnits(InstrumentWindow& window);

// Puts the records read into the storage lines RecData(index).
void showStorageLines(InstrumentWindow& window, const QMap<int, QString>& lines);

} // namespace talvex::windows
