#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QWidget>

#include <memory>

class QTableView;

namespace talvex::platform {

Q_DECLARE_LOGGING_CATEGORY(lcGrid)

// The grid of the instrument windows (register grid, record grids, filter grid): a table of
// text cells of which the first `FixedRows` rows and `FixedCols` columns are headings that
// the operator cannot select. Rows and columns count from 0 and include the fixed ones.
// A row of height 0 and a column of width 0 are hidden. Sizes are in pixels, the unit of
// `TextWidth`.
//
// Shown over a table view: the first fixed row is the view's column header and the first
// fixed column its row header, so both stay in place while the records scroll; further
// fixed rows and columns scroll with the cells and are drawn as headings.
//
// Out-of-range reads give an empty text or 0; out-of-range writes are ignored (and logged).
class RecordGrid : public QWidget {
    Q_OBJECT
public:
    explicit RecordGrid(QWidget* parent = nullptr);
    ~RecordGrid() override;

    int Rows() const;
    void setRows(int rows);
    int Cols() const;
    void setCols(int cols);
    int FixedRows() const;
    void setFixedRows(int rows);
    int FixedCols() const;
    void setFixedCols(int cols);

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);

    // Appends a row; Tab separates its cells. Cells beyond `Cols` are dropped, missing ones
    // stay empty.
    void AddItem(const QString& rowText);

    // Empties every cell, the fixed ones included; rows, columns and sizes stay.
    void Clear();

    // Repaints (at the next pass of the event loop).
    void Refresh();

    int RowHeight(int row) const;
    void setRowHeight(int row, int height);
    int ColWidth(int col) const;
    void setColWidth(int col, int width);

    // Width of `text` in the grid's font, in the units of `ColWidth`.
    int TextWidth(const QString& text) const;

    // Makes each shown column as wide as its heading and its widest cell need, at most
    // `widest`, so that one long cell does not push the other columns out of view. Hidden
    // columns (width 0) stay hidden; the operator can resize the columns afterwards. Of a
    // long grid an even spread of rows is measured.
    void fitColumnWidths(int widest);

    // The current cell and the opposite corner of the selection; the selection is the
    // rectangle between them, either corner may be the upper one. Setting `Row` or `Col`
    // collapses the selection onto the current cell.
    int Row() const;
    void setRow(int row);
    int Col() const;
    void setCol(int col);
    int RowSel() const;
    void setRowSel(int row);
    int ColSel() const;
    void setColSel(int col);

    // The first scrolling row shown at the top of the view; setting it scrolls.
    int TopRow() const;
    void setTopRow(int row);

    // Whether some part of `row` is in the view now.
    bool RowIsVisible(int row) const;

    // Top of `row` and left of `col` within this widget (for editors laid over a cell).
    int RowPos(int row) const;
    int ColPos(int col) const;

    // The table view that shows the grid (tests, focus and keyboard handling).
    QTableView* view() const;

Q_SIGNALS:
    // A mouse click on a cell or a heading.
    void Click();
    // A mouse button released over the cells.
    void MouseUp();
    // The view scrolled.
    void Scroll();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    friend class RecordGridModel;
};

} // namespace talvex::platform
