/*
 * Converts between the texts of requests and replies and a host's QVariant values. Text becomes a
 * number through parseNumber. It checks a strict decimal grammar itself and hands only an ASCII
 * copy to QLocale::c(), so the user's locale never takes part. Numbers reach the integer widths
 * through roundToWidth, which rounds with nearbyint and range-checks before any cast. Values go
 * back to text through integralText for integers and numberText for floating values. Failures
 * throw SondexError with the type-mismatch, overflow or invalid-argument code.
 */
#include "protocol/akconvert.h"

#include "platform/text.h"
#include "platform/variants.h"
#include "protocol/sondexerror.h"

#include <QLocale>
#include <QMetaType>

#include <cmath>
#include <limits>

namespace sondex::convert {

namespace {

bool isBlank(QChar c) {
    // Only space and tab count as blanks around a number, whereas trimBlanks strips only code 32.
    return c == u' ' || c == u'\t';
}

[[noreturn]] void typeMismatch(const QString& what) {
    throw SondexError(errTypeMismatch, QStringLiteral("Type mismatch: %1").arg(what));
}

[[noreturn]] void overflow(const QString& what) {
    throw SondexError(errOverflow, QStringLiteral("Overflow: %1").arg(what));
}

// Rounds half to even and checks the range before converting, so no value is ever cast
// out of range.
template <typename Int> Int roundToWidth(double value, const QString& what) {
    // NaN and infinity are reported as overflow, not as a type mismatch; parseNumber yields
    // infinity for an exponent past the double range, such as "1e400".
    if (!std::isfinite(value))
        overflow(what);
    // nearbyint follows the current rounding mode, which by default gives 2.5 -> 2 and 3.5 -> 4.
    const double rounded = std::nearbyint(value);
    // The bounds are compared as doubles after rounding: for qint16, -32768.4 rounds to -32768 and
    // passes, while 32767.5 rounds to 32768 and overflows.
    if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<Int>::max()))
        overflow(what);
    return static_cast<Int>(rounded);
}

bool isFloating(const QVariant& value) {
    const int id = value.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

// This decides which 64-bit getter integralText uses, so a ULongLong above the qint64 range prints
// its true value instead of a wrapped negative one.
bool isUnsigned(const QVariant& value) {
    const int id = value.metaType().id();
    return id == QMetaType::UInt || id == QMetaType::ULong || id == QMetaType::ULongLong ||
           id == QMetaType::UShort || id == QMetaType::UChar;
}

QString integralText(const QVariant& value) {
    return isUnsigned(value) ? QString::number(value.toULongLong()) : QString::number(value.toLongLong());
}

// Plain decimal with "." and no blanks: whole numbers without a fraction, others with up
// to 15 significant digits.
QString numberText(double value) {
    // Non-finite values have no plain decimal form, so they throw overflow here.
    if (!std::isfinite(value))
        overflow(QStringLiteral("number out of range"));
    // Integral values below 1e15 in magnitude print through qint64 with no exponent and no
    // fraction: -3.0 gives "-3".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    // The 'g' form may use exponent notation, and toUpper turns its "e" into "E": 0.5 stays "0.5",
    // while 1e20 gives "1E+20".
    return QLocale::c().toString(value, 'g', 15).toUpper();
}

} // namespace

QStringList split(const QString& text, const QString& separator, int limit) {
    QStringList pieces;
    // An empty text yields no pieces rather than one empty piece; a non-empty text without the
    // separator yields itself as the only piece.
    if (text.isEmpty())
        return pieces;
    qsizetype start = 0;
    for (;;) {
        // With limit 3, "a,b,c,d" stops after two cuts and leaves "c,d" as the last piece; limit 1
        // returns the whole text unsplit.
        if (limit > 0 && pieces.size() == limit - 1)
            break;
        const qsizetype at = text.indexOf(separator, start);
        if (at < 0)
            break;
        pieces.append(text.mid(start, at - start));
        start = at + separator.size();
    }
    // The remainder after the last cut is always appended, so "a," gives "a" and "".
    pieces.append(text.mid(start));
    return pieces;
}

QString trimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    // Tabs and other whitespace stay; because the second loop stops at first, an all-blank text
    // becomes empty.
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.mid(first, last - first);
}

QString trimTrailingBlanks(const QString& text) {
    qsizetype last = text.size();
    while (last > 0 && text[last - 1] == u' ')
        --last;
    return text.left(last);
}

std::optional<double> parseNumber(const QString& text) {
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && isBlank(text[i]))
        ++i;
    while (end > i && isBlank(text[end - 1]))
        --end;
    // Only a sign, digits, a point and 'e' are copied into this buffer, so the grammar checked
    // here alone decides what counts as a number.
    QByteArray number;
    if (i < end && (text[i] == u'+' || text[i] == u'-'))
        number += static_cast<char>(text[i++].unicode());
    // digits is set by a digit before or after the point, so "5.", ".5" and "5.5" are numbers, but
    // "." and "+" alone are not.
    bool digits = false;
    for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i, digits = true)
        number += static_cast<char>(text[i].unicode());
    if (i < end && text[i] == u'.') {
        number += '.';
        for (++i; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i, digits = true)
            number += static_cast<char>(text[i].unicode());
    }
    if (!digits)
        return std::nullopt;
    // An exponent needs at least one digit of its own: "1e5" and "1E-3" pass, while "1e" and "1e+"
    // fail.
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        number += 'e';
        ++i;
        if (i < end && (text[i] == u'+' || text[i] == u'-'))
            number += static_cast<char>(text[i++].unicode());
        bool expDigits = false;
        for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i, expDigits = true)
            number += static_cast<char>(text[i].unicode());
        if (!expDigits)
            return std::nullopt;
    }
    // Anything left over, such as a second point, a comma or an inner blank as in "1 2", rejects
    // the whole text.
    if (i != end)
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(QString::fromLatin1(number), &ok);
    if (!ok) // only an exponent beyond the double range gets here
        return std::numeric_limits<double>::infinity();
    return value;
}

qint16 toInt16(const QString& field) {
    const auto value = parseNumber(field);
    if (!value)
        typeMismatch(QStringLiteral("\"%1\" is not a number").arg(field));
    // Parsing comes before rounding, so "2.5" gives 2, "40000" throws overflow and "abc" throws a
    // type mismatch.
    return roundToWidth<qint16>(*value, QStringLiteral("\"%1\" does not fit 16 bits").arg(field));
}

qint32 toInt32(const QString& field) {
    const auto value = parseNumber(field);
    if (!value)
        typeMismatch(QStringLiteral("\"%1\" is not a number").arg(field));
    return roundToWidth<qint32>(*value, QStringLiteral("\"%1\" does not fit 32 bits").arg(field));
}

// Unlike toInt16, this never reports a type mismatch; only the finiteness and range of the value
// from leadingNumber are checked.
qint16 leadingInt16(const QString& field) {
    return roundToWidth<qint16>(talvex::platform::leadingNumber(field),
                                QStringLiteral("\"%1\" does not fit 16 bits").arg(field));
}

std::optional<double> variantNumber(const QVariant& value) {
    // Integers are widened through the matching 64-bit getter; numberRule and variantToText print
    // whole-number variants before reaching here, so those keep every digit.
    if (talvex::platform::isWholeNumber(value))
        return isUnsigned(value) ? static_cast<double>(value.toULongLong())
                                 : static_cast<double>(value.toLongLong());
    if (isFloating(value))
        return value.toDouble();
    // Only a QString is parsed; a Bool or any other type gives no number, so isNumeric(true) is
    // false.
    if (value.metaType().id() == QMetaType::QString)
        return parseNumber(value.toString());
    return std::nullopt;
}

bool isNumeric(const QVariant& value) {
    return variantNumber(value).has_value();
}

qint16 variantToInt16(const QVariant& value) {
    // Booleans are handled before variantNumber, which would reject them: true gives -1 and false
    // gives 0.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? -1 : 0;
    const auto number = variantNumber(value);
    if (!number)
        typeMismatch(QStringLiteral("not a number"));
    return roundToWidth<qint16>(*number, QStringLiteral("does not fit 16 bits"));
}

qint32 variantToInt32(const QVariant& value) {
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? -1 : 0;
    const auto number = variantNumber(value);
    if (!number)
        typeMismatch(QStringLiteral("not a number"));
    return roundToWidth<qint32>(*number, QStringLiteral("does not fit 32 bits"));
}

bool variantToBool(const QVariant& value) {
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    if (value.metaType().id() == QMetaType::QString) {
        // "True" and "False" match in any letter case with blanks around them. Any other text,
        // such as "yes", falls through to number parsing: "0" gives false, " 2 " gives true, and
        // "yes" ends in a type mismatch.
        const QString text = trimBlanks(value.toString());
        if (text.compare(u"True", Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(u"False", Qt::CaseInsensitive) == 0)
            return false;
    }
    const auto number = variantNumber(value);
    if (!number)
        typeMismatch(QStringLiteral("not a truth value"));
    return *number != 0;
}

QString variantToText(const QVariant& value) {
    // An invalid variant gives an empty text rather than an error.
    if (!value.isValid())
        return {};
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Integers print exactly, and only floating values can throw overflow, for NaN or infinity.
    // Any other type, such as a QByteArray, ends in a type mismatch.
    if (talvex::platform::isWholeNumber(value))
        return integralText(value);
    if (isFloating(value))
        return numberText(value.toDouble());
    typeMismatch(QStringLiteral("not a text"));
}

QString numberRule(const QVariant& value) {
    // Whole-number variants skip the double path. A float 3.0 prints "3", and the text "0.50"
    // prints "0.5".
    if (talvex::platform::isWholeNumber(value))
        return integralText(value);
    const auto number = variantNumber(value);
    if (!number)
        typeMismatch(QStringLiteral("argument is not a number"));
    return numberText(*number);
}

QString functionCodeText(const QVariant& value) {
    const auto number = variantNumber(value);
    if (!number)
        typeMismatch(QStringLiteral("function code is not a number"));
    // A magnitude of 1e15 or more, or a non-finite value, throws overflow before formatNumber is
    // called.
    if (!std::isfinite(*number) || std::fabs(*number) >= 1e15)
        overflow(QStringLiteral("function code out of range"));
    return talvex::platform::formatNumber(*number, QStringLiteral("00"));
}

QChar characterOf(qint64 code) {
    // The code is checked as a 64-bit value before it is narrowed to int, so 256 or -1 raise the
    // invalid-argument error instead of wrapping.
    if (code < 0 || code > 255)
        throw SondexError(errInvalidArgument,
                          QStringLiteral("Invalid procedure call or argument: character code %1").arg(code));
    return talvex::platform::ansiChar(static_cast<int>(code));
}

} // namespace sondex::convert
