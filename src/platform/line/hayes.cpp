/*
 * Turns the modem's byte stream into reply lines and sorts each line into a ModemReply.
 * ModemLineReader buffers the appended bytes. nextLine hands out one complete line at a time,
 * takeRest passes on whatever follows the last line, with lfPending flagging a CR whose LF may
 * still come, and clear resets the reader. The free functions work on a single line or reply value
 * and keep no state.
 */
#include "platform/line/hayes.h"

namespace talvex::platform {

ModemReply classifyModemReply(const QByteArray& line) {
    // Matching happens after trimming and upper-casing, so "connect 9600" gives Connect. Only
    // CONNECT accepts trailing text; "BUSY NOW" gives None.
    const QByteArray word = line.trimmed().toUpper();
    if (word == "OK")
        return ModemReply::Ok;
    if (word == "CONNECT" || word.startsWith("CONNECT "))
        return ModemReply::Connect;
    if (word == "RING")
        return ModemReply::Ring;
    if (word == "NO CARRIER")
        return ModemReply::NoCarrier;
    if (word == "ERROR")
        return ModemReply::Error;
    if (word == "NO DIALTONE" || word == "NO DIAL TONE")
        return ModemReply::NoDialtone;
    if (word == "BUSY")
        return ModemReply::Busy;
    if (word == "NO ANSWER")
        return ModemReply::NoAnswer;
    return ModemReply::None;
}

QString modemReplyText(ModemReply reply) {
    switch (reply) {
    case ModemReply::Ok:
        return QStringLiteral("OK");
    case ModemReply::Connect:
        return QStringLiteral("CONNECT");
    case ModemReply::Ring:
        return QStringLiteral("RING");
    case ModemReply::NoCarrier:
        return QStringLiteral("NO CARRIER");
    case ModemReply::Error:
        return QStringLiteral("ERROR");
    case ModemReply::NoDialtone:
        return QStringLiteral("NO DIALTONE");
    case ModemReply::Busy:
        return QStringLiteral("BUSY");
    case ModemReply::NoAnswer:
        return QStringLiteral("NO ANSWER");
    case ModemReply::None:
        break;
    }
    // None, and any value outside the enumerators, gives an empty string.
    return {};
}

bool isDialRefusal(ModemReply reply) {
    // Ok, Connect, Ring and None are not refusals.
    return reply == ModemReply::NoCarrier || reply == ModemReply::Error || reply == ModemReply::NoDialtone ||
           reply == ModemReply::Busy || reply == ModemReply::NoAnswer;
}

std::optional<QByteArray> ModemLineReader::nextLine() {
    for (;;) {
        qsizetype start = 0;
        // Leading CR and LF bytes are the ends of earlier lines or blank lines. Dropping them
        // settles any LF that was owed to a previous CR, so lastEndedWithCr_ is cleared.
        while (start < buffer_.size() && (buffer_[start] == '\r' || buffer_[start] == '\n'))
            ++start;
        if (start > 0) {
            lastEndedWithCr_ = false;
            buffer_.remove(0, start);
        }
        // The bytes looked at before hold no line end: a long line that trickles in is
        // scanned once.
        qsizetype end = scanned_;
        while (end < buffer_.size() && buffer_[end] != '\r' && buffer_[end] != '\n')
            ++end;
        // No line end yet, so the position is remembered. With "CONN" buffered and then "ECT\r"
        // appended, the next scan starts at index 4.
        if (end == buffer_.size()) {
            scanned_ = end;
            return std::nullopt;
        }
        // Reset because the buffer is about to shift.
        scanned_ = 0;
        QByteArray line = buffer_.left(end);
        lastEndedWithCr_ = buffer_[end] == '\r';
        buffer_.remove(0, end + 1);
        // A CR directly followed by LF is one ending. If the LF has not arrived, lastEndedWithCr_
        // stays set for takeRest.
        if (lastEndedWithCr_ && !buffer_.isEmpty() && buffer_[0] == '\n') {
            buffer_.remove(0, 1);
            lastEndedWithCr_ = false;
        }
        line = line.trimmed();
        // Lines that are empty after trimming are skipped, and the loop looks for the next line.
        if (!line.isEmpty())
            return line;
    }
}

QByteArray ModemLineReader::takeRest() {
    // A LF can be pending only when the CR was the last byte held. Any byte that follows the CR is
    // already known not to be LF, because a LF there was removed in nextLine.
    lfPending_ = lastEndedWithCr_ && buffer_.isEmpty();
    QByteArray rest = buffer_;
    buffer_.clear();
    scanned_ = 0;
    lastEndedWithCr_ = false;
    return rest;
}

void ModemLineReader::clear() {
    buffer_.clear();
    scanned_ = 0;
    lastEndedWithCr_ = false;
    lfPending_ = false;
}

} // namespace talvex::platform
