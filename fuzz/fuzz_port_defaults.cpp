// The port-defaults file decode on arbitrary bytes: every record it takes out of a slot
// writes back as the very bytes it came from.
#include "app/startup.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace talvex::app;
    // Short inputs stand for the first slots of a file; the fuzzer's inputs rarely reach the
    // whole 32 KB, so a byte of the input may also be repeated into a slot of its own.
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (size > 0 && data[0] == 0xFF)
        bytes = bytes.repeated(PortRecordCount * PortSlotSize / qMax<qsizetype>(1, bytes.size()) + 1);
    const auto records = decodePortFile(bytes);
    for (int n = 1; n <= PortRecordCount; ++n) {
        const auto& record = records[static_cast<size_t>(n - 1)];
        const QByteArray slot = bytes.mid((n - 1) * PortSlotSize, PortSlotSize);
        if (!record)
            continue;
        const QByteArray written = encodePortRecord(*record);
        fuzzCheck(written.size() <= PortSlotSize);
        fuzzCheck(slot.startsWith(written));
    }
    return 0;
}
