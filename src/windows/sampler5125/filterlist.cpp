/*
 * Converts between the sampler's register values and the text of the filter grid, lays out the
 * grid's defaults, and reads and writes the filter list file. The value helpers come in pairs,
 * typeFromValue with typeToValue and blankFromValue with blankToValue. Saving runs grid to rows to
 * bytes; loading runs bytes to a parse, which is then laid onto the grid. Optional cells mark what
 * a row or line does not reach.
 */
#include "windows/sampler5125/filterlist.h"

#include "platform/grid/recordgrid.h"
#include "platform/text.h"

#include <QLocale>

#include <cmath>

namespace talvex::windows::sampler5125 {

namespace {

std::optional<double> number(const QString& text) {
    bool ok = false;
    // The C locale reads a point as the decimal separator whatever the system locale; empty or
    // non-numeric text gives nullopt.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

std::optional<QString> typeFromValue(const QString& value) {
    const std::optional<double> n = number(value);
    if (!n)
        return std::nullopt;
    // Rounded, then offset by 64: "1" and "1.4" both give 65. Values below -64 or above 191 fall
    // outside 0 to 255 and leave the cell as it is.
    const long code = std::lround(*n) + 64;
    if (code < 0 || code > 255)
        return std::nullopt;
    return QString(platform::ansiChar(int(code)));
}

QString blankFromValue(const QString& value) {
    const std::optional<double> n = number(value);
    // Any number but zero gives "Yes"; text that is not a number counts as "No".
    return n && *n != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString trimmedLeft(const QString& text) {
    qsizetype start = 0;
    // Only spaces are dropped; a leading tab stays.
    while (start < text.size() && text.at(start) == QLatin1Char(' '))
        ++start;
    return text.mid(start);
}

std::optional<int> typeToValue(const QString& cell) {
    if (cell.isEmpty())
        return std::nullopt;
    // Only the first character counts, less 64, so "A" gives 1.
    return platform::ansiCode(cell.at(0)) - 64;
}

QString blankToValue(const QString& cell) {
    // Only the exact text "No" sends 0; "Yes", an empty cell or any other text sends 1.
    return cell == QLatin1String("No") ? QStringLiteral("0") : QStringLiteral("1");
}

bool holdsControlCharacter(const QString& text) {
    for (const QChar ch : text)
        if (ch.unicode() < 32)
            return true;
    return false;
}

void layOutSequentialGrid(platform::RecordGrid& grid) {
    grid.setRows(kGridRows);
    grid.setCols(5);
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    // Row 0 holds the headings, so positions run 1 to 32; rows 17 to 32 get height 0 and stay
    // hidden.
    for (int i = 1; i < kGridRows; ++i) {
        grid.setTextMatrix(i, 0, QStringLiteral(" ") + QString::number(i));
        grid.setTextMatrix(i, 1, QStringLiteral("A"));
        grid.setTextMatrix(i, 2, QStringLiteral("0000000"));
        grid.setTextMatrix(i, 3, QStringLiteral("000000"));
        grid.setTextMatrix(i, 4, QStringLiteral("No"));
        if (i > kBlankFlags)
            grid.setRowHeight(i, 0);
    }
    const QStringList headings{QStringLiteral("Type"), QStringLiteral("Filt ID"),
                               QStringLiteral("Cassette ID"), QStringLiteral("Blank")};
    for (int c = 0; c < headings.size(); ++c)
        grid.setTextMatrix(0, c + 1, headings.at(c));
}

QByteArray writeFilterListFile(const QList<FilterListRow>& rows) {
    QStringList lines{kFilterListTitle};
    for (const FilterListRow& row : rows) {
        QString line;
        // Every field, the last included, ends in a comma; a row of nullopt gives an empty line.
        if (row)
            for (const QString& field : *row)
                line += field + QLatin1Char(',');
        lines << line;
    }
    return platform::joinAnsiLines(lines);
}

FilterListParse parseFilterListFile(const QByteArray& bytes) {
    FilterListParse parse;
    const QStringList lines = platform::splitAnsiLines(platform::fromAnsi(bytes));
    // An empty file or any other first line leaves accepted false and no rows.
    if (lines.isEmpty() || lines.first() != kFilterListTitle)
        return parse;
    parse.accepted = true;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString& line = lines.at(n);
        FilterListLine cells;
        qsizetype start = 0;
        for (auto& cell : cells) {
            // For "A,0000001,000002,No," the four cells fill in order; text after the last comma
            // is dropped.
            const qsizetype comma = line.indexOf(QLatin1Char(','), start);
            if (comma < 0) {
                // A short line: the cell stays and the next field is sought from the start.
                start = 0;
                continue;
            }
            cell = line.mid(start, comma - start);
            start = comma + 1;
        }
        parse.rows << cells;
    }
    return parse;
}

QList<FilterListRow> filterGridRows(const platform::RecordGrid& grid, int rows) {
    QList<FilterListRow> out;
    for (int r = 1; r <= rows; ++r) {
        // A row the grid lacks still yields an entry, so the list holds exactly `rows` entries.
        if (r < grid.Rows())
            out << std::array<QString, 4>{grid.TextMatrix(r, 1), grid.TextMatrix(r, 2), grid.TextMatrix(r, 3),
                                          grid.TextMatrix(r, 4)};
        else
            out << std::nullopt;
    }
    return out;
}

void applyFilterList(platform::RecordGrid& grid, const FilterListParse& parse) {
    for (qsizetype n = 0; n < parse.rows.size(); ++n) {
        // Parsed line n goes to grid row n + 1, below the headings row.
        const int row = int(n) + 1;
        if (row >= grid.Rows())
            break;
        for (int c = 0; c < 4; ++c)
            if (const auto& text = parse.rows.at(n)[size_t(c)])
                grid.setTextMatrix(row, c + 1, *text);
    }
}

} // namespace talvex::windows::sampler5125
