/*
 * Maps the download engine's grid calls onto a list of record grids. Each method first resolves
 * the index through at(), so an index out of range or a null entry makes setters do nothing and
 * getters return zero or nothing. Rows are added below the header row, and record counts and
 * last-row reads skip row 0.
 */
#include "windows/framework/download/recordgridtarget.h"

#include "platform/grid/recordgrid.h"

#include <algorithm>

namespace talvex::windows {

platform::RecordGrid* RecordGridTarget::at(int grid) const {
    // Any index outside the list, negative included, gives null.
    return grid >= 0 && grid < m_grids.size() ? m_grids[grid] : nullptr;
}

void RecordGridTarget::cut(int grid) {
    if (platform::RecordGrid* g = at(grid)) {
        g->setRows(1);
        g->setCols(2);
    }
}

int RecordGridTarget::columnCount(int grid) const {
    const platform::RecordGrid* g = at(grid);
    return g ? g->Cols() : 0;
}

void RecordGridTarget::setColumnCount(int grid, int columns) {
    if (platform::RecordGrid* g = at(grid))
        g->setCols(columns);
}

void RecordGridTarget::addRow(int grid, const QStringList& cells) {
    platform::RecordGrid* g = at(grid);
    if (!g)
        return;
    // A row goes in whole unless a field holds a Tab, which would split its cell.
    const bool tabInside = std::any_of(cells.begin(), cells.end(),
                                       [](const QString& cell) { return cell.contains(QLatin1Char('\t')); });
    if (!tabInside) {
        g->AddItem(cells.join(QLatin1Char('\t')));
        return;
    }
    // With a Tab inside, an empty row is added and each cell is set by position; cells beyond the
    // grid's column count are dropped.
    g->AddItem(QString());
    const int row = g->Rows() - 1;
    for (int c = 0; c < cells.size() && c < g->Cols(); ++c)
        g->setTextMatrix(row, c, cells[c]);
}

int RecordGridTarget::recordRows(int grid) const {
    const platform::RecordGrid* g = at(grid);
    // qMax keeps a grid with no rows at all from giving -1.
    return g ? qMax(0, g->Rows() - 1) : 0;
}

QList<QStringList> RecordGridTarget::lastRows(int grid, int count) const {
    QList<QStringList> rows;
    const platform::RecordGrid* g = at(grid);
    if (!g)
        return rows;
    // Starts no earlier than row 1, so the header row never comes back; for example, with 5 rows
    // and count 3, rows 2, 3 and 4 are returned.
    for (int r = qMax(1, g->Rows() - count); r < g->Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < g->Cols(); ++c)
            cells << g->TextMatrix(r, c);
        rows << cells;
    }
    return rows;
}

void RecordGridTarget::refresh(int grid) {
    if (platform::RecordGrid* g = at(grid))
        g->Refresh();
}

} // namespace talvex::windows
