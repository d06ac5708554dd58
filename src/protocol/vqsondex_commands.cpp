// The request side of the control: request frames, the one request path (the asynchronous
// core and its waits) and the command members, which wait on it.
#include "protocol/vqsondex.h"

#include "platform/clock.h"
#include "platform/line/serialline.h"
#include "platform/waiter.h"
#include "protocol/akconvert.h"
#include "protocol/replywords.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace sondex {

using talvex::platform::currentClock;
using talvex::platform::currentWaiter;
using talvex::platform::SerialLine;

namespace {

// The full screen ends after this many polls in a row without new data.
constexpr int kQuietPolls = 16;
constexpr int kPollMs = 100;
constexpr double kRegisterListSeconds = 20.0;
// However often stray bytes renew the allowed silence, a wait ends this many time-outs after
// the request.
constexpr int kOverallTimeOuts = 10;
// A member lets the waiter run events for at most this long between looks at its request.
constexpr int kPassMs = 10;

// The text of an EREG argument: a text trimmed of blanks, a number by the number rule.
QString eregArgument(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QString)
        return convert::trimBlanks(value.toString());
    return convert::numberRule(value);
}

} // namespace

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
    return m_complete ? m_response.toString() : QString(replywords::TimeOut);
}

// Milliseconds from now until a moment on the clock; at least one, so a timer armed for a
// moment just past never fires inside the same pass.
int VQSondex::msUntil(double moment) {
    const double left = moment - currentClock().seconds();
    return std::max(1, static_cast<int>(std::ceil(left * 1000.0)));
}

SerialLine* VQSondex::requireLine() const {
    if (!m_saxComm)
        throw SondexError(errObjectNotSet, QStringLiteral("Object variable not set: no line is bound"));
    return m_saxComm;
}

// The frame of a request with the request's own preparation; raises before anything changes
// when an argument cannot be converted.
VQSondex::Prepared VQSondex::prepare(const Request& r) {
    switch (r.command) {
    case akAREG: {
        const QString prc = convert::numberRule(r.first);
        Prepared p{frame(QStringLiteral("AREG "), u' ' + prc)};
        // The reply echoes the register: one for another register answers another request.
        m_registerAsked = replyparse::registerEcho(akAREG, prc);
        return p;
    }
    case akEREG: {
        if (!r.second.isValid())
            throw SondexError(errArgumentNotOptional,
                              QStringLiteral("Argument not optional: EREG needs a value"));
        const QString prc = eregArgument(r.first);
        Prepared p{frame(QStringLiteral("EREG "), u' ' + prc + u' ' + eregArgument(r.second) + u' ')};
        m_registerAsked = replyparse::registerEcho(akEREG, prc);
        return p;
    }
    case akSFXX: {
        // The reply is matched against the code as the request formatted it.
        const QString code = convert::functionCodeText(r.first);
        Prepared p{frame(QStringLiteral("SF") + code + u' ', QStringLiteral(" "))};
        m_functionCode = code;
        return p;
    }
    case akASTO: {
        Prepared p{frame(QStringLiteral("ASTO "), u' ' + convert::numberRule(r.first))};
        m_astoType = r.second.isValid() ? r.second.toInt() : int(vqStart);
        if (m_astoType == vqStart)
            m_recordsText.clear();
        return p;
    }
    case akSSTO: {
        QString argument;
        if (convert::isNumeric(r.first))
            argument = convert::numberRule(r.first);
        else if (r.first.metaType().id() == QMetaType::QString)
            argument = convert::trimBlanks(r.first.toString());
        else
            throw SondexError(errTypeMismatch,
                              QStringLiteral("Type mismatch: SSTO takes a number or a text"));
        return {frame(QStringLiteral("SSTO "), u' ' + argument)};
    }
    case akSCUP:
        return {frame(QStringLiteral("SCUP "))};
    case akKEYB:
        return {frame(QStringLiteral("KEYB "), u' ' + r.first.toString())};
    case akAKID:
        return {frame(QStringLiteral("AKID "))};
    case akCRSR:
        return {frame(QStringLiteral("CRSR "))};
    case akLCFG:
        return {frame(QStringLiteral("LCFG "))};
    case akLSAV:
        return {frame(QStringLiteral("LSAV "))};
    case akLDAT:
        return {frame(QStringLiteral("LDAT "))};
    case akLDHD: {
        Prepared p{frame(QStringLiteral("LDHD "))};
        // The index only tells the parse where to file the header; it is not sent.
        m_headerIndex = static_cast<qint16>(r.first.toInt());
        return p;
    }
    case akSCRF:
        return {frame(QStringLiteral("SCRF ")), WaitKind::FullScreen};
    case akLPRC:
        return {frame(QStringLiteral("LPRC ")), WaitKind::RegisterList};
    case AKNone:
        return {r.first.toString(), r.second.toBool() ? WaitKind::Standard : WaitKind::NoReply};
    default:
        break;
    }
    throw SondexError(errInvalidArgument,
                      QStringLiteral("Invalid procedure call or argument: no such request"));
}

// --- The synchronous members ---

// A member is the request of the asynchronous core and a wait for its end: the waiter runs
// the event loop (the one place that may) until the request has ended, so every timing rule
// lives in the core. A host may destroy the control from an event handled meanwhile.
QVariant VQSondex::runSync(const Request& r) {
    QPointer<VQSondex> self(this);
    std::optional<QString> word;
    const QMetaObject::Connection finished =
        connect(this, &VQSondex::requestFinished, this, [&word](int, const QString& w) {
            if (!word)
                word = w;
        });
    const auto disconnectFinished = qScopeGuard([finished] { QObject::disconnect(finished); });
    if (!start(r))
        return replywords::Error;
    const quint64 id = m_pending.id;
    auto& waiter = currentWaiter();
    while (isPending(id)) {
        waiter.waitEvents(kPassMs);
        if (!self)
            return replywords::TimeOut;
    }
    if (m_endError) {
        const ErrorInfo error = *std::exchange(m_endError, std::nullopt);
        throw SondexError(error.number, error.description);
    }
    // An abandoned request has no word of its own.
    if (!word)
        return replywords::TimeOut;
    // Unframed output gives the reply word as the parse left it.
    if (r.command == AKNone && m_complete)
        return m_response;
    return *word;
}

QString VQSondex::AREG(const QVariant& PRC) {
    return runSync({akAREG, PRC, {}}).toString();
}

QString VQSondex::EREG(const QVariant& PRC, const QVariant& Value) {
    return runSync({akEREG, PRC, Value}).toString();
}

QString VQSondex::SFXX(const QVariant& FunctionCode) {
    return runSync({akSFXX, FunctionCode, {}}).toString();
}

QString VQSondex::ASTO(const QVariant& nRecords, int ASTOType) {
    return runSync({akASTO, nRecords, ASTOType}).toString();
}

QString VQSondex::SSTO(const QVariant& Action) {
    return runSync({akSSTO, Action, {}}).toString();
}

QString VQSondex::SCUP() {
    return runSync({akSCUP, {}, {}}).toString();
}

QString VQSondex::KEYB(const QString& KeyString) {
    return runSync({akKEYB, KeyString, {}}).toString();
}

QString VQSondex::AKID() {
    return runSync({akAKID, {}, {}}).toString();
}

QString VQSondex::CRSR() {
    return runSync({akCRSR, {}, {}}).toString();
}

QString VQSondex::LCFG() {
    return runSync({akLCFG, {}, {}}).toString();
}

QString VQSondex::LSAV() {
    return runSync({akLSAV, {}, {}}).toString();
}

QString VQSondex::LDAT() {
    return runSync({akLDAT, {}, {}}).toString();
}

QString VQSondex::LDHD(qint16 Index) {
    return runSync({akLDHD, Index, {}}).toString();
}

QString VQSondex::SCRF() {
    return runSync({akSCRF, {}, {}}).toString();
}

QString VQSondex::LPRC() {
    return runSync({akLPRC, {}, {}}).toString();
}

QVariant VQSondex::RawOutput(const QString& OutputData, bool Wait) {
    return runSync({AKNone, OutputData, Wait});
}

// --- The asynchronous core ---

bool VQSondex::start(const Request& r) {
    if (refuseWhileBusy())
        return false;
    const Prepared p = prepare(r);
    // A long reply is taken by polling the line's count of received bytes: it needs a line.
    if (p.wait == WaitKind::FullScreen || p.wait == WaitKind::RegisterList)
        requireLine();
    m_busy = true;
    m_endError.reset();
    m_pending = Pending{};
    m_pending.active = true;
    m_pending.command = r.command;
    m_pending.wait = p.wait;
    m_pending.id = m_nextRequestId++;
    m_pending.frame = p.frame;
    if (m_settleFirst)
        settleThenSend();
    else
        sendPending();
    return true;
}

// After a request ended in "Time Out" its reply may still be on its way, and would be taken
// for this request's: the frame goes out once the line has been quiet for one TimeOut (since
// that end, or since the last arrival), and what arrives meanwhile is thrown away. A line that
// keeps talking gets the frame ten TimeOuts after the start all the same.
void VQSondex::settleThenSend() {
    m_pending.settling = true;
    m_pending.settleFrom = currentClock().seconds();
    clearReceiveBuffer();
    settleDue(m_pending.id);
}

void VQSondex::settleDue(quint64 id) {
    if (!isPending(id) || !m_pending.settling)
        return;
    // What came meanwhile is thrown away, but it was an arrival: the line was not quiet.
    if (!lineReadFor(id, &VQSondex::settleDue))
        return;
    const double timeOut = m_timeOut / 1000.0;
    const double sendAt = std::min(m_quietSince + timeOut, m_pending.settleFrom + kOverallTimeOuts * timeOut);
    // The clock's milliseconds are not exact in seconds.
    if (currentClock().seconds() >= sendAt - 1e-6) {
        m_pending.settling = false;
        sendPending();
        return;
    }
    currentClock().callAfter(msUntil(sendAt), this, [this, id] { settleDue(id); });
}

// Writes the pending request's frame; the wait's clock starts here.
void VQSondex::sendPending() {
    const quint64 id = m_pending.id;
    const bool polled = m_pending.wait == WaitKind::FullScreen || m_pending.wait == WaitKind::RegisterList;
    if (polled && !m_saxComm) {
        // The host took the line away while the request waited for a quiet line.
        m_endError =
            ErrorInfo{errObjectNotSet, QStringLiteral("Object variable not set: the line went away")};
        endPending(replywords::TimeOut);
        return;
    }
    m_settleFirst = false;
    startCommand(m_pending.command);
    if (polled)
        m_saxComm->setRThreshold(0);
    SendData(m_pending.frame);
    m_pending.frame.clear();
    m_pending.sentAt = currentClock().seconds();
    if (polled)
        m_pending.lastCount = m_saxComm->InBufferCount();
    QPointer<VQSondex> self(this);
    emit requestStarted(m_pending.command);
    if (!self || !m_pending.active || m_pending.id != id)
        return;
    switch (m_pending.wait) {
    case WaitKind::Standard:
        armStandardWait();
        break;
    case WaitKind::FullScreen:
    case WaitKind::RegisterList:
        armPoll();
        break;
    case WaitKind::NoReply:
        // Unframed output without a wait ends at the next turn of the event loop with the
        // word the previous request left.
        currentClock().callAfter(0, this, [this, id] {
            if (!isPending(id))
                return;
            m_complete = true;
            endPending(m_response.toString());
        });
        break;
    }
}

bool VQSondex::isPending(quint64 id) const {
    return m_pending.active && m_pending.id == id;
}

// The silence allowed runs from the last arrival (or the write), renewed by each arrival,
// and the whole wait ends ten TimeOuts after the write at the latest.
void VQSondex::armStandardWait() {
    const double timeOut = m_timeOut / 1000.0;
    const double reference = m_lastReceiveTime != -1 ? m_lastReceiveTime : m_pending.sentAt;
    const double deadline = std::min(reference + timeOut, m_pending.sentAt + kOverallTimeOuts * timeOut);
    const quint64 id = m_pending.id;
    currentClock().callAfter(msUntil(deadline), this, [this, id] { standardWaitDue(id); });
}

void VQSondex::standardWaitDue(quint64 id) {
    if (!isPending(id) || !lineReadFor(id, &VQSondex::standardWaitDue))
        return;
    if (m_complete) {
        endPending(replyWord());
        return;
    }
    if (waitOver(waitMark(m_pending.sentAt))) {
        endPending(replywords::TimeOut);
        return;
    }
    armStandardWait();
}

void VQSondex::armPoll() {
    const quint64 id = m_pending.id;
    currentClock().callAfter(kPollMs, this, [this, id] { pollDue(id); });
}

// One poll of a long reply: the full screen ends after 16 quiet polls in a row, the register
// list once a poll starts 20 seconds after the write (or the last arrival a receive
// notification noted).
void VQSondex::pollDue(quint64 id) {
    if (!isPending(id) || !lineReadFor(id, &VQSondex::pollDue))
        return;
    SerialLine* line = m_saxComm;
    if (!line) {
        // The host took the line away: the member raises what a request without a line does.
        m_endError =
            ErrorInfo{errObjectNotSet, QStringLiteral("Object variable not set: the line went away")};
        endPending(replywords::TimeOut);
        return;
    }
    if (inputOverflowed(line)) {
        endPending(replyWord());
        return;
    }
    if (m_pending.wait == WaitKind::FullScreen) {
        if (line->InBufferCount() != m_pending.lastCount) {
            m_pending.lastCount = line->InBufferCount();
            m_pending.quietPolls = 0;
        } else if (++m_pending.quietPolls >= kQuietPolls) {
            restoreNotification();
            takeWholeInput(line);
            endPending(fullScreenWord(m_pending.lastCount));
            return;
        }
    } else {
        if (m_pending.listened >= kRegisterListSeconds) {
            takeWholeInput(line);
            endPending(replyWord());
            return;
        }
        m_pending.listened = waitMark(m_pending.sentAt).silence;
    }
    armPoll();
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

// Only a screen that was shown reports its byte count; "SE" and "Error" stay what they are.
QString VQSondex::fullScreenWord(int count) const {
    if (m_complete && m_response.toString() == replywords::Ok)
        return u' ' + QString::number(count);
    return replyWord();
}

// Called where the receive path may have completed a reply: a standard wait ends at once.
void VQSondex::endIfAnswered() {
    if (m_pending.active && m_pending.wait == WaitKind::Standard && m_complete)
        endPending(replyWord());
}

void VQSondex::endPending(const QString& word) {
    const AKCommandType command = m_pending.command;
    restoreNotification();
    finishTiming(m_pending.sentAt);
    if (word == replywords::TimeOut) {
        m_settleFirst = true;
        m_quietSince = currentClock().seconds();
    }
    m_pending.active = false;
    m_busy = false;
    emit requestFinished(command, word);
}

void VQSondex::restoreNotification() {
    if ((m_pending.wait == WaitKind::FullScreen || m_pending.wait == WaitKind::RegisterList) &&
        !m_pending.settling && m_saxComm)
        m_saxComm->setRThreshold(1);
}

void VQSondex::abandonRequest() {
    if (!m_pending.active)
        return;
    restoreNotification();
    // A frame that went out may still be answered: the next one waits for a quiet line, as
    // after a time-out. One that never left needs nothing of the kind.
    if (!m_pending.settling) {
        m_settleFirst = true;
        m_quietSince = currentClock().seconds();
    }
    m_pending.active = false;
    m_busy = false;
    // Whatever is still to come belongs to the dropped request.
    m_currentCommand = AKNone;
}

} // namespace sondex
