#pragma once

#include "protocol/sondex_global.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace sondex {

// One decoded block of a compressed screen reply: the pixel row at which its bitmap
// starts and the end of its bytes in the decoded output (its bytes follow the end of the
// block before it, or start at 0).
struct LzwBlock {
    int row = 0;
    int end = 0;

    friend bool operator==(const LzwBlock&, const LzwBlock&) = default;
};

// Decoder of the compressed screen data of graphic instruments: blocks of one row byte
// followed by 12-bit codes packed two to three bytes, each block closed by the end code
// 4095 and then 1365 (another block follows) or 4095 (last block). The dictionary is set
// up once per reply and carries over from block to block; it stops growing when every
// code below the end code is defined. There is no reset code.
//
// Every string is kept as (prefix code, last byte), so a code costs three bytes of table
// and decoding never builds a string per entry. Nothing is read past the input or
// written past the output limit: every such case ends decoding with a failure status.
class SONDEX_EXPORT LzwDecoder {
public:
    static constexpr int EndCode = 4095;
    static constexpr int NextBlockCode = 1365;
    static constexpr int FirstFreeCode = 256;
    // The decoded bytes of one reply are counted in 16 bits.
    static constexpr int MaxOutput = 32767;

    enum class Status {
        Ok,             // the blocks ended: a last end code, a row above the block before, an empty block
        TruncatedInput, // the data stopped inside a block, or where a further block was announced
        UndefinedCode,  // a code that is not (yet) in the dictionary
        BadBlockEnd,    // the end code followed by a code other than 1365 or 4095
        OutputTooLong,  // more than MaxOutput decoded bytes
    };

    struct Result {
        Status status = Status::Ok;
        QByteArray output;
        // One entry per decoded block, in the order received.
        std::vector<LzwBlock> blocks;

        bool ok() const { return status == Status::Ok; }
    };

    LzwDecoder();

    // Decodes the compressed part of a whole reply: the bytes after its first LF (the
    // reply frame and its ending come before). A reply without an LF holds no data.
    Result decompress(QByteArrayView reply);

    // Decodes compressed data that starts at its first byte (a row byte).
    Result decompressData(QByteArrayView data);

    static QString describe(Status status);

private:
    class Reader;

    void reset();
    bool define(int prefix, int byte);
    bool writeCode(int code);

    std::array<std::uint16_t, 4096> m_prefix{};
    std::array<std::uint8_t, 4096> m_last{};
    std::array<std::uint8_t, 4096> m_first{};
    std::array<std::uint16_t, 4096> m_length{};
    int m_nextCode = FirstFreeCode;
    char* m_out = nullptr;
    int m_outLength = 0;
};

} // namespace sondex
