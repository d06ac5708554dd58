#pragma once

#include <QSerialPort>
#include <QString>
#include <optional>

namespace talvex::platform {

// The line settings text "baud,parity,data bits,stop bits", e.g. "9600,n,8,1".
// Parity is one of n, e, o, m, s (either case); data bits 5 to 8; stop bits 1, 1.5 or 2.
struct LineSettings {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

// Empty when the text is not a complete, valid settings text.
std::optional<LineSettings> parseLineSettings(const QString& text);
QString formatLineSettings(const LineSettings& settings);

// Handshaking numbers: 0 none, 1 XOn/XOff, 2 RTS/CTS, 3 RTS/CTS with XOn/XOff. The serial
// driver offers one flow control at a time, so 3 runs as RTS/CTS. Empty for other numbers.
std::optional<QSerialPort::FlowControl> flowControlFor(qint32 handShaking);

} // namespace talvex::platform
