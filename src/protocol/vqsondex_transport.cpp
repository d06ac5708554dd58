// The transport side of the control: binding the host's line, sending, and gathering the
// received text until a whole reply is there.
#include "protocol/vqsondex.h"

#include "platform/clock.h"
#include "platform/line/serialline.h"

namespace sondex {

namespace {

// Turns of the event loop a judgement waits for the line to be read: the port reads a few
// hundred bytes or more a turn, so this is far past the receive limit.
constexpr int kMaxPutOff = 10000;

} // namespace

using talvex::platform::currentClock;
using talvex::platform::SerialLine;

bool VQSondex::CommControl(SerialLine* cControl) {
    if (m_saxComm)
        disconnect(m_saxComm, nullptr, this, nullptr);
    m_saxComm = cControl;
    if (cControl)
        connect(cControl, &SerialLine::dataReceived, this, &VQSondex::OnSaxCommReceive);
    m_connectionType = ctSaxComm;
    return true;
}

bool VQSondex::CommControl(QObject* cControl) {
    auto* line = qobject_cast<SerialLine*>(cControl);
    if (cControl && !line)
        throw SondexError(errTypeMismatch, QStringLiteral("Type mismatch: CommControl takes a serial line"));
    return CommControl(line);
}

// Whatever waits in the line from before is thrown away, without letting events run: a late
// reply to an earlier request must not be taken for this one's.
void VQSondex::SendData(const QString& Data) {
    if (m_connectionType != ctSaxComm)
        return;
    clearReceiveBuffer();
    SerialLine* line = m_saxComm;
    if (!line)
        return;
    // Discarding may hand the line's last bytes to the receive notification at once.
    const bool discarding = m_discardArrivals;
    m_discardArrivals = true;
    line->discardInput();
    m_discardArrivals = discarding;
    line->setSendTimeOut(30);
    line->output(Data);
}

// Every wait is judged only once what the line holds has been read. Bytes that came while
// the thread was held up (a modal dialog, a slow disk) are read by the event loop's next
// turns, which may come after the timer that judges the wait: the judgement takes what the
// line has read and, while the device holds more, waits a turn of the event loop. A reply on
// the line is a reply, not a lost request.
bool VQSondex::lineReadFor(quint64 id, void (VQSondex::*judge)(quint64)) {
    if (m_connectionType != ctSaxComm || !m_saxComm)
        return true;
    QPointer<VQSondex> self(this);
    const bool allRead = m_saxComm->takeArrived();
    if (!self || !isPending(id))
        return false;
    // A line that never stops delivering is judged all the same.
    if (allRead || m_pending.putOff >= kMaxPutOff) {
        m_pending.putOff = 0;
        return true;
    }
    ++m_pending.putOff;
    currentClock().callAfter(0, this, [this, id, judge] { (this->*judge)(id); });
    return false;
}

void VQSondex::OnSaxCommReceive() {
    SerialLine* line = m_saxComm;
    if (!line || sender() != line)
        return;
    takeArrival(line->input());
}

void VQSondex::takeArrival(const QString& chunk) {
    m_quietSince = currentClock().seconds();
    // While a request waits for a quiet line, what arrives is a late reply's: thrown away.
    if (m_discardArrivals || (m_pending.active && m_pending.settling))
        return;
    m_lastReceiveTime = currentClock().seconds();
    appendReceived(chunk);
    // The pending request ends here when this arrival completed its reply; nothing
    // of the arrival's handling is left to run after the signal.
    endIfAnswered();
}

void VQSondex::appendReceived(const QString& chunk) {
    m_receiveBuffer += chunk;
    if (m_receiveBuffer.size() > MaxReceive) {
        failReceiveOverflow();
        return;
    }
    parseReceived(false);
}

// Empties the buffer; a waiting command ends with "Error".
void VQSondex::failReceiveOverflow() {
    clearReceiveBuffer();
    const ErrorInfo error{errReceiveOverflow,
                          QStringLiteral("The reply is longer than %1 bytes").arg(MaxReceive)};
    if (m_currentCommand != AKNone)
        failParse(error);
    else
        m_lastError = error;
}

} // namespace sondex
