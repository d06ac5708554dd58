// Reading replies without touching a control: the frame is cut out of the received text,
// checked against the awaited command and turned into a result value.
#include "protocol/replyparse.h"

#include "protocol/akconvert.h"
#include "protocol/replywords.h"

#include <algorithm>
#include <exception>

namespace sondex::replyparse {

namespace {

const QString kRecordEnd = QStringLiteral("\r\n");
const QString kListSeparator = QStringLiteral(",");
const QString kBlank = QStringLiteral(" ");

// Positions and lengths of the frame are 16-bit values.
constexpr qsizetype kMaxFramePosition = 32767;

// Field n, counted from 1; a missing field fails the parse.
const QString& field(const QStringList& fields, int n) {
    if (n < 1 || n > fields.size())
        throw SondexError(errSubscriptOutOfRange,
                          QStringLiteral("Subscript out of range: reply field %1 missing").arg(n));
    return fields[n - 1];
}

// Occurrences of `separator` in `text` from `from` on, resuming a count that stopped there,
// until the count reaches `limit` (no limit when negative); returns the end of the limit-th
// occurrence once it is found, else -1. The count stops one character short of the end when
// that character could start a separator still arriving. `separator` must not overlap itself.
qsizetype countSeparators(QStringView text, QStringView separator, qsizetype& from, qsizetype& count,
                          qsizetype limit = -1) {
    qsizetype at = from;
    while (limit < 0 || count < limit) {
        const qsizetype found = text.indexOf(separator, at);
        if (found < 0)
            break;
        ++count;
        at = found + separator.size();
        if (count == limit) {
            from = at;
            return at;
        }
    }
    from = std::max(at, text.size() - (separator.size() - 1));
    return -1;
}

// Which reply word a command's first field carries (empty: the field is not checked).
QString commandWord(const Expectation& expected) {
    switch (expected.command) {
    case akAKID:
        return QStringLiteral("AKID");
    case akAREG:
        return QStringLiteral("AREG");
    case akASTO:
        return QStringLiteral("ASTO");
    case akEREG:
        return QStringLiteral("EREG");
    case akKEYB:
        return QStringLiteral("KEYB");
    case akLCFG:
        return QStringLiteral("LCFG");
    case akLDAT:
        return QStringLiteral("LDAT");
    case akLDHD:
        return QStringLiteral("LDHD");
    case akLPRC:
        return QStringLiteral("LPRC");
    case akLSAV:
        return QStringLiteral("LSAV");
    case akSFXX:
        return QStringLiteral("SF") + expected.functionCode;
    case akSSTO:
        return QStringLiteral("SSTO");
    case akSCRF:
        return expected.graphicScreen ? QStringLiteral("SCRF") : QString();
    case akSCUP:
        return expected.graphicScreen ? QStringLiteral("SCUP") : QString();
    default:
        // CRSR is checked by the text screen with the rest of its reply.
        return {};
    }
}

bool splitsInThree(int command) {
    return command == akASTO || command == akSFXX || command == akSSTO;
}

// Starts the count of a tail afresh when the scan counted another command's or another tail.
void resetTailScan(int command, qsizetype tailStart, Scan& scan) {
    if (scan.countedFor == command && scan.tailCountedTo >= tailStart)
        return;
    scan.countedFor = command;
    scan.tailCountedTo = tailStart;
    scan.tailSeparators = 0;
    scan.lineEndSearchedTo = tailStart;
    scan.tailEnd = -1;
}

// Stored records: complete once the announced number of record lines, each ended by CR LF,
// has followed the frame; the records end with the last of them, and nothing after it (a
// later reply's frame, say) is a record. Until they are there nothing is stored.
void readRecords(QStringView buffer, qsizetype tailStart, qint16 announced, Outcome& out) {
    Scan& scan = out.scan;
    Results& r = out.results;
    if (announced <= 0) {
        r.recordCount = announced;
        out.kind = Outcome::Kind::Complete;
        return;
    }
    scan.tailEnd = countSeparators(buffer, kRecordEnd, scan.tailCountedTo, scan.tailSeparators, announced);
    if (scan.tailEnd < 0) {
        out.kind = Outcome::Kind::Waiting;
        return;
    }
    r.recordCount = announced;
    r.records = buffer.mid(tailStart, scan.tailEnd - tailStart).toString();
    out.kind = Outcome::Kind::Complete;
}

// The register list runs up to and with its line ending, or without one to the end of the
// text; it is complete when it has as many entries as announced (it may end with a comma).
void readRegisterList(QStringView buffer, qsizetype tailStart, qint16 announced, Outcome& out) {
    Scan& scan = out.scan;
    if (scan.tailEnd < 0) {
        const qsizetype from = std::max(tailStart, scan.lineEndSearchedTo - (kRecordEnd.size() - 1));
        const qsizetype lineEnd = buffer.indexOf(kRecordEnd, from);
        scan.lineEndSearchedTo = buffer.size();
        if (lineEnd >= 0)
            scan.tailEnd = lineEnd + kRecordEnd.size();
    }
    const qsizetype listEnd = scan.tailEnd >= 0 ? scan.tailEnd : buffer.size();
    countSeparators(buffer.first(listEnd), kListSeparator, scan.tailCountedTo, scan.tailSeparators);
    const qsizetype last = listEnd == tailStart ? -1 : scan.tailSeparators;
    if (last == announced - 1 || last == announced) {
        out.results.prcCount = announced;
        out.results.prcList = buffer.mid(tailStart, listEnd - tailStart).toString();
        out.kind = Outcome::Kind::Complete;
    } else {
        out.kind = Outcome::Kind::Waiting;
    }
}

// The replies whose data follows the frame. The frame is remembered in the scan, so that
// later arrivals only read what they added.
void readTail(QStringView buffer, qsizetype tailStart, int command, qint16 announced, Outcome& out) {
    out.scan.frameRead = true;
    out.scan.announced = announced;
    resetTailScan(command, tailStart, out.scan);
    if (command == akASTO)
        readRecords(buffer, tailStart, announced, out);
    else
        readRegisterList(buffer, tailStart, announced, out);
}

// An AREG or EREG reply echoing another register than the one asked answers another request.
bool echoesAnotherRegister(const QStringList& fields, const Expectation& expected) {
    if (!expected.prc || fields.size() < 3)
        return false;
    const std::optional<qint16> echo = registerEcho(expected.command, fields[2]);
    return echo && *echo != *expected.prc;
}

// Reads a cut frame; throws on a failure, leaving what was read in `out.results`.
void readFrame(QStringView buffer, const Frame& frame, const Expectation& expected, Outcome& out) {
    const QString& frameText = frame.text;
    const QStringList fields = convert::split(frameText, kBlank, splitsInThree(expected.command) ? 3 : -1);
    Results& r = out.results;

    // This instrument's syntax-error reply completes whatever command waits, and leaves what
    // follows it for a later parse. A syntax error is this instrument's only when its first
    // field begins with this station's digit. One whose first field begins with anything else
    // (another digit, a letter, a blank) does not name this instrument and is foreign, as is
    // every other reply whose first field is not this station's: taking it as a refusal would
    // end the command on a word this instrument may never have said, while dropping it lets
    // the wait end in "Time Out", which callers already take for a lost reply.
    const bool syntaxError = frameText.mid(8, 2) == replywords::SyntaxError;
    if (syntaxError && frameText.startsWith(QString::number(expected.station))) {
        out.kind = Outcome::Kind::SyntaxError;
        out.keepFrom = frame.tailStart;
        r.status = convert::toInt32(field(fields, 2));
        return;
    }
    if (expected.command < akAKID || expected.command > akCRSR) {
        out.kind = Outcome::Kind::Ignored;
        return;
    }
    // A reply naming another station, command or register is not this command's; what follows
    // it is read on. Another station's syntax error is foreign also to the commands whose
    // first field is not checked otherwise.
    const QString word = commandWord(expected);
    if (syntaxError || (!word.isEmpty() && field(fields, 1) != QString::number(expected.station) + word) ||
        ((expected.command == akAREG || expected.command == akEREG) &&
         echoesAnotherRegister(fields, expected))) {
        out.kind = Outcome::Kind::Foreign;
        out.keepFrom = frame.tailStart;
        return;
    }

    out.kind = Outcome::Kind::Complete;
    switch (expected.command) {
    case akAKID:
        r.status = convert::toInt32(field(fields, 2));
        r.instrumentType = field(fields, 3);
        r.softwareVersion = field(fields, 4);
        return;
    case akAREG:
        // The value is everything after the third blank, inner and leading blanks kept.
        r.prcValue = convert::trimTrailingBlanks(fields.mid(3).join(QLatin1Char(' ')));
        r.status = convert::toInt32(field(fields, 2));
        r.prc = convert::leadingInt16(field(fields, 3));
        return;
    case akASTO:
    case akLPRC:
        readTail(buffer, frame.tailStart, expected.command, convert::leadingInt16(field(fields, 3)), out);
        return;
    case akEREG:
        r.status = convert::toInt32(field(fields, 2));
        r.prc = convert::toInt16(field(fields, 3));
        return;
    case akKEYB:
        r.status = convert::toInt32(field(fields, 2));
        return;
    case akLCFG:
        r.status = convert::toInt32(field(fields, 2));
        r.configuration = convert::toInt16(field(fields, 3));
        return;
    case akLDAT: {
        r.storagePRC = convert::toInt16(field(fields, 3));
        // The pairs start at the blank before field 4 and run to the end of the frame; each
        // pair gives its second member.
        const qsizetype at = frameText.indexOf(field(fields, 4));
        if (at < 1)
            throw SondexError(errInvalidArgument, QStringLiteral("Storage list not found in the reply"));
        const QStringList pieces = convert::split(frameText.mid(at - 1), kListSeparator);
        QStringList defs;
        for (qsizetype i = 0; i < pieces.size(); i += 2)
            defs.append(i + 1 < pieces.size() ? pieces[i + 1] : QString());
        r.storageDefs = defs;
        if (pieces.size() % 2 != 0)
            throw SondexError(errSubscriptOutOfRange,
                              QStringLiteral("Subscript out of range: odd number of storage list entries"));
        return;
    }
    case akLDHD: {
        const QString header = field(fields, 3);
        if (expected.headerIndex < 0 || expected.headerIndex > 10)
            throw SondexError(errSubscriptOutOfRange,
                              QStringLiteral("Subscript out of range: header %1").arg(expected.headerIndex));
        r.header = header;
        return;
    }
    case akLSAV:
        r.savList = field(fields, 3);
        return;
    case akSCRF:
    case akSCUP:
    case akCRSR:
        out.kind = Outcome::Kind::Screen;
        out.frameText = frameText;
        out.keepFrom = frame.tailStart;
        return;
    case akSFXX:
    case akSSTO:
        r.status = convert::toInt32(field(fields, 2));
        return;
    default:
        out.kind = Outcome::Kind::Ignored;
        return;
    }
}

} // namespace

std::optional<qint16> registerEcho(int command, const QString& text) {
    try {
        return command == akAREG ? convert::leadingInt16(text) : convert::toInt16(text);
    } catch (const SondexError&) {
        return std::nullopt;
    }
}

Frame cutFrame(QStringView buffer, QStringView replyEnding, Scan scan) {
    Frame frame;
    const QString terminator = QChar(3) + replyEnding.toString();
    if (scan.terminator < 0) {
        const qsizetype from = std::max<qsizetype>(0, scan.terminatorSearchedTo - (terminator.size() - 1));
        scan.terminator = buffer.indexOf(terminator, from);
        scan.terminatorSearchedTo = buffer.size();
    }
    if (scan.stx < 0) {
        scan.stx = buffer.indexOf(QChar(2), scan.stxSearchedTo);
        scan.stxSearchedTo = buffer.size();
    }
    frame.scan = scan;
    const qsizetype end = scan.terminator;
    if (end < 0)
        return frame;
    auto fail = [&](int number, const QString& description) {
        frame.status = Frame::Status::Failed;
        frame.error = {number, description};
        return frame;
    };
    const qsizetype start = scan.stx < 0 ? 0 : scan.stx + 1;
    if (start >= kMaxFramePosition)
        return fail(errOverflow, QStringLiteral("Overflow: the reply starts beyond character 32767"));
    if (end < start)
        return fail(errInvalidArgument,
                    QStringLiteral("The reply ending comes before the start of the reply"));
    if (end - start > kMaxFramePosition)
        return fail(errOverflow, QStringLiteral("Overflow: the reply is longer than 32767 characters"));
    frame.status = Frame::Status::Complete;
    frame.text = buffer.mid(start, end - start).toString();
    frame.tailStart = end + terminator.size();
    return frame;
}

Outcome parse(QStringView buffer, const Expectation& expected, Scan scan) {
    Outcome out;
    // A long reply whose frame an earlier arrival read: only the new text is looked at (an
    // STX turning up after the frame's ending makes the whole read fail, as it would).
    if (scan.frameRead && scan.countedFor == expected.command && scan.terminator >= 0) {
        if (scan.stx < 0) {
            scan.stx = buffer.indexOf(QChar(2), scan.stxSearchedTo);
            scan.stxSearchedTo = buffer.size();
        }
        if (scan.stx >= 0 && scan.stx > scan.terminator) {
            scan.frameRead = false;
        } else {
            out.scan = scan;
            readTail(buffer, scan.terminator + 1 + expected.replyEnding.size(), expected.command,
                     scan.announced, out);
            return out;
        }
    }
    const Frame frame = cutFrame(buffer, expected.replyEnding, scan);
    out.scan = frame.scan;
    switch (frame.status) {
    case Frame::Status::NoEnding:
        out.kind = Outcome::Kind::NoReply;
        return out;
    case Frame::Status::Failed:
        out.kind = Outcome::Kind::Failed;
        out.error = frame.error;
        return out;
    case Frame::Status::Complete:
        break;
    }
    // Every failure inside the reading ends the same way, with what was read kept.
    try {
        readFrame(buffer, frame, expected, out);
    } catch (const SondexError& error) {
        out.kind = Outcome::Kind::Failed;
        out.error = error.info();
    } catch (const std::exception& error) {
        out.kind = Outcome::Kind::Failed;
        out.error = {errInvalidArgument, QString::fromLocal8Bit(error.what())};
    }
    return out;
}

} // namespace sondex::replyparse
