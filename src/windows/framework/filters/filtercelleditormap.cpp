/*
 * Maps a filter grid's kind to its in-place editors: which editor a clicked cell gets, each masked
 * editor's input rule, and the text it commits. The kind comes from the model's window profile and
 * fixes every answer. commitText combines maskedEditor and commitPattern: it strips prompts, then
 * reformats the text when it parses as a finite number.
 */
#include "windows/framework/filters/filtercelleditormap.h"

#include "platform/text.h"
#include "protocol/akconvert.h"
#include "windows/framework/profile/windowprofile.h"

#include <cmath>

namespace talvex::windows {

namespace {

// Column 4 holds the Yes/No flag on position grids only.
constexpr int YesNoColumn = 4;

bool hasYesNoColumn(FilterGridKind kind) {
    return kind == FilterGridKind::Positions || kind == FilterGridKind::PositionsUnedited;
}

} // namespace

// A model without a profile gets None, so every click places nothing.
FilterGridKind FilterCellEditorMap::kindForModel(const QString& model) {
    const WindowProfile* profile = windowProfile(model);
    return profile ? profile->layout.filterGrid.kind : FilterGridKind::None;
}

// Positions col 2 gives masked editor 1; Channels col 2 gives editor 0. Position row 17, col 4 is
// past the first bank and hides all editors.
FilterEditorPlacement FilterCellEditorMap::placement(int row, int col) const {
    switch (m_kind) {
    case FilterGridKind::Positions:
        if (col >= 1 && col <= 3)
            return {FilterEditorAction::PlaceMasked, col - 1};
        if (col == YesNoColumn)
            return {row > SecondBankOffset ? FilterEditorAction::HideAll : FilterEditorAction::PlaceYesNo};
        break;
    case FilterGridKind::Channels:
        if (col >= 2 && col <= 4)
            return {FilterEditorAction::PlaceMasked, col - 2};
        break;
    case FilterGridKind::None:
    case FilterGridKind::PositionsUnedited:
        break;
    }
    return {};
}

MaskedEditorRule FilterCellEditorMap::maskedEditor(int index) const {
    switch (index) {
    case 0:
        return {QStringLiteral("A"), 1};
    case 1:
        return {QStringLiteral("#######"), 7};
    case 2:
        // Channels take free text here, up to 64 characters.
        if (m_kind == FilterGridKind::Channels)
            return {QString(), 64};
        return {QStringLiteral("######"), 6};
    default:
        return {QString(), 0};
    }
}

QString FilterCellEditorMap::commitPattern(int index) const {
    switch (index) {
    case 1:
        return QStringLiteral("0000000");
    case 2:
        return m_kind == FilterGridKind::Channels ? QStringLiteral("0.0") : QStringLiteral("000000");
    default:
        return {};
    }
}

// Index 1 with "12_____" loses its prompts to "12", parses as 12 and is formatted with "0000000"
// into "0000012".
QString FilterCellEditorMap::commitText(int index, const QString& editorText) const {
    const MaskedEditorRule rule = maskedEditor(index);
    QString text = editorText;
    if (!rule.mask.isEmpty())
        text.remove(rule.prompt);
    const QString pattern = commitPattern(index);
    if (pattern.isEmpty())
        return text;
    const std::optional<double> number = sondex::convert::parseNumber(text);
    // Unparsable or infinite text is written as typed, minus prompts.
    if (!number || !std::isfinite(*number))
        return text;
    return platform::formatNumber(*number, pattern);
}

QStringList FilterCellEditorMap::yesNoEntries() {
    return {QStringLiteral("Yes"), QStringLiteral("No")};
}

QString FilterCellEditorMap::yesNoSelection(const QString& cellText) {
    return cellText == u"Yes" ? QStringLiteral("Yes") : QStringLiteral("No");
}

QList<FilterCellWrite> FilterCellEditorMap::yesNoCommit(int row, int col, const QString& entry) const {
    // Rows 1 to 16 only; the write to row + 16 may fall past the grid, so the caller checks it
    // against the grid's rows.
    if (!hasYesNoColumn(m_kind) || row < 1 || row > SecondBankOffset)
        return {};
    return {{row, col, entry}, {row + SecondBankOffset, col, entry}};
}

QList<FilterRowHeight> FilterCellEditorMap::secondBankHeights(int rowCount, bool pressed, int row1Height) {
    QList<FilterRowHeight> heights;
    // A 20-row grid yields rows 17 to 19; 17 rows or fewer yield none.
    for (int row = SecondBankOffset + 1; row <= LastPosition && row < rowCount; ++row)
        heights.append({row, pressed ? row1Height : 0});
    return heights;
}

} // namespace talvex::windows
