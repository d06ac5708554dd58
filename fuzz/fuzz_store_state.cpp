// The kept state of a kind's storage pointer, as read back from the settings database, on
// arbitrary bytes: a cursor or none, never a crash. What parses writes back as text that
// parses to the same cursor (inputs of fuzzing size fit the text's limit).
#include "fuzzcheck.h"
#include "windows/framework/storecursor.h"

#include <cstddef>
#include <cstdint>

using namespace talvex::windows;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<StoreCursor> cursor = parseStoreCursor(bytes);
    if (!cursor)
        return 0;
    if (cursor->pointer)
        fuzzCheck(cursor->pointer->least <= cursor->pointer->most);
    if (cursor->tail)
        fuzzCheck(cursor->tail->size() <= StoreCursor::kKeptRecords);
    if (cursor->count)
        fuzzCheck(*cursor->count >= 0 && cursor->tail && cursor->tail->size() <= *cursor->count);
    const std::optional<StoreCursor> again = parseStoreCursor(storeCursorText(*cursor));
    fuzzCheck(again && *again == *cursor);
    return 0;
}
