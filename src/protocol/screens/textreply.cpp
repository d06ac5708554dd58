// Text screen replies read without a screen: the rows and the cursor they carry.
#include "protocol/screens/textreply.h"

#include "protocol/akconvert.h"

namespace sondex::textreply {

namespace {

constexpr QChar kQuote = u'"';

// Field `index` (from 0) of a cursor reply; a missing field is a subscript error.
const QString& cursorField(const QStringList& fields, qsizetype index) {
    if (index >= fields.size())
        throw SondexError(
            errSubscriptOutOfRange,
            QStringLiteral("Subscript out of range: cursor reply has %1 fields").arg(fields.size()));
    return fields[index];
}

// The row records start three characters before the first double quote (` 0 "`).
std::optional<QString> rowRecords(const QString& receiveBuffer, ErrorInfo* error) {
    const qsizetype quote = receiveBuffer.indexOf(kQuote);
    if (quote < 0) {
        *error = {errInvalidArgument,
                  QStringLiteral("Invalid procedure call or argument: screen reply holds no row")};
        return std::nullopt;
    }
    if (quote < 3) {
        *error = {errInvalidArgument,
                  QStringLiteral("Invalid procedure call or argument: no row number before the first row")};
        return std::nullopt;
    }
    return receiveBuffer.mid(quote - 3);
}

QString rowMarker(int row) {
    return QLatin1Char(' ') + QString::number(row) + QLatin1String(" \"");
}

Rows failed(Rows read, const ScreenOutcome& outcome) {
    read.outcome = outcome;
    return read;
}

} // namespace

Rows readFullScreen(const QString& receiveBuffer, int rows) {
    Rows read;
    ErrorInfo error;
    const std::optional<QString> records = rowRecords(receiveBuffer, &error);
    if (!records)
        return failed(read, ScreenOutcome::failed(error));
    const QString& s = *records;

    // Row markers ` n "` in row order; each search starts at the marker before it.
    QList<qsizetype> starts;
    qsizetype from = 0;
    for (int row = 0;; ++row) {
        const qsizetype at = s.indexOf(rowMarker(row), from);
        if (at < 0)
            break;
        starts.append(at);
        from = at;
    }
    if (starts.size() < 2)
        return failed(read,
                      ScreenOutcome::failed(
                          errSubscriptOutOfRange,
                          QStringLiteral("Subscript out of range: screen reply holds fewer than two rows")));
    const qsizetype length = starts[1] - starts[0] - rowMarker(0).size() - 1;
    if (length < 0)
        return failed(read,
                      ScreenOutcome::failed(
                          errInvalidArgument,
                          QStringLiteral("Invalid procedure call or argument: screen rows without text")));

    for (int row = 0; row < starts.size(); ++row) {
        if (row >= rows)
            return failed(
                read,
                ScreenOutcome::failed(
                    errSubscriptOutOfRange,
                    QStringLiteral("Subscript out of range: screen reply has more than %1 rows").arg(rows)));
        // The text follows the marker's quote; with numbers of two digits it starts one later.
        read.rows.append({row, s.mid(starts[row] + rowMarker(row).size(), length)});
    }
    return read;
}

Rows readUpdate(const QString& receiveBuffer, int rows) {
    Rows read;
    ErrorInfo error;
    const std::optional<QString> records = rowRecords(receiveBuffer, &error);
    if (!records)
        return failed(read, ScreenOutcome::failed(error));

    // Odd pieces are row texts; the piece before each holds its row number.
    const QStringList pieces = records->split(kQuote);
    for (qsizetype i = 1; i <= pieces.size() - 2; i += 2) {
        qint16 row = 0;
        try {
            row = convert::leadingInt16(pieces[i - 1]);
        } catch (const SondexError& e) {
            return failed(read, ScreenOutcome::failed(e.info()));
        }
        if (row < 0 || row >= rows)
            return failed(read, ScreenOutcome::failed(
                                    errSubscriptOutOfRange,
                                    QStringLiteral("Subscript out of range: screen update for row %1 of %2")
                                        .arg(row)
                                        .arg(rows)));
        read.rows.append({row, pieces[i]});
    }
    return read;
}

Cursor readCursor(const QString& frameText, int stationNumber) {
    Cursor read;
    const QString word = QString::number(stationNumber) + QLatin1String("CRSR");
    if (frameText.section(QLatin1Char(' '), 0, 0) != word) {
        read.outcome = ScreenOutcome::foreign();
        return read;
    }

    // Pairs of blanks become one blank, scanning once over the original length: a run of
    // three or more blanks is not fully reduced and leaves an empty field.
    QString reduced = frameText;
    const qsizetype length = reduced.size();
    for (qsizetype i = 0; i < length; ++i) {
        if (i + 1 < reduced.size() && reduced[i] == QLatin1Char(' ') && reduced[i + 1] == QLatin1Char(' '))
            reduced.remove(i, 1);
    }
    const QStringList fields = reduced.split(QLatin1Char(' '));

    // Each value is kept as soon as it is read; a later bad field does not undo it.
    read.outcome = ScreenOutcome::complete();
    try {
        read.outcome.replyStatus = convert::toInt32(cursorField(fields, 1));
        read.on = convert::variantToBool(cursorField(fields, 2));
        read.edit = convert::variantToBool(cursorField(fields, 3));
        read.cx = convert::toInt16(cursorField(fields, 4));
        read.cy = convert::toInt16(cursorField(fields, 5));
    } catch (const SondexError& e) {
        read.outcome.kind = ScreenOutcome::Kind::Failed;
        read.outcome.error = e.description();
        read.outcome.errorNumber = e.number();
    }
    return read;
}

} // namespace sondex::textreply
