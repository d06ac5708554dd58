// The reply parse on arbitrary received text, for every awaited command: it never crashes,
// and reading the text as it arrives, resuming where the last arrival left off, comes to
// the same result as reading the whole text at once.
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
    // Byte 2: header index (0-12) and the function code of SFXX.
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

    const QString text = talvex::platform::fromAnsi(
        QByteArray(reinterpret_cast<const char*>(data) + 3, static_cast<qsizetype>(size - 3)));
    // Whole, or in chunks of 1 to 8 characters as a slow line delivers it.
    const qsizetype chunk = flags & 0x10 ? 1 + ((flags >> 5) & 7) : text.size();
    QString buffer;
    sondex::replyparse::Scan scan;
    for (qsizetype at = 0; at < text.size(); at += chunk) {
        buffer += QStringView(text).mid(at, chunk);
        const Outcome resumed = sondex::replyparse::parse(buffer, expected, scan);
        scan = resumed.scan;
        const Outcome whole = sondex::replyparse::parse(buffer, expected);
        check(sameOutcome(resumed, whole));
        if (resumed.kind == Outcome::Kind::SyntaxError)
            check(resumed.keepFrom >= 0 && resumed.keepFrom <= buffer.size());
        // The control empties or cuts the buffer after anything but a wait.
        if (resumed.kind != Outcome::Kind::NoReply && resumed.kind != Outcome::Kind::Waiting &&
            resumed.kind != Outcome::Kind::Ignored)
            break;
    }
    return 0;
}
