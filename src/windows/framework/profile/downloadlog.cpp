#include "windows/framework/profile/downloadlog.h"

#include "platform/text.h"

namespace talvex::windows {

QByteArray downloadLogBlock(const QDateTime& now, const QString& caption, const QStringList& reportLines) {
    QStringList lines;
    lines << QStringLiteral("[") + platform::generalDateTime(now) + QStringLiteral(" Download Report for ") +
                 caption + QStringLiteral("]");
    lines << reportLines;
    lines << QStringLiteral("[End Download Report for ") + caption + QStringLiteral("]");
    lines << QString();
    return platform::joinAnsiLines(lines);
}

} // namespace talvex::windows
