#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace talvex::connections {

// The seven instrument pictures of the connection list, indexes 1 to 7, drawn here so that
// the program carries no picture files. Large icons are 48 x 48, small ones 16 x 16.
constexpr int ModelIconCount = 7;
constexpr int LargeIconSize = 48;
constexpr int SmallIconSize = 16;

QPixmap modelIcon(int index, int size);

// Both sizes of one picture together, as the list views ask for them.
QIcon modelIconSet(int largeIndex, int smallIndex);

// The picture of a model string, as its profile in the model registry names it; a model
// without one (or any other text) keeps `current`.
int iconIndexForModel(const QString& model, int current);

// The pictures of the main window's tool bar buttons, by tool ID (a null icon when none).
QIcon toolIcon(const QString& toolId);

// The main window's own icon.
QIcon programIcon();

} // namespace talvex::connections
