/*
 * Decides which kind tools a click releases, whether a record kind is chosen, and which sub-tabs
 * the grid tools act on. It also builds the tab-separated copy text of a grid selection, using a
 * cell reader supplied by the caller.
 */
#include "windows/framework/storage/kindtools.h"

#include "windows/framework/profile/windowprofile.h"

#include <algorithm>

namespace talvex::windows {

QStringList kindToolReleases(const WindowProfile& profile, const QString& clicked, bool downNow) {
    if (!downNow)
        return {};
    if (clicked == kAllKindsTool)
        return profile.kindTools.allReleases;
    if (profile.kindTools.singleKindTools.contains(clicked))
        return {kAllKindsTool};
    return {};
}

bool kindChosen(const RecordKind& kind, const QStringList& downTools) {
    if (downTools.contains(kAllKindsTool))
        return true;
    // A kind with no tool of its own is chosen only through ID_All.
    return !kind.kindTool.isEmpty() && downTools.contains(kind.kindTool);
}

bool clearsSubTab(const WindowProfile& profile, int subTab) {
    // A negative sub-tab, such as -1 when no tab control exists, is never in range; a last sub-tab
    // of 2 covers 0, 1 and 2.
    return subTab >= 0 && subTab <= profile.kindTools.clearLastSubTab;
}

bool copiesSubTab(const WindowProfile& profile, int subTab) {
    return subTab >= 0 && subTab <= profile.kindTools.copyLastSubTab;
}

QString copyText(const GridSelection& selection, const std::function<QString(int row, int col)>& cell) {
    const int c1 = std::min(selection.col, selection.otherCol);
    const int c2 = std::max(selection.col, selection.otherCol);
    const int r1 = std::min(selection.row, selection.otherRow);
    const int r2 = std::max(selection.row, selection.otherRow);
    QString text;
    const auto appendRow = [&](int row) {
        for (int col = c1; col <= c2; ++col) {
            text += cell(row, col);
            // The last column ends the line with LF instead of Tab, so no line carries a trailing
            // Tab.
            text += col == c2 ? u'\n' : u'\t';
        }
    };
    // Row 0 is written before the selected rows whatever they are; e.g. rows 2 to 3 and columns 1
    // to 2 give three lines of two cells.
    appendRow(0);
    for (int row = r1; row <= r2; ++row)
        appendRow(row);
    return text;
}

} // namespace talvex::windows
