/*
 * Shows a flat list of texts with one check box each in a QListView, backed by a private list
 * model that keeps the texts and ticks in two parallel vectors. When the operator changes a tick,
 * the view calls the model's setData, which calls onOperatorTick, which raises ItemCheck and then
 * Click. Ticks set from code go through setTick, which only tells the view. Moving the current
 * item raises Click unless m_settingCurrent shows that the list itself is moving it.
 */
#include "platform/grid/checklist.h"

#include <QAbstractListModel>
#include <QStringList>

#include <functional>

#include <vector>

namespace talvex::platform {

// Texts and ticks in two plain arrays: a register list can hold thousands of items.
class CheckListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // A flat list: only the invisible root has rows.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(texts.size());
    }

    // Rows past the end read as no data instead of indexing past the vectors.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount({}))
            return {};
        if (role == Qt::DisplayRole)
            return texts[static_cast<size_t>(index.row())];
        if (role == Qt::CheckStateRole)
            return ticks[static_cast<size_t>(index.row())] ? Qt::Checked : Qt::Unchecked;
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    }

    // Ticks set through the view come from the operator.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        // Only check-state writes are taken, so the text cannot be edited through the view. The
        // tick is stored and repainted before the callback runs, so a handler of ItemCheck already
        // reads the new state.
        if (!index.isValid() || role != Qt::CheckStateRole)
            return false;
        setTick(index.row(), value.toInt() == Qt::Checked);
        if (onOperatorTick)
            onOperatorTick(index.row());
        return true;
    }

    // Expects a row in range. Emits dataChanged for the check role only and never calls
    // onOperatorTick, which is why ticks set from code raise no signal.
    void setTick(int row, bool ticked) {
        ticks[static_cast<size_t>(row)] = ticked;
        const QModelIndex changed = index(row);
        Q_EMIT dataChanged(changed, changed, {Qt::CheckStateRole});
    }

    void append(const QString& text) {
        const int row = rowCount({});
        // The view is told about the one new row around the growth of both vectors, which always
        // stay the same length.
        beginInsertRows({}, row, row);
        texts.push_back(text);
        ticks.push_back(false);
        endInsertRows();
    }

    void clear() {
        beginResetModel();
        texts.clear();
        ticks.clear();
        endResetModel();
    }

    std::vector<QString> texts;
    std::vector<char> ticks;
    // Set by the CheckList constructor to raise its signals, and emptied in its destructor.
    std::function<void(int)> onOperatorTick;
};

CheckList::CheckList(QWidget* parent) : QListView(parent), m_model(new CheckListModel(this)) {
    setModel(m_model);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing is off, but the check box still toggles, because the delegate handles check clicks
    // apart from edit triggers.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model->onOperatorTick = [this](int row) {
        Q_EMIT ItemCheck(row);
        Q_EMIT Click();
    };
    // Only moves the operator makes raise Click: Clear and setListIndex set m_settingCurrent
    // around their own moves.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_settingCurrent)
            Q_EMIT Click();
    });
}

CheckList::~CheckList() {
    // Cuts both paths back into this object's signals before the QListView part is torn down.
    m_model->onOperatorTick = nullptr;
    disconnect(selectionModel(), nullptr, this, nullptr);
}

void CheckList::AddItem(const QString& text) {
    m_model->append(text);
}

void CheckList::Clear() {
    m_settingCurrent = true;
    m_model->clear();
    m_settingCurrent = false;
}

int CheckList::ListCount() const {
    return m_model->rowCount({});
}

QString CheckList::List(int index) const {
    return index >= 0 && index < ListCount() ? m_model->texts[static_cast<size_t>(index)] : QString();
}

bool CheckList::Selected(int index) const {
    return index >= 0 && index < ListCount() && m_model->ticks[static_cast<size_t>(index)];
}

void CheckList::setSelected(int index, bool ticked) {
    if (index >= 0 && index < ListCount())
        m_model->setTick(index, ticked);
}

int CheckList::ListIndex() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void CheckList::setListIndex(int index) {
    m_settingCurrent = true;
    if (index >= 0 && index < ListCount())
        setCurrentIndex(m_model->index(index));
    else
        selectionModel()->clearCurrentIndex();
    m_settingCurrent = false;
}

} // namespace talvex::platform
