#pragma once

#include <QDateTime>
#include <QString>

// What the graph shows as text: the X axis carries date-time serials, the Y axis numbers,
// each with a label format written in the classic format codes.
namespace talvex::platform {

// Date-time serials: whole days since 30 December 1899, the time of day as the fraction
// (also before that day: -1.25 is 29 December 1899, 06:00). Local wall-clock time; no zone.
double dateTimeSerial(const QDateTime& time);
QDateTime dateTimeFromSerial(double serial);

// The classic date-time codes as a QDateTime format: d dd (day), m mm (month), mmm mmmm
// (month name), yy yyyy (year), h hh (hour 0-23), n nn (minutes), s ss (seconds); any
// other character stands for itself. "m" is always the month: minutes are "n".
QString qtDateTimeFormat(const QString& codes);

// `serial` as the X axis shows it with the label format `codes`.
QString formatDateTimeLabel(double serial, const QString& codes);

// `value` as the Y axis shows it. `codes` is a number format of "0" (a digit always
// written) and "#" (a digit written only where significant) with an optional "."; at least
// one integer digit is written, and a point with no decimals after it is left out, so
// ".######" writes 0.5 as "0.5", 2 as "2" and 1.23456789 as "1.234568". Empty `codes`
// chooses the decimals from `step`, the distance between two labels.
QString formatNumberLabel(double value, const QString& codes, double step);

// A Y value from a text the graph is given: trimmed, read in the C locale. False (and
// no value) when the text is not a finite number.
bool graphNumber(const QString& text, double* value);

} // namespace talvex::platform
