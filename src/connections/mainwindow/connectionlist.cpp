/*
 * Shows the connection list as one four-column QStandardItemModel through two stacked views: a
 * tree view for the report and a list view for the icon modes. Both views share one selection
 * model, so a choice made in either survives a change of view mode. The column-0 item of each row
 * holds the key and both picture indexes in user roles. ListItem wraps a persistent index to that
 * cell, so a handle follows its row and turns invalid when the row is removed. add and setKey
 * refuse duplicate keys with CommandError, and LabelDelegate emits afterLabelEdit before it writes
 * the new label.
 */
#include "connections/mainwindow/connectionlist.h"

#include "connections/mainwindow/commanderror.h"
#include "connections/mainwindow/modelicons.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace talvex::connections {

namespace {

// These roles sit on the column-0 item of each row and lie above Qt::UserRole, so they never
// collide with Qt's own roles.
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int IconRole = Qt::UserRole + 2;
constexpr int SmallIconRole = Qt::UserRole + 3;

const char* const kColumnTitles[] = {"Connection Name", "Instrument Type", "Status", "Modem Status"};
// 44.1, 26.46, 17.64 and 35.28 mm at 96 dots per inch.
const int kColumnWidths[] = {167, 100, 67, 133};

const char* const kKeyNotUnique = "Key is not unique in collection";

// The static_cast holds only because every index given here points into the list's
// QStandardItemModel.
const QStandardItemModel* modelOf(const QPersistentModelIndex& index) {
    return static_cast<const QStandardItemModel*>(index.model());
}

// The icon is rebuilt from both stored indexes, so changing either one redraws it with the current
// pair.
void refreshPicture(QStandardItem* item) {
    item->setIcon(modelIconSet(item->data(IconRole).toInt(), item->data(SmallIconRole).toInt()));
}

// Sets the large or small picture index of an item and redraws its picture.
void setPictureIndex(const QPersistentModelIndex& at, int role, int index) {
    if (!at.isValid())
        return;
    // The picture roles live on column 0 of the row, so that item is the one updated.
    QStandardItem* item = const_cast<QStandardItemModel*>(modelOf(at))->item(at.row(), 0);
    item->setData(index, role);
    refreshPicture(item);
}

} // namespace

// Hands a confirmed label edit to the list before the text changes.
class LabelDelegate : public QStyledItemDelegate {
public:
    LabelDelegate(ConnectionListView& list) : QStyledItemDelegate(&list), m_list(list) {}

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        // Other editors and other columns keep the default behaviour; sub-items are made
        // non-editable in add anyway.
        if (!line || index.column() != 0) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        // Uses a persistent copy so the index survives a handler of afterLabelEdit that removes
        // the row; the isValid check below then skips writing to a row that is gone.
        const QPersistentModelIndex edited(index);
        const QString newText = line->text();
        if (newText.trimmed().isEmpty())
            return; // a connection keeps a name it can be found by: an empty one is no edit
        // The signal fires before the write, so handlers still read the old text.
        m_list.labelEdited(edited, newText);
        if (edited.isValid())
            model->setData(edited, newText, Qt::EditRole);
    }

private:
    ConnectionListView& m_list;
};

// --- ListItem ---------------------------------------------------------------------------

bool ListItem::isValid() const {
    return m_index.isValid();
}

bool ListItem::operator==(const ListItem& other) const {
    // Two invalid handles are never equal, not even two default-constructed ones.
    return isValid() && other.isValid() && m_index == other.m_index;
}

QString ListItem::key() const {
    return m_index.data(KeyRole).toString();
}

QString ListItem::text() const {
    return m_index.data(Qt::DisplayRole).toString();
}

void ListItem::setText(const QString& text) {
    // A const_cast is needed because a persistent index exposes only a const model.
    if (isValid())
        const_cast<QAbstractItemModel*>(m_index.model())->setData(m_index, text, Qt::EditRole);
}

QString ListItem::subItem(int column) const {
    // Reads only columns 1 to 3; column 0 is the text, so subItem(0) is empty. For example,
    // subItem(2) reads the status cell in the same row.
    if (!isValid() || column < 1 || column > ModemStatusColumn)
        return QString();
    return m_index.sibling(m_index.row(), column).data(Qt::DisplayRole).toString();
}

void ListItem::setSubItem(int column, const QString& text) {
    if (!isValid() || column < 1 || column > ModemStatusColumn)
        return;
    auto* model = const_cast<QStandardItemModel*>(modelOf(m_index));
    model->item(m_index.row(), column)->setText(text);
}

int ListItem::icon() const {
    return m_index.data(IconRole).toInt();
}

void ListItem::setIcon(int index) {
    setPictureIndex(m_index, IconRole, index);
}

int ListItem::smallIcon() const {
    return m_index.data(SmallIconRole).toInt();
}

void ListItem::setSmallIcon(int index) {
    setPictureIndex(m_index, SmallIconRole, index);
}

int ListItem::index() const {
    // Gives the live row, so the value shifts when rows above this one are removed.
    return isValid() ? m_index.row() : -1;
}

// --- ConnectionListView -----------------------------------------------------------------

ConnectionListView::ConnectionListView(QWidget* parent)
    : QWidget(parent), m_model(new QStandardItemModel(0, 4, this)), m_report(new QTreeView(this)),
      m_icons(new QListView(this)), m_stack(new QStackedLayout(this)) {
    setObjectName("ListView1");
    for (int c = 0; c < 4; ++c)
        m_model->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(kColumnTitles[c]));

    // One delegate per view: a view hears every closeEditor of its delegate, also for the
    // other view's editors, and warns about each of those.
    const auto triggers = QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked;

    m_report->setModel(m_model);
    m_report->setRootIsDecorated(false);
    m_report->setUniformRowHeights(true);
    m_report->setAllColumnsShowFocus(true);
    m_report->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_report->setSelectionMode(QAbstractItemView::SingleSelection);
    m_report->setEditTriggers(triggers);
    m_report->setItemDelegate(new LabelDelegate(*this));
    m_report->setIconSize(QSize(SmallIconSize, SmallIconSize));
    m_report->header()->setStretchLastSection(false);
    m_report->header()->setSectionsMovable(false);
    for (int c = 0; c < 4; ++c)
        m_report->setColumnWidth(c, kColumnWidths[c]);
    // The report view's selection model becomes the one both views share.
    m_selection = m_report->selectionModel();

    m_icons->setModel(m_model);
    // The list view's own selection model is swapped for the shared one and then deleted, since
    // setSelectionModel does not delete the model it replaces.
    QItemSelectionModel* own = m_icons->selectionModel();
    m_icons->setSelectionModel(m_selection);
    delete own;
    m_icons->setSelectionMode(QAbstractItemView::SingleSelection);
    m_icons->setEditTriggers(triggers);
    m_icons->setItemDelegate(new LabelDelegate(*this));
    m_icons->setMovement(QListView::Static);
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setWrapping(true);
    m_icons->setUniformItemSizes(true);

    m_stack->addWidget(m_icons);
    m_stack->addWidget(m_report);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The list starts in report mode.
    setView(ListViewMode::Report);
}

int ConnectionListView::count() const {
    return m_model->rowCount();
}

ListItem ConnectionListView::item(int index) const {
    if (index < 0 || index >= m_model->rowCount())
        return ListItem();
    return ListItem(QPersistentModelIndex(m_model->index(index, 0)));
}

ListItem ConnectionListView::findItem(const QString& key) const {
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // A linear scan that returns the first match; an empty key finds the first item stored
        // without a key.
        if (m_model->item(row, 0)->data(KeyRole).toString() == key)
            return item(row);
    }
    return ListItem();
}

// exceptRow lets setKey give an item its own current key without a clash; -1 checks every row. An
// empty key never counts as taken, so any number of items may have no key.
bool ConnectionListView::keyTaken(const QString& key, int exceptRow) const {
    if (key.isEmpty())
        return false;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (row != exceptRow && m_model->item(row, 0)->data(KeyRole).toString() == key)
            return true;
    }
    return false;
}

ListItem ConnectionListView::add(const QString& text, const QString& key, int icon, int smallIcon) {
    // The check runs before any item is built, so a refused add leaves the model unchanged.
    if (keyTaken(key, -1))
        throw CommandError(CommandError::KeyNotUnique, QString::fromLatin1(kKeyNotUnique));
    QList<QStandardItem*> row;
    auto* name = new QStandardItem(text);
    name->setData(key, KeyRole);
    name->setData(icon, IconRole);
    name->setData(smallIcon, SmallIconRole);
    refreshPicture(name);
    row.append(name);
    for (int c = 1; c < 4; ++c) {
        auto* sub = new QStandardItem();
        // Sub-items are read-only, so editing in place only ever reaches the name.
        sub->setEditable(false);
        row.append(sub);
    }
    m_model->appendRow(row);
    // appendRow puts the new row last, so the handle is made from the final row.
    return item(m_model->rowCount() - 1);
}

void ConnectionListView::setKey(const ListItem& target, const QString& key) {
    if (!target.isValid())
        return;
    // The target's own row is left out of the check. For example, giving the item at row 2 the key
    // it already holds passes.
    if (keyTaken(key, target.index()))
        throw CommandError(CommandError::KeyNotUnique, QString::fromLatin1(kKeyNotUnique));
    m_model->item(target.index(), 0)->setData(key, KeyRole);
}

void ConnectionListView::remove(const ListItem& target) {
    // A handle from another model is ignored.
    if (target.isValid() && target.m_index.model() == m_model)
        m_model->removeRow(target.index());
}

void ConnectionListView::clear() {
    m_model->removeRows(0, m_model->rowCount());
}

// With rows present, a selection wins, then the current index, then row 0. For example, three rows
// with nothing selected and the current index at row 1 give row 1.
ListItem ConnectionListView::selectedItem() const {
    if (m_model->rowCount() == 0)
        return ListItem();
    // Row selection returns one index per column, and all of them share the row that first()
    // gives.
    const QModelIndexList chosen = m_selection->selectedIndexes();
    if (!chosen.isEmpty())
        return item(chosen.first().row());
    if (m_selection->currentIndex().isValid())
        return item(m_selection->currentIndex().row());
    return item(0);
}

void ConnectionListView::setSelectedItem(const ListItem& target) {
    if (!target.isValid() || target.m_index.model() != m_model)
        return;
    // Selects the whole row and makes it current; both views show this because they share the
    // selection model.
    m_selection->setCurrentIndex(m_model->index(target.index(), 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ConnectionListView::setView(ListViewMode view) {
    m_view = view;
    switch (view) {
    case ListViewMode::Report:
        // Report mode returns early and leaves the icon view's settings as they were.
        m_stack->setCurrentWidget(m_report);
        return;
    case ListViewMode::LargeIcons:
        m_icons->setViewMode(QListView::IconMode);
        m_icons->setIconSize(QSize(LargeIconSize, LargeIconSize));
        m_icons->setFlow(QListView::LeftToRight);
        // A fixed grid spaces the cells evenly; List mode clears it with an empty size so each
        // item takes its own size.
        m_icons->setGridSize(QSize(96, 80));
        m_icons->setWordWrap(true);
        break;
    case ListViewMode::SmallIcons:
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setIconSize(QSize(SmallIconSize, SmallIconSize));
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setGridSize(QSize(150, 22));
        m_icons->setWordWrap(false);
        break;
    case ListViewMode::List:
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setIconSize(QSize(SmallIconSize, SmallIconSize));
        m_icons->setFlow(QListView::TopToBottom);
        m_icons->setGridSize(QSize());
        m_icons->setWordWrap(false);
        break;
    }
    // Set again after setViewMode because changing the view mode also changes movement and
    // wrapping.
    m_icons->setWrapping(true);
    m_icons->setMovement(QListView::Static);
    m_icons->setResizeMode(QListView::Adjust);
    m_stack->setCurrentWidget(m_icons);
}

void ConnectionListView::editLabel(const ListItem& target) {
    if (!target.isValid())
        return;
    setSelectedItem(target);
    // Editing starts in whichever view is on show, since the other one is hidden in the stack.
    QAbstractItemView* shown = m_view == ListViewMode::Report ? static_cast<QAbstractItemView*>(m_report)
                                                              : static_cast<QAbstractItemView*>(m_icons);
    shown->edit(m_model->index(target.index(), 0));
}

void ConnectionListView::labelEdited(const QModelIndex& index, const QString& newText) {
    // Turns the delegate's row into a list handle for the handlers.
    Q_EMIT afterLabelEdit(item(index.row()), newText);
}

} // namespace talvex::connections
