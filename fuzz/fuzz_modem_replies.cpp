// The modem's replies on arbitrary bytes, whole or in chunks as a line delivers them: the
// same reply lines either way, each trimmed and without a line end.
#include "fuzzcheck.h"
#include "platform/line/hayes.h"

#include <QList>

#include <cstddef>
#include <cstdint>

namespace {

QList<QByteArray> linesOf(const QByteArray& bytes, qsizetype chunk) {
    talvex::platform::ModemLineReader reader;
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        reader.append(bytes.mid(at, chunk));
        while (const std::optional<QByteArray> line = reader.nextLine())
            lines.append(*line);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace talvex::platform;
    if (size < 1)
        return 0;
    // Byte 0: the chunk size of the slow delivery; the rest is what the modem sent.
    const qsizetype chunk = 1 + data[0] % 8;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QList<QByteArray> whole = linesOf(bytes, qMax<qsizetype>(1, bytes.size()));
    fuzzCheck(linesOf(bytes, chunk) == whole);
    for (const QByteArray& line : whole) {
        fuzzCheck(!line.isEmpty() && line == line.trimmed());
        fuzzCheck(!line.contains('\r') && !line.contains('\n'));
        const ModemReply reply = classifyModemReply(line);
        if (reply != ModemReply::None)
            fuzzCheck(classifyModemReply(modemReplyText(reply).toLatin1()) == reply);
    }
    return 0;
}
