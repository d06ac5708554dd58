#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace talvex::platform {

// The cell texts of a grid, row by row. A row is one UTF-8 string with the byte 0xFF between
// its cells (a byte that UTF-8 never produces, so any text round-trips), and cells past the
// last one stored are empty: a row of twenty short fields costs one allocation, which keeps
// grids of a hundred thousand downloaded records small and quick to fill.
class GridCells {
public:
    int rowCount() const { return static_cast<int>(m_rows.size()); }

    // New rows are empty; rows past `rows` are dropped.
    void resizeRows(int rows);

    // Appends a row from text whose cells are separated by Tab; cells at column `cols` and
    // past it are dropped, cells the text lacks stay empty.
    void appendRow(const QString& tabbedCells, int cols);

    // Out-of-range cells read as empty; writes outside the rows are ignored.
    QString cell(int row, int col) const;
    void setCell(int row, int col, const QString& text);

    // Drops every cell at column `cols` and past it, in every row.
    void truncateColumns(int cols);

    // Empties every cell; the row count stays.
    void clearCells();

private:
    std::vector<QByteArray> m_rows;
};

} // namespace talvex::platform
