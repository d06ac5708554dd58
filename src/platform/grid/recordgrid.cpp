/*
 * Builds a text grid with fixed heading rows and columns on a QTableView. Cell texts live in
 * GridCells, and counts, sizes and selection live in Impl, all in grid coordinates. The model
 * shows grid rows and columns from headRows()/headCols() on, so the first fixed row and column
 * become the view's headers. Other fixed cells are painted in button colours and cannot be
 * selected. Cell writes gather in dirty ranges that one queued flush tells the view, while changes
 * that add or drop a header rebuild the view through resetView. The pushing flag keeps the two-way
 * selection mirroring from echoing.
 */
#include "platform/grid/recordgrid.h"

#include "platform/grid/gridcells.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

namespace talvex::platform {

// Receives a warning for each out-of-range count, cell or size that the setters ignore.
Q_LOGGING_CATEGORY(lcGrid, "talvex.grid")

namespace {

constexpr int kDefaultColWidth = 64;
// The space left and right of a cell's text. fitColumnWidths allows for it when sizing columns.
constexpr int kCellMargin = 3;
// At most this many records are measured when the columns are fitted to their texts.
constexpr int kMeasuredRows = 2000;

// The view: exposes the pending layout so that positions can be asked at once, and reports
// mouse-ups and its own layout to the grid.
class GridView : public QTableView {
public:
    using QTableView::QTableView;
    // executeDelayedItemsLayout is protected. Running it makes rowAt and the viewport positions
    // reflect inserts and size changes that are not laid out yet.
    void layoutNow() { executeDelayedItemsLayout(); }
    // Both callbacks are set by the RecordGrid constructor and cleared in its destructor before
    // the view is deleted.
    std::function<void()> mouseReleased;
    std::function<void()> geometriesUpdated;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QTableView::mouseReleaseEvent(event);
        if (mouseReleased)
            mouseReleased();
    }
    // Runs whenever the view repositions its headers and viewport, which is when the corner cell
    // must follow them.
    void updateGeometries() override {
        QTableView::updateGeometries();
        if (geometriesUpdated)
            geometriesUpdated();
    }
};

// The heading cell where the fixed row and the fixed column meet, laid over the view's
// corner (which has no text of its own).
class CornerCell : public QWidget {
public:
    using QWidget::QWidget;
    QString text;

protected:
    // Drawn as one lone header section so that it matches the headers beside it. Its text is grid
    // cell (0, 0), set by updateCorner.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QStyleOptionHeader option;
        option.initFrom(this);
        option.rect = rect();
        option.text = text;
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }
};

// Paints a cell as plain clipped text on its background: a downloaded grid repaints after
// every row, and the general item painter (icons, check boxes, elision, ten data roles per
// cell) costs several times as much.
class CellPainter : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Fixed cells are those the model gives no selectable flag, so they never show as selected
        // and take the button colours.
        const bool fixed = !(index.flags() & Qt::ItemIsSelectable);
        const bool selected = !fixed && (option.state & QStyle::State_Selected);
        const QPalette& palette = option.palette;
        if (fixed)
            painter->fillRect(option.rect, palette.button());
        else if (selected)
            painter->fillRect(option.rect, palette.highlight());
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            painter->save();
            // Text wider than the cell is cut at its edge, since elision is off.
            painter->setClipRect(option.rect);
            painter->setPen(fixed      ? palette.color(QPalette::ButtonText)
                            : selected ? palette.color(QPalette::HighlightedText)
                                       : palette.color(QPalette::Text));
            const QRect box = option.rect.adjusted(kCellMargin, 0, -kCellMargin, 0);
            // Centres the text's ascent-to-descent box. Example: for a box 20 high with ascent 12
            // and descent 3, the baseline lies (20 + 12 - 3) / 2 = 14 below the top.
            const int baseline =
                box.top() + (box.height() + option.fontMetrics.ascent() - option.fontMetrics.descent()) / 2;
            painter->drawText(QPoint(box.left(), baseline), text);
            painter->restore();
        }
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Copies only the base QStyleOption part (rect, state, palette) into the focus option.
            focus.QStyleOption::operator=(option);
            focus.backgroundColor = palette.color(selected ? QPalette::Highlight : QPalette::Base);
            const QWidget* widget = option.widget;
            (widget ? widget->style() : QApplication::style())
                ->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
    }
};

} // namespace

// Shows the grid's scrolling part: grid row r is view row r - (row header count), and the
// same for columns; the first fixed row and column are the view's headers.
class RecordGridModel final : public QAbstractTableModel {
public:
    // Holds the grid by reference: every call reads counts and cells from Impl, and the model
    // stores nothing of its own.
    explicit RecordGridModel(RecordGrid::Impl& grid, QObject* parent)
        : QAbstractTableModel(parent), g(grid) {}

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The notifications the grid sends around its changes.
    using QAbstractTableModel::beginInsertColumns;
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::beginRemoveColumns;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endInsertColumns;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::endRemoveColumns;
    using QAbstractTableModel::endRemoveRows;
    using QAbstractTableModel::endResetModel;

private:
    bool isFixed(const QModelIndex& index) const;
    RecordGrid::Impl& g;
};

struct RecordGrid::Impl {
    RecordGrid* q = nullptr;
    GridCells cells;
    // Starts at 2 x 2 with one fixed row and one fixed column. The constructor sizes cells,
    // heights and widths to match.
    int rows = 2;
    int cols = 2;
    int fixedRows = 1;
    int fixedCols = 1;
    // A height or width of 0 hides that row or column. Sizes are kept here for the header row and
    // column too.
    std::vector<int> heights; // per grid row
    std::vector<int> widths;  // per grid column
    int defaultHeight = 20;
    // The current cell and the opposite corner of the selected rectangle, in grid coordinates.
    int row = 1, col = 1, rowSel = 1, colSel = 1;
    // While set, pullSelection ignores selection signals and the column-resize handler ignores
    // widths, so the grid's own changes are not read back as the operator's.
    bool pushing = false; // the grid itself is changing the view

    // Changes not yet told to the view, in view rows and columns. A reader writes thousands
    // of cells and hides thousands of rows in one go; told one by one, each would make the
    // view recompute every row position, so they are gathered and told once, at the next
    // pass of the event loop (before anything is painted) or before the rows move.
    int dirtyTop = INT_MAX, dirtyBottom = -1, dirtyLeft = INT_MAX, dirtyRight = -1;
    int dirtyHeadFirst = INT_MAX, dirtyHeadLast = -1; // columns of the heading row
    int dirtySideFirst = INT_MAX, dirtySideLast = -1; // rows of the heading column
    // Set while the vertical header's painting is off; flush turns it back on.
    bool rowHeaderPaused = false;
    // At most one flush is pending at a time.
    bool flushQueued = false;
    RecordGridModel* model = nullptr;
    GridView* view = nullptr;
    CornerCell* corner = nullptr;

    // Count of grid rows (columns) shown as the view's header: 0 or 1.
    int headRows() const { return fixedRows > 0 && rows > 0 ? 1 : 0; }
    // Fixed rows or columns give a header only while the grid has a row or column. Example: three
    // fixed rows over five rows give 1, and zero rows give 0.
    int headCols() const { return fixedCols > 0 && cols > 0 ? 1 : 0; }

    // Cells in the heading row or column map to negative view coordinates, so they give an invalid
    // index.
    QModelIndex viewIndex(int r, int c) const { return model->index(r - headRows(), c - headCols()); }

    void applyRowHeight(int r);
    void applyColWidth(int c);
    void applyAllSizes();
    void updateCorner();
    void cellChanged(int r, int c);
    void pauseRowHeader();
    void queueFlush();
    void flush();
    void pushSelection();
    void pullSelection();
    void clampCurrent();
    void resetView(const std::function<void()>& change);
};

int RecordGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : g.rows - g.headRows();
}

int RecordGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : g.cols - g.headCols();
}

bool RecordGridModel::isFixed(const QModelIndex& index) const {
    return index.row() + g.headRows() < g.fixedRows || index.column() + g.headCols() < g.fixedCols;
}

QVariant RecordGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return g.cells.cell(index.row() + g.headRows(), index.column() + g.headCols());
    case Qt::BackgroundRole:
        if (isFixed(index))
            return g.view->palette().button();
        return {};
    case Qt::ForegroundRole:
        if (isFixed(index))
            return g.view->palette().buttonText();
        return {};
    default:
        return {};
    }
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return g.headRows() ? g.cells.cell(0, section + g.headCols()) : QString();
    return g.headCols() ? g.cells.cell(section + g.headRows(), 0) : QString();
}

Qt::ItemFlags RecordGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || isFixed(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void RecordGrid::Impl::applyRowHeight(int r) {
    const int h = heights[static_cast<size_t>(r)];
    // Grid rows above headRows() form the horizontal header. Their height sets the header's
    // height, and a height of 0 hides the header and, through updateCorner, the corner cell.
    if (r < headRows()) {
        view->horizontalHeader()->setHidden(h == 0);
        if (h > 0)
            view->horizontalHeader()->setFixedHeight(h);
        updateCorner();
        return;
    }
    const int vr = r - headRows();
    // Called before the view row changes, so the header's repaint waits for the next flush.
    pauseRowHeader();
    view->setRowHidden(vr, h == 0);
    // A zero height hides the row and leaves its section size as it was.
    if (h > 0)
        view->setRowHeight(vr, h);
}

void RecordGrid::Impl::applyColWidth(int c) {
    const int w = widths[static_cast<size_t>(c)];
    if (c < headCols()) {
        view->verticalHeader()->setHidden(w == 0);
        if (w > 0)
            view->verticalHeader()->setFixedWidth(w);
        updateCorner();
        return;
    }
    const int vc = c - headCols();
    view->setColumnHidden(vc, w == 0);
    if (w > 0)
        view->setColumnWidth(vc, w);
}

void RecordGrid::Impl::applyAllSizes() {
    // pushing stops the column-resize handler from storing widths the grid applies itself. Only
    // the header row and rows whose height differs from the default are told, so a large grid
    // whose rows all have the default height needs no per-row calls. Every column is told.
    pushing = true;
    view->horizontalHeader()->setHidden(!headRows());
    view->verticalHeader()->setHidden(!headCols());
    for (int r = 0; r < rows; ++r)
        if (r < headRows() || heights[static_cast<size_t>(r)] != defaultHeight)
            applyRowHeight(r);
    for (int c = 0; c < cols; ++c)
        applyColWidth(c);
    pushing = false;
    // Runs once more after the loops, because both header visibilities may have changed.
    updateCorner();
}

void RecordGrid::Impl::cellChanged(int r, int c) {
    // Example with one header row and one header column: cell (0, 3) gives vr -1 and vc 2, which
    // marks heading column 2; cell (0, 0) is the corner.
    const int vr = r - headRows(), vc = c - headCols();
    if (vr < 0 && vc < 0) {
        updateCorner();
        return;
    }
    if (vr < 0) {
        dirtyHeadFirst = std::min(dirtyHeadFirst, vc);
        dirtyHeadLast = std::max(dirtyHeadLast, vc);
    } else if (vc < 0) {
        dirtySideFirst = std::min(dirtySideFirst, vr);
        dirtySideLast = std::max(dirtySideLast, vr);
    } else {
        dirtyTop = std::min(dirtyTop, vr);
        dirtyBottom = std::max(dirtyBottom, vr);
        dirtyLeft = std::min(dirtyLeft, vc);
        dirtyRight = std::max(dirtyRight, vc);
    }
    queueFlush();
}

// Row sizes go to the view at once (its geometry must be right for positions asked
// next), but the row header repaints only when the batch is told.
void RecordGrid::Impl::pauseRowHeader() {
    if (rowHeaderPaused)
        return;
    rowHeaderPaused = true;
    view->verticalHeader()->setUpdatesEnabled(false);
    queueFlush();
}

void RecordGrid::Impl::queueFlush() {
    if (flushQueued)
        return;
    flushQueued = true;
    // The call runs on the event loop with q as its context, so it is dropped if the grid is
    // destroyed first.
    QMetaObject::invokeMethod(
        q, [this] { flush(); }, Qt::QueuedConnection);
}

void RecordGrid::Impl::flush() {
    flushQueued = false;
    // The counts are read now: rows or columns removed since a change was marked would leave the
    // ranges past the view's end.
    const int viewRows = model->rowCount({}), viewCols = model->columnCount({});
    if (dirtyBottom >= 0) {
        // Example: dirty rows 10 to 500 in a view of 300 rows are told as 10 to 299. If even the
        // top row is gone, nothing is told.
        const int bottom = std::min(dirtyBottom, viewRows - 1), right = std::min(dirtyRight, viewCols - 1);
        if (dirtyTop <= bottom && dirtyLeft <= right)
            Q_EMIT model->dataChanged(model->index(dirtyTop, dirtyLeft), model->index(bottom, right),
                                      {Qt::DisplayRole});
    }
    if (dirtyHeadLast >= 0 && dirtyHeadFirst < viewCols)
        Q_EMIT model->headerDataChanged(Qt::Horizontal, dirtyHeadFirst,
                                        std::min(dirtyHeadLast, viewCols - 1));
    if (dirtySideLast >= 0 && dirtySideFirst < viewRows)
        Q_EMIT model->headerDataChanged(Qt::Vertical, dirtySideFirst, std::min(dirtySideLast, viewRows - 1));
    // Back to the empty ranges, so the next min and max start fresh.
    dirtyTop = dirtyLeft = dirtyHeadFirst = dirtySideFirst = INT_MAX;
    dirtyBottom = dirtyRight = dirtyHeadLast = dirtySideLast = -1;
    if (rowHeaderPaused) {
        rowHeaderPaused = false;
        view->verticalHeader()->setUpdatesEnabled(true);
    }
}

void RecordGrid::Impl::updateCorner() {
    // Shown only when both headers exist and are visible. Its rectangle is where the two headers
    // meet.
    const bool shown = headRows() && headCols() && !view->horizontalHeader()->isHidden() &&
                       !view->verticalHeader()->isHidden();
    corner->setVisible(shown);
    if (!shown)
        return;
    corner->text = cells.cell(0, 0);
    corner->setGeometry(view->verticalHeader()->x(), view->horizontalHeader()->y(),
                        view->verticalHeader()->width(), view->horizontalHeader()->height());
    // Raised so that it lies above the view's own corner button.
    corner->raise();
    corner->update();
}

void RecordGrid::Impl::pushSelection() {
    QItemSelectionModel* selection = view->selectionModel();
    pushing = true;
    const QModelIndex current = viewIndex(row, col);
    // A current cell in the header or another fixed cell cannot be shown, so the view's selection
    // is dropped.
    if (!current.isValid() || !(model->flags(current) & Qt::ItemIsSelectable)) {
        selection->clear();
    } else {
        const int lastRow = model->rowCount({}) - 1;
        const int lastCol = model->columnCount({}) - 1;
        // The opposite corner is clamped into the view's rows and columns before the rectangle is
        // built.
        const QModelIndex other = model->index(std::clamp(rowSel - headRows(), 0, lastRow),
                                               std::clamp(colSel - headCols(), 0, lastCol));
        // NoUpdate moves the current cell without touching the selection. The rectangle is then
        // set in one step.
        selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        selection->select(QItemSelection(current, other), QItemSelectionModel::ClearAndSelect);
    }
    pushing = false;
}

void RecordGrid::Impl::pullSelection() {
    // Skips the signals raised by pushSelection.
    if (pushing)
        return;
    const QItemSelectionModel* selection = view->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (!current.isValid())
        return;
    row = current.row() + headRows();
    col = current.column() + headCols();
    const QItemSelection ranges = selection->selection();
    if (ranges.isEmpty()) {
        rowSel = row;
        colSel = col;
        return;
    }
    // The ranges are merged into their bounding rectangle.
    int top = ranges.first().top(), bottom = ranges.first().bottom();
    int left = ranges.first().left(), right = ranges.first().right();
    for (const QItemSelectionRange& range : ranges) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
        left = std::min(left, range.left());
        right = std::max(right, range.right());
    }
    const int vr = current.row(), vc = current.column();
    // The opposite corner is the far edge of the rectangle from the current cell.
    rowSel = (vr - top >= bottom - vr ? top : bottom) + headRows();
    // Ties go to the left (top) edge. Example: with columns 2 to 6 selected and the current cell
    // in column 4, 4 - 2 >= 6 - 4, so colSel takes 2.
    colSel = (vc - left >= right - vc ? left : right) + headCols();
}

void RecordGrid::Impl::clampCurrent() {
    // Only lowers values, to fit a grid that has shrunk. In an empty grid every coordinate becomes
    // 0.
    const int maxRow = std::max(0, rows - 1), maxCol = std::max(0, cols - 1);
    row = std::min(row, maxRow);
    rowSel = std::min(rowSel, maxRow);
    col = std::min(col, maxCol);
    colSel = std::min(colSel, maxCol);
}

// A change that moves the view's headers or fixed cells: rebuild the view's picture whole.
void RecordGrid::Impl::resetView(const std::function<void()>& change) {
    // The dirty ranges are in the old view coordinates, so they are told before the model changes
    // shape.
    flush();
    model->beginResetModel();
    change();
    model->endResetModel();
    // After the reset, in this order: coordinates pulled into range, sizes re-applied to the
    // rebuilt view, then the selection shown again.
    clampCurrent();
    applyAllSizes();
    pushSelection();
}

RecordGrid::RecordGrid(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>()) {
    d->q = this;
    // The corner cell is a child of the view, so it is placed in the view's coordinates, the same
    // ones the header positions it copies use.
    d->view = new GridView(this);
    d->model = new RecordGridModel(*d, this);
    d->corner = new CornerCell(d->view);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->view);
    setFocusProxy(d->view);

    QTableView* v = d->view;
    // The default row height follows the view's font when the grid is made.
    d->defaultHeight = v->fontMetrics().height() + 6;
    for (QHeaderView* header : {v->horizontalHeader(), v->verticalHeader()}) {
        // A minimum of 1 lets narrow sizes set from code stand instead of being raised to the
        // style's minimum.
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        header->setHighlightSections(false);
    }
    // Row heights cannot be dragged, so heights changes only through the grid's own code. Column
    // widths can be dragged, and the handler below records them.
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setDefaultSectionSize(d->defaultHeight);
    v->horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
    // setTopRow relies on per-row scrolling.
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    v->setSelectionMode(QAbstractItemView::ContiguousSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectItems);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setTabKeyNavigation(false);
    v->setWordWrap(false);
    v->setTextElideMode(Qt::ElideNone);
    // The view's corner button is off, and CornerCell shows the corner's text in its place.
    v->setCornerButtonEnabled(false);
    v->setModel(d->model);
    v->setItemDelegate(new CellPainter(v));

    // Sizes start out matching the 2 x 2 defaults in Impl.
    d->cells.resizeRows(d->rows);
    d->heights.assign(static_cast<size_t>(d->rows), d->defaultHeight);
    d->widths.assign(static_cast<size_t>(d->cols), kDefaultColWidth);
    d->applyAllSizes();
    d->pushSelection();

    QItemSelectionModel* selection = v->selectionModel();
    // Both signals are followed, since a click can change the current cell, the selection, or
    // both.
    connect(selection, &QItemSelectionModel::currentChanged, this, [this] { d->pullSelection(); });
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { d->pullSelection(); });
    connect(v, &QAbstractItemView::clicked, this, &RecordGrid::Click);
    connect(v->horizontalHeader(), &QHeaderView::sectionClicked, this, &RecordGrid::Click);
    connect(v->verticalHeader(), &QHeaderView::sectionClicked, this, &RecordGrid::Click);
    d->view->mouseReleased = [this] { Q_EMIT MouseUp(); };
    d->view->geometriesUpdated = [this] { d->updateCorner(); };
    connect(v->verticalScrollBar(), &QScrollBar::valueChanged, this, &RecordGrid::Scroll);
    connect(v->horizontalScrollBar(), &QScrollBar::valueChanged, this, &RecordGrid::Scroll);
    // Keep widths the operator drags in step.
    connect(v->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Sizes the grid applies itself and zero sizes are not recorded. Header section s is grid
        // column s + headCols().
        if (d->pushing || size == 0)
            return;
        const int c = section + d->headCols();
        if (c < d->cols)
            d->widths[static_cast<size_t>(c)] = size;
    });
}

RecordGrid::~RecordGrid() {
    // The view goes first, while the state its callbacks reach is still there.
    d->view->mouseReleased = nullptr;
    d->view->geometriesUpdated = nullptr;
    disconnect(d->view->selectionModel(), nullptr, this, nullptr);
    delete d->view;
    // The model goes after the view that uses it. Otherwise both would be deleted as children only
    // after d is gone.
    delete d->model;
}

QTableView* RecordGrid::view() const {
    return d->view;
}

int RecordGrid::Rows() const {
    return d->rows;
}
int RecordGrid::Cols() const {
    return d->cols;
}
int RecordGrid::FixedRows() const {
    return d->fixedRows;
}
int RecordGrid::FixedCols() const {
    return d->fixedCols;
}

void RecordGrid::setRows(int rows) {
    if (rows < 0) {
        qCWarning(lcGrid) << "ignored row count" << rows;
        return;
    }
    Impl& g = *d;
    const int old = g.rows;
    if (rows == old)
        return;
    auto apply = [&] {
        g.rows = rows;
        g.cells.resizeRows(rows);
        g.heights.resize(static_cast<size_t>(rows), g.defaultHeight);
    };
    // With fixed rows, a header row appears when the count grows from 0 and goes when it drops to
    // 0. That shifts every view row, so the view is rebuilt.
    const bool headChanges = g.fixedRows > 0 && (old == 0 || rows == 0);
    if (headChanges) {
        g.resetView(apply);
        return;
    }
    const int head = g.headRows();
    if (rows > old) {
        // Example with a header row: growing from 10 to 15 rows inserts view rows 9 to 13, and
        // shrinking from 10 to 4 removes view rows 3 to 8. headRows() is the same before and after
        // on this path.
        g.model->beginInsertRows({}, old - head, rows - 1 - head);
        apply();
        g.model->endInsertRows();
    } else {
        g.model->beginRemoveRows({}, rows - head, old - 1 - head);
        apply();
        g.model->endRemoveRows();
        // The current cell and the selection corner may have pointed at removed rows.
        g.clampCurrent();
    }
}

void RecordGrid::setCols(int cols) {
    if (cols < 0) {
        qCWarning(lcGrid) << "ignored column count" << cols;
        return;
    }
    Impl& g = *d;
    const int old = g.cols;
    if (cols == old)
        return;
    auto apply = [&] {
        g.cols = cols;
        // Text past the new column count is cut, so it does not come back if the columns grow
        // again.
        if (cols < old)
            g.cells.truncateColumns(cols);
        g.widths.resize(static_cast<size_t>(cols), kDefaultColWidth);
    };
    const bool headChanges = g.fixedCols > 0 && (old == 0 || cols == 0);
    if (headChanges) {
        g.resetView(apply);
        return;
    }
    const int head = g.headCols();
    if (cols > old) {
        g.model->beginInsertColumns({}, old - head, cols - 1 - head);
        apply();
        g.model->endInsertColumns();
    } else {
        g.model->beginRemoveColumns({}, cols - head, old - 1 - head);
        apply();
        g.model->endRemoveColumns();
        g.clampCurrent();
    }
}

void RecordGrid::setFixedRows(int rows) {
    if (rows < 0 || rows == d->fixedRows)
        return;
    // Changing which rows are fixed changes the header and the cells' flags, so the whole view is
    // rebuilt.
    d->resetView([&] { d->fixedRows = rows; });
}

void RecordGrid::setFixedCols(int cols) {
    if (cols < 0 || cols == d->fixedCols)
        return;
    d->resetView([&] { d->fixedCols = cols; });
}

QString RecordGrid::TextMatrix(int row, int col) const {
    if (col >= d->cols)
        return {};
    return d->cells.cell(row, col);
}

void RecordGrid::setTextMatrix(int row, int col, const QString& text) {
    Impl& g = *d;
    if (row < 0 || row >= g.rows || col < 0 || col >= g.cols) {
        qCWarning(lcGrid) << "ignored cell" << row << col << "of" << g.rows << "x" << g.cols;
        return;
    }
    // The text is stored at once; the view hears of it at the next flush.
    g.cells.setCell(row, col, text);
    g.cellChanged(row, col);
}

void RecordGrid::AddItem(const QString& rowText) {
    Impl& g = *d;
    auto apply = [&] {
        g.cells.appendRow(rowText, g.cols);
        g.heights.push_back(g.defaultHeight);
        ++g.rows;
    };
    // The first row of a grid with fixed rows becomes the header row, so the view is rebuilt.
    if (g.rows == 0 && g.fixedRows > 0) {
        g.resetView(apply);
        return;
    }
    // Example: with 5 rows under a header row, the new row is grid row 5 and view row 4. appendRow
    // drops any text past Cols().
    const int vr = g.rows - g.headRows();
    g.model->beginInsertRows({}, vr, vr);
    apply();
    g.model->endInsertRows();
}

void RecordGrid::Clear() {
    Impl& g = *d;
    // Counts, sizes and selection stay. Every cell and heading is told as changed instead of
    // resetting the model.
    g.cells.clearCells();
    const int viewRows = g.model->rowCount({}), viewCols = g.model->columnCount({});
    if (viewRows > 0 && viewCols > 0)
        Q_EMIT g.model->dataChanged(g.model->index(0, 0), g.model->index(viewRows - 1, viewCols - 1));
    if (viewCols > 0)
        Q_EMIT g.model->headerDataChanged(Qt::Horizontal, 0, viewCols - 1);
    if (viewRows > 0)
        Q_EMIT g.model->headerDataChanged(Qt::Vertical, 0, viewRows - 1);
    g.updateCorner();
}

void RecordGrid::Refresh() {
    // Only repaints; no counts or sizes are re-read.
    d->view->viewport()->update();
    d->view->horizontalHeader()->viewport()->update();
    d->view->verticalHeader()->viewport()->update();
    d->corner->update();
}

int RecordGrid::RowHeight(int row) const {
    return row >= 0 && row < d->rows ? d->heights[static_cast<size_t>(row)] : 0;
}

void RecordGrid::setRowHeight(int row, int height) {
    Impl& g = *d;
    if (row < 0 || row >= g.rows || height < 0) {
        qCWarning(lcGrid) << "ignored height" << height << "of row" << row;
        return;
    }
    int& stored = g.heights[static_cast<size_t>(row)];
    if (stored == height)
        return;
    // A height of 0 hides the row, and RowHeight reports the stored value either way.
    stored = height;
    g.pushing = true;
    g.applyRowHeight(row);
    g.pushing = false;
}

int RecordGrid::ColWidth(int col) const {
    return col >= 0 && col < d->cols ? d->widths[static_cast<size_t>(col)] : 0;
}

void RecordGrid::setColWidth(int col, int width) {
    Impl& g = *d;
    if (col < 0 || col >= g.cols || width < 0) {
        qCWarning(lcGrid) << "ignored width" << width << "of column" << col;
        return;
    }
    int& stored = g.widths[static_cast<size_t>(col)];
    if (stored == width)
        return;
    stored = width;
    // pushing keeps the resize handler from writing the same width back.
    g.pushing = true;
    g.applyColWidth(col);
    g.pushing = false;
}

int RecordGrid::TextWidth(const QString& text) const {
    return d->view->fontMetrics().horizontalAdvance(text);
}

void RecordGrid::fitColumnWidths(int widest) {
    Impl& g = *d;
    QHeaderView* header = g.view->horizontalHeader();
    const QFontMetrics cellFont = g.view->fontMetrics();
    // The space a heading needs, as the header's style draws it.
    const auto headingWidth = [&](const QString& text) {
        QStyleOptionHeader option;
        option.initFrom(header);
        option.text = text;
        option.textAlignment = header->defaultAlignment();
        return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
    };
    // With the margin of 3, cellPadding adds 8 pixels to the text's advance.
    const int cellPadding = 2 * kCellMargin + 2;
    // No column is fitted narrower than two digits.
    const int narrowest = cellFont.horizontalAdvance(QStringLiteral("00")) + cellPadding;
    // Records of one kind have fields of like widths: a spread of them stands for all.
    const int records = g.rows - g.fixedRows;
    // Example: with 10000 records below one fixed row, step is 5, so rows 0, 1, 6, 11 and so on
    // are measured, plus the last row when the steps miss it.
    const int step = std::max(1, records / kMeasuredRows);
    std::vector<int> measured;
    for (int r = 0; r < std::min(g.fixedRows, g.rows); ++r)
        measured.push_back(r);
    for (int r = g.fixedRows; r < g.rows; r += step)
        measured.push_back(r);
    if (records > 0 && measured.back() != g.rows - 1)
        measured.push_back(g.rows - 1);

    std::vector<int> widths(static_cast<size_t>(g.cols), narrowest);
    for (int r : measured) {
        // Hidden record rows are skipped; the header row is measured even when hidden.
        if (g.heights[static_cast<size_t>(r)] == 0 && r >= g.headRows())
            continue; // a hidden row needs no room
        for (int c = 0; c < g.cols; ++c) {
            const QString text = g.cells.cell(r, c);
            if (text.isEmpty())
                continue;
            // Only the header row and column also use the header style's size. Other fixed cells
            // are measured as plain cells.
            const bool heading = r < g.headRows() || c < g.headCols();
            int need = cellFont.horizontalAdvance(text) + cellPadding;
            if (heading)
                need = std::max(need, headingWidth(text));
            int& width = widths[static_cast<size_t>(c)];
            width = std::max(width, need);
        }
    }
    // Hidden columns stay hidden. Each other column gets its measured width, capped at the larger
    // of widest and narrowest. Example: widest 100 and a measured 250 give 100.
    for (int c = 0; c < g.cols; ++c)
        if (g.widths[static_cast<size_t>(c)] > 0)
            setColWidth(c, std::min(widths[static_cast<size_t>(c)], std::max(widest, narrowest)));
}

int RecordGrid::Row() const {
    return d->row;
}
int RecordGrid::Col() const {
    return d->col;
}
int RecordGrid::RowSel() const {
    return d->rowSel;
}
int RecordGrid::ColSel() const {
    return d->colSel;
}

void RecordGrid::setRow(int row) {
    if (row < 0 || row >= d->rows)
        return;
    // Moving the current cell collapses the selection to that one cell.
    d->row = d->rowSel = row;
    d->colSel = d->col;
    d->pushSelection();
}

void RecordGrid::setCol(int col) {
    if (col < 0 || col >= d->cols)
        return;
    d->col = d->colSel = col;
    d->rowSel = d->row;
    d->pushSelection();
}

void RecordGrid::setRowSel(int row) {
    if (row < 0 || row >= d->rows)
        return;
    // Only the opposite corner moves, so the selection stretches from the current cell.
    d->rowSel = row;
    d->pushSelection();
}

void RecordGrid::setColSel(int col) {
    if (col < 0 || col >= d->cols)
        return;
    d->colSel = col;
    d->pushSelection();
}

int RecordGrid::TopRow() const {
    // Pending inserts and size changes are laid out first, so rowAt reads the present rows.
    d->view->layoutNow();
    const int vr = d->view->rowAt(0);
    // With no view row at the top, as in an empty view, FixedRows() is reported.
    return vr < 0 ? d->fixedRows : vr + d->headRows();
}

void RecordGrid::setTopRow(int row) {
    const int vr = row - d->headRows();
    // Rows in the fixed area or past the last row are ignored.
    if (row < d->fixedRows || vr >= d->model->rowCount({}))
        return;
    d->view->layoutNow();
    // Per-row scrolling: the bar's value is the index of the top row.
    d->view->verticalScrollBar()->setValue(vr);
}

bool RecordGrid::RowIsVisible(int row) const {
    if (row < 0 || row >= d->rows || d->heights[static_cast<size_t>(row)] == 0)
        return false;
    if (row < d->headRows())
        return true;
    d->view->layoutNow();
    const int vr = row - d->headRows();
    const int top = d->view->rowViewportPosition(vr);
    // A row counts as visible when any part of it overlaps the viewport. Example: a row 20 high at
    // position -15 still shows its bottom 5 pixels.
    return top + d->view->rowHeight(vr) > 0 && top < d->view->viewport()->height();
}

int RecordGrid::RowPos(int row) const {
    d->view->layoutNow();
    // Positions are in the view's coordinates. The header row sits at the horizontal header's top,
    // and other rows sit at their scrolled place in the viewport, which may be negative or past
    // its height.
    if (row < d->headRows())
        return d->view->horizontalHeader()->y();
    return d->view->viewport()->y() + d->view->rowViewportPosition(row - d->headRows());
}

int RecordGrid::ColPos(int col) const {
    d->view->layoutNow();
    if (col < d->headCols())
        return d->view->verticalHeader()->x();
    return d->view->viewport()->x() + d->view->columnViewportPosition(col - d->headCols());
}

} // namespace talvex::platform
