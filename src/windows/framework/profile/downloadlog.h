#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace talvex::windows {

// The download log's file name in the program folder; every window appends to the one file.
inline const QString kDownloadLogName = QStringLiteral("Download.Log");

// One report block of the download log, as the bytes appended to the file: the header
// "[<date-time> Download Report for <caption>]", the report lines, the end line
// "[End Download Report for <caption>]" and one empty line; Windows-1252, each line ended
// by CR LF. Control characters of the caption and the lines are left out.
QByteArray downloadLogBlock(const QDateTime& now, const QString& caption, const QStringList& reportLines);

} // namespace talvex::windows
