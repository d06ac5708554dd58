#pragma once

#include "windows/framework/profile/filtergridkind.h"

#include <QList>
#include <QString>
#include <QStringList>

// The in-place editors of the filter grid gFilter: which editor a click on a cell lays over
// it, what each editor accepts, and what it writes back into the grid.
namespace talvex::windows {

// What a click on a cell does with the editors.
enum class FilterEditorAction {
    Nothing,     // not an editable column: every editor stays as it is
    HideAll,     // a Yes/No cell past position 16: no editor, any open one hidden
    PlaceMasked, // the masked editor maskedIndex over the cell, the others hidden
    PlaceYesNo,  // the Yes/No combo over the cell, the masked editors hidden
};

struct FilterEditorPlacement {
    FilterEditorAction action = FilterEditorAction::Nothing;
    int maskedIndex = -1; // MaskEdBox2 index 0 to 2 for PlaceMasked

    bool operator==(const FilterEditorPlacement&) const = default;
};

// The input rule of a masked editor.
struct MaskedEditorRule {
    QString mask; // "A" one letter or digit, "#" one digit; empty for free text
    int maxLength;
    QChar prompt = u'_';

    bool operator==(const MaskedEditorRule&) const = default;
};

struct FilterCellWrite {
    int row;
    int col;
    QString text;

    bool operator==(const FilterCellWrite&) const = default;
};

struct FilterRowHeight {
    int row;
    int height;

    bool operator==(const FilterRowHeight&) const = default;
};

class FilterCellEditorMap {
public:
    static constexpr int MaskedEditorCount = 3;
    // Position p and position p + 16 share their Blank flag.
    static constexpr int SecondBankOffset = 16;
    static constexpr int LastPosition = 32;

    explicit FilterCellEditorMap(FilterGridKind kind) : m_kind(kind) {}
    static FilterGridKind kindForModel(const QString& model);
    static FilterCellEditorMap forModel(const QString& model) {
        return FilterCellEditorMap(kindForModel(model));
    }

    FilterGridKind kind() const { return m_kind; }

    // PlaceCellEditor: the editor for a click on the cell (row, col).
    FilterEditorPlacement placement(int row, int col) const;

    // The input rule of MaskEdBox2(index), 0 to 2.
    MaskedEditorRule maskedEditor(int index) const;

    // CommitCellEdit: the cell text for what MaskEdBox2(index) holds. A number pattern
    // rewrites a text that reads as a number; any other text is written unchanged. Prompt
    // characters of a masked editor mark places not yet typed and are dropped.
    QString commitText(int index, const QString& editorText) const;

    // The entries of the Yes/No combo, "Yes" at index 0 and "No" at index 1.
    static QStringList yesNoEntries();
    // The entry the combo selects when it is placed over a cell: "Yes" only for exactly
    // "Yes", "No" for anything else.
    static QString yesNoSelection(const QString& cellText);
    // The Yes/No commit: the entry into the current cell and into the cell 16 rows below;
    // nothing from position 17 on, nor on a grid without the Yes/No column.
    QList<FilterCellWrite> yesNoCommit(int row, int col, const QString& entry) const;

    // ID_16/32: the heights of positions 17 to 32 (row 1's height when the tool is pressed,
    // 0 when it is up), for the rows the grid has; none on a grid as short as the 5130's.
    static QList<FilterRowHeight> secondBankHeights(int rowCount, bool pressed, int row1Height);

private:
    // The number pattern of MaskEdBox2(index); empty when its text goes in unchanged.
    QString commitPattern(int index) const;

    FilterGridKind m_kind;
};

} // namespace talvex::windows
