// Text screen replies (full screen, update, cursor) on arbitrary text, read by the pure
// readers: every outcome is a result, never a crash; the rows read lie on the screen, and a
// failure says what went wrong.
#include "platform/text.h"
#include "protocol/screens/textreply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    // Byte 0 picks the reply, byte 1 the number of rows; the rest is the reply text.
    const int rows = 1 + data[1] % 24;
    const QString reply = talvex::platform::fromAnsi(
        QByteArray(reinterpret_cast<const char*>(data) + 3, static_cast<qsizetype>(size - 3)));
    if (data[0] % 3 == 2) {
        const sondex::textreply::Cursor cursor = sondex::textreply::readCursor(reply, 4);
        check(!cursor.outcome.isFailed() || !cursor.outcome.error.isEmpty());
        // Values are read in order: a later one is present only with the earlier ones.
        check(!cursor.cy || (cursor.cx && cursor.edit && cursor.on));
        return 0;
    }
    const sondex::textreply::Rows read = data[0] % 3 == 0 ? sondex::textreply::readFullScreen(reply, rows)
                                                          : sondex::textreply::readUpdate(reply, rows);
    check(!read.outcome.isFailed() || !read.outcome.error.isEmpty());
    for (const sondex::textreply::Row& row : read.rows)
        check(row.row >= 0 && row.row < rows);
    return 0;
}
