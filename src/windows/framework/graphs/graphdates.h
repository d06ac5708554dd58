#pragma once

#include "windows/framework/profile/windowprofile.h"

#include <QString>

#include <optional>

// The X values ID_Graph builds from the date and time cells of a record row. Cells come from
// the instrument or from a data file, so these are pure functions of the texts.
namespace talvex::windows {

// A calendar date as the records write it (month first: "12/09/2026", "12/9/26", also
// "12-09-2026" and "2026-12-09"), trimmed, as whole days of a date-time serial. Two-digit
// years 00-29 are 2000-2029, 30-99 are 1930-1999.
std::optional<double> readGraphDate(const QString& text);

// A time of day ("17:07:04", "17:07", "5:07:04 PM", "5:07 PM"), trimmed, as the fraction of
// a day.
std::optional<double> readGraphTime(const QString& text);

// The X serial of a row from its cells by the model's rule; nothing when a cell is no date
// or time. Not for TextColumn0, whose text goes to the graph unread.
std::optional<double> graphRowDateTime(GraphDateRule rule, const QString& column0, const QString& column1,
                                       const QString& column2);

// How the download graph reads an X value it is given as text (the 6610's): a number is a
// serial, otherwise a date with an optional time of day after a blank; nothing else.
std::optional<double> readGraphXText(const QString& text);

} // namespace talvex::windows
