#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "windows/framework/profile/windowprofile.h"

// The register report that ID_RSave writes: one line per shown row of the register grid,
// header row first, in Windows-1252 with CR LF line ends.
namespace talvex::windows {

struct RegisterReport {
    static constexpr int ColumnWidth = 20;

    RegisterReportLayout layout = RegisterReportLayout::FixedColumns;

    // The layout of a model's window, from its profile (fixed columns for a model without one).
    static RegisterReport forModel(const QString& model);

    // One line, without its ending. In fixed columns a cell longer than its column is kept
    // whole and the next cell follows at once; later cells still pad to their own column end,
    // so only the line with the long cell loses the alignment.
    QString line(const QStringList& cells) const;

    // The whole file from the shown rows (the caller leaves out the hidden ones).
    QByteArray RegisterReportFile(const QList<QStringList>& shownRows) const;
};

} // namespace talvex::windows
