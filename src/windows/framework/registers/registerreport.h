#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The register report that ID_RSave writes: one line per shown row of the register grid,
// header row first, in Windows-1252 with CR LF line ends.
namespace talvex::windows {

enum class RegisterReportLayout {
    // Each cell padded with blanks to the end of its 20-character column.
    FixedColumns,
    // Each cell followed by a tab, the last cell too; nothing else added.
    TabAfterCell,
};

struct RegisterReport {
    static constexpr int ColumnWidth = 20;

    RegisterReportLayout layout = RegisterReportLayout::FixedColumns;

    // The layout of a model's window: only the 3315 writes tabs.
    static RegisterReport forModel(const QString& model);

    // One line, without its ending. In fixed columns a cell longer than its column is kept
    // whole and the next cell follows at once; later cells still pad to their own column end,
    // so only the line with the long cell loses the alignment.
    QString line(const QStringList& cells) const;

    // The whole file from the shown rows (the caller leaves out the hidden ones).
    QByteArray RegisterReportFile(const QList<QStringList>& shownRows) const;
};

} // namespace talvex::windows
