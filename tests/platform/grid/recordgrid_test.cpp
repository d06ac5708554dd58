/*
 * Checks RecordGrid, a grid of text cells whose first fixed row and column are shown as the
 * headers of a QTableView. Grid cell (r, c) therefore appears at model index (r-1, c-1), and the
 * shown helper undoes that shift. The tests cover resizing, tab-separated AddItem rows, hiding
 * rows and columns by giving them size zero, and the current cell and selection mapped both ways
 * between grid and view. They also cover scrolling, mouse signals, change notices gathered until
 * the event loop runs, and fitting column widths to their texts.
 */
#include "platform/grid/recordgrid.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>

using talvex::platform::RecordGrid;

namespace {

// What the view shows at a grid cell: the header texts for the first fixed row and column,
// the model's text elsewhere.
QString shown(const RecordGrid& grid, int row, int col) {
    const QTableView* view = grid.view();
    const QAbstractItemModel* model = view->model();
    // Only the first fixed row and the first fixed column become headers, so the shift is never
    // more than one.
    const int headRows = grid.FixedRows() > 0 ? 1 : 0;
    const int headCols = grid.FixedCols() > 0 ? 1 : 0;
    if (row < headRows)
        return model->headerData(col - headCols, Qt::Horizontal).toString();
    if (col < headCols)
        return model->headerData(row - headRows, Qt::Vertical).toString();
    return model->index(row - headRows, col - headCols).data().toString();
}

// Reads a grid row through TextMatrix over every grid column, the heading column included.
QStringList rowTexts(const RecordGrid& grid, int row) {
    QStringList out;
    for (int c = 0; c < grid.Cols(); ++c)
        out << grid.TextMatrix(row, c);
    return out;
}

} // namespace

TEST(RecordGrid, StartsAsTheClassicGridAndShowsCellsThroughTheView) {
    RecordGrid grid;
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.Cols(), 2);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.FixedCols(), 1);
    // The current cell starts at (1, 1), the first cell past the fixed row and column.
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 1);

    grid.setRows(4);
    grid.setCols(3);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            grid.setTextMatrix(r, c, QString("%1,%2").arg(r).arg(c));
    // Four rows and three columns, with one fixed of each, leave a 3 by 2 model. The heading texts
    // live in the headers.
    EXPECT_EQ(grid.view()->model()->rowCount(), 3);
    EXPECT_EQ(grid.view()->model()->columnCount(), 2);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(grid.TextMatrix(r, c), QString("%1,%2").arg(r).arg(c));
            // Cell (0, 0) is the corner where both headers meet and has no place in the view, so
            // it is checked only through TextMatrix.
            if (r > 0 || c > 0) {
                EXPECT_EQ(shown(grid, r, c), QString("%1,%2").arg(r).arg(c)) << r << "," << c;
            }
        }
}

TEST(RecordGrid, TheCellsOfAFreshGridHoldWhatIsWritten) {
    RecordGrid grid; // two rows as it starts, never resized
    // Writing to a grid that was never resized must still reach both its heading row and its data
    // row.
    grid.setTextMatrix(1, 0, QStringLiteral("12/09/2026"));
    grid.setTextMatrix(1, 1, QStringLiteral("10:00:00"));
    grid.setTextMatrix(0, 1, QStringLiteral("Time"));
    EXPECT_EQ(grid.TextMatrix(1, 0), "12/09/2026");
    EXPECT_EQ(grid.TextMatrix(1, 1), "10:00:00");
    EXPECT_EQ(grid.TextMatrix(0, 1), "Time");
}

TEST(RecordGrid, RowsAndColumnsGrowEmptyAndShrinkForGood) {
    RecordGrid grid;
    grid.setCols(3);
    grid.setRows(3);
    grid.setTextMatrix(2, 2, "corner");
    grid.setTextMatrix(1, 1, "kept");
    // Shrinking to 2 by 2 drops row 2 and column 2 for good, so growing back gives empty cells
    // there. Cell (1, 1) lay inside the kept area and keeps its text.
    grid.setRows(2);
    grid.setCols(2);
    grid.setRows(3);
    grid.setCols(3);
    EXPECT_EQ(grid.TextMatrix(2, 2), "");
    EXPECT_EQ(grid.TextMatrix(1, 1), "kept");

    // Out-of-range cells read empty and ignore writes; negative counts are ignored.
    grid.setTextMatrix(3, 0, "x");
    grid.setTextMatrix(0, 3, "x");
    EXPECT_EQ(grid.TextMatrix(3, 0), "");
    grid.setRows(-1);
    grid.setCols(-5);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.Cols(), 3);
}

TEST(RecordGrid, AddItemAppendsTabSeparatedRowsAndClearEmptiesEveryCell) {
    RecordGrid grid;
    grid.setCols(3);
    grid.setRows(1);
    grid.setTextMatrix(0, 0, "Date");
    grid.setTextMatrix(0, 1, "Time");
    grid.setTextMatrix(0, 2, "Value");
    // Four pieces in three columns lose the fourth, one piece gets two empty cells, and an empty
    // text gives an empty row.
    grid.AddItem("1/2/2026\t10:00\t5.5\textra");
    grid.AddItem("1/3/2026");
    grid.AddItem("");
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(rowTexts(grid, 1), (QStringList{"1/2/2026", "10:00", "5.5"}));
    EXPECT_EQ(rowTexts(grid, 2), (QStringList{"1/3/2026", "", ""}));
    EXPECT_EQ(rowTexts(grid, 3), (QStringList{"", "", ""}));
    EXPECT_EQ(shown(grid, 0, 2), "Value");
    EXPECT_EQ(shown(grid, 1, 0), "1/2/2026");
    EXPECT_EQ(shown(grid, 1, 1), "10:00");

    // Clear empties every text, headings included, but leaves the row and column counts alone.
    grid.Clear();
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.Cols(), 3);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(rowTexts(grid, r), (QStringList{"", "", ""}));
    EXPECT_EQ(shown(grid, 0, 2), "");

    // A grid without rows takes its first added row as its heading row.
    grid.setRows(0);
    grid.AddItem("a\tb");
    EXPECT_EQ(grid.Rows(), 1);
    // The first added row became the heading row, so its second piece shows in the horizontal
    // header.
    EXPECT_EQ(shown(grid, 0, 1), "b");
    grid.AddItem("c\td");
    EXPECT_EQ(shown(grid, 1, 1), "d");
}

TEST(RecordGrid, HeightZeroHidesARowAndWidthZeroAColumn) {
    RecordGrid grid;
    grid.setRows(5);
    grid.setCols(4);
    QTableView* view = grid.view();
    const int normal = grid.RowHeight(0);
    EXPECT_GT(normal, 0);
    EXPECT_EQ(grid.RowHeight(3), normal);

    // Grid row 3 is view row 2 because of the heading row. Height 0 hides it, and a later positive
    // height shows it again at that height.
    grid.setRowHeight(3, 0);
    EXPECT_EQ(grid.RowHeight(3), 0);
    EXPECT_TRUE(view->isRowHidden(2));
    grid.setRowHeight(3, normal);
    EXPECT_FALSE(view->isRowHidden(2));
    EXPECT_EQ(view->rowHeight(2), normal);

    grid.setColWidth(2, 0);
    EXPECT_TRUE(view->isColumnHidden(1));
    grid.setColWidth(2, 123);
    EXPECT_FALSE(view->isColumnHidden(1));
    EXPECT_EQ(view->columnWidth(1), 123);
    EXPECT_EQ(grid.ColWidth(2), 123);

    // The heading row and column are the view's headers.
    grid.setRowHeight(0, 0);
    EXPECT_TRUE(view->horizontalHeader()->isHidden());
    grid.setRowHeight(0, normal + 7);
    EXPECT_FALSE(view->horizontalHeader()->isHidden());
    EXPECT_EQ(view->horizontalHeader()->height(), normal + 7);
    grid.setColWidth(0, 0);
    EXPECT_TRUE(view->verticalHeader()->isHidden());
    grid.setColWidth(0, 80);
    EXPECT_EQ(view->verticalHeader()->width(), 80);

    // Sizes survive a change of the fixed rows, which rebuilds the view.
    grid.setRowHeight(4, 0);
    grid.setFixedCols(0);
    // With no fixed column, grid column c is view column c, so the widths set on grid columns 0
    // and 2 show at view columns 0 and 2. Rows still shift by one.
    EXPECT_TRUE(view->isRowHidden(3));
    EXPECT_EQ(view->columnWidth(0), 80);
    EXPECT_EQ(view->columnWidth(2), 123);
}

TEST(RecordGrid, WithoutFixedRowsEveryCellIsInTheViewAndExtraFixedColumnsAreNotSelectable) {
    RecordGrid grid;
    grid.setFixedRows(0);
    grid.setFixedCols(2);
    grid.setCols(5);
    grid.setRows(3);
    grid.setTextMatrix(0, 1, "group");
    grid.setTextMatrix(0, 3, "type");
    QAbstractItemModel* model = grid.view()->model();
    // Five columns less the one header column leave four model columns, and with no fixed rows all
    // three rows are in the model.
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->columnCount(), 4);
    EXPECT_TRUE(grid.view()->horizontalHeader()->isHidden());
    EXPECT_EQ(model->index(0, 0).data().toString(), "group");
    EXPECT_EQ(model->index(0, 2).data().toString(), "type");
    // Grid column 1 is fixed but is not the header column, so it sits in the model as column 0 and
    // cannot be selected, while grid column 2 can.
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsSelectable);
}

TEST(RecordGrid, CurrentCellAndSelectionFollowTheViewAndCode) {
    RecordGrid grid;
    grid.setRows(10);
    grid.setCols(6);
    // Row and Col set the current cell, and RowSel and ColSel set the opposite corner of the
    // selection.
    grid.setRow(2);
    grid.setCol(3);
    grid.setRowSel(5);
    grid.setColSel(1);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 3);
    EXPECT_EQ(grid.RowSel(), 5);
    EXPECT_EQ(grid.ColSel(), 1);
    QItemSelectionModel* selection = grid.view()->selectionModel();
    // The current grid cell (2, 3) is model index (1, 2) after the shift for the heading row and
    // column.
    EXPECT_EQ(selection->currentIndex(), grid.view()->model()->index(1, 2));
    EXPECT_EQ(selection->selectedIndexes().size(), 4 * 3); // rows 2-5, columns 1-3
    // Setting the row collapses the selection onto the current cell.
    grid.setRow(7);
    EXPECT_EQ(grid.RowSel(), 7);
    EXPECT_EQ(grid.ColSel(), 3);

    // The operator drags from (8, 4) up to (3, 2): the current cell is where the drag ends,
    // the opposite corner where it began.
    QAbstractItemModel* model = grid.view()->model();
    // The press makes model (7, 3) the anchor. The current index then moves to (2, 1) without
    // touching the selection, and the selection becomes the rectangle between the two points, as
    // an upward drag leaves it.
    selection->setCurrentIndex(model->index(7, 3), QItemSelectionModel::ClearAndSelect);
    selection->setCurrentIndex(model->index(2, 1), QItemSelectionModel::NoUpdate);
    selection->select(QItemSelection(model->index(2, 1), model->index(7, 3)),
                      QItemSelectionModel::ClearAndSelect);
    // Model (2, 1) and (7, 3) map back to grid (3, 2) and (8, 4).
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.RowSel(), 8);
    EXPECT_EQ(grid.ColSel(), 4);

    // Shrinking the grid keeps the current cell inside it.
    grid.setRows(4);
    // Only rows 0 to 3 remain, so both Row and RowSel must be at most 3.
    EXPECT_LE(grid.Row(), 3);
    EXPECT_LE(grid.RowSel(), 3);
}

TEST(RecordGrid, ScrollsToATopRowAndTellsWhetherARowIsInView) {
    RecordGrid grid;
    grid.resize(300, 200);
    grid.show();
    grid.setCols(3);
    grid.setRows(1);
    for (int i = 1; i <= 200; ++i)
        grid.AddItem(QString("r%1\tx\ty").arg(i));
    QApplication::processEvents();
    // Row 0 is the heading row, shown as the header above the scrolled area.
    EXPECT_TRUE(grid.RowIsVisible(0));
    EXPECT_TRUE(grid.RowIsVisible(1));
    EXPECT_FALSE(grid.RowIsVisible(150));

    int scrolled = 0;
    QObject::connect(&grid, &RecordGrid::Scroll, [&] { ++scrolled; });
    grid.setTopRow(150);
    EXPECT_EQ(grid.TopRow(), 150);
    EXPECT_TRUE(grid.RowIsVisible(150));
    EXPECT_FALSE(grid.RowIsVisible(1));
    // Scroll must come at least once, and the exact count is left open.
    EXPECT_GE(scrolled, 1);
    // The top row sits right under the heading row.
    EXPECT_EQ(grid.RowPos(150), grid.RowPos(0) + grid.RowHeight(0));
    EXPECT_LT(grid.ColPos(0), grid.ColPos(1));
    // Each column starts where the one before it ends.
    EXPECT_EQ(grid.ColPos(2), grid.ColPos(1) + grid.ColWidth(1));

    // A hidden row is never in view.
    grid.setRowHeight(151, 0);
    EXPECT_FALSE(grid.RowIsVisible(151));
}

TEST(RecordGrid, ReportsClicksAndMouseUps) {
    RecordGrid grid;
    grid.resize(300, 200);
    grid.show();
    grid.setRows(5);
    grid.setCols(4);
    QApplication::processEvents();
    int clicks = 0, ups = 0;
    QObject::connect(&grid, &RecordGrid::Click, [&] { ++clicks; });
    QObject::connect(&grid, &RecordGrid::MouseUp, [&] { ++ups; });
    QWidget* viewport = grid.view()->viewport();
    // Model index (2, 1) is grid cell (3, 2), which the click must make current.
    const QPoint at = grid.view()->visualRect(grid.view()->model()->index(2, 1)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // A press and release sent straight to the viewport are enough to give one Click and one
    // MouseUp.
    QApplication::sendEvent(viewport, &press);
    QApplication::sendEvent(viewport, &release);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Col(), 2);
}

TEST(RecordGrid, TellsTheViewOfManyCellChangesAtOnceAtTheNextPassOfTheEventLoop) {
    RecordGrid grid;
    grid.setCols(3);
    grid.setRows(1001);
    QAbstractItemModel* model = grid.view()->model();
    int cellNotices = 0, headingNotices = 0;
    QObject::connect(model, &QAbstractItemModel::dataChanged, [&] { ++cellNotices; });
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, [&] { ++headingNotices; });
    // A thousand and one rows get three cells and a height each, and no dataChanged may arrive
    // while the loop runs.
    for (int r = 0; r <= 1000; ++r) {
        for (int c = 0; c < 3; ++c)
            grid.setTextMatrix(r, c, QString::number(r * c));
        // Row 0 keeps its height, and every row after it is hidden.
        grid.setRowHeight(r, r > 0 ? 0 : grid.RowHeight(0));
    }
    EXPECT_EQ(cellNotices, 0);
    EXPECT_EQ(model->index(999, 1).data().toString(), "2000") << "the texts are there at once";
    EXPECT_TRUE(grid.view()->isRowHidden(999)) << "and so are the row sizes";
    QApplication::processEvents();
    // One pass of the event loop brings one dataChanged for all the cells written.
    EXPECT_EQ(cellNotices, 1);
    EXPECT_EQ(headingNotices, 2); // the heading row and the heading column
    // Updates of the vertical header are enabled once the pass is over.
    EXPECT_TRUE(grid.view()->verticalHeader()->updatesEnabled());
}

// Fitted, each column holds its heading and its widest cell whole, the heading column
// included; a column whose text is wider than the bound stops there, a hidden column stays
// hidden, and the operator can still drag a column wider or narrower.
TEST(RecordGrid, FitsColumnsToHeadingsAndCellsWithinABound) {
    RecordGrid grid;
    grid.setCols(5);
    grid.setRows(1);
    const QStringList headings = {"Date", "Time", "Mass Concentration", "Remark", "Hidden"};
    for (int c = 0; c < 5; ++c)
        grid.setTextMatrix(0, c, headings[c]);
    const QString longRemark(300, u'x');
    // The 300-character remark is wider than the bound, so column 3 stops at the bound.
    grid.AddItem("12/19/2026\t23:59:59\t1.5\t" + longRemark + "\tsecret");
    // Many records: the last one is measured too.
    for (int i = 0; i < 5000; ++i)
        grid.AddItem("1/1/2026\t1:00:00\t2.5\tok\tsecret");
    // The last record holds the widest text of column 0, so measuring must reach the end of all
    // 5002 records.
    grid.AddItem("12/31/2026 11:59:59 PM\t1:00:00\t2.5\tok\tsecret");
    // Width 0 hides column 4, and fitting must leave it hidden.
    grid.setColWidth(4, 0);

    // The bound is the width of 26 zeros, as TextWidth measures it in the grid's font.
    const int bound = grid.TextWidth(QString(26, u'0'));
    grid.fitColumnWidths(bound);
    QTableView* view = grid.view();
    // A fitted width is at least 6 pixels wider than its text. The heading column's width is the
    // width of the vertical header.
    EXPECT_GE(grid.ColWidth(0), grid.TextWidth("12/31/2026 11:59:59 PM") + 6);
    EXPECT_EQ(view->verticalHeader()->width(), grid.ColWidth(0));
    EXPECT_GE(grid.ColWidth(1), grid.TextWidth("23:59:59") + 6);
    EXPECT_GE(grid.ColWidth(2), grid.TextWidth("Mass Concentration") + 6);
    EXPECT_LT(grid.ColWidth(2), bound);
    EXPECT_EQ(grid.ColWidth(3), bound);
    EXPECT_EQ(grid.ColWidth(4), 0);
    // Grid column 4 is view column 3.
    EXPECT_TRUE(view->isColumnHidden(3));
    for (int c = 1; c < 4; ++c)
        EXPECT_EQ(view->columnWidth(c - 1), grid.ColWidth(c)) << c;

    // The operator drags a column's edge.
    const int wider = grid.ColWidth(1) + 40;
    // The header's sections stay interactive after the fit, so resizing view column 0 changes the
    // width of grid column 1.
    EXPECT_EQ(view->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    view->horizontalHeader()->resizeSection(0, wider);
    EXPECT_EQ(grid.ColWidth(1), wider);
}
