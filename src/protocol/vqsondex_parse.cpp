// The reply side of the control: cutting the reply out of the receive buffer, checking it
// and filing its data into the result members.
#include "protocol/vqsondex.h"

#include "protocol/akconvert.h"

#include <exception>

namespace sondex {

namespace {

const QString kOkWord = QStringLiteral("OK");
const QString kSyntaxErrorWord = QStringLiteral("SE");
const QString kErrorWord = QStringLiteral("Error");
const QString kRecordEnd = QStringLiteral("\r\n");

// Positions and lengths of the frame are 16-bit values.
constexpr qsizetype kMaxFramePosition = 32767;

// Field n, counted from 1; a missing field fails the parse.
const QString& field(const QStringList& fields, int n) {
    if (n < 1 || n > fields.size())
        throw SondexError(errSubscriptOutOfRange,
                          QStringLiteral("Subscript out of range: reply field %1 missing").arg(n));
    return fields[n - 1];
}

// Index of the last piece when the text is split at the separator (-1 for an empty text).
qsizetype lastPieceIndex(const QString& text, const QString& separator) {
    return text.isEmpty() ? -1 : text.count(separator);
}

} // namespace

void VQSondex::ParseResponse(const QString& myinput) {
    Q_UNUSED(myinput);
    // Every failure inside the parse ends the command the same way; nothing reaches the
    // receive notification or the host.
    try {
        parseReply();
    } catch (const SondexError& error) {
        failParse(error.info());
    } catch (const std::exception& error) {
        failParse({errInvalidArgument, QString::fromLocal8Bit(error.what())});
    }
}

void VQSondex::completeReply() {
    m_response = kOkWord;
    m_currentCommand = AKNone;
    m_complete = true;
    m_receiveBuffer.clear();
}

void VQSondex::failParse(const ErrorInfo& error) {
    m_lastError = error;
    m_response = kErrorWord;
    m_currentCommand = AKNone;
    m_complete = true;
    m_receiveBuffer.clear();
    qCDebug(lcSondex) << "reply failed:" << error.number << error.description;
}

void VQSondex::parseReply() {
    // Cut the reply: from after the first STX (or the first character) to the first ETX
    // followed by the reply ending; the tail is what follows that ending.
    const QString terminator = QChar(3) + m_replyEnding;
    const qsizetype stx = m_receiveBuffer.indexOf(QChar(2));
    const qsizetype end = m_receiveBuffer.indexOf(terminator);
    if (end < 0)
        throw SondexError(errNoCompleteReply, QStringLiteral("No complete reply in the receive buffer"));
    const qsizetype start = stx < 0 ? 0 : stx + 1;
    if (start >= kMaxFramePosition)
        throw SondexError(errOverflow, QStringLiteral("Overflow: the reply starts beyond character 32767"));
    if (end < start)
        throw SondexError(errInvalidArgument,
                          QStringLiteral("The reply ending comes before the start of the reply"));
    if (end - start > kMaxFramePosition)
        throw SondexError(errOverflow, QStringLiteral("Overflow: the reply is longer than 32767 characters"));
    const QString frameText = m_receiveBuffer.mid(start, end - start);
    const QString replyTail = m_receiveBuffer.mid(end + terminator.size());
    const QStringList fields = convert::split(frameText, QStringLiteral(" "));

    // The instrument's syntax-error reply completes whatever command waits, and leaves what
    // follows it for a later parse.
    if (frameText.mid(8, 2) == kSyntaxErrorWord) {
        m_replyStatus = convert::toInt32(field(fields, 2));
        m_response = kSyntaxErrorWord;
        m_currentCommand = AKNone;
        m_complete = true;
        m_receiveBuffer = replyTail;
        return;
    }

    // Replies whose first field must name the station and the awaited command; another
    // station's or command's reply is dropped and the command keeps waiting.
    const QString station = QString::number(m_stationNumber);
    auto answersCommand = [&](const QStringList& parts, const QString& word) {
        if (field(parts, 1) == station + word)
            return true;
        m_receiveBuffer.clear();
        return false;
    };

    switch (m_currentCommand) {
    case akAKID:
        if (!answersCommand(fields, QStringLiteral("AKID")))
            return;
        m_replyStatus = convert::toInt32(field(fields, 2));
        m_instrumentType = field(fields, 3);
        m_softwareVersion = field(fields, 4);
        completeReply();
        return;
    case akAREG:
        if (!answersCommand(fields, QStringLiteral("AREG")))
            return;
        // The value is everything after the third blank, inner and leading blanks kept.
        m_prcValue = convert::trimTrailingBlanks(fields.mid(3).join(QLatin1Char(' ')));
        m_replyStatus = convert::toInt32(field(fields, 2));
        m_prc = convert::leadingInt16(field(fields, 3));
        completeReply();
        return;
    case akASTO: {
        const QStringList parts = convert::split(frameText, QStringLiteral(" "), 3);
        const qint16 announced = convert::leadingInt16(field(parts, 3));
        // Complete once the announced number of records, each ended by CR LF, follow the
        // frame; until then nothing is stored.
        const qsizetype records = lastPieceIndex(replyTail, kRecordEnd);
        if (records >= announced) {
            m_recordCount = announced;
            if (m_astoType == vqContinue)
                m_recordsText += replyTail;
            else
                m_recordsText = replyTail;
            completeReply();
        } else if (announced == 0) {
            m_recordCount = announced;
            completeReply();
        }
        return;
    }
    case akEREG:
        if (!answersCommand(fields, QStringLiteral("EREG")))
            return;
        m_replyStatus = convert::toInt32(field(fields, 2));
        m_prc = convert::toInt16(field(fields, 3));
        completeReply();
        return;
    case akKEYB:
        if (!answersCommand(fields, QStringLiteral("KEYB")))
            return;
        m_replyStatus = convert::toInt32(field(fields, 2));
        completeReply();
        return;
    case akLCFG:
        if (!answersCommand(fields, QStringLiteral("LCFG")))
            return;
        m_replyStatus = convert::toInt32(field(fields, 2));
        m_instrumentConfiguration = convert::toInt16(field(fields, 3));
        completeReply();
        return;
    case akLDAT: {
        m_storagePRC = convert::toInt16(field(fields, 3));
        // The pairs start at the blank before field 4 and run to the end of the frame.
        const qsizetype at = frameText.indexOf(field(fields, 4));
        if (at < 1)
            throw SondexError(errInvalidArgument, QStringLiteral("Storage list not found in the reply"));
        const QStringList pieces = convert::split(frameText.mid(at - 1), QStringLiteral(","));
        for (qsizetype i = 0; i < pieces.size(); i += 2) {
            m_storageDefsList.resize(i / 2 + 1);
            if (i + 1 >= pieces.size())
                throw SondexError(
                    errSubscriptOutOfRange,
                    QStringLiteral("Subscript out of range: odd number of storage list entries"));
            m_storageDefsList[i / 2] = pieces[i + 1];
        }
        completeReply();
        return;
    }
    case akLDHD: {
        const QString header = field(fields, 3);
        if (m_headerIndex < 0 || m_headerIndex >= static_cast<int>(m_headerLines.size()))
            throw SondexError(errSubscriptOutOfRange,
                              QStringLiteral("Subscript out of range: header %1").arg(m_headerIndex));
        m_headerLines[static_cast<size_t>(m_headerIndex)] = header;
        completeReply();
        return;
    }
    case akLPRC: {
        const qint16 count = convert::leadingInt16(field(fields, 3));
        // The list may end with a comma or with a line ending.
        const qsizetype last = lastPieceIndex(replyTail, QStringLiteral(","));
        if (last == count - 1 || last == count) {
            m_prcCount = count;
            m_prcListText = replyTail;
            completeReply();
        }
        return;
    }
    case akLSAV:
        m_savListText = field(fields, 3);
        completeReply();
        return;
    case akSCRF:
    case akSCUP:
    case akCRSR:
        parseScreenReply(frameText);
        return;
    case akSFXX: {
        const QStringList parts = convert::split(frameText, QStringLiteral(" "), 3);
        if (!answersCommand(parts, QStringLiteral("SF") + m_functionCode))
            return;
        m_replyStatus = convert::toInt32(field(parts, 2));
        completeReply();
        return;
    }
    case akSSTO: {
        const QStringList parts = convert::split(frameText, QStringLiteral(" "), 3);
        if (!answersCommand(parts, QStringLiteral("SSTO")))
            return;
        m_replyStatus = convert::toInt32(field(parts, 2));
        completeReply();
        return;
    }
    default:
        // No command waits: the text stays for whoever asks next.
        return;
    }
}

} // namespace sondex
