#include "windows/framework/profile/downloadlog.h"

#include "platform/text.h"
#include "windows/framework/profile/windowprofile.h"

namespace talvex::windows {

QByteArray downloadLogBlock(const QDateTime& now, const QString& caption, const QStringList& reportLines) {
    // The caption and many report lines carry texts of the instrument; a line end among
    // them would forge lines of the log.
    const QString shownCaption = withoutControlCharacters(caption);
    QStringList lines;
    lines << QStringLiteral("[") + platform::generalDateTime(now) + QStringLiteral(" Download Report for ") +
                 shownCaption + QStringLiteral("]");
    for (const QString& line : reportLines)
        lines << withoutControlCharacters(line);
    lines << QStringLiteral("[End Download Report for ") + shownCaption + QStringLiteral("]");
    lines << QString();
    return platform::joinAnsiLines(lines);
}

} // namespace talvex::windows
