/*
 * Builds the plain-text communications report and the read-only window that shows it.
 * lineInformation assembles sections for the asking line, the serial ports Qt Serial Port finds,
 * the configured modems and the dialing locations, then joins them with newlines. The helpers turn
 * a handshaking code and a port's details into text. LineInfoDialog only holds text given to it
 * through setText and builds none itself.
 */
#include "platform/line/lineinfo.h"

#include "platform/line/modemconfig.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QSerialPortInfo>
#include <QVBoxLayout>
#include <QtSerialPortVersion>

namespace talvex::platform {

namespace {

// Codes 0 to 3 are the ones flowControlFor accepts. Any other code is printed as a number, so 7
// gives "Unknown (7)".
QString handShakingName(qint32 mode) {
    switch (mode) {
    case 0:
        return QStringLiteral("None");
    case 1:
        return QStringLiteral("XOn/XOff");
    case 2:
        return QStringLiteral("RTS/CTS");
    case 3:
        return QStringLiteral("RTS/CTS and XOn/XOff");
    default:
        return QStringLiteral("Unknown (%1)").arg(mode);
    }
}

// Starts from the system location and appends only the details the port reports, giving lines such
// as "  ttyUSB0: /dev/ttyUSB0, serial number 42".
QString portLine(const QSerialPortInfo& info) {
    QStringList details{info.systemLocation()};
    if (!info.description().isEmpty())
        details.append(info.description());
    if (!info.manufacturer().isEmpty())
        details.append(info.manufacturer());
    if (!info.serialNumber().isEmpty())
        details.append(QStringLiteral("serial number ") + info.serialNumber());
    // Both identifiers are needed. Each is printed as four lowercase hex digits, so 0x403 and
    // 0x6001 give "USB 0403:6001".
    if (info.hasVendorIdentifier() && info.hasProductIdentifier())
        details.append(QStringLiteral("USB %1:%2")
                           .arg(info.vendorIdentifier(), 4, 16, QChar(u'0'))
                           .arg(info.productIdentifier(), 4, 16, QChar(u'0')));
    return QStringLiteral("  %1: %2").arg(info.portName(), details.join(QStringLiteral(", ")));
}

} // namespace

QString lineInformation(const LineState& line) {
    QStringList out;
    out << QStringLiteral("This line");
    // An empty device prints as "none". A portType of 2 prints as a modem and any other value as a
    // serial port.
    out << QStringLiteral("  Device: %1 (%2)")
               .arg(line.device.isEmpty() ? QStringLiteral("none") : line.device,
                    line.portType == 2 ? QStringLiteral("modem") : QStringLiteral("serial port"));
    out << QStringLiteral("  Settings: %1").arg(line.settings);
    out << QStringLiteral("  Handshaking: %1").arg(handShakingName(line.handShaking));
    out << QStringLiteral("  Status: %1 (%2)")
               .arg(line.status, line.open ? QStringLiteral("open") : QStringLiteral("not open"));

    out << QString() << QStringLiteral("Serial ports");
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        out << portLine(info);
    if (ports.isEmpty())
        out << QStringLiteral("  none found");

    out << QString() << QStringLiteral("Modems");
    const QList<ModemEntry> modems = modemEntries();
    for (const ModemEntry& modem : modems)
        out << QStringLiteral("  %1: on %2, initialization \"%3\"")
                   .arg(modem.name, modem.device, modem.init.isEmpty() ? QStringLiteral("ATZ") : modem.init);
    if (modems.isEmpty())
        out << QStringLiteral("  none configured");

    out << QString() << QStringLiteral("Dialing locations");
    const QList<DialingLocation> locations = dialingLocations();
    // Locations are numbered from 1 in their stored order.
    for (int i = 0; i < locations.size(); ++i)
        out << QStringLiteral("  %1. %2: outside line \"%3\", %4 dialing")
                   .arg(i + 1)
                   .arg(locations[i].name, locations[i].outsideLine,
                        locations[i].toneDialing ? QStringLiteral("tone") : QStringLiteral("pulse"));
    if (locations.isEmpty())
        out << QStringLiteral("  none defined");

    out << QString()
        << QStringLiteral("Serial driver: Qt Serial Port %1").arg(QStringLiteral(QTSERIALPORT_VERSION_STR));
    return out.join(u'\n');
}

LineInfoDialog::LineInfoDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Communications Information"));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName("information");
    m_text->setReadOnly(true);
    // A fixed-width font keeps the two-space indents of the report lined up.
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button emits rejected, which is connected to close().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    resize(560, 380);
}

// Replaces the whole text; nothing is appended.
void LineInfoDialog::setText(const QString& text) {
    m_text->setPlainText(text);
}

QString LineInfoDialog::text() const {
    return m_text->toPlainText();
}

} // namespace talvex::platform
