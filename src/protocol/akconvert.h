#pragma once

#include "protocol/sondex_global.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Conversions between the texts of requests and replies and the values of the control.
// Numbers are always read and written with "." as decimal point, whatever the locale.
namespace sondex::convert {

// Splits at every occurrence of `separator`; two separators in a row give an empty piece.
// An empty text has no pieces at all. With limit > 0 there are at most `limit` pieces, the
// last one holding the rest of the text, separators included.
SONDEX_EXPORT QStringList split(const QString& text, const QString& separator, int limit = -1);

// Leading and trailing blanks (code 32 only) removed.
SONDEX_EXPORT QString trimBlanks(const QString& text);
SONDEX_EXPORT QString trimTrailingBlanks(const QString& text);

// A whole text read as a decimal number: blanks around it, an optional sign, digits with an
// optional fraction and an optional exponent. Nothing else is a number.
SONDEX_EXPORT std::optional<double> parseNumber(const QString& text);

// A reply field read as a number, rounded half to even, that must fit the width; throws
// the type-mismatch error when it is not a number and the overflow error when it does not fit.
SONDEX_EXPORT qint16 toInt16(const QString& field);
SONDEX_EXPORT qint32 toInt32(const QString& field);
// The numeric prefix of a field (0 when there is none), rounded half to even to 16 bits;
// throws the overflow error when it does not fit.
SONDEX_EXPORT qint16 leadingInt16(const QString& field);

// A value given by a host, read as a number: a numeric value, or a text holding a number.
SONDEX_EXPORT std::optional<double> variantNumber(const QVariant& value);
SONDEX_EXPORT bool isNumeric(const QVariant& value);
// The same, rounded half to even to the width (type-mismatch or overflow error otherwise).
SONDEX_EXPORT qint16 variantToInt16(const QVariant& value);
SONDEX_EXPORT qint32 variantToInt32(const QVariant& value);
// A truth value: a Boolean, a number (0 is false) or the texts True and False.
SONDEX_EXPORT bool variantToBool(const QVariant& value);
// A text parameter: texts as they are, numbers in their plain decimal form, nothing for an
// empty value; other values are a type mismatch.
SONDEX_EXPORT QString variantToText(const QVariant& value);

// The number rule of request arguments: a number, or a text holding one, printed in plain
// decimal with "." and no blanks ("12", "-1", "0.5"). Anything else is a type mismatch.
SONDEX_EXPORT QString numberRule(const QVariant& value);
// The function code of SFXX with at least two digits ("07", "123"), rounded half away from zero.
SONDEX_EXPORT QString functionCodeText(const QVariant& value);

// The character of a code 0-255 in a request or the reply ending; other codes are an
// invalid-argument error.
SONDEX_EXPORT QChar characterOf(qint64 code);

} // namespace sondex::convert
