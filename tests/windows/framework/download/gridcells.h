#pragma once

// What a record grid shows, and the records it shows them from, for comparing grids in tests.
#include "platform/grid/recordgrid.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace talvex::testing {

// One row of a grid, as wide as the grid.
inline QStringList cellsOfRow(const platform::RecordGrid& grid, int row) {
    QStringList cells;
    for (int c = 0; c < grid.Cols(); ++c)
        cells << grid.TextMatrix(row, c);
    return cells;
}

// Every row of a grid from `firstRow` on (the names row is row 0), as wide as the grid.
inline QList<QStringList> cellsOf(const platform::RecordGrid& grid, int firstRow = 0) {
    QList<QStringList> rows;
    for (int r = firstRow; r < grid.Rows(); ++r)
        rows << cellsOfRow(grid, r);
    return rows;
}

// Comma-separated records split into their fields.
inline QList<QStringList> rowsOf(const QList<QByteArray>& records) {
    QList<QStringList> rows;
    for (const QByteArray& record : records)
        rows << QString::fromLatin1(record).split(QLatin1Char(','));
    return rows;
}

} // namespace talvex::testing
