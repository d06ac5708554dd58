// Generated store records: the pattern is taken apart once, then each record is written by
// appending its pieces, so that a hundred thousand records cost little more than their bytes.
#include "aksim/aksim.h"

#include <QDate>
#include <QTime>

namespace aksim {

namespace {

// One parsed part of a pattern. Text carries literal bytes, while the other kinds produce their
// value anew for each record.
struct Piece {
    enum Kind { Text, Index, Date, Time, Sequence } kind = Text;
    QByteArray text;
    int width = 0; // Index: zero-padding; Sequence: number of fields
};

// Splits the pattern left to right into literal and placeholder pieces. For example
// "R{i:3};{seq:2}" gives Text "R", Index of width 3, Text ";" and Sequence of 2. It fails on an
// unclosed '{', on a number outside 1 .. 1000, or on an unknown name. {date} and {time} must have
// no number, {seq} must have one, and plain {i} gets width 0, meaning no padding. A '}' with no
// '{' before it stays literal text.
bool parsePattern(const QByteArray& pattern, QList<Piece>* pieces, QString* error) {
    qsizetype pos = 0;
    while (pos < pattern.size()) {
        const qsizetype open = pattern.indexOf('{', pos);
        if (open < 0) {
            pieces->append({Piece::Text, pattern.mid(pos), 0});
            break;
        }
        if (open > pos)
            pieces->append({Piece::Text, pattern.mid(pos, open - pos), 0});
        const qsizetype close = pattern.indexOf('}', open);
        if (close < 0) {
            *error = QStringLiteral("unclosed { in the pattern");
            return false;
        }
        const QByteArray token = pattern.mid(open + 1, close - open - 1);
        const qsizetype colon = token.indexOf(':');
        const QByteArray name = colon < 0 ? token : token.left(colon);
        int number = 0;
        if (colon >= 0) {
            bool ok = false;
            number = token.mid(colon + 1).toInt(&ok);
            if (!ok || number < 1 || number > 1000) {
                *error = QStringLiteral("bad number in {%1}").arg(QString::fromLatin1(token));
                return false;
            }
        }
        if (name == "i")
            pieces->append({Piece::Index, {}, number});
        else if (name == "date" && colon < 0)
            pieces->append({Piece::Date, {}, 0});
        else if (name == "time" && colon < 0)
            pieces->append({Piece::Time, {}, 0});
        else if (name == "seq" && colon >= 0)
            pieces->append({Piece::Sequence, {}, number});
        else {
            *error = QStringLiteral("unknown {%1} in the pattern").arg(QString::fromLatin1(token));
            return false;
        }
        pos = close + 1;
    }
    return true;
}

// Zeros are added only when the number is shorter than the width, and a longer number is never
// cut. Padding 7 to width 2 gives "07", while padding 2026 to width 2 stays "2026".
void appendPadded(QByteArray& out, qint64 value, int width) {
    const QByteArray digits = QByteArray::number(value);
    if (digits.size() < width)
        out.append(width - digits.size(), '0');
    out += digits;
}

} // namespace

QList<QByteArray> generateRecords(const RecordGenerator& g, QString* error) {
    QString problem;
    QList<Piece> pieces;
    // Plain calendar arithmetic: no time zone, so no day is skipped or doubled.
    const QList<QByteArray> startParts = g.start.split(' ');
    const QDate startDate = startParts.size() == 2 ? QDate::fromString(QString::fromLatin1(startParts.at(0)),
                                                                       QStringLiteral("MM/dd/yyyy"))
                                                   : QDate();
    const QTime startTime = startParts.size() == 2 ? QTime::fromString(QString::fromLatin1(startParts.at(1)),
                                                                       QStringLiteral("hh:mm:ss"))
                                                   : QTime();
    // The start is checked only after the pattern parsed, so a pattern error is the one reported.
    if (parsePattern(g.pattern, &pieces, &problem) && (!startDate.isValid() || !startTime.isValid()))
        problem = QStringLiteral("start must be MM/dd/yyyy hh:mm:ss");
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return {};
    }
    QList<QByteArray> records;
    records.reserve(g.count);
    // Record i's moment is the start's second of the day plus i * stepSeconds. It is split into
    // whole days after the start date and a second within that day.
    const qint64 startSeconds = startTime.msecsSinceStartOfDay() / 1000;
    for (qint64 i = 0; i < g.count; ++i) {
        const qint64 seconds = startSeconds + i * g.stepSeconds;
        // Floor division keeps secondOfDay in 0 .. 86399 for negative steps as well. At seconds =
        // -1, dayOffset is -1 and the time is 23:59:59 of the day before. At 90000, dayOffset is 1
        // and the time is 01:00:00.
        const qint64 dayOffset = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
        const qint64 secondOfDay = seconds - dayOffset * 86400;
        QByteArray record;
        for (const Piece& p : pieces) {
            switch (p.kind) {
            case Piece::Text:
                record += p.text;
                break;
            case Piece::Index:
                // The value is i + first. With first = 100 and i = 0, {i} writes "100" and {i:5}
                // writes "00100".
                appendPadded(record, i + g.first, p.width);
                break;
            case Piece::Date: {
                // addDays moves through real calendar days, so month ends, year ends and leap days
                // come out right.
                const QDate date = startDate.addDays(dayOffset);
                appendPadded(record, date.month(), 2);
                record += '/';
                appendPadded(record, date.day(), 2);
                record += '/';
                appendPadded(record, date.year(), 4);
                break;
            }
            case Piece::Time:
                appendPadded(record, secondOfDay / 3600, 2);
                record += ':';
                appendPadded(record, secondOfDay / 60 % 60, 2);
                record += ':';
                appendPadded(record, secondOfDay % 60, 2);
                break;
            case Piece::Sequence:
                // Each record takes the next K numbers. With K = 3, record 2 writes "7,8,9".
                for (int k = 1; k <= p.width; ++k) {
                    if (k > 1)
                        record += ',';
                    record += QByteArray::number(i * p.width + k);
                }
                break;
            }
        }
        records.append(record);
    }
    return records;
}

} // namespace aksim
