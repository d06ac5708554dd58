/*
 * Keeps a window's tools by ID and builds its tool bars and menu bars from them: each Tool wraps a
 * plain or checkable QAction, a QMenu whose menu action is placed like a button, or a
 * ComboToolAction that makes one combo widget per bar, all sharing one item model. Operator input
 * reaches Tool through operatorClicked, operatorChoseItem or operatorEdited, which update the
 * tool's state, copy it to the other combo widgets and report through the host's toolClick,
 * toolChange and comboCloseUp signals. Programmatic setters change widgets with their signals
 * blocked. Tools and bars must exist before placeTool or placeInMenu name them.
 */
#include "platform/toolbar/toolbarhost.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QToolBar>
#include <QWidgetAction>

#include <functional>

namespace talvex::platform {

Q_LOGGING_CATEGORY(lcToolBar, "talvex.toolbar")

namespace {

// Set on every placed widget so the host's event filter can find the tool behind a tool-tip event.
const char* const kToolIdProperty = "talvexToolId";

// A combo widget that tells when its drop-down list closes.
class ToolComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onCloseUp;

    // The queued call holds its own copy of the callback, so it runs in a later event-loop pass
    // whatever happens to onCloseUp meanwhile.
    void hidePopup() override {
        QComboBox::hidePopup();
        // The chosen item is applied after the list hides; report the close-up once it is.
        if (onCloseUp)
            QMetaObject::invokeMethod(
                this, [cb = onCloseUp] { cb(); }, Qt::QueuedConnection);
    }
};

} // namespace

// Creates one combo widget per bar the tool stands on; all of them show the tool's one list.
class ComboToolAction : public QWidgetAction {
public:
    ComboToolAction(Tool& tool, QObject* parent) : QWidgetAction(parent), m_tool(tool) {}
    // The combo widgets made so far, one for each bar the action was added to.
    QList<QWidget*> widgets() const { return createdWidgets(); }

protected:
    // Runs each time the action is added to a bar; the new combo copies the tool's current list,
    // editability, width, tool tip, selection and edit text, so a bar added late starts in step
    // with the others.
    QWidget* createWidget(QWidget* parent) override {
        auto* combo = new ToolComboBox(parent);
        combo->setProperty(kToolIdProperty, m_tool.id());
        combo->setModel(m_tool.m_items);
        combo->setEditable(m_tool.m_editable);
        combo->setFixedWidth(m_tool.m_comboWidth);
        combo->setToolTip(m_tool.toolTipText());
        combo->setCurrentIndex(m_tool.m_listIndex);
        if (m_tool.m_editable)
            combo->setEditText(m_tool.m_editText);
        Tool* tool = &m_tool;
        // The connections use the combo as context, so they end when that combo is destroyed.
        QObject::connect(combo, &QComboBox::activated, combo,
                         [tool](int index) { tool->operatorChoseItem(index); });
        // Only an editable combo has a line edit; setEditable connects one made later.
        if (combo->lineEdit())
            QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                             [tool](const QString& text) { tool->operatorEdited(text); });
        // The host is held weakly because the close-up is reported from a queued call that may run
        // after the host is gone.
        QPointer<ToolBarHost> host(&m_tool.host());
        combo->onCloseUp = [host, tool] {
            if (host)
                Q_EMIT host->comboCloseUp(tool);
        };
        return combo;
    }

private:
    Tool& m_tool;
};

// ---------------------------------------------------------------------------------------

Tool::Tool(ToolBarHost& host, const ToolSpec& spec) : QObject(&host), m_host(&host), m_spec(spec) {
    setObjectName(spec.id);
    QWidget* owner = host.window();
    switch (spec.kind) {
    case ToolKind::Button:
    case ToolKind::StateButton:
        m_action = new QAction(spec.icon, spec.name, this);
        m_action->setCheckable(spec.kind == ToolKind::StateButton);
        QObject::connect(m_action, &QAction::triggered, this, [this] { operatorClicked(); });
        break;
    case ToolKind::Menu:
        // The menu is parented to the host's window, not to the tool.
        m_menu = new QMenu(spec.name, owner);
        m_menu->setObjectName(spec.id);
        // The menu's own action serves as the tool's action, so the menu can go on a bar or into
        // another menu like a button.
        m_action = m_menu->menuAction();
        break;
    case ToolKind::ComboBox:
        m_items = new QStandardItemModel(this);
        m_comboAction = new ComboToolAction(*this, this);
        break;
    }
    if (m_action)
        m_action->setObjectName(spec.id);
    if (m_comboAction)
        m_comboAction->setObjectName(spec.id);
    applyToolTip();
}

void Tool::setName(const QString& name) {
    m_spec.name = name;
    if (m_action)
        m_action->setText(name);
    if (m_menu)
        m_menu->setTitle(name);
    applyToolTip();
}

// An empty spec tool tip leaves the action's own; the host's event filter then keeps a tool tip
// from showing for a tool whose toolTipText is empty.
void Tool::applyToolTip() {
    if (m_action && !m_spec.toolTip.isEmpty())
        m_action->setToolTip(m_spec.toolTip);
    for (QWidget* combo : comboWidgets())
        combo->setToolTip(m_spec.toolTip);
}

void Tool::setIcon(const QIcon& icon) {
    m_spec.icon = icon;
    if (m_action)
        m_action->setIcon(icon);
}

void Tool::setState(int state) {
    // Any value other than 1 releases the tool without raising a click; 1 presses it and raises a
    // click even when it was already down.
    if (state != 1) {
        m_state = 0;
        showState();
        return;
    }
    // A state button in a group releases the others of its group; any other tool just takes state
    // 1.
    if (m_spec.kind == ToolKind::StateButton && !m_spec.group.isEmpty())
        pressInGroup();
    else {
        m_state = 1;
        showState();
    }
    m_host->raiseClick(this);
}

void Tool::operatorClicked() {
    // QAction flips its own check before this runs; showState, here or in pressInGroup, sets the
    // check from m_state, so the two cannot drift apart.
    if (m_spec.kind == ToolKind::StateButton) {
        if (m_spec.group.isEmpty()) {
            m_state = m_state == 1 ? 0 : 1;
            showState();
        } else {
            // An option among several: a click on the one that is down leaves it down.
            pressInGroup();
        }
    }
    m_host->raiseClick(this);
}

void Tool::pressInGroup() {
    // Walks every tool of the host in the order added; only pressed state buttons of the same
    // group are released.
    for (Tool* other : m_host->m_order) {
        if (other != this && other->m_spec.kind == ToolKind::StateButton &&
            other->m_spec.group == m_spec.group && other->m_state != 0) {
            other->m_state = 0;
            other->showState();
        }
    }
    m_state = 1;
    showState();
}

void Tool::showState() {
    if (m_action && m_action->isCheckable()) {
        // Signals are blocked so the change of check reaches no listener of the action.
        const QSignalBlocker block(m_action);
        m_action->setChecked(m_state == 1);
    }
}

void Tool::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (m_action)
        m_action->setEnabled(enabled);
    if (m_comboAction)
        m_comboAction->setEnabled(enabled);
}

void Tool::setVisible(bool visible) {
    m_visible = visible;
    if (m_action)
        m_action->setVisible(visible);
    if (m_comboAction)
        m_comboAction->setVisible(visible);
}

// --- combo ------------------------------------------------------------------------------

QString Tool::text() const {
    // A non-combo tool's text is its name; an editable combo gives its edit text, a fixed one the
    // selected item, or empty when none is selected.
    if (!m_items)
        return m_spec.name;
    if (m_editable)
        return m_editText;
    return listItem(m_listIndex);
}

void Tool::setText(const QString& text) {
    if (!m_items) {
        setName(text);
        return;
    }
    // The first item with equal text becomes selected; with no match the selection is -1 but the
    // text is kept as edit text. No toolChange is emitted.
    m_listIndex = -1;
    for (int i = 0; i < m_items->rowCount(); ++i) {
        if (m_items->item(i)->text() == text) {
            m_listIndex = i;
            break;
        }
    }
    m_editText = text;
    syncCombos();
}

void Tool::setEditable(bool editable) {
    if (!m_items)
        return;
    m_editable = editable;
    m_editText = listItem(m_listIndex);
    // Turning a combo editable gives it a line edit, so textEdited is connected here for combos
    // made earlier.
    for (QWidget* widget : comboWidgets()) {
        auto* combo = static_cast<QComboBox*>(widget);
        combo->setEditable(editable);
        if (combo->lineEdit())
            QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                             [this](const QString& text) { operatorEdited(text); });
    }
    syncCombos();
}

int Tool::listCount() const {
    return m_items ? m_items->rowCount() : 0;
}

QStandardItem* Tool::itemAt(int index) const {
    if (!m_items || index < 0 || index >= m_items->rowCount())
        return nullptr;
    return m_items->item(index);
}

QString Tool::listItem(int index) const {
    const QStandardItem* item = itemAt(index);
    return item ? item->text() : QString();
}

QVariant Tool::itemData(int index) const {
    const QStandardItem* item = itemAt(index);
    return item ? item->data(Qt::UserRole) : QVariant();
}

void Tool::setItemData(int index, const QVariant& data) {
    if (QStandardItem* item = itemAt(index))
        item->setData(data, Qt::UserRole);
}

int Tool::addItem(const QString& text, const QVariant& data, int index) {
    if (!m_items)
        return -1;
    // An index outside 0..rowCount appends; the selected index moves down one when the item goes
    // at or before it: selected 2, insert at 1, selected 3.
    if (index < 0 || index > m_items->rowCount())
        index = m_items->rowCount();
    auto* item = new QStandardItem(text);
    item->setData(data, Qt::UserRole);
    item->setEditable(false);
    m_items->insertRow(index, item);
    if (m_listIndex >= index)
        ++m_listIndex;
    // m_newIndex records where the last item went.
    m_newIndex = index;
    syncCombos();
    return index;
}

void Tool::removeItem(int index) {
    if (!m_items || index < 0 || index >= m_items->rowCount())
        return;
    m_items->removeRow(index);
    // Removing the selected item clears the selection, and the edit text too unless the combo is
    // editable; a later selection moves up one, and m_newIndex is clamped to the last row, or -1
    // when the list is empty.
    if (m_listIndex == index) {
        m_listIndex = -1;
        if (!m_editable)
            m_editText.clear();
    } else if (m_listIndex > index)
        --m_listIndex;
    if (m_newIndex >= m_items->rowCount())
        m_newIndex = m_items->rowCount() - 1;
    syncCombos();
}

void Tool::clearList() {
    if (!m_items)
        return;
    m_items->clear();
    m_listIndex = -1;
    m_newIndex = -1;
    if (!m_editable)
        m_editText.clear();
    syncCombos();
}

void Tool::setListIndex(int index) {
    if (!m_items)
        return;
    // An index outside -1..rowCount-1 clears the selection.
    if (index < -1 || index >= m_items->rowCount())
        index = -1;
    m_listIndex = index;
    if (index >= 0)
        m_editText = listItem(index);
    else if (!m_editable)
        m_editText.clear();
    syncCombos();
}

void Tool::setComboWidth(int pixels) {
    m_comboWidth = pixels;
    for (QWidget* combo : comboWidgets())
        combo->setFixedWidth(pixels);
}

QList<QWidget*> Tool::comboWidgets() const {
    return m_comboAction ? m_comboAction->widgets() : QList<QWidget*>();
}

void Tool::syncCombos(QWidget* except) {
    // m_syncing makes operatorChoseItem and operatorEdited return at once while the widgets are
    // updated, and the blocker keeps each combo's signals quiet; `except` is skipped so the combo
    // the operator types in keeps its own text and cursor.
    m_syncing = true;
    for (QWidget* widget : comboWidgets()) {
        if (widget == except)
            continue;
        auto* combo = static_cast<QComboBox*>(widget);
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(m_listIndex);
        if (m_editable)
            combo->setEditText(m_editText);
    }
    m_syncing = false;
}

void Tool::operatorChoseItem(int index) {
    if (m_syncing)
        return;
    // toolChange is emitted only when the tool's text changes: choosing the item already selected
    // emits nothing.
    const QString before = text();
    m_listIndex = index;
    m_editText = listItem(index);
    syncCombos();
    if (text() != before)
        Q_EMIT m_host->toolChange(this);
}

void Tool::operatorEdited(const QString& text) {
    if (m_syncing)
        return;
    m_editText = text;
    m_listIndex = -1;
    for (int i = 0; i < listCount(); ++i) {
        if (listItem(i) == text) {
            m_listIndex = i;
            break;
        }
    }
    // The sender is the line edit and its parent the combo being typed in, which is left out of
    // the sync; every edit emits toolChange.
    QWidget* source = qobject_cast<QWidget*>(sender() ? sender()->parent() : nullptr);
    syncCombos(source);
    Q_EMIT m_host->toolChange(this);
}

// --- host -------------------------------------------------------------------------------

ToolBarHost::ToolBarHost(QWidget* window) : QObject(window), m_window(window) {}

ToolBarHost::~ToolBarHost() = default;

Tool* ToolBarHost::addTool(const ToolSpec& spec) {
    // A repeated ID keeps the first tool and ignores the new spec.
    if (m_tools.contains(spec.id)) {
        qCWarning(lcToolBar) << "tool added twice:" << spec.id;
        return m_tools.value(spec.id);
    }
    auto* tool = new Tool(*this, spec);
    m_tools.insert(spec.id, tool);
    m_order.append(tool);
    return tool;
}

Tool* ToolBarHost::tool(const QString& id) const {
    return m_tools.value(id, nullptr);
}

Tool& ToolBarHost::tools(const QString& id) {
    if (Tool* found = tool(id))
        return *found;
    qCWarning(lcToolBar) << "no tool with ID" << id;
    // An unknown ID gets one blank button, made once and kept out of m_tools and m_order, so
    // callers can still act on it; raiseClick never reports its clicks.
    if (!m_missing)
        m_missing = new Tool(*this, ToolSpec{QString(), QString(), ToolKind::Button, {}, {}, {}, {}, {}});
    return *m_missing;
}

QToolBar* ToolBarHost::addToolBar(const QString& name) {
    auto* bar = new QToolBar(name, m_window);
    bar->setObjectName(name);
    // Bars are fixed in place and docked only when the window is a QMainWindow; otherwise the bar
    // is just a child of the window.
    bar->setMovable(false);
    if (auto* main = qobject_cast<QMainWindow*>(m_window.data()))
        main->addToolBar(bar);
    m_toolBars.insert(name, bar);
    m_barOrder.append(name);
    return bar;
}

QMenuBar* ToolBarHost::addMenuBar(const QString& name) {
    QMenuBar* bar = nullptr;
    // A QMainWindow has one menu bar, so every name added on such a window maps to that same bar.
    if (auto* main = qobject_cast<QMainWindow*>(m_window.data()))
        bar = main->menuBar();
    else
        bar = new QMenuBar(m_window);
    bar->setObjectName(name);
    m_menuBars.insert(name, bar);
    m_barOrder.append(name);
    return bar;
}

QToolBar* ToolBarHost::toolBar(const QString& name) const {
    return m_toolBars.value(name);
}

QMenuBar* ToolBarHost::menuBar(const QString& name) const {
    return m_menuBars.value(name);
}

bool ToolBarHost::barVisible(const QString& name) const {
    // isHidden rather than isVisible: a bar on a window not yet shown still counts as visible
    // unless it was hidden itself.
    if (QToolBar* bar = toolBar(name))
        return !bar->isHidden();
    if (QMenuBar* bar = menuBar(name))
        return !bar->isHidden();
    return false;
}

void ToolBarHost::setBarVisible(const QString& name, bool visible) {
    if (QToolBar* bar = toolBar(name))
        bar->setVisible(visible);
    else if (QMenuBar* bar = menuBar(name))
        bar->setVisible(visible);
}

void ToolBarHost::placeTool(const QString& barName, const QString& id) {
    Tool* placed = tool(id);
    if (!placed) {
        qCWarning(lcToolBar) << "cannot place unknown tool" << id;
        return;
    }
    if (QToolBar* bar = toolBar(barName)) {
        // A combo tool is placed through its widget action, which makes a new combo for this bar;
        // the widget for the action, combo or tool button, is tagged with the ID and filtered for
        // tool tips.
        QAction* action = placed->m_comboAction ? placed->m_comboAction : placed->m_action;
        bar->addAction(action);
        if (QWidget* widget = bar->widgetForAction(action)) {
            widget->setProperty(kToolIdProperty, id);
            widget->installEventFilter(this);
        }
    } else if (QMenuBar* menuBar = this->menuBar(barName)) {
        // Only the tool's action goes on a menu bar, never a combo widget.
        if (placed->m_action)
            menuBar->addAction(placed->m_action);
    } else {
        qCWarning(lcToolBar) << "no bar named" << barName;
    }
}

void ToolBarHost::addSeparator(const QString& barName) {
    if (QToolBar* bar = toolBar(barName))
        bar->addSeparator();
    else if (QMenuBar* bar = menuBar(barName))
        bar->addSeparator();
}

void ToolBarHost::placeInMenu(const QString& menuId, const QString& id) {
    Tool* menu = tool(menuId);
    Tool* item = tool(id);
    // The target must be a Menu tool and the item a tool with an action.
    if (!menu || !menu->m_menu || !item || !item->m_action) {
        qCWarning(lcToolBar) << "cannot place" << id << "in menu" << menuId;
        return;
    }
    menu->m_menu->addAction(item->m_action);
}

void ToolBarHost::addMenuSeparator(const QString& menuId) {
    if (Tool* menu = tool(menuId); menu && menu->m_menu)
        menu->m_menu->addSeparator();
}

bool ToolBarHost::eventFilter(QObject* watched, QEvent* event) {
    // A tool without a tool tip shows none, rather than its caption.
    if (event->type() == QEvent::ToolTip) {
        // The tool is found by the ID property; swallowing the event keeps the tip from showing,
        // and a widget without the property names no tool.
        if (Tool* shown = tool(watched->property(kToolIdProperty).toString());
            shown && shown->toolTipText().isEmpty())
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void ToolBarHost::raiseClick(Tool* tool) {
    // Clicks on the blank tool that tools() returns for unknown IDs are never reported.
    if (tool != m_missing)
        Q_EMIT toolClick(tool);
}

} // namespace talvex::platform
