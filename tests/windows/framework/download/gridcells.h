#pragma once

// What a record grid shows, for comparing grids in tests.
#include "platform/grid/recordgrid.h"

#include <QList>
#include <QStringList>

namespace talvex::testing {

// Every row of a grid, its names row first, as wide as the grid.
inline QList<QStringList> cellsOf(const platform::RecordGrid& grid) {
    QList<QStringList> rows;
    for (int r = 0; r < grid.Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.Cols(); ++c)
            cells << grid.TextMatrix(r, c);
        rows << cells;
    }
    return rows;
}

} // namespace talvex::testing
