#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The kind tools and the grid tools of the Down Load and Storage bars, as pure functions.
namespace talvex::windows {

struct RecordKind;
struct WindowProfile;

inline const QString kAllKindsTool = QStringLiteral("ID_All");

// The tools a click on `clicked` releases, given its state after the click: a single-kind
// tool pressed down releases ID_All, ID_All pressed down releases the window's list. A
// tool released this way arrives up and releases nothing, so releases never cascade.
QStringList kindToolReleases(const WindowProfile& profile, const QString& clicked, bool downNow);

// Whether `kind` is chosen by the tools that are down: its own tool or ID_All.
bool kindChosen(const RecordKind& kind, const QStringList& downTools);

// Whether ID_Clear and ID_Copy act on the sub-tab on show.
bool clearsSubTab(const WindowProfile& profile, int subTab);
bool copiesSubTab(const WindowProfile& profile, int subTab);

// The current cell and the selection's opposite corner of a grid.
struct GridSelection {
    int row = 0;
    int col = 0;
    int otherRow = 0;
    int otherCol = 0;
};

// The ID_Copy text: the names row (row 0), then the selected rows, each with the selected
// columns' cells separated by Tab and ended by LF. Corners in either order give the same.
QString copyText(const GridSelection& selection, const std::function<QString(int row, int col)>& cell);

} // namespace talvex::windows
