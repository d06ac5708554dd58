// The request side of the control: request frames, the command methods and their waits.
#include "protocol/vqsondex.h"

#include "platform/clock.h"
#include "platform/line/serialline.h"
#include "platform/waiter.h"
#include "protocol/akconvert.h"

#include <cmath>
#include <functional>
#include <limits>

namespace sondex {

using talvex::platform::currentClock;
using talvex::platform::currentWaiter;
using talvex::platform::SerialLine;

namespace {

const QString kTimeOutWord = QStringLiteral("Time Out");
const QString kErrorWord = QStringLiteral("Error");
const QString kOkWord = QStringLiteral("OK");

// The full screen ends after this many polls in a row without new data.
constexpr int kQuietPolls = 16;
constexpr int kPollMs = 100;
constexpr double kRegisterListSeconds = 20.0;
// However often stray bytes renew the allowed silence, a wait ends this many time-outs after
// the request.
constexpr int kOverallTimeOuts = 10;

// The text of an EREG argument: a text trimmed of blanks, a number by the number rule.
QString eregArgument(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QString)
        return convert::trimBlanks(value.toString());
    return convert::numberRule(value);
}

// Switches the line's receive notification off for a long reply taken by polling, and
// always back on, also when the request fails in between.
class ReceiveNotificationOff {
public:
    explicit ReceiveNotificationOff(SerialLine* line) : m_line(line) { line->setRThreshold(0); }
    ~ReceiveNotificationOff() { restore(); }
    ReceiveNotificationOff(const ReceiveNotificationOff&) = delete;
    ReceiveNotificationOff& operator=(const ReceiveNotificationOff&) = delete;
    void restore() {
        if (m_line && !m_restored)
            m_line->setRThreshold(1);
        m_restored = true;
    }

private:
    QPointer<SerialLine> m_line;
    bool m_restored = false;
};

} // namespace

// Marks the control as waiting for the whole of a command; a host may destroy the control
// from an event handled during the wait, so the mark is cleared only while it lives.
struct VQSondex::BusyScope {
    explicit BusyScope(VQSondex* control) : m_control(control) { control->m_busy = true; }
    ~BusyScope() {
        if (m_control)
            m_control->m_busy = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    QPointer<VQSondex> m_control;
};

bool VQSondex::refuseWhileBusy() {
    if (!m_busy)
        return false;
    // A command started from an event handler while another one waits would take over the
    // pending state and lose the outer command's reply: refuse it and touch nothing.
    m_lastError = {errCommandPending, QStringLiteral("A command is pending: another command of this control "
                                                     "is still waiting for its reply")};
    qCWarning(lcSondex) << "command refused while another command is waiting";
    return true;
}

QString VQSondex::frame(const QString& commandWord, const QString& arguments) const {
    // The frame has no escape: an STX or ETX inside an argument would end this request early
    // and make the instrument read the rest as a request of its own.
    if (arguments.contains(QChar(2)) || arguments.contains(QChar(3)))
        throw SondexError(errInvalidArgument,
                          QStringLiteral("Invalid procedure call or argument: an argument holds STX or ETX"));
    QString text;
    text += QChar(2);
    text += convert::characterOf(48 + qint64(m_stationNumber));
    text += commandWord;
    text += convert::characterOf(m_channel1);
    text += convert::characterOf(m_channel2);
    text += arguments;
    text += QChar(3);
    return text;
}

void VQSondex::startCommand(AKCommandType command) {
    m_currentCommand = command;
    m_complete = false;
    m_lastReceiveTime = -1;
}

VQSondex::WaitMark VQSondex::waitMark(double sentAt) const {
    const double now = currentClock().seconds();
    const double reference = m_lastReceiveTime != -1 ? m_lastReceiveTime : sentAt;
    return {now - reference, now - sentAt};
}

// Silence for TimeOut ends a wait, and so does the overall limit: a line that trickles
// stray bytes keeps renewing the silence but never completes a reply.
bool VQSondex::waitOver(const WaitMark& mark) const {
    const double timeOut = m_timeOut / 1000.0;
    return !(timeOut > mark.silence) || mark.sinceRequest >= kOverallTimeOuts * timeOut;
}

void VQSondex::finishTiming(double sentAt) {
    const double ms = std::nearbyint((currentClock().seconds() - sentAt) * 1000.0);
    m_responseTime =
        ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

QString VQSondex::replyWord() const {
    return m_complete ? m_response.toString() : kTimeOutWord;
}

SerialLine* VQSondex::requireLine() const {
    if (!m_saxComm)
        throw SondexError(errObjectNotSet, QStringLiteral("Object variable not set: no line is bound"));
    return m_saxComm;
}

QString VQSondex::runStandard(AKCommandType command, const QString& frameText) {
    QPointer<VQSondex> self(this);
    startCommand(command);
    const double sentAt = currentClock().seconds();
    SendData(frameText);
    if (!self)
        return kTimeOutWord;
    emit requestStarted(command);
    if (!standardWait(sentAt))
        return kTimeOutWord;
    finishTiming(sentAt);
    const QString word = replyWord();
    emit requestFinished(command, word);
    return word;
}

// One pass: measure the silence, let events run, wait up to 10 ms for the next event. The
// silence is measured before the events of the same pass, so a reply completed during the
// last pass still counts; a reply completed by the pending events needs no wait after it.
// False when the control was destroyed meanwhile.
bool VQSondex::standardWait(double sentAt) {
    QPointer<VQSondex> self(this);
    auto& waiter = currentWaiter();
    for (;;) {
        const WaitMark mark = waitMark(sentAt);
        waiter.pumpEvents();
        if (!self)
            return false;
        if (m_complete)
            return true;
        waiter.waitEvents(10);
        if (!self)
            return false;
        if (m_complete || waitOver(mark))
            return true;
    }
}

// A line that keeps delivering past the limit ends the command with "Error".
bool VQSondex::inputOverflowed(SerialLine* line) {
    if (line->InBufferCount() <= MaxReceive)
        return false;
    line->input();
    failReceiveOverflow();
    return true;
}

void VQSondex::takeWholeInput(SerialLine* line) {
    m_lastReceiveTime = currentClock().seconds();
    setReceiveBuffer(line->input());
    if (m_receiveBuffer.size() > MaxReceive) {
        failReceiveOverflow();
        return;
    }
    parseReceived(false);
}

// A request with the standard wait: refused while another command waits; the frame is
// built (with the request's own preparation) before anything changes or is sent.
QString VQSondex::request(AKCommandType command, const std::function<QString()>& buildFrame) {
    if (refuseWhileBusy())
        return kErrorWord;
    BusyScope busy(this);
    const QString text = buildFrame();
    return runStandard(command, text);
}

QString VQSondex::AREG(const QVariant& PRC) {
    return request(akAREG, [&] { return frame(QStringLiteral("AREG "), u' ' + convert::numberRule(PRC)); });
}

QString VQSondex::EREG(const QVariant& PRC, const QVariant& Value) {
    return request(akEREG, [&] {
        if (!Value.isValid())
            throw SondexError(errArgumentNotOptional,
                              QStringLiteral("Argument not optional: EREG needs a value"));
        return frame(QStringLiteral("EREG "), u' ' + eregArgument(PRC) + u' ' + eregArgument(Value) + u' ');
    });
}

QString VQSondex::SFXX(const QVariant& FunctionCode) {
    return request(akSFXX, [&] {
        // The reply is matched against the code as the request formatted it.
        m_functionCode = convert::functionCodeText(FunctionCode);
        return frame(QStringLiteral("SF") + m_functionCode + u' ', QStringLiteral(" "));
    });
}

QString VQSondex::ASTO(const QVariant& nRecords, int ASTOType) {
    return request(akASTO, [&] {
        m_astoType = ASTOType;
        if (ASTOType == vqStart)
            m_recordsText.clear();
        return frame(QStringLiteral("ASTO "), u' ' + convert::numberRule(nRecords));
    });
}

QString VQSondex::SSTO(const QVariant& Action) {
    return request(akSSTO, [&] {
        QString argument;
        if (convert::isNumeric(Action))
            argument = convert::numberRule(Action);
        else if (Action.metaType().id() == QMetaType::QString)
            argument = convert::trimBlanks(Action.toString());
        else
            throw SondexError(errTypeMismatch,
                              QStringLiteral("Type mismatch: SSTO takes a number or a text"));
        return frame(QStringLiteral("SSTO "), u' ' + argument);
    });
}

QString VQSondex::SCUP() {
    return request(akSCUP, [this] { return frame(QStringLiteral("SCUP ")); });
}

QString VQSondex::KEYB(const QString& KeyString) {
    return request(akKEYB, [&] { return frame(QStringLiteral("KEYB "), u' ' + KeyString); });
}

QString VQSondex::AKID() {
    return request(akAKID, [this] { return frame(QStringLiteral("AKID ")); });
}

QString VQSondex::CRSR() {
    return request(akCRSR, [this] { return frame(QStringLiteral("CRSR ")); });
}

QString VQSondex::LCFG() {
    return request(akLCFG, [this] { return frame(QStringLiteral("LCFG ")); });
}

QString VQSondex::LSAV() {
    return request(akLSAV, [this] { return frame(QStringLiteral("LSAV ")); });
}

QString VQSondex::LDAT() {
    return request(akLDAT, [this] { return frame(QStringLiteral("LDAT ")); });
}

QString VQSondex::LDHD(qint16 Index) {
    return request(akLDHD, [&] {
        // The index only tells the parse where to file the header; it is not sent.
        m_headerIndex = Index;
        return frame(QStringLiteral("LDHD "));
    });
}

// The full screen can be a long reply of compressed data: it is taken in one read once the
// line has been quiet for 16 polls, with the receive notification off meanwhile.
QString VQSondex::SCRF() {
    if (refuseWhileBusy())
        return kErrorWord;
    BusyScope busy(this);
    QPointer<VQSondex> self(this);
    const QString text = frame(QStringLiteral("SCRF "));
    startCommand(akSCRF);
    const double sentAt = currentClock().seconds();
    ReceiveNotificationOff notification(requireLine());
    SendData(text);
    if (!self)
        return kTimeOutWord;
    emit requestStarted(akSCRF);
    int lastCount = requireLine()->InBufferCount();
    int quietPolls = 0;
    while (quietPolls < kQuietPolls) {
        currentWaiter().pumpEvents();
        if (!self)
            return kTimeOutWord;
        currentWaiter().sleep(kPollMs);
        SerialLine* line = requireLine();
        if (inputOverflowed(line)) {
            finishTiming(sentAt);
            return replyWord();
        }
        if (line->InBufferCount() != lastCount) {
            lastCount = line->InBufferCount();
            quietPolls = 0;
        } else {
            ++quietPolls;
        }
    }
    notification.restore();
    takeWholeInput(requireLine());
    finishTiming(sentAt);
    // Only a screen that was shown reports its byte count; "SE" and "Error" stay what they are.
    const QString word =
        m_complete && m_response.toString() == kOkWord ? u' ' + QString::number(lastCount) : replyWord();
    emit requestFinished(akSCRF, word);
    return word;
}

// The register list is a long reply: it is always listened for 20 seconds and then taken in
// one read, with the receive notification off meanwhile.
QString VQSondex::LPRC() {
    if (refuseWhileBusy())
        return kErrorWord;
    BusyScope busy(this);
    QPointer<VQSondex> self(this);
    const QString text = frame(QStringLiteral("LPRC "));
    startCommand(akLPRC);
    const double sentAt = currentClock().seconds();
    ReceiveNotificationOff notification(requireLine());
    SendData(text);
    if (!self)
        return kTimeOutWord;
    for (;;) {
        const double elapsed = waitMark(sentAt).silence;
        currentWaiter().pumpEvents();
        if (!self)
            return kTimeOutWord;
        currentWaiter().sleep(kPollMs);
        if (inputOverflowed(requireLine())) {
            finishTiming(sentAt);
            return replyWord();
        }
        if (elapsed >= kRegisterListSeconds)
            break;
    }
    takeWholeInput(requireLine());
    finishTiming(sentAt);
    notification.restore();
    return replyWord();
}

QVariant VQSondex::RawOutput(const QString& OutputData, bool Wait) {
    if (refuseWhileBusy())
        return kErrorWord;
    BusyScope busy(this);
    QPointer<VQSondex> self(this);
    startCommand(AKNone);
    const double sentAt = currentClock().seconds();
    SendData(OutputData);
    if (!self)
        return kTimeOutWord;
    auto& waiter = currentWaiter();
    for (;;) {
        const WaitMark mark = waitMark(sentAt);
        waiter.pumpEvents();
        if (!self)
            return kTimeOutWord;
        if (!Wait || m_complete)
            break;
        // Waiting for a reply sleeps between passes like the other commands.
        waiter.waitEvents(10);
        if (!self)
            return kTimeOutWord;
        if (m_complete || waitOver(mark))
            break;
    }
    if (!Wait)
        m_complete = true;
    finishTiming(sentAt);
    return m_complete ? m_response : QVariant(kTimeOutWord);
}

} // namespace sondex
