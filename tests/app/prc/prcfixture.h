#pragma once

#include "app/prcreader.h"
#include "platform/programfolder.h"
#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace talvex::testing {

// The register list and grid as plain data, so that the readers run without widgets.
class MemoryList final : public app::PrcRegisterList {
public:
    // Counting clears lets a test check that each read empties the list exactly once, even when
    // the read then fails.
    void clear() override {
        items.clear();
        ++clears;
    }
    void addItem(const QString& text) override { items << text; }
    int count() const override { return static_cast<int>(items.size()); }
    QString itemText(int index) const override { return items.value(index); }

    QStringList items;
    int clears = 0;
};

class MemoryGrid final : public app::PrcRegisterGrid {
public:
    // 500 rows is the mark of an untouched grid; a successful read sets the row count to one
    // heading row plus one per register.
    MemoryGrid() { setRows(500); }
    int rows() const override { return rowCount; }
    int cols() const override { return colCount; }
    void setRows(int rows) override {
        rowCount = rows;
        // Growing fills the new rows with height 20, and shrinking drops the trailing heights, so
        // heights always has one entry per row.
        heights.resize(static_cast<size_t>(rows), 20);
    }
    QString textMatrix(int row, int col) const override { return cells.value({row, col}); }
    void setTextMatrix(int row, int col, const QString& text) override {
        // An out-of-range write fails the test but is still stored, so the failure names the cell
        // instead of crashing.
        EXPECT_TRUE(row >= 0 && row < rowCount && col >= 0 && col < colCount) << row << "," << col;
        cells[{row, col}] = text;
    }
    // at() throws for a row outside heights, so a reader that sizes a row it never created is
    // caught.
    void setRowHeight(int row, int height) override { heights.at(static_cast<size_t>(row)) = height; }
    // An unset column reads as 1000, so a column the reader never sized cannot pass for one it set
    // to a small width.
    int colWidth(int col) const override { return widths.value(col, 1000); }
    void setColWidth(int col, int width) override { widths[col] = width; }
    // Any measure will do as long as it is the grid's: 7 units a character, 11 for "W".
    int textWidth(const QString& text) const override {
        ++measured;
        // For example "NameW" is 5 characters with one W: 7 × 5 + 4 = 39.
        return static_cast<int>(7 * text.size() + 4 * text.count(u'W'));
    }

    int rowCount = 0;
    int colCount = 3;
    QMap<std::pair<int, int>, QString> cells;
    std::vector<int> heights;
    QMap<int, int> widths;
    mutable int measured = 0;
};

// Writes a file of the program folder from lines joined with `ending` (Windows-1252).
inline QString writeProgramFile(const QString& name, const QStringList& lines,
                                const QByteArray& ending = "\r\n") {
    QByteArray bytes;
    // Every line, the last included, is followed by `ending`, so the file always ends with a line
    // break unless `lines` is empty.
    for (const QString& line : lines)
        bytes += platform::toAnsi(line) + ending;
    const QString path = platform::programFile(name);
    QFile file(path);
    // Truncate makes a shorter rewrite of the same name replace the earlier content completely.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

inline QString writeProgramBytes(const QString& name, const QByteArray& bytes) {
    const QString path = platform::programFile(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

// Removes everything from the program folder (tests of one process share it).
inline void emptyProgramFolder() {
    QDir folder(platform::programFolder());
    for (const QFileInfo& entry :
         folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // Real folders are removed with their contents; a symlink to a folder is removed as an
        // entry, so its target is left alone.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            folder.remove(entry.fileName());
    }
}

// A section: opener, entries, closer.
inline QStringList section(const QString& name, const QStringList& entries) {
    // For example section("PRC List", {"A"}) gives "[PRC List]", "A", "[End PRC List]".
    return QStringList{"[" + name + "]"} + entries + QStringList{"[End " + name + "]"};
}

inline QStringList prcList(const QStringList& names) {
    return section("PRC List", names);
}

} // namespace talvex::testing
