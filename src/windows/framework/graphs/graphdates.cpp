/*
 * Converts the date and time texts of record rows into date-time serials for the download graph's
 * X axis. readGraphDate gives whole days since kSerialZero and readGraphTime a fraction of a day.
 * graphRowDateTime picks the date cell by the rule and always reads the time from column 1, while
 * readGraphXText accepts a number or a date with an optional time.
 */
#include "windows/framework/graphs/graphdates.h"

#include "platform/graph/graphformats.h"

#include <QDate>
#include <QRegularExpression>

namespace talvex::windows {

namespace {

// Serial day 0: a date two days later reads as 2.
const QDate kSerialZero(1899, 12, 30);

} // namespace

std::optional<double> readGraphDate(const QString& text) {
    static const QRegularExpression monthFirst(
        QStringLiteral("^(\\d{1,2})([/-])(\\d{1,2})\\2(\\d{2}|\\d{4})$"));
    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QString trimmed = text.trimmed();
    int year = 0;
    int month = 0;
    int day = 0;
    if (const QRegularExpressionMatch m = monthFirst.match(trimmed); m.hasMatch()) {
        // For example, "12/9/26" gives month 12, day 9 and year 26, which becomes 2026.
        month = m.captured(1).toInt();
        day = m.captured(3).toInt();
        year = m.captured(4).toInt();
        // Two-digit years: the records' era runs from 1930 to 2029.
        if (m.capturedLength(4) == 2)
            year += year < 30 ? 2000 : 1900;
    } else if (const QRegularExpressionMatch y = yearFirst.match(trimmed); y.hasMatch()) {
        year = y.captured(1).toInt();
        month = y.captured(2).toInt();
        day = y.captured(3).toInt();
    } else {
        return std::nullopt;
    }
    // QDate rejects impossible dates, such as month 13 or day 31 of a 30-day month.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return double(kSerialZero.daysTo(date));
}

std::optional<double> readGraphTime(const QString& text) {
    static const QRegularExpression clock(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*(AM|PM)?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = clock.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).toInt();
    const QString half = m.captured(4).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // 12 AM becomes 0, 12 PM stays 12, and 5 PM becomes 17.
        hour = hour % 12 + (half == u"PM" ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // For example, "17:07:04" is 61624 seconds, about 0.7132 of a day; missing seconds read as 0.
    return (hour * 3600 + minute * 60 + second) / 86400.0;
}

std::optional<double> graphRowDateTime(GraphDateRule rule, const QString& column0, const QString& column1,
                                       const QString& column2) {
    QString dateText;
    switch (rule) {
    case GraphDateRule::DateTime:
        dateText = column0;
        break;
    case GraphDateRule::InnerDateTime:
        // The 5120 windows write the date between two marks.
        if (column0.size() < 2)
            return std::nullopt;
        dateText = column0.mid(1, column0.size() - 2);
        break;
    case GraphDateRule::Column2DateTime:
        dateText = column2;
        break;
    case GraphDateRule::TextColumn0:
        return std::nullopt;
    }
    const std::optional<double> date = readGraphDate(dateText);
    const std::optional<double> time = readGraphTime(column1);
    if (!date || !time)
        return std::nullopt;
    return *date + *time;
}

std::optional<double> readGraphXText(const QString& text) {
    double serial = 0;
    if (platform::graphNumber(text, &serial))
        return serial;
    const QString trimmed = text.trimmed();
    // Only the first blank splits, so "12/09/2026 5:07 PM" gives the date part and "5:07 PM",
    // which readGraphTime accepts.
    const qsizetype blank = trimmed.indexOf(u' ');
    const std::optional<double> date = readGraphDate(blank < 0 ? trimmed : trimmed.left(blank));
    if (!date)
        return std::nullopt;
    if (blank < 0)
        return date;
    const std::optional<double> time = readGraphTime(trimmed.mid(blank + 1));
    if (!time)
        return std::nullopt;
    return *date + *time;
}

} // namespace talvex::windows
