#include "windows/sampler5125/filterlist.h"

#include "platform/grid/recordgrid.h"
#include "platform/text.h"
#include "windows/framework/instrumentlink.h"

#include <QLocale>

#include <cmath>

namespace talvex::windows::sampler5125 {

namespace {

const QString kReadError = QStringLiteral("Error receiving filter list ");
const QString kSendError = QStringLiteral("Error send filter list ");

std::optional<double> number(const QString& text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// A read pass over one column block: the cell written only after "OK".
// The blank flags' pass covers 16 positions on the budget of `budgetPositions`, and passes
// over a position while the control holds no register value at all.
bool readPass(InstrumentLink& link, int positions, int budgetPositions, int base,
              const std::function<void(int position, const QVariant& value)>& write,
              bool skipWithoutValue = false) {
    return budgetedPass(positions, 4 * budgetPositions, false, [&](int i) -> std::optional<Attempt> {
        const QString reply = link.AREG(base + i);
        const QVariant value = link.PRCValue();
        // The control has taken no register value yet: nothing to show for this flag.
        if (skipWithoutValue && (!value.isValid() || value.toString().isEmpty()))
            return Attempt::Done;
        if (reply != QLatin1String("OK"))
            return Attempt::Retry;
        write(i, value);
        return Attempt::Done;
    });
}

} // namespace

bool budgetedPass(int positions, int budget, bool testBeforeRequest,
                  const std::function<std::optional<Attempt>(int position)>& attempt) {
    int used = 0;
    for (int i = 1; i <= positions; ++i) {
        for (;;) {
            if (testBeforeRequest && used + 1 > budget)
                return false;
            const std::optional<Attempt> outcome = attempt(i);
            ++used;
            if (!outcome || (!testBeforeRequest && used > budget))
                return false;
            if (*outcome == Attempt::Done)
                break;
        }
    }
    return true;
}

std::optional<QString> typeFromValue(const QString& value) {
    const std::optional<double> n = number(value);
    if (!n)
        return std::nullopt;
    const long code = std::lround(*n) + 64;
    if (code < 0 || code > 255)
        return std::nullopt;
    return QString(platform::ansiChar(int(code)));
}

QString blankFromValue(const QString& value) {
    const std::optional<double> n = number(value);
    return n && *n != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString trimmedLeft(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char(' '))
        ++start;
    return text.mid(start);
}

std::optional<int> typeToValue(const QString& cell) {
    if (cell.isEmpty())
        return std::nullopt;
    return platform::ansiCode(cell.at(0)) - 64;
}

QString blankToValue(const QString& cell) {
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

FilterOutcome readSequentialFilterList(InstrumentLink& link, platform::RecordGrid& grid, int positions) {
    const auto setCell = [&grid](int row, int column, const QString& text) {
        if (row < grid.Rows())
            grid.setTextMatrix(row, column, text);
    };
    const bool ok = readPass(link, positions, positions, kTypeBase,
                             [&](int i, const QVariant& v) {
                                 if (const auto cell = typeFromValue(v.toString()))
                                     setCell(i, 1, *cell);
                             }) &&
                    readPass(link, positions, positions, kFilterIdBase,
                             [&](int i, const QVariant& v) { setCell(i, 2, trimmedLeft(v.toString())); }) &&
                    readPass(link, positions, positions, kCassetteIdBase,
                             [&](int i, const QVariant& v) { setCell(i, 3, trimmedLeft(v.toString())); }) &&
                    readPass(
                        link, kBlankFlags, positions, kBlankBase,
                        [&](int i, const QVariant& v) {
                            setCell(i, 4, blankFromValue(v.toString()));
                            setCell(i + kBlankFlags, 4, blankFromValue(v.toString()));
                        },
                        true);
    if (!ok)
        return {kReadError, false};
    return {QStringLiteral("Filter list retrieved "), true};
}

FilterOutcome sendSequentialFilterList(InstrumentLink& link, platform::RecordGrid& grid, int positions) {
    const auto cell = [&grid](int row, int column) {
        return row < grid.Rows() ? grid.TextMatrix(row, column) : QString();
    };
    const auto isOk = [](const QString& reply) {
        return reply == QLatin1String("OK") ? Attempt::Done : Attempt::Retry;
    };
    // Text cells go out as they are, unless a control character would reach the line.
    const auto textPass = [&](int base, int column) {
        return budgetedPass(positions, 4 * positions, false, [&](int i) -> std::optional<Attempt> {
            const QString text = cell(i, column);
            if (holdsControlCharacter(text))
                return std::nullopt;
            return isOk(link.EREG(base + i, text));
        });
    };
    const bool ok = budgetedPass(positions, 4 * positions, false,
                                 [&](int i) -> std::optional<Attempt> {
                                     const QString text = cell(i, 1);
                                     if (holdsControlCharacter(text))
                                         return std::nullopt;
                                     // An empty Type cell has no code: the position is passed over.
                                     const std::optional<int> value = typeToValue(text);
                                     if (!value)
                                         return Attempt::Done;
                                     return isOk(link.EREG(kTypeBase + i, *value));
                                 }) &&
                    textPass(kFilterIdBase, 2) && textPass(kCassetteIdBase, 3) &&
                    budgetedPass(kBlankFlags, 4 * positions, true, [&](int i) -> std::optional<Attempt> {
                        return isOk(link.EREG(kBlankBase + i, blankToValue(cell(i, 4))));
                    });
    if (!ok)
        return {kSendError, false};
    return {QStringLiteral("Filter list sent "), true};
}

QByteArray writeFilterListFile(const QList<FilterListRow>& rows) {
    QStringList lines{kFilterListTitle};
    for (const FilterListRow& row : rows) {
        QString line;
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
    if (lines.isEmpty() || lines.first() != kFilterListTitle)
        return parse;
    parse.accepted = true;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString& line = lines.at(n);
        FilterListLine cells;
        qsizetype start = 0;
        for (auto& cell : cells) {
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
        const int row = int(n) + 1;
        if (row >= grid.Rows())
            break;
        for (int c = 0; c < 4; ++c)
            if (const auto& text = parse.rows.at(n)[size_t(c)])
                grid.setTextMatrix(row, c + 1, *text);
    }
}

} // namespace talvex::windows::sampler5125
