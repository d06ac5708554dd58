#pragma once

// The download log as tests compare it: its blocks built from their lines, and the file read
// back with the date and time of every block header left out.
#include "platform/programfolder.h"
#include "support/testenv.h"
#include "windows/framework/profile/downloadlog.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

namespace talvex::testing {

// One report block of `caption` holding `lines`, its header without date and time.
inline QByteArray logBlock(const QString& caption, const QStringList& lines) {
    QByteArray body = ("[Download Report for " + caption + "]\r\n").toLatin1();
    for (const QString& line : lines)
        body += line.toLatin1() + "\r\n";
    return body + ("[End Download Report for " + caption + "]\r\n\r\n").toLatin1();
}

// The download log in the program folder with the date and time of every block header left out.
inline QByteArray logWithoutTimes() {
    QString text = QString::fromLatin1(readFileBytes(platform::programFile(windows::kDownloadLogName)));
    static const QRegularExpression header(QStringLiteral("^\\[\\d[^\\r\\n]*? Download Report for "),
                                           QRegularExpression::MultilineOption);
    return text.replace(header, QStringLiteral("[Download Report for ")).toLatin1();
}

} // namespace talvex::testing
