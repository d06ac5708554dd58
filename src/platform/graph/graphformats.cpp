/*
 * Converts between QDateTime and day serials, turns the classic date-time codes into QDateTime
 * format strings, writes X and Y axis labels, and reads Y values from text. A date-time label goes
 * serial → QDateTime → qtDateTimeFormat → C-locale text. A number label chooses its decimals from
 * the codes, or from the label step when there are no codes, then trims zeros, pads integer digits
 * and drops the sign of a zero.
 */
#include "platform/graph/graphformats.h"

#include <QLocale>

#include <cmath>

namespace talvex::platform {

namespace {

constexpr qint64 kMsecsPerDay = 86'400'000;

QDate serialBase() {
    return {1899, 12, 30};
}

// How many times the character at `pos` repeats (case-insensitive).
int runLength(const QString& text, int pos) {
    // Letter case is ignored, so "Mmm" is one run of 3.
    const QChar c = text.at(pos).toLower();
    int end = pos + 1;
    while (end < text.size() && text.at(end).toLower() == c)
        ++end;
    return end - pos;
}

// Takes the lowercased code letter and its run length. An empty result marks a character that is
// not a code, which the caller keeps as literal text. Examples: a run of 5 'd' gives "dddd", 'y'
// with run 3 gives "yyyy", and 'n' becomes Qt's minute code "m".
QString qtCode(QChar code, int run) {
    switch (code.toLatin1()) {
    case 'd':
        return QString(qMin(run, 4), 'd');
    case 'm':
        return QString(qMin(run, 4), 'M');
    case 'y':
        return run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
    case 'h':
        return run == 1 ? QStringLiteral("H") : QStringLiteral("HH");
    case 'n':
        return run == 1 ? QStringLiteral("m") : QStringLiteral("mm");
    case 's':
        return run == 1 ? QStringLiteral("s") : QStringLiteral("ss");
    default:
        return {};
    }
}

// Removes trailing zero decimals down to `keep` decimals, and the point when none remain.
QString trimDecimals(QString text, int keep) {
    const int point = text.indexOf('.');
    if (point < 0)
        return text;
    int end = text.size();
    // Example: "1.500000" with keep 1 becomes "1.5", and "2.000000" with keep 0 becomes "2".
    while (end > point + 1 + keep && text.at(end - 1) == '0')
        --end;
    if (end == point + 1)
        end = point;
    text.truncate(end);
    return text;
}

} // namespace

double dateTimeSerial(const QDateTime& time) {
    const qint64 days = serialBase().daysTo(time.date());
    const double fraction = double(time.time().msecsSinceStartOfDay()) / double(kMsecsPerDay);
    // Before day zero the time moves further from zero: 29 December 1899 06:00 gives days -1 and
    // fraction 0.25, so the serial is -1.25.
    return days < 0 ? double(days) - fraction : double(days) + fraction;
}

QDateTime dateTimeFromSerial(double serial) {
    // Beyond the years QDate reads sensibly there is no date to show.
    if (!std::isfinite(serial) || std::fabs(serial) > 3.0e6)
        return {};
    double days = std::trunc(serial);
    qint64 msecs = std::llround(std::fabs(serial - days) * double(kMsecsPerDay));
    // Rounding can reach a whole day; 0.9999999999 rounds to 86 400 000 ms, so the result becomes
    // midnight of the next day further from zero.
    if (msecs >= kMsecsPerDay) {
        msecs -= kMsecsPerDay;
        days += serial < 0 ? -1 : 1;
    }
    // For a negative serial the fraction's size is the time of day: -1.25 truncates to -1 with 21
    // 600 000 ms, which is 06:00.
    return QDateTime(serialBase().addDays(qint64(days)), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

QString qtDateTimeFormat(const QString& codes) {
    QString format;
    QString literal;
    auto flushLiteral = [&] {
        if (literal.isEmpty())
            return;
        // Pending literal text is quoted, with apostrophes doubled, so Qt does not read its
        // letters as codes; "h:nn" becomes "H':'mm".
        format += '\'' + QString(literal).replace('\'', QStringLiteral("''")) + '\'';
        literal.clear();
    };
    for (int pos = 0; pos < codes.size();) {
        const QChar c = codes.at(pos).toLower();
        const int run = runLength(codes, pos);
        const QString code = qtCode(c, run);
        if (code.isEmpty()) {
            literal += codes.at(pos);
            ++pos;
            continue;
        }
        flushLiteral();
        format += code;
        pos += run;
    }
    flushLiteral();
    return format;
}

QString formatDateTimeLabel(double serial, const QString& codes) {
    const QDateTime time = dateTimeFromSerial(serial);
    if (!time.isValid())
        return {};
    // The C locale keeps month names and digits independent of the system locale.
    return QLocale::c().toString(time, qtDateTimeFormat(codes));
}

QString formatNumberLabel(double value, const QString& codes, double step) {
    if (!std::isfinite(value))
        return {};
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
    if (codes.isEmpty()) {
        maxDec = 6;
        if (std::isfinite(step) && step > 0)
            maxDec = qBound(0, int(std::ceil(-std::log10(step))) + 1, 12);
    } else {
        const int point = codes.indexOf('.');
        const QString integerPart = point < 0 ? codes : codes.left(point);
        const QString decimalPart = point < 0 ? QString() : codes.mid(point + 1);
        minInt = int(integerPart.count('0'));
        minDec = int(decimalPart.count('0'));
        // Example: "00.0##" gives minInt 2, minDec 1 and maxDec 3; a '#' before the point adds
        // nothing.
        maxDec = minDec + int(decimalPart.count('#'));
    }
    QString text = trimDecimals(QString::number(value, 'f', maxDec), minDec);
    const bool negative = text.startsWith('-');
    if (negative)
        text.remove(0, 1);
    const int intDigits = text.indexOf('.') < 0 ? int(text.size()) : int(text.indexOf('.'));
    if (intDigits < minInt)
        text.prepend(QString(minInt - intDigits, '0'));
    // A value that rounds to zero has no sign.
    const bool zero = text.count('0') + text.count('.') == text.size();
    return negative && !zero ? '-' + text : text;
}

bool graphNumber(const QString& text, double* value) {
    QLocale c = QLocale::c();
    // Group separators are refused, so "1,000" is not read as 1000.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double number = c.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(number))
        return false;
    *value = number;
    return true;
}

} // namespace talvex::platform
