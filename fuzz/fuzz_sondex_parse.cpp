// The reply parse on arbitrary received text, for every awaited command: it never crashes;
// reading the text as it arrives, resuming where the last arrival left off, comes to the
// same result as reading the whole text at once; a reply never takes more than it announced
// (stored records: exactly that many lines; a register list: up to its line ending); a
// syntax error is taken only from a frame that begins with this station's digit; and a
// foreign reply is dropped up to its end, the text after it read on as the control does.
#include "platform/text.h"
#include "protocol/replyparse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using sondex::replyparse::Outcome;

void check(bool condition) {
    if (!condition)
        std::abort();
}

// What a completed reply took is its own: stored records are exactly the lines announced,
// each ended by CR LF, and a register list holds at most its one line ending, at its end.
void checkTaken(const Outcome& outcome) {
    const auto& r = outcome.results;
    if (r.records) {
        check(r.recordCount && *r.recordCount > 0);
        check(r.records->count(QStringLiteral("\r\n")) == *r.recordCount);
        check(r.records->endsWith(QStringLiteral("\r\n")));
    }
    if (r.prcList) {
        const qsizetype lineEnd = r.prcList->indexOf(QStringLiteral("\r\n"));
        check(lineEnd < 0 || lineEnd == r.prcList->size() - 2);
    }
}

bool sameOutcome(const Outcome& a, const Outcome& b) {
    return a.kind == b.kind && a.results == b.results && a.error.number == b.error.number &&
           a.keepFrom == b.keepFrom && a.frameText == b.frameText;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    // Byte 0: the awaited command (16 and up: a value outside the enumeration).
    // Byte 1: reply ending, station, screen type and how the text arrives.
    // Byte 2: header index (0-12), the function code of SFXX and the register AREG and EREG
    // ask for.
    const uint8_t flags = data[1];
    const uint8_t detail = data[2];
    static const char* const endings[4] = {"\r\n", "\n", "", "\x03\r"};
    sondex::replyparse::Expectation expected;
    expected.command = data[0] % 18 <= 15 ? data[0] % 18 : 99;
    expected.station = flags & 4 ? 5 : 4;
    expected.replyEnding = QString::fromLatin1(endings[flags & 3]);
    expected.headerIndex = static_cast<qint16>(detail % 13);
    expected.functionCode = detail & 0x80 ? QStringLiteral("07") : QStringLiteral("123");
    expected.graphicScreen = (flags & 8) != 0;
    if (detail & 0x40)
        expected.prc = static_cast<qint16>(detail & 0x0f);

    const QString text = talvex::platform::fromAnsi(
        QByteArray(reinterpret_cast<const char*>(data) + 3, static_cast<qsizetype>(size - 3)));
    // Whole, or in chunks of 1 to 8 characters as a slow line delivers it.
    const qsizetype chunk = flags & 0x10 ? 1 + ((flags >> 5) & 7) : text.size();
    QString buffer;
    sondex::replyparse::Scan scan;
    // The control empties or cuts the buffer after anything but a wait: the text ends there.
    bool ended = false;
    for (qsizetype at = 0; at < text.size() && !ended; at += chunk) {
        buffer += QStringView(text).mid(at, chunk);
        for (;;) {
            const Outcome resumed = sondex::replyparse::parse(buffer, expected, scan);
            scan = resumed.scan;
            const Outcome whole = sondex::replyparse::parse(buffer, expected);
            check(sameOutcome(resumed, whole));
            if (resumed.kind == Outcome::Kind::SyntaxError) {
                check(resumed.keepFrom >= 0 && resumed.keepFrom <= buffer.size());
                check(sondex::replyparse::cutFrame(buffer, expected.replyEnding)
                          .text.startsWith(QString::number(expected.station)));
            }
            if (resumed.kind == Outcome::Kind::Complete)
                checkTaken(resumed);
            if (resumed.kind != Outcome::Kind::Foreign) {
                ended = resumed.kind != Outcome::Kind::NoReply && resumed.kind != Outcome::Kind::Waiting &&
                        resumed.kind != Outcome::Kind::Ignored;
                break;
            }
            // Dropped up to its end, and nothing of it taken; the rest is read on.
            check(resumed.keepFrom > 0 && resumed.keepFrom <= buffer.size());
            check(resumed.results == sondex::replyparse::Results());
            buffer = buffer.mid(resumed.keepFrom);
            scan = {};
        }
    }
    return 0;
}
