#pragma once

#include <QPersistentModelIndex>
#include <QString>
#include <QWidget>

class QItemSelectionModel;
class QListView;
class QStackedLayout;
class QStandardItemModel;
class QTreeView;

namespace talvex::connections {

class ConnectionListView;

// The list's views, numbered as the view tools set them.
enum class ListViewMode { LargeIcons = 0, SmallIcons = 1, List = 2, Report = 3 };

// The four columns: the name (the item's text) and sub-items 1 to 3.
constexpr int ModelColumn = 1;       // sub-item 1: the model string
constexpr int StatusColumn = 2;      // sub-item 2: "Inactive", "Active", "Display Only"
constexpr int ModemStatusColumn = 3; // sub-item 3: the modem status

// One item of the connection list. A handle stays valid while its item is in the list; a
// handle of a removed item reads empty and ignores writes, so a window whose connection
// was removed from the list may still write its status without effect.
class ListItem {
public:
    ListItem() = default;
    bool isValid() const;
    explicit operator bool() const { return isValid(); }
    bool operator==(const ListItem& other) const;

    QString key() const; // the connection key, unique in the list
    QString text() const;
    void setText(const QString& text);
    // Sub-items 1 (model), 2 (status) and 3 (modem status).
    QString subItem(int column) const;
    void setSubItem(int column, const QString& text);
    // Indexes 1 to 7 into the large and small model pictures.
    int icon() const;
    void setIcon(int index);
    int smallIcon() const;
    void setSmallIcon(int index);
    // Position in the list, 0 for the first item; -1 for a removed item.
    int index() const;

private:
    friend class ConnectionListView;
    explicit ListItem(const QPersistentModelIndex& index) : m_index(index) {}
    QPersistentModelIndex m_index;
};

// The connection list: one model shown as large icons, small icons, a list or a report with
// four columns; labels editable in place.
class ConnectionListView : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionListView(QWidget* parent = nullptr);

    int count() const;
    ListItem item(int index) const;
    // The first item whose key equals `key` (exact), or an invalid handle.
    ListItem findItem(const QString& key) const;
    // Adds an item at the end. A key that the list holds already is refused: nothing is
    // added and CommandError KeyNotUnique is thrown. An empty key is no key.
    ListItem add(const QString& text, const QString& key = QString(), int icon = 0, int smallIcon = 0);
    // Gives an item its key; throws CommandError KeyNotUnique when another item holds it.
    void setKey(const ListItem& item, const QString& key);
    void remove(const ListItem& item);
    void clear();

    // The item the operator (or the scheduler) has chosen; with items in the list and none
    // chosen, the current one or else the first. Invalid only for an empty list.
    ListItem selectedItem() const;
    void setSelectedItem(const ListItem& item);

    ListViewMode view() const { return m_view; }
    void setView(ListViewMode view);

    // Starts editing an item's label in place (as F2 or a second click does).
    void editLabel(const ListItem& item);

    // The views, for layout and tests.
    QTreeView* reportView() const { return m_report; }
    QListView* iconView() const { return m_icons; }
    QStandardItemModel* model() const { return m_model; }

Q_SIGNALS:
    // A label edit was confirmed with `newText`; the item still holds its old text and the
    // new one is written when the handlers have returned. An empty or blank label is no
    // edit: the item keeps its name and nothing is raised.
    void afterLabelEdit(const talvex::connections::ListItem& item, const QString& newText);

private:
    friend class LabelDelegate;
    void labelEdited(const QModelIndex& index, const QString& newText);
    bool keyTaken(const QString& key, int exceptRow) const;

    QStandardItemModel* m_model;
    QItemSelectionModel* m_selection;
    QTreeView* m_report;
    QListView* m_icons;
    QStackedLayout* m_stack;
    ListViewMode m_view = ListViewMode::Report;
};

} // namespace talvex::connections
