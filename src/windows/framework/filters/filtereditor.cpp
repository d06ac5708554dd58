#include "windows/framework/filters/filtereditor.h"

#include "platform/grid/recordgrid.h"
#include "platform/skiponerror.h"
#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/modelhooks.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/windowcontext.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTabWidget>

#include <memory>

namespace talvex::windows {

namespace {

const QStringList kFilterTools = {QStringLiteral("ID_FilterRetrieve"), QStringLiteral("ID_FilterSend"),
                                  QStringLiteral("ID_FilterSave"), QStringLiteral("ID_FilterLoad")};
const QString kSecondBankTool = QStringLiteral("ID_16/32");
constexpr int kFilterListTab = 4;

// The editor's input rule as a line-edit mask: "A" one letter or digit, "#" one digit, each
// optional so that a partly typed entry stays.
QString inputMask(const MaskedEditorRule& rule) {
    if (rule.mask.isEmpty())
        return {};
    QString mask;
    for (QChar c : rule.mask)
        mask += c == u'#' ? u'0' : u'n';
    return mask + u';' + rule.prompt;
}

// Puts `editor` over the cell (row, col) of `grid`, as wide as the column.
void layOver(QWidget& editor, platform::RecordGrid& grid, int row, int col) {
    editor.move(grid.ColPos(col), grid.RowPos(row));
    editor.show();
    editor.setFocus();
    editor.resize(grid.ColWidth(col), editor.height());
}

// Disables the tabs but the Filter List and the other filter tools for the run of one tool,
// and leaves them as it found them when the run ends, also by a failure.
class FilterToolLock {
public:
    FilterToolLock(WindowContext& window, const QString& clicked) {
        if (QTabWidget* tabs = window.SSTab1())
            for (int i = 0; i < tabs->count(); ++i)
                if (i != kFilterListTab)
                    lockTab(tabs, i);
        for (const QString& id : kFilterTools)
            if (id != clicked)
                if (platform::Tool* tool = window.ATB1()->tool(id)) {
                    m_tools.append({tool, tool->enabled()});
                    tool->setEnabled(false);
                }
    }
    ~FilterToolLock() {
        for (const auto& [tabs, index, enabled] : m_tabs)
            if (tabs)
                tabs->setTabEnabled(index, enabled);
        for (const auto& [tool, enabled] : m_tools)
            if (tool)
                tool->setEnabled(enabled);
    }
    FilterToolLock(const FilterToolLock&) = delete;
    FilterToolLock& operator=(const FilterToolLock&) = delete;

private:
    void lockTab(QTabWidget* tabs, int index) {
        m_tabs.append({tabs, index, tabs->isTabEnabled(index)});
        tabs->setTabEnabled(index, false);
    }
    struct TabState {
        QPointer<QTabWidget> tabs;
        int index;
        bool enabled;
    };
    struct ToolState {
        QPointer<platform::Tool> tool;
        bool enabled;
    };
    QList<TabState> m_tabs;
    QList<ToolState> m_tools;
};

} // namespace

int filterToolAction(const QString& toolId) {
    return int(kFilterTools.indexOf(toolId));
}

FilterEditor::FilterEditor(WindowContext& window)
    : QObject(&window.widget()), m_window(window),
      m_map(window.profile() ? window.profile()->layout.filterGrid.kind : FilterGridKind::None) {
    setObjectName(QStringLiteral("FilterEditor"));
    const WindowProfile* profile = window.profile();
    if (!profile || !profile->layout.filterGrid.present)
        return;
    const WindowControls& c = window.controls();
    for (int i = 0; i < c.MaskEdBox2.size(); ++i) {
        QLineEdit* editor = c.MaskEdBox2[i];
        const MaskedEditorRule rule = m_map.maskedEditor(i);
        editor->setInputMask(inputMask(rule));
        editor->setMaxLength(rule.maxLength);
        editor->installEventFilter(this);
        connect(editor, &QLineEdit::textEdited, this, [this, i] { CommitCellEdit(i); });
    }
    if (c.Combo1) {
        c.Combo1->installEventFilter(this);
        connect(c.Combo1, &QComboBox::activated, this, [this] { CommitYesNo(); });
    }
    if (c.gFilter && profile->layout.filterGrid.placesEditors) {
        connect(c.gFilter, &platform::RecordGrid::Click, this, [this] { PlaceCellEditor(); });
        connect(c.gFilter, &platform::RecordGrid::Scroll, this, [this] { hideEditors(); });
    }
    window.toolUnits().fill(ToolUnit::FilterTools, [this](platform::Tool& tool) { runFilterTool(tool); });
}

void FilterEditor::PlaceCellEditor() {
    const WindowControls& c = m_window.controls();
    platform::RecordGrid* grid = c.gFilter;
    if (!grid)
        return;
    const int row = grid->Row();
    const int col = grid->Col();
    const FilterEditorPlacement placement = m_map.placement(row, col);
    switch (placement.action) {
    case FilterEditorAction::Nothing:
        return;
    case FilterEditorAction::HideAll:
        hideEditors();
        return;
    case FilterEditorAction::PlaceMasked: {
        QLineEdit* editor = c.MaskEdBox2.value(placement.maskedIndex);
        if (!editor)
            return;
        platform::skipOnError(lcWindows(), "filter editor", [&] { layOver(*editor, *grid, row, col); });
        editor->setText(grid->TextMatrix(row, col));
        // Putting the cell's text into the editor is a change of the editor like any
        // other: the cell takes the editor's format at once ("12" reads "0000012").
        CommitCellEdit(placement.maskedIndex);
        editor->raise();
        for (QLineEdit* other : c.MaskEdBox2)
            if (other != editor)
                other->hide();
        if (c.Combo1)
            c.Combo1->hide();
        return;
    }
    case FilterEditorAction::PlaceYesNo:
        if (!c.Combo1)
            return;
        platform::skipOnError(lcWindows(), "filter editor", [&] { layOver(*c.Combo1, *grid, row, col); });
        c.Combo1->setCurrentIndex(int(FilterCellEditorMap::yesNoEntries().indexOf(
            FilterCellEditorMap::yesNoSelection(grid->TextMatrix(row, col)))));
        // Placing the combo selects an entry, and a selection is a choice.
        CommitYesNo();
        for (QLineEdit* editor : c.MaskEdBox2)
            editor->hide();
        return;
    }
}

void FilterEditor::CommitCellEdit(int index) {
    const WindowControls& c = m_window.controls();
    QLineEdit* editor = c.MaskEdBox2.value(index);
    if (!editor || !c.gFilter)
        return;
    c.gFilter->setTextMatrix(c.gFilter->Row(), c.gFilter->Col(), m_map.commitText(index, editor->text()));
}

void FilterEditor::CommitYesNo() {
    const WindowControls& c = m_window.controls();
    if (!c.Combo1 || !c.gFilter || c.Combo1->currentIndex() < 0)
        return;
    for (const FilterCellWrite& write :
         m_map.yesNoCommit(c.gFilter->Row(), c.gFilter->Col(), c.Combo1->currentText()))
        if (write.row < c.gFilter->Rows())
            c.gFilter->setTextMatrix(write.row, write.col, write.text);
}

void FilterEditor::hideEditors() {
    const WindowControls& c = m_window.controls();
    if (c.Combo1)
        c.Combo1->hide();
    for (QLineEdit* editor : c.MaskEdBox2)
        editor->hide();
}

bool FilterEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // A drop-down list takes the focus while it is open; the combo stays.
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (!(combo && combo->view() && combo->view()->isVisible()))
            if (auto* widget = qobject_cast<QWidget*>(watched))
                widget->hide();
    }
    return QObject::eventFilter(watched, event);
}

void FilterEditor::runFilterTool(platform::Tool& tool) {
    const QString id = tool.id();
    if (id == kSecondBankTool) {
        showSecondBank(tool.state() != 0);
        return;
    }
    const int action = filterToolAction(id);
    // The clicked tool stays enabled while its action waits on the instrument: a second
    // click then is ignored rather than running the action once more.
    if (action < 0 || m_actionRunning)
        return;
    QScopedValueRollback running(m_actionRunning, true);
    auto lock = std::make_unique<FilterToolLock>(m_window, id);
    // Held here, so that hooks replaced during the action live until it returns.
    std::shared_ptr<ModelHooks> hooks = m_window.sharedHooks();
    hooks->filterListAction(m_window, action);
    // An action that awaits the instrument runs as a job of the window's queue: the lock
    // lasts until the queue has nothing left to do. It may outlive the window then.
    RequestQueue& requests = m_window.requests();
    if (!requests.busy())
        return;
    running.commit();
    requests.whenIdle([self = QPointer<FilterEditor>(this),
                       lock = std::shared_ptr<FilterToolLock>(std::move(lock))]() mutable {
        lock.reset();
        if (self)
            self->m_actionRunning = false;
    });
}

void FilterEditor::showSecondBank(bool pressed) {
    platform::RecordGrid* grid = m_window.controls().gFilter;
    if (!grid)
        return;
    for (const FilterRowHeight& height :
         FilterCellEditorMap::secondBankHeights(grid->Rows(), pressed, grid->RowHeight(1)))
        grid->setRowHeight(height.row, height.height);
}

} // namespace talvex::windows
