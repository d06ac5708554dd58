// The LZW decoder of graphic screens on arbitrary compressed data: it must stay inside its
// buffers and hand back a consistent block table.
#include "protocol/screens/lzwdecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sondex::LzwDecoder decoder;
    const auto result = decoder.decompressData(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (result.output.size() > sondex::LzwDecoder::MaxOutput)
        std::abort();
    int end = 0;
    int row = 0;
    for (const sondex::LzwBlock& block : result.blocks) {
        // Blocks go down the screen and each ends at or after the one before.
        if (block.end < end || block.end > result.output.size() || block.row < row || block.row > 255)
            std::abort();
        end = block.end;
        row = block.row;
    }
    if (result.ok() && end != result.output.size())
        std::abort();
    return 0;
}
