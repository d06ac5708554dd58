#pragma once

#include "windows/framework/filters/filtercelleditormap.h"

#include <QObject>

namespace talvex::platform {
class Tool;
}

// The filter grid gFilter of a window: the editors laid over a clicked cell, their commits,
// their hiding, and the filter tools (the wrapper around the family's filter-list action,
// and ID_16/32).
namespace talvex::windows {

class WindowContext;

class FilterEditor : public QObject {
    Q_OBJECT
public:
    // Applies the editors' input rules and connects the grid, the editors and the window's
    // FilterTools slot. A window without the grid gets no editor.
    explicit FilterEditor(WindowContext& window);

    const FilterCellEditorMap& map() const { return m_map; }

    // The grid's click: the editor of the current cell laid over it.
    void PlaceCellEditor();
    // A change of MaskEdBox2(index) by the operator goes into the current cell.
    void CommitCellEdit(int index);
    // Combo1's choice goes into the current cell and the one 16 rows below.
    void CommitYesNo();
    void hideEditors();

    // The four filter tools and ID_16/32.
    void runFilterTool(platform::Tool& tool);
    void showSecondBank(bool pressed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowContext& m_window;
    FilterCellEditorMap m_map;
    bool m_actionRunning = false;
};

// The action number of a filter tool (0 read, 1 send, 2 save, 3 load); -1 for another tool.
int filterToolAction(const QString& toolId);

} // namespace talvex::windows
