// The data-file conversion on arbitrary bytes: a converted copy or a refusal that says why,
// never a crash; a copy has one line fewer than its source and no decimal point left.
#include "app/convert.h"
#include "fuzzcheck.h"
#include "platform/text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray source(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const talvex::app::ConvertedText converted = talvex::app::convertDataText(source);
    if (!converted.ok()) {
        fuzzCheck(converted.bytes.isEmpty());
        return 0;
    }
    const qsizetype sourceLines = talvex::platform::splitAnsiLines(talvex::platform::fromAnsi(source)).size();
    fuzzCheck(sourceLines >= 2);
    fuzzCheck(converted.bytes.endsWith("\r\n"));
    fuzzCheck(!converted.bytes.contains('.'));
    fuzzCheck(converted.bytes.count("\r\n") == sourceLines - 1);
    // The same bytes as a path name a converted file beside them.
    fuzzCheck(talvex::app::convertedFileName(talvex::platform::fromAnsi(source)).endsWith(u"_Converted.TXT"));
    return 0;
}
