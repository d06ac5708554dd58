#include "platform/line/modemhangup.h"

#include "platform/clock.h"
#include "platform/line/linelog.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <cmath>
#include <utility>
#include <vector>

namespace talvex::platform {

namespace {

// The escape to command mode needs this much silence before and after "+++".
constexpr int kEscapeGuardMs = 1000;
// Longest stretch of instrument chatter to wait through for the guard silence.
constexpr int kGuardWaitMs = 3000;
constexpr int kHangUpReplyMs = 3000;

int runningHangUps = 0;

std::vector<std::function<void()>>& waitingForHangUps() {
    static std::vector<std::function<void()>> waiting;
    return waiting;
}

void tellWhenNoneRuns() {
    if (runningHangUps > 0)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    for (std::function<void()>& done : std::exchange(waitingForHangUps(), {})) {
        if (app)
            QMetaObject::invokeMethod(app, std::move(done), Qt::QueuedConnection);
    }
}

} // namespace

ModemHangUp::ModemHangUp(QSerialPort& port, double lastTraffic, QObject* parent)
    : QObject(parent), m_port(port), m_lastTraffic(lastTraffic) {
    ++runningHangUps;
    // Queued, like the line's own reading: the device is never closed inside its notifier.
    connect(&m_port, &QSerialPort::readyRead, this, &ModemHangUp::onReadyRead, Qt::QueuedConnection);
    connect(
        &m_port, &QSerialPort::errorOccurred, this,
        [this](QSerialPort::SerialPortError error) { onPortError(static_cast<int>(error)); },
        Qt::QueuedConnection);
}

ModemHangUp::~ModemHangUp() {
    if (m_step != Step::Done) {
        --runningHangUps;
        tellWhenNoneRuns();
    }
}

void ModemHangUp::whenAllEnded(std::function<void()> done) {
    waitingForHangUps().push_back(std::move(done));
    tellWhenNoneRuns();
}

void ModemHangUp::start() {
    m_step = Step::Guard;
    m_guardEnd = currentClock().seconds() + kGuardWaitMs / 1000.0;
    checkGuard();
}

void ModemHangUp::carryOnAlone() {
    m_alone = true;
    setParent(QCoreApplication::instance());
    m_port.setParent(this);
    if (m_step == Step::Done)
        closeAlone();
}

void ModemHangUp::onReadyRead() {
    if (m_step == Step::Done || !m_port.isOpen())
        return;
    const QByteArray bytes = m_port.readAll();
    if (bytes.isEmpty())
        return;
    m_lastTraffic = currentClock().seconds();
    m_replies.append(bytes);
    while (m_step != Step::Done) {
        const std::optional<QByteArray> line = m_replies.nextLine();
        if (!line)
            return;
        // Modems confirm the escape and ATH with OK, some ATH with NO CARRIER; a NO CARRIER
        // at any step means the call is over.
        const ModemReply reply = classifyModemReply(*line);
        if (reply == ModemReply::NoCarrier)
            finish(Outcome::Confirmed);
        else if (reply == ModemReply::Ok && m_step == Step::Escape)
            sendHang();
        else if (reply == ModemReply::Ok && m_step == Step::Hang)
            finish(Outcome::Confirmed);
    }
}

void ModemHangUp::onPortError(int error) {
    const auto kind = static_cast<QSerialPort::SerialPortError>(error);
    if (m_step == Step::Done)
        return;
    if (kind == QSerialPort::ResourceError || kind == QSerialPort::ReadError ||
        kind == QSerialPort::WriteError) {
        qCInfo(lcLine) << m_port.portName() << "line lost while hanging up:" << m_port.errorString();
        finish(Outcome::LineLost);
    } else if (kind != QSerialPort::NoError) {
        m_port.clearError();
    }
}

void ModemHangUp::checkGuard() {
    if (m_step != Step::Guard)
        return;
    // Half a millisecond of slack: a time-out may end a hair before the time it was set for.
    const double now = currentClock().seconds() + 0.0005;
    const double quietAt = m_lastTraffic + kEscapeGuardMs / 1000.0;
    if (now >= quietAt || now >= m_guardEnd) {
        sendEscape();
        return;
    }
    // Arrivals meanwhile move the silence on; the next look decides again.
    const double next = std::min(quietAt, m_guardEnd);
    const int turn = ++m_turn;
    currentClock().callAfter(static_cast<int>(std::ceil((next - now) * 1000)), this, [this, turn] {
        if (turn == m_turn)
            checkGuard();
    });
}

void ModemHangUp::sendEscape() {
    m_step = Step::Escape;
    write("+++");
    // The modem answers only after the guard silence that follows the escape.
    await(kEscapeGuardMs + kHangUpReplyMs);
}

void ModemHangUp::sendHang() {
    m_step = Step::Hang;
    write("ATH0\r");
    await(kHangUpReplyMs);
}

void ModemHangUp::await(int ms) {
    const int turn = ++m_turn;
    const Step step = m_step;
    currentClock().callAfter(ms, this, [this, turn, step] {
        if (turn != m_turn)
            return;
        // A modem that ignores the escape may still take ATH0 (its data mode may have ended
        // on its own); one that ignores ATH0 as well leaves the call to the dropped device.
        if (step == Step::Escape)
            sendHang();
        else if (step == Step::Hang)
            finish(Outcome::Unconfirmed);
    });
}

void ModemHangUp::finish(Outcome outcome) {
    if (m_step == Step::Done)
        return;
    m_step = Step::Done;
    ++m_turn;
    --runningHangUps;
    tellWhenNoneRuns();
    if (outcome == Outcome::Unconfirmed)
        qCInfo(lcLine) << m_port.portName() << "modem did not confirm the hang-up";
    if (m_alone)
        closeAlone();
    else
        emit ended(outcome);
}

void ModemHangUp::closeAlone() {
    // Closing drops DTR as well, which ends the call on most modems in any case.
    if (m_port.isOpen())
        m_port.close();
    deleteLater();
}

void ModemHangUp::write(const QByteArray& bytes) {
    if (!m_port.isOpen())
        return;
    m_port.write(bytes);
    m_port.flush();
    m_lastTraffic = currentClock().seconds();
}

} // namespace talvex::platform
