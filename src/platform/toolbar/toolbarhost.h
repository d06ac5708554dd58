#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolBar>
#include <QVariant>
#include <QWidget>

class QAction;
class QMenu;
class QStandardItem;
class QStandardItemModel;

namespace talvex::platform {

Q_DECLARE_LOGGING_CATEGORY(lcToolBar)

class ComboToolAction;
class ToolBarHost;

// The kinds of tool a window's tool bars and menus are built from.
enum class ToolKind {
    Button,      // raises a click
    StateButton, // stays down or up; alone it toggles, in a group it is one of several options
    ComboBox,    // a drop-down list with a shown text and item data
    Menu,        // a drop-down menu on a menu bar; its items are other tools
};

// What a tool is made of when it is added to the host.
struct ToolSpec {
    QString id;   // "ID_Connect"; the one name by which code reaches the tool
    QString name; // display name: a menu item's or button's caption ("&Open Group")
    ToolKind kind = ToolKind::Button;
    QString category;    // grouping for the operator's orientation; not acted upon
    QString toolTip;     // shown on hover; empty shows none
    QString description; // the tool's longer text
    QString group;       // state buttons with the same non-empty group are exclusive
    QIcon icon;
};

// One tool of a host: one state, one list, however many bars and menus show it.
class Tool : public QObject {
    Q_OBJECT
public:
    const QString& id() const { return m_spec.id; }
    ToolKind kind() const { return m_spec.kind; }
    ToolBarHost& host() const { return *m_host; }

    QString name() const { return m_spec.name; }
    void setName(const QString& name);
    QString toolTipText() const { return m_spec.toolTip; }
    QString description() const { return m_spec.description; }
    QString category() const { return m_spec.category; }
    QString group() const { return m_spec.group; }
    QIcon icon() const { return m_spec.icon; }
    void setIcon(const QIcon& icon);

    // 0 up, 1 down. Setting 1 from code raises the host's toolClick for this tool before it
    // returns, every time, also when the tool is down already; in an exclusive group it
    // releases the others first. Setting 0 only releases the tool.
    int state() const { return m_state; }
    void setState(int state);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);

    // Combo tools: the shown text and the list. A list-only combo shows the selected item's
    // text (none selected: empty); an editable one shows any text.
    QString text() const;
    void setText(const QString& text);
    bool editable() const { return m_editable; }
    void setEditable(bool editable);
    int listCount() const;
    QString listItem(int index) const;
    QVariant itemData(int index) const;
    void setItemData(int index, const QVariant& data);
    // Adds at the end (index -1) or before `index`; returns the new item's index.
    int addItem(const QString& text, const QVariant& data = QVariant(), int index = -1);
    int newIndex() const { return m_newIndex; } // index of the item added last
    void removeItem(int index);
    void clearList();
    int listIndex() const { return m_listIndex; }
    void setListIndex(int index); // -1 selects nothing
    int comboWidth() const { return m_comboWidth; }
    void setComboWidth(int pixels);

    // Menu tools: the drop-down that holds the items.
    QMenu* menu() const { return m_menu; }
    // The action that stands for a button, state button or menu on bars and menus (null for
    // combos, whose widgets the host creates per bar).
    QAction* action() const { return m_action; }
    // The combo widgets on the bars (tests and layout code).
    QList<QWidget*> comboWidgets() const;

private:
    friend class ToolBarHost;
    friend class ComboToolAction;
    Tool(ToolBarHost& host, const ToolSpec& spec);

    void operatorClicked();            // a click on a button or menu item
    void operatorChoseItem(int index); // a list item chosen in one of the combo widgets
    void operatorEdited(const QString& text);
    void pressInGroup(); // down, and the rest of its group up
    void showState();
    void syncCombos(QWidget* except = nullptr);
    QStandardItem* itemAt(int index) const;
    void applyToolTip();

    ToolBarHost* m_host;
    ToolSpec m_spec;
    int m_state = 0;
    bool m_enabled = true;
    bool m_visible = true;
    QAction* m_action = nullptr;
    QMenu* m_menu = nullptr;
    // combo
    ComboToolAction* m_comboAction = nullptr;
    QStandardItemModel* m_items = nullptr;
    QString m_editText;
    bool m_editable = false;
    int m_listIndex = -1;
    int m_newIndex = -1;
    int m_comboWidth = 100;
    bool m_syncing = false;
};

// The tool bars and menus of one window, with their tools addressed by ID. Every click on
// a tool, and every State set to 1 from code, arrives at the one toolClick signal, so the
// window handles all its commands in one place.
class ToolBarHost : public QObject {
    Q_OBJECT
public:
    // Bars of a QMainWindow are docked there; for another widget the caller lays out the
    // widgets that toolBar() and menuBar() return.
    explicit ToolBarHost(QWidget* window);
    ~ToolBarHost() override;

    Tool* addTool(const ToolSpec& spec);
    // The tool with that ID, or null. IDs are compared exactly.
    Tool* tool(const QString& id) const;
    // The tool with that ID; an unknown ID is a programming error (logged, and a detached
    // stand-in is returned so that the caller does not crash).
    Tool& tools(const QString& id);
    QList<Tool*> allTools() const { return m_order; }

    // A bar of buttons and combos, or the window's menu bar, by name ("ToolBar1").
    QToolBar* addToolBar(const QString& name);
    QMenuBar* addMenuBar(const QString& name);
    QToolBar* toolBar(const QString& name) const;
    QMenuBar* menuBar(const QString& name) const;
    QStringList barNames() const { return m_barOrder; }
    bool barVisible(const QString& name) const;
    void setBarVisible(const QString& name, bool visible);

    // Places a tool at the end of a bar (a tool bar takes buttons and combos, a menu bar
    // takes menus), or of a menu tool's drop-down. One tool may stand in several places.
    void placeTool(const QString& barName, const QString& id);
    void addSeparator(const QString& barName);
    void placeInMenu(const QString& menuId, const QString& id);
    void addMenuSeparator(const QString& menuId);

    QWidget* window() const { return m_window; }

Q_SIGNALS:
    void toolClick(talvex::platform::Tool* tool);
    void comboCloseUp(talvex::platform::Tool* tool);
    void toolChange(talvex::platform::Tool* tool);

private:
    friend class Tool;
    friend class ComboToolAction;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void raiseClick(Tool* tool);

    QPointer<QWidget> m_window;
    QHash<QString, Tool*> m_tools;
    QList<Tool*> m_order;
    QHash<QString, QPointer<QToolBar>> m_toolBars;
    QHash<QString, QPointer<QMenuBar>> m_menuBars;
    QStringList m_barOrder;
    Tool* m_missing = nullptr;
};

} // namespace talvex::platform
