// The reply side of the control: the received text is read by the pure reply parse, and
// its result is filed into the result members.
#include "protocol/vqsondex.h"

#include "protocol/replyparse.h"
#include "protocol/replywords.h"

namespace sondex {

namespace {

// A result the reply did not carry leaves the member's earlier value untouched, so fields from an
// earlier command stay readable.
template <typename T> void take(T& member, const std::optional<T>& value) {
    if (value)
        member = *value;
}

} // namespace

// The text argument is not used. Parsing always reads m_receiveBuffer, and hostAsked is true, so a
// buffer without a whole reply ends the command with errNoCompleteReply.
void VQSondex::ParseResponse(const QString& myinput) {
    Q_UNUSED(myinput);
    parseReceived(true);
    endIfAnswered();
}

// This is rebuilt on each pass of parseReceived from the current command state, so the parser
// always sees the values as they stand after the previous pass.
replyparse::Expectation VQSondex::expectation() const {
    return {m_currentCommand,          m_stationNumber, m_functionCode, m_headerIndex,
            m_screenType == vqGraphic, m_replyEnding,   m_registerAsked};
}

void VQSondex::parseReceived(bool hostAsked) {
    // A foreign reply is dropped and the text after it read on, until a reply of this command
    // or nothing whole is left.
    bool dropped = false;
    for (;;) {
        const replyparse::Outcome outcome = replyparse::parse(m_receiveBuffer, expectation(), m_scan);
        // The scan position is stored so the next parse resumes from where this one stopped.
        // setReceiveBuffer resets it whenever the text changes.
        m_scan = outcome.scan;
        // Results are filed before the outcome kind is looked at. Fields carried by a reply that
        // then fails or is foreign are still stored.
        applyResults(outcome.results);
        switch (outcome.kind) {
        case replyparse::Outcome::Kind::NoReply:
            // Asked for by a host without a whole reply there; the receive path just waits on.
            if (hostAsked && !dropped)
                failParse({errNoCompleteReply, QStringLiteral("No complete reply in the receive buffer")});
            return;
        case replyparse::Outcome::Kind::Waiting:
        case replyparse::Outcome::Kind::Ignored:
            return;
        case replyparse::Outcome::Kind::Foreign:
            dropReplyBefore(outcome.keepFrom);
            dropped = true;
            continue;
        case replyparse::Outcome::Kind::SyntaxError:
            m_response = replywords::SyntaxError;
            m_currentCommand = AKNone;
            m_complete = true;
            // Only the text before keepFrom is discarded. The rest stays for the next parse.
            setReceiveBuffer(m_receiveBuffer.mid(outcome.keepFrom));
            return;
        case replyparse::Outcome::Kind::Complete:
            completeReply();
            return;
        case replyparse::Outcome::Kind::Failed:
            failParse(outcome.error);
            return;
        case replyparse::Outcome::Kind::Screen:
            if (parseScreenReply(outcome.frameText)) {
                dropReplyBefore(outcome.keepFrom);
                dropped = true;
                continue;
            }
            return;
        }
    }
}

void VQSondex::dropReplyBefore(qsizetype end) {
    setReceiveBuffer(m_receiveBuffer.mid(end));
}

void VQSondex::applyResults(const replyparse::Results& r) {
    take(m_replyStatus, r.status);
    take(m_instrumentType, r.instrumentType);
    take(m_softwareVersion, r.softwareVersion);
    take(m_instrumentConfiguration, r.configuration);
    take(m_prcValue, r.prcValue);
    take(m_prc, r.prc);
    take(m_recordCount, r.recordCount);
    if (r.records) {
        // Under vqContinue, record text is appended to what earlier ASTO replies gave. Otherwise
        // it replaces that text.
        if (m_astoType == vqContinue)
            m_recordsText += *r.records;
        else
            m_recordsText = *r.records;
    }
    if (r.header)
        m_headerLines[static_cast<size_t>(m_headerIndex)] = *r.header;
    take(m_prcCount, r.prcCount);
    take(m_prcListText, r.prcList);
    take(m_savListText, r.savList);
    take(m_storagePRC, r.storagePRC);
    take(m_storageDefsList, r.storageDefs);
}

void VQSondex::completeReply() {
    m_response = replywords::Ok;
    m_currentCommand = AKNone;
    m_complete = true;
    clearReceiveBuffer();
}

// Like completeReply, this ends the command and empties the buffer. It also records the error and
// sets the response word to Error.
void VQSondex::failParse(const ErrorInfo& error) {
    m_lastError = error;
    m_response = replywords::Error;
    m_currentCommand = AKNone;
    m_complete = true;
    clearReceiveBuffer();
    qCDebug(lcSondex) << "reply failed:" << error.number << error.description;
}

// The scan state refers to positions in the old text, so it is reset whenever the buffer is
// replaced.
void VQSondex::setReceiveBuffer(const QString& text) {
    m_receiveBuffer = text;
    m_scan = {};
}

void VQSondex::clearReceiveBuffer() {
    setReceiveBuffer(QString());
}

} // namespace sondex
