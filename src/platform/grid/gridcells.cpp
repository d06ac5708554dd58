/*
 * Stores the cell texts of a grid as one byte string per row, and finds cells by scanning for the
 * separator byte with memchr. Reading and writing both locate cell `col` by skipping `col`
 * separators from the row's start, so each access costs a scan of the bytes before that cell. A
 * write past the last stored cell first pads the row with empty cells.
 */
#include "platform/grid/gridcells.h"

#include <cstring>

namespace talvex::platform {

namespace {

constexpr char kSeparator = '\xFF';

// Byte offset of the start of cell `col` in `row`, or -1 when the row holds fewer cells.
qsizetype cellStart(const QByteArray& row, int col) {
    // Example: in the row a<sep>bc, column 1 starts at byte 2, and column 2 gives -1. Column 0
    // always starts at 0, even in an empty row.
    qsizetype pos = 0;
    const char* data = row.constData();
    const qsizetype size = row.size();
    for (int c = 0; c < col; ++c) {
        const void* hit = std::memchr(data + pos, kSeparator, static_cast<size_t>(size - pos));
        if (!hit)
            return -1;
        pos = static_cast<const char*>(hit) - data + 1;
    }
    return pos;
}

// A cell runs to the next separator, or to the end of the row for the last cell.
qsizetype cellEnd(const QByteArray& row, qsizetype start) {
    const char* data = row.constData();
    const void* hit = std::memchr(data + start, kSeparator, static_cast<size_t>(row.size() - start));
    return hit ? static_cast<const char*>(hit) - data : row.size();
}

} // namespace

void GridCells::resizeRows(int rows) {
    m_rows.resize(static_cast<size_t>(qMax(0, rows)));
}

// An empty text, or cols of 0 or less, stores an empty row, so every cell of that row reads as
// empty.
void GridCells::appendRow(const QString& tabbedCells, int cols) {
    QByteArray row;
    if (cols > 0 && !tabbedCells.isEmpty()) {
        row = tabbedCells.toUtf8();
        char* data = row.data();
        int cells = 1;
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (data[i] != '\t')
                continue;
            // Example with cols 2: "a\tb\tc" turns its first Tab into a separator and is cut at
            // the second Tab, keeping a and b.
            if (cells == cols) {
                row.truncate(i);
                break;
            }
            // Each kept Tab becomes the separator in place, so the byte length does not change.
            data[i] = kSeparator;
            ++cells;
        }
    }
    m_rows.push_back(std::move(row));
}

QString GridCells::cell(int row, int col) const {
    if (row < 0 || row >= rowCount() || col < 0)
        return {};
    const QByteArray& bytes = m_rows[static_cast<size_t>(row)];
    const qsizetype start = cellStart(bytes, col);
    if (start < 0)
        return {};
    const qsizetype end = cellEnd(bytes, start);
    return QString::fromUtf8(bytes.constData() + start, end - start);
}

void GridCells::setCell(int row, int col, const QString& text) {
    if (row < 0 || row >= rowCount() || col < 0)
        return;
    QByteArray& bytes = m_rows[static_cast<size_t>(row)];
    qsizetype start = cellStart(bytes, col);
    // Example: writing column 4 of a row that holds cells a and b counts 2 cells and appends 3
    // separators. The new cell then starts at the row's end.
    if (start < 0) {
        if (text.isEmpty())
            return; // the cell is empty already
        int have = 1;
        for (char ch : std::as_const(bytes))
            have += ch == kSeparator;
        bytes.append(QByteArray(col - have + 1, kSeparator));
        start = bytes.size();
    }
    const qsizetype end = cellEnd(bytes, start);
    bytes.replace(start, end - start, text.toUtf8());
}

void GridCells::truncateColumns(int cols) {
    for (QByteArray& bytes : m_rows) {
        if (cols <= 0) {
            bytes.clear();
            continue;
        }
        const qsizetype start = cellStart(bytes, cols);
        // start - 1 also drops the separator before the first dropped cell. start is at least 1
        // here, since cols > 0.
        if (start >= 0)
            bytes.truncate(start - 1);
    }
}

void GridCells::clearCells() {
    // The rows stay but lose their bytes, so the row count is kept.
    for (QByteArray& bytes : m_rows)
        bytes = QByteArray();
}

} // namespace talvex::platform
