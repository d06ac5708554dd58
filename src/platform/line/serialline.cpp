#include "platform/line/serialline.h"

#include "platform/clock.h"
#include "platform/line/dialingrulesdialog.h"
#include "platform/line/hayes.h"
#include "platform/line/lineinfo.h"
#include "platform/line/linelog.h"
#include "platform/line/linesettings.h"
#include "platform/line/modemhangup.h"
#include "platform/line/portdialog.h"
#include "platform/text.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>

Q_LOGGING_CATEGORY(lcLine, "talvex.platform.line", QtWarningMsg)

namespace talvex::platform {

namespace {

const QString kClosed = QStringLiteral("Closed");
const QString kOpen = QStringLiteral("Open");
const QString kConnected = QStringLiteral("Connected");
const QString kHangingUp = QStringLiteral("Hanging up");
const QString kHungUp = QStringLiteral("Hung up");
const QString kDisconnected = QStringLiteral("Disconnected");
const QString kUnavailable = QStringLiteral("Connection unavailable");
const QString kInvalidSettings = QStringLiteral("Invalid port settings");

// A modem answers a command within a second or two; one that stays silent this long is off or absent.
constexpr int kCommandTimeoutMs = 5000;

// Said by the modem when the far end hangs up while data flows; the line ending after it
// may come in the next chunk.
const QByteArray kNoCarrier = QByteArrayLiteral("\r\nNO CARRIER\r");

} // namespace

SerialLine::SerialLine(QObject* parent)
    : QObject(parent), m_port(new QSerialPort(this)), m_replies(std::make_unique<ModemLineReader>()) {
    // Queued, so that a handler that waits for more data inside dataReceived still hears
    // later arrivals, and so that the port is never closed inside its own notifier.
    connect(m_port, &QSerialPort::readyRead, this, &SerialLine::onReadyRead, Qt::QueuedConnection);
    connect(
        m_port, &QSerialPort::errorOccurred, this,
        [this](QSerialPort::SerialPortError error) { onPortError(static_cast<int>(error)); },
        Qt::QueuedConnection);
    m_commandTimer.setSingleShot(true);
    m_dialTimer.setSingleShot(true);
    connect(&m_commandTimer, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::ModemCommands)
            failAttempt(QStringLiteral("Modem not responding"));
    });
    connect(&m_dialTimer, &QTimer::timeout, this, [this] {
        if (m_phase != Phase::ModemDialing)
            return;
        writeRaw("\r"); // any character stops a modem that is still dialing
        failAttempt(QStringLiteral("Dial timed out"));
    });
}

SerialLine::~SerialLine() {
    m_port->disconnect(this);
    if (m_hangUp) {
        // The call is ended properly even when its owner goes first (a closed window).
        m_hangUp->disconnect(this);
        m_hangUp->carryOnAlone();
    } else if (m_port->isOpen()) {
        m_port->close(); // drops DTR: a modem on the line hangs up
    }
    delete m_information.data();
}

QString SerialLine::Locations(int n) const {
    const QList<DialingLocation> locations = dialingLocations();
    if (n < 1 || n > locations.size())
        return {};
    return locations[n - 1].name;
}

bool SerialLine::PortOpen() const {
    return m_phase == Phase::SerialOpen || m_phase == Phase::ModemConnected;
}

void SerialLine::setPortOpen(bool open) {
    if (!open) {
        releaseLine();
        return;
    }
    if (m_phase != Phase::Closed)
        return; // already open, or a dial or a hang-up is under way
    if (m_commport.trimmed().isEmpty()) {
        m_status = QStringLiteral("No device selected");
        return;
    }
    if (const std::optional<ModemEntry> modem = findModemEntry(m_commport))
        startModem(*modem);
    else
        openSerial();
}

int SerialLine::GetPortType(const QString& device) const {
    return findModemEntry(device) ? 2 : 1;
}

QStringList SerialLine::deviceNames() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names.append(info.portName());
    for (const ModemEntry& entry : modemEntries())
        if (!names.contains(entry.name))
            names.append(entry.name);
    return names;
}

bool SerialLine::showPortDialog(QWidget* parent) {
    PortChoice initial{m_commport, m_settings, m_handShaking, m_phoneNumber, m_config};
    PortDialog dialog(initial, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const PortChoice chosen = dialog.choice();
    m_commport = chosen.device;
    m_settings = chosen.settings;
    m_handShaking = chosen.handShaking;
    m_phoneNumber = chosen.phoneNumber;
    m_config = chosen.config;
    return true;
}

void SerialLine::showInformation(QWidget* parent) {
    if (!m_information) {
        auto* window = new LineInfoDialog(parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
        m_information = window;
    }
    LineState state{m_commport, GetPortType(m_commport), m_settings, m_handShaking, m_status, PortOpen()};
    static_cast<LineInfoDialog*>(m_information.data())->setText(lineInformation(state));
    m_information->show();
    m_information->raise();
}

QWidget* SerialLine::informationWindow() const {
    return m_information.data();
}

bool SerialLine::showDialingRules(QWidget* parent) {
    DialingRulesDialog dialog(m_commport, GetPortType(m_commport) == 2, m_phoneNumber, m_location, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    m_location = dialog.chosenLocation();
    return true;
}

bool SerialLine::releaseLine() {
    switch (m_phase) {
    case Phase::Closed:
        return true;
    case Phase::SerialOpen:
        closeDevice();
        m_status = kClosed;
        emit released();
        return true;
    case Phase::ModemCommands:
    case Phase::ModemDialing:
        writeRaw("\r"); // stops a dial in progress; closing drops DTR as well
        closeDevice();
        m_status = kHungUp;
        emit released();
        return true;
    case Phase::ModemConnected:
        startHangUp();
        emit released();
        return false;
    case Phase::HangingUp:
        return false;
    }
    return false;
}

int SerialLine::InBufferCount() const {
    return static_cast<int>(m_input.size());
}

QString SerialLine::input() {
    const QString text = fromAnsi(m_input);
    m_input.clear();
    return text;
}

bool SerialLine::takeArrived() {
    // While hanging up, the hang-up reads the modem's replies itself.
    if (!m_port->isOpen() || m_phase == Phase::HangingUp)
        return true;
    routeArrivals(m_port->readAll());
    // What was read may have ended the line (the modem's NO CARRIER).
    return !m_port->isOpen() || !deviceReadable();
}

void SerialLine::discardInput() {
    if (m_port->isOpen() && m_phase != Phase::HangingUp) {
        // What the port has read goes the usual way, so that a modem's NO CARRIER in it still
        // ends the line, and is thrown away below.
        routeArrivals(m_port->readAll());
        // What the device holds is left to the port's own read, which may be due already in
        // this turn of the event loop: emptied here, the device would give that read nothing,
        // which the port reports as a read error. It is counted instead, and the device gives
        // it first, before anything that comes after the write.
        if (m_port->isOpen())
            m_beforeDiscard = bytesInDevice();
    }
    m_input.clear();
}

bool SerialLine::deviceReadable() const {
    pollfd device{m_port->handle(), POLLIN, 0};
    return ::poll(&device, 1, 0) > 0 && (device.revents & POLLIN);
}

qsizetype SerialLine::bytesInDevice() const {
    // poll() first moves what the terminal has received into its input queue, which FIONREAD
    // then counts.
    if (!deviceReadable())
        return 0;
    int waiting = 0;
    return ::ioctl(m_port->handle(), FIONREAD, &waiting) == 0 ? waiting : 0;
}

void SerialLine::output(const QString& text) {
    if (!PortOpen()) {
        qCDebug(lcLine) << "output while the line is not open dropped," << text.size() << "characters";
        return;
    }
    writeRaw(toAnsi(text));
}

void SerialLine::openSerial() {
    if (openDevice(m_commport)) {
        m_phase = Phase::SerialOpen;
        m_status = kOpen;
    }
}

bool SerialLine::openDevice(const QString& device) {
    const std::optional<LineSettings> settings = parseLineSettings(m_settings);
    const std::optional<QSerialPort::FlowControl> flow = flowControlFor(m_handShaking);
    if (!settings || !flow) {
        m_status = kInvalidSettings;
        return false;
    }
    m_port->setPortName(device);
    m_port->setBaudRate(settings->baudRate);
    m_port->setParity(settings->parity);
    m_port->setDataBits(settings->dataBits);
    m_port->setStopBits(settings->stopBits);
    m_port->setFlowControl(*flow);
    if (!m_port->open(QIODevice::ReadWrite)) {
        qCInfo(lcLine) << "cannot open" << device << m_port->errorString();
        // Missing, busy, or not a terminal: a later attempt may find it usable.
        m_status = kUnavailable;
        m_port->clearError();
        return false;
    }
    m_input.clear();
    m_beforeDiscard = 0;
    m_replies->clear();
    m_carrierWatch.clear();
    m_dropLeadingLf = false;
    m_lastTraffic = currentClock().seconds();
    return true;
}

void SerialLine::startModem(const ModemEntry& entry) {
    const std::optional<DialingLocation> location = findDialingLocation(m_location);
    const QString dial = dialCommand(m_phoneNumber, location);
    if (dial.isEmpty()) {
        m_status = QStringLiteral("No phone number");
        return;
    }
    if (!openDevice(entry.device))
        return;
    const QString init = entry.init.trimmed();
    m_modemCommands = QStringList{init.isEmpty() ? QStringLiteral("ATZ") : init};
    if (!m_config.trimmed().isEmpty())
        m_modemCommands.append(m_config.trimmed());
    m_dialCommand = dial;
    m_phase = Phase::ModemCommands;
    m_status = QStringLiteral("Initializing modem");
    nextModemStep();
}

void SerialLine::nextModemStep() {
    if (!m_modemCommands.isEmpty()) {
        writeRaw(toAnsi(m_modemCommands.takeFirst()) + '\r');
        m_commandTimer.start(kCommandTimeoutMs);
        return;
    }
    m_commandTimer.stop();
    m_phase = Phase::ModemDialing;
    m_status = QStringLiteral("Dialing ") + dialDigits(m_phoneNumber, findDialingLocation(m_location));
    writeRaw(toAnsi(m_dialCommand) + '\r');
    if (m_dialTimeOut > 0)
        m_dialTimer.start(m_dialTimeOut);
}

void SerialLine::handleModemLine(const QByteArray& line) {
    const ModemReply reply = classifyModemReply(line);
    if (reply == ModemReply::None || reply == ModemReply::Ring)
        return; // echoed commands, banners, rings
    switch (m_phase) {
    case Phase::ModemCommands:
        if (reply == ModemReply::Ok)
            nextModemStep();
        else if (isDialRefusal(reply))
            failAttempt(modemReplyText(reply));
        return;
    case Phase::ModemDialing:
        if (reply == ModemReply::Connect) {
            m_dialTimer.stop();
            m_phase = Phase::ModemConnected;
            m_status = kConnected;
            const QByteArray rest = m_replies->takeRest();
            m_dropLeadingLf = m_replies->lfPending();
            m_carrierWatch.clear();
            qCInfo(lcLine) << m_commport << "connected:" << line;
            emit lineStateChanged();
            if (m_phase == Phase::ModemConnected && !rest.isEmpty())
                takeConnectedData(rest);
        } else if (isDialRefusal(reply)) {
            failAttempt(modemReplyText(reply));
        }
        return;
    default:
        return;
    }
}

void SerialLine::failAttempt(const QString& status) {
    qCInfo(lcLine) << m_commport << "dial attempt ended:" << status;
    closeDevice();
    m_status = status;
}

void SerialLine::onReadyRead() {
    // While hanging up, the hang-up reads the modem's replies itself.
    if (!m_port->isOpen() || m_phase == Phase::HangingUp)
        return;
    routeArrivals(m_port->readAll());
}

void SerialLine::routeArrivals(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    m_lastTraffic = currentClock().seconds();
    // The first bytes read after a discard stood in the device before it: thrown away.
    const qsizetype discarded = std::min(m_beforeDiscard, bytes.size());
    m_beforeDiscard -= discarded;
    switch (m_phase) {
    case Phase::Closed:
        return;
    case Phase::SerialOpen:
        appendData(bytes.mid(discarded));
        return;
    case Phase::ModemConnected:
        takeConnectedData(bytes, discarded);
        return;
    case Phase::HangingUp:
        return;
    case Phase::ModemCommands:
    case Phase::ModemDialing:
        m_replies->append(bytes);
        while (m_phase == Phase::ModemCommands || m_phase == Phase::ModemDialing) {
            const std::optional<QByteArray> line = m_replies->nextLine();
            if (!line)
                break;
            handleModemLine(*line);
        }
        return;
    }
}

void SerialLine::takeConnectedData(QByteArray bytes, qsizetype discarded) {
    if (m_dropLeadingLf && !bytes.isEmpty()) {
        if (bytes.front() == '\n') {
            bytes.remove(0, 1);
            discarded = std::max<qsizetype>(0, discarded - 1);
        }
        m_dropLeadingLf = false;
    }
    // The modem's message counts in discarded bytes as well: the call is over all the same.
    const QByteArray seen = m_carrierWatch + bytes;
    const qsizetype at = seen.indexOf(kNoCarrier);
    if (at < 0) {
        m_carrierWatch = seen.right(kNoCarrier.size() - 1);
        appendData(bytes.mid(discarded));
        return;
    }
    // The far end hung up. Keep the data before the modem's message; take back the part
    // of the message that an earlier chunk already delivered, if it is still waiting.
    const qsizetype delivered = m_carrierWatch.size() - at;
    if (delivered > 0 && m_input.endsWith(m_carrierWatch.right(delivered)))
        m_input.chop(delivered);
    else if (delivered <= 0)
        appendData(bytes.left(at - m_carrierWatch.size()).mid(discarded));
    if (m_phase == Phase::ModemConnected)
        lineLost();
}

void SerialLine::appendData(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    m_input += bytes;
    if (m_rThreshold > 0 && m_input.size() >= m_rThreshold)
        emit dataReceived();
}

void SerialLine::onPortError(int error) {
    const auto kind = static_cast<QSerialPort::SerialPortError>(error);
    if (kind == QSerialPort::NoError || m_phase == Phase::Closed || m_phase == Phase::HangingUp)
        return; // a failure while hanging up is the hang-up's to report
    switch (kind) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        // The device is gone (cable pulled, pseudo-terminal closed) or keeps failing.
        qCInfo(lcLine) << m_commport << "line lost:" << m_port->errorString();
        lineLost();
        return;
    default:
        // Modem control lines a pseudo-terminal lacks and the like: harmless.
        qCDebug(lcLine) << m_commport << "port reports" << m_port->errorString();
        m_port->clearError();
        return;
    }
}

void SerialLine::lineLost() {
    const Phase was = m_phase;
    closeDevice();
    if (was == Phase::SerialOpen || was == Phase::ModemConnected) {
        m_status = kDisconnected;
        emit lineStateChanged();
    } else if (was == Phase::ModemCommands || was == Phase::ModemDialing) {
        m_status = kUnavailable;
    }
}

void SerialLine::closeDevice() {
    m_commandTimer.stop();
    m_dialTimer.stop();
    m_phase = Phase::Closed;
    m_input.clear();
    m_beforeDiscard = 0;
    m_replies->clear();
    m_modemCommands.clear();
    m_carrierWatch.clear();
    m_dropLeadingLf = false;
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
}

void SerialLine::startHangUp() {
    m_phase = Phase::HangingUp;
    m_status = kHangingUp;
    m_hangUp = new ModemHangUp(*m_port, m_lastTraffic, this);
    connect(m_hangUp, &ModemHangUp::ended, this,
            [this](ModemHangUp::Outcome outcome) { hangUpEnded(outcome != ModemHangUp::Outcome::LineLost); });
    m_hangUp->start();
}

void SerialLine::hangUpEnded(bool raiseEvent) {
    m_hangUp->deleteLater();
    m_hangUp = nullptr;
    closeDevice();
    m_status = kHungUp;
    // A device lost meanwhile ended a line its owner had let go already: no event for it.
    if (raiseEvent)
        emit lineStateChanged();
}

void SerialLine::writeRaw(const QByteArray& bytes) {
    if (!m_port->isOpen() || bytes.isEmpty())
        return;
    m_port->write(bytes);
    // Hand the bytes to the driver now: callers may wait without running events.
    m_port->flush();
    m_lastTraffic = currentClock().seconds();
}

} // namespace talvex::platform
