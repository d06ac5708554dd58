/*
 * Builds the register report: forModel picks the layout from the model's profile, line lays out
 * one row's cells in that layout, and RegisterReportFile joins the lines through
 * platform::joinAnsiLines.
 */
#include "windows/framework/registers/registerreport.h"

#include "platform/text.h"

namespace talvex::windows {

RegisterReport RegisterReport::forModel(const QString& model) {
    const WindowProfile* profile = windowProfile(model);
    return {profile ? profile->graphs.registerReport : RegisterReportLayout::FixedColumns};
}

QString RegisterReport::line(const QStringList& cells) const {
    QString text;
    for (qsizetype c = 0; c < cells.size(); ++c) {
        text += cells[c];
        if (layout == RegisterReportLayout::TabAfterCell) {
            text += u'\t';
            continue;
        }
        // Column ends fall at multiples of 20. A 3-character first cell pads to 20, and the last
        // cell is padded as well.
        const qsizetype columnEnd = (c + 1) * ColumnWidth;
        if (text.size() < columnEnd)
            text += QString(columnEnd - text.size(), u' ');
    }
    return text;
}

QByteArray RegisterReport::RegisterReportFile(const QList<QStringList>& shownRows) const {
    QStringList lines;
    lines.reserve(shownRows.size());
    for (const QStringList& row : shownRows)
        lines << line(row);
    return platform::joinAnsiLines(lines);
}

} // namespace talvex::windows
