/*
 * Converts between the "baud,parity,data,stop" settings text and LineSettings with QSerialPort
 * values, and maps handshaking codes to QSerialPort flow control. kParities is the one table used
 * in both directions, so a parity letter parses and formats the same way. parseLineSettings
 * rejects any malformed field instead of falling back to a default.
 */
#include "platform/line/linesettings.h"

#include <QStringList>

namespace talvex::platform {

namespace {

struct ParityLetter {
    QChar letter;
    QSerialPort::Parity parity;
};

constexpr ParityLetter kParities[] = {
    {u'n', QSerialPort::NoParity},   {u'e', QSerialPort::EvenParity},  {u'o', QSerialPort::OddParity},
    {u'm', QSerialPort::MarkParity}, {u's', QSerialPort::SpaceParity},
};

// Accepts ASCII digits only, so "+9600" and "" are rejected.
bool allDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

// Needs exactly four comma-separated fields, each trimmed. "9600, N, 8, 1" gives 9600 baud, no
// parity, 8 data bits and one stop bit; "9600,n,8" gives nullopt.
std::optional<LineSettings> parseLineSettings(const QString& text) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    LineSettings result;

    const QString baud = parts[0].trimmed();
    // At most nine digits keeps toInt within int range, since 999999999 is below 2^31. "0" passes
    // here but fails the next check.
    if (!allDigits(baud) || baud.size() > 9)
        return std::nullopt;
    result.baudRate = baud.toInt();
    if (result.baudRate <= 0)
        return std::nullopt;

    // The parity field must be a single letter, in either case; "no" is rejected.
    const QString parity = parts[1].trimmed().toLower();
    bool parityFound = false;
    for (const ParityLetter& p : kParities) {
        if (parity.size() == 1 && parity[0] == p.letter) {
            result.parity = p.parity;
            parityFound = true;
        }
    }
    if (!parityFound)
        return std::nullopt;

    const QString data = parts[2].trimmed();
    // Exact string matches, so "08" is rejected.
    if (data == u"5")
        result.dataBits = QSerialPort::Data5;
    else if (data == u"6")
        result.dataBits = QSerialPort::Data6;
    else if (data == u"7")
        result.dataBits = QSerialPort::Data7;
    else if (data == u"8")
        result.dataBits = QSerialPort::Data8;
    else
        return std::nullopt;

    const QString stop = parts[3].trimmed();
    if (stop == u"1")
        result.stopBits = QSerialPort::OneStop;
    else if (stop == u"1.5")
        result.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == u"2")
        result.stopBits = QSerialPort::TwoStop;
    else
        return std::nullopt;
    return result;
}

// The inverse of parseLineSettings. An unlisted parity prints as 'n', and any stop value other
// than 1.5 or 2 prints as "1". The QSerialPort data-bit values equal their counts, so 19200 baud,
// even parity, Data7 and one stop bit give "19200,e,7,1".
QString formatLineSettings(const LineSettings& settings) {
    QChar parity = u'n';
    for (const ParityLetter& p : kParities)
        if (p.parity == settings.parity)
            parity = p.letter;
    QString stop = QStringLiteral("1");
    if (settings.stopBits == QSerialPort::OneAndHalfStop)
        stop = QStringLiteral("1.5");
    else if (settings.stopBits == QSerialPort::TwoStop)
        stop = QStringLiteral("2");
    return QStringLiteral("%1,%2,%3,%4")
        .arg(settings.baudRate)
        .arg(parity)
        .arg(static_cast<int>(settings.dataBits))
        .arg(stop);
}

// Codes 2 and 3 both map to hardware control. Any other code, such as -1 or 4, gives nullopt.
std::optional<QSerialPort::FlowControl> flowControlFor(qint32 handShaking) {
    switch (handShaking) {
    case 0:
        return QSerialPort::NoFlowControl;
    case 1:
        return QSerialPort::SoftwareControl;
    case 2:
    case 3:
        return QSerialPort::HardwareControl;
    default:
        return std::nullopt;
    }
}

} // namespace talvex::platform
