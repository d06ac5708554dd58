#pragma once

#include "protocol/screens/screenoutcome.h"
#include "protocol/sondex_global.h"

#include <QList>
#include <QString>

#include <optional>

// Reading text screen replies: pure functions from the reply text to the rows and cursor
// values it carries. The text screen applies them.
namespace sondex::textreply {

struct Row {
    int row = 0;
    QString text;
};

// The rows a full screen or update reply sets, in reply order. A failed reply keeps the rows
// read before the failure (they are still filed, but the screen is not redrawn).
struct Rows {
    ScreenOutcome outcome;
    QList<Row> rows;
};

// Full screen: one record per row, ` n "<Cols characters>"`, rows 0, 1, 2, ...; the row
// length is the distance of the first two records, so a row may hold double quotes. More
// rows than `rows` fail.
SONDEX_EXPORT Rows readFullScreen(const QString& receiveBuffer, int rows);
// Update: records of the changed rows only, in any order; a row ends at its next double
// quote. A row outside 0 to rows - 1 fails.
SONDEX_EXPORT Rows readUpdate(const QString& receiveBuffer, int rows);

// The cursor values a cursor reply carries; each value is present once read, also when a
// later field fails.
struct Cursor {
    ScreenOutcome outcome;
    std::optional<bool> on;
    std::optional<bool> edit;
    std::optional<qint16> cx;
    std::optional<qint16> cy;
};

// Cursor: `frameText` is the reply between STX and ETX ("4CRSR 0 1 0 5 2"); a reply whose
// first field is not the station and "CRSR" is foreign.
SONDEX_EXPORT Cursor readCursor(const QString& frameText, int stationNumber);

} // namespace sondex::textreply
