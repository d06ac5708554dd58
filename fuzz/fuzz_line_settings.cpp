// The line settings text ("9600,n,8,1") on arbitrary text: taken or refused, never a crash;
// what is taken writes back as a text that reads the same.
#include "fuzzcheck.h"
#include "platform/line/linesettings.h"
#include "platform/text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace talvex::platform;
    const QString text =
        fromAnsi(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const std::optional<LineSettings> settings = parseLineSettings(text);
    if (settings) {
        fuzzCheck(settings->baudRate > 0);
        const std::optional<LineSettings> again = parseLineSettings(formatLineSettings(*settings));
        fuzzCheck(again.has_value());
        fuzzCheck(again->baudRate == settings->baudRate && again->parity == settings->parity &&
                  again->dataBits == settings->dataBits && again->stopBits == settings->stopBits);
    }
    if (size >= 1)
        flowControlFor(static_cast<qint8>(data[0]));
    return 0;
}
