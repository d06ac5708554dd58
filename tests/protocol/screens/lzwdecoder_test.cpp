#include "protocol/screens/graphicscreen.h"
#include "protocol/screens/lzwdecoder.h"

#include "aksim/graphic/lzwencoder.h"
#include "aksim/graphic/monobitmap.h"
#include "screenreplies.h"

#include <gtest/gtest.h>

#include <random>

using sondex::LzwBlock;
using sondex::LzwDecoder;
using namespace screentest;

namespace {

constexpr int End = 4095;
constexpr int Next = 1365;

LzwDecoder::Result decode(const QByteArray& data) {
    LzwDecoder decoder;
    return decoder.decompress(graphicHeader() + data);
}

} // namespace

TEST(LzwDecoder, PacksTwoCodesIntoThreeBytes) {
    EXPECT_EQ(packCodes({291, 1110}), QByteArray::fromHex("231456"));
    QByteArray packed;
    aksim::LzwEncoder::packGroup(packed, 291, 1110);
    EXPECT_EQ(packed, QByteArray::fromHex("231456"));

    // The decoder unpacks both nibbles of the middle byte: 40 single bytes define
    // 256 + i = (i, i + 1); then the group 23 11 26 holds 291 (bytes 35, 36) and 294 (38, 39).
    QByteArray data(1, '\0');
    QByteArray expected;
    for (int i = 0; i < 40; i += 2) {
        data += QByteArray::fromHex(QByteArray::number(i, 16).rightJustified(2, '0') + "00" +
                                    QByteArray::number(i + 1, 16).rightJustified(2, '0'));
        expected.append(char(i)).append(char(i + 1));
    }
    data += QByteArray::fromHex("231126") + packCodes({End, End});
    expected += QByteArray::fromHex("2324") + QByteArray::fromHex("2627");
    const auto result = decode(data);
    ASSERT_TRUE(result.ok()) << qPrintable(LzwDecoder::describe(result.status));
    EXPECT_EQ(result.output, expected);
}

TEST(LzwDecoder, FourZeroBytesDefineTwoEntriesThatLaterBlocksUse) {
    // The block 00, 00 01 00, 00 0F FF, FF F0 00: codes 0, 256, 0, 4095, 4095.
    const QByteArray first = QByteArray::fromHex("00"
                                                 "000100"
                                                 "000FFF"
                                                 "FFF000");
    ASSERT_EQ(first, block(0, {0, 256, 0, End, End}));
    auto result = decode(first);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.output, QByteArray(4, '\0'));
    EXPECT_EQ(result.blocks, (std::vector<LzwBlock>{{0, 4}}));

    // The same block announcing another: entries 256 (two zeros) and 257 (three zeros)
    // stay defined for the next block, whose first code is 257.
    result = decode(block(0, {0, 256, 0, End, Next}) + block(3, {257, 256, End, End}));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.output, QByteArray(9, '\0'));
    EXPECT_EQ(result.blocks, (std::vector<LzwBlock>{{0, 4}, {3, 9}}));
}

TEST(LzwDecoder, EndCodeAsSecondCodeOfAGroup) {
    // Codes 65, 66, 67: the end code is the second code of the second group, so 1365 is
    // the first code of the third group, whose second code (here 999) is skipped.
    QByteArray data = QByteArray(1, char(1)) + packCodes({65, 66, 67, End, Next, 999});
    data += block(2, {68, End, End});
    const auto result = decode(data);
    ASSERT_TRUE(result.ok()) << qPrintable(LzwDecoder::describe(result.status));
    EXPECT_EQ(result.output, QByteArray("ABCD"));
    EXPECT_EQ(result.blocks, (std::vector<LzwBlock>{{1, 3}, {2, 4}}));

    // A last block ending across two groups: ... 67 FFF | FFF 000.
    const auto last = decode(block(0, {65, 66, 67, End, End}));
    ASSERT_TRUE(last.ok());
    EXPECT_EQ(last.output, QByteArray("ABC"));
}

TEST(LzwDecoder, CodeBeingDefinedIsPreviousStringPlusItsFirstByte) {
    // 65, 256 (not yet defined: "A" + "A"), 256 (now "AA"), 257 (defined by the step before: "AAA").
    const auto result = decode(block(0, {65, 256, 256, 257, End, End}));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.output, QByteArray("A"
                                        "AA"
                                        "AA"
                                        "AAA"));
}

TEST(LzwDecoder, FullDictionaryKeepsDecodingWithoutNewEntries) {
    // 3839 codes after the first define 256..4094; then every code is looked up only.
    QByteArray data(1, '\0');
    QList<int> codes;
    for (int i = 0; i < 3840; ++i)
        codes.append(i % 200);
    codes.append(4094); // the last entry: (code 3838 % 200) + first byte of 3839 % 200
    codes.append(300);  // still the entry defined early on
    codes.append(End);
    codes.append(End);
    if (codes.size() % 2)
        codes.append(0);
    for (qsizetype i = 0; i < codes.size(); i += 2)
        aksim::LzwEncoder::packGroup(data, codes[i], codes[i + 1]);

    const auto result = decode(data);
    ASSERT_TRUE(result.ok()) << qPrintable(LzwDecoder::describe(result.status));
    QByteArray expected;
    for (int i = 0; i < 3840; ++i)
        expected.append(char(i % 200));
    expected.append(char(3838 % 200)).append(char(3839 % 200));
    // code 300 = entry defined by the 45th code (index 44) and the 46th: bytes 44, 45
    expected.append(char(44)).append(char(45));
    EXPECT_EQ(result.output, expected);
}

// Every malformed reply ends as a failure, never with a read or write outside the buffers.
TEST(LzwDecoder, MalformedDataFails) {
    struct Case {
        const char* name;
        QByteArray data;
        LzwDecoder::Status status;
    };
    QByteArray tooLong(1, '\0');
    {
        // 0, 256, 257, ... each one byte longer: 256 codes give more than 32767 bytes.
        QList<int> codes{0};
        for (int c = 256; c < 512; ++c)
            codes.append(c);
        codes << End << End;
        for (qsizetype i = 0; i < codes.size(); i += 2)
            aksim::LzwEncoder::packGroup(tooLong, codes[i], i + 1 < codes.size() ? codes[i + 1] : 0);
    }
    const QList<Case> cases{
        {"first code undefined", block(0, {300, End, End}), LzwDecoder::Status::UndefinedCode},
        {"later code beyond the next one", block(0, {65, 258, End, End}), LzwDecoder::Status::UndefinedCode},
        {"data stops inside a block", block(0, {65, 66, 67, 68}), LzwDecoder::Status::TruncatedInput},
        {"row byte only", QByteArray(1, char(5)), LzwDecoder::Status::TruncatedInput},
        {"announced block missing", block(0, {65, End, Next}), LzwDecoder::Status::TruncatedInput},
        {"end code followed by another code", block(0, {65, End, 7}), LzwDecoder::Status::BadBlockEnd},
        {"output beyond 32767 bytes", tooLong, LzwDecoder::Status::OutputTooLong},
    };
    for (const Case& c : cases) {
        const auto result = decode(c.data);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_LE(result.output.size(), LzwDecoder::MaxOutput) << c.name;
    }
}

TEST(LzwDecoder, BlocksEndQuietly) {
    // A row above the block before ends decoding; what came before stands.
    auto result = decode(block(20, {65, End, Next}) + block(10, {66, End, End}));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.output, QByteArray("A"));
    EXPECT_EQ(result.blocks, (std::vector<LzwBlock>{{20, 1}}));

    // An empty block (its first code the end code) ends them too.
    result = decode(block(0, {65, End, Next}) + block(3, {End, End}));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.output, QByteArray("A"));

    // Nothing after the header, or no LF at all: nothing decoded, no failure.
    LzwDecoder decoder;
    EXPECT_TRUE(decoder.decompress(graphicHeader()).ok());
    EXPECT_TRUE(decoder.decompress(graphicHeader()).output.isEmpty());
    EXPECT_TRUE(decoder
                    .decompress(QByteArray("\x02"
                                           "4SCRF 0\x03"))
                    .output.isEmpty());

    // Blocks at the same row each get an entry, and so does a first block at row 0.
    result = decode(block(0, {65, End, Next}) + block(5, {66, End, Next}) + block(5, {67, End, End}));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.blocks, (std::vector<LzwBlock>{{0, 1}, {5, 2}, {5, 3}}));
}

TEST(LzwDecoder, DataStartsAfterTheFirstLineFeed) {
    // The frame holds no LF of its own with the default ending; whatever comes before the
    // first LF is header, also ETX and CR bytes.
    LzwDecoder decoder;
    const QByteArray reply = QByteArray("\x02"
                                        "4SCUP 0\x03\r") +
                             '\n' + block(7, {0x0A, 0x03, End, End});
    const auto result = decoder.decompress(reply);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.output, QByteArray("\n\x03"));
    EXPECT_EQ(result.blocks, (std::vector<LzwBlock>{{7, 2}}));
}

TEST(GraphicReplyComplete, JudgesTheLastBytes) {
    struct Case {
        const char* tail;
        bool complete;
    };
    const QList<Case> cases{
        {"0102FFFFFF", true},    // both end codes in one group
        {"013FFFFFF0", true},    // across two groups, the last byte not yet there
        {"3FFFFFF000", true},    // across two groups, complete: the pair starts the last four
        {"0112FFFF34", false},   // a pair, but neither neighbour fits
        {"01020312FFFF", false}, // the pair at the very end: the byte after it is missing
        {"3F0FFFF0", false},     // a single FF
        {"", false},
        {"FFFFFF", true},
        {"FFFF", false},
    };
    for (const Case& c : cases) {
        const QByteArray data = QByteArray::fromHex(c.tail);
        EXPECT_EQ(sondex::GraphicScreen::replyComplete(graphicHeader() + data), c.complete) << c.tail;
    }
}

// --- Round trips: the simulator's encoder against this decoder ---

namespace {

QByteArray randomBytes(int count, quint32 seed, int density) {
    std::mt19937 random(seed);
    QByteArray bytes(count, '\0');
    for (char& b : bytes) {
        b = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (int(random() % 100) < density)
                b = char(b | (1 << bit));
    }
    return bytes;
}

} // namespace

TEST(LzwRoundTrip, RandomScreensInEveryAlignment) {
    for (auto alignment : {aksim::EndAlignment::Natural, aksim::EndAlignment::FirstOfGroup,
                           aksim::EndAlignment::SecondOfGroup}) {
        for (quint32 seed = 1; seed <= 6; ++seed) {
            // From sparse to noisy pictures, cut into blocks of random height going down.
            const QByteArray screen = randomBytes(9600, seed, int(seed * 8));
            std::mt19937 random(seed);
            QList<aksim::BitmapBlock> blocks;
            for (int row = 0; row < 240;) {
                const int rows = 1 + int(random() % 60);
                const int count = std::min(rows, 240 - row);
                blocks.append({row, screen.mid(row * 40, count * 40)});
                row += count;
            }
            aksim::LzwEncoder encoder(alignment);
            const QByteArray data = encoder.encode(blocks);
            if (alignment != aksim::EndAlignment::Natural) {
                // Every block ends as asked, unless it is all single-byte codes (nothing to re-parse).
                for (qsizetype b = 0; b < blocks.size(); ++b) {
                    if (encoder.blockCodeCounts()[b] < blocks[b].bytes.size()) {
                        EXPECT_EQ(encoder.endCodeFirst()[b], alignment == aksim::EndAlignment::FirstOfGroup)
                            << "seed " << seed << " block " << b;
                    }
                }
            }

            const auto result = decode(data);
            ASSERT_TRUE(result.ok()) << "seed " << seed << ": "
                                     << qPrintable(LzwDecoder::describe(result.status));
            EXPECT_EQ(result.output, screen) << "seed " << seed;
            ASSERT_EQ(result.blocks.size(), size_t(blocks.size()));
            int end = 0;
            for (qsizetype b = 0; b < blocks.size(); ++b) {
                end += int(blocks[b].bytes.size());
                EXPECT_EQ(result.blocks[size_t(b)], (LzwBlock{blocks[b].row, end}));
            }
        }
    }
}

TEST(LzwRoundTrip, NoisyScreenFillsTheDictionary) {
    aksim::MonoBitmap noise;
    ASSERT_TRUE(aksim::MonoBitmap::pattern(QStringLiteral("random"), 7, &noise));
    aksim::LzwEncoder encoder;
    const QByteArray data = encoder.encode({{0, noise.bytes()}});
    EXPECT_EQ(encoder.nextCode(), 4095); // every code below the end code was defined
    const auto result = decode(data);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.output, noise.bytes());
}

TEST(LzwRoundTrip, LongRunsAndTheBothEndings) {
    // A blank screen in one block: long strings, few codes; and a screen whose last block
    // ends in each alignment gives a tail the completeness test accepts.
    for (auto alignment : {aksim::EndAlignment::FirstOfGroup, aksim::EndAlignment::SecondOfGroup}) {
        for (const char* name : {"blank", "checker", "stripes", "panel"}) {
            aksim::MonoBitmap picture;
            ASSERT_TRUE(aksim::MonoBitmap::pattern(QString::fromLatin1(name), 3, &picture));
            aksim::LzwEncoder encoder(alignment);
            const QByteArray data =
                encoder.encode({{0, picture.bytes().left(4800)}, {120, picture.bytes().mid(4800)}});
            EXPECT_TRUE(sondex::GraphicScreen::replyComplete(graphicHeader() + data)) << name;
            const auto result = decode(data);
            ASSERT_TRUE(result.ok()) << name;
            EXPECT_EQ(result.output, picture.bytes()) << name;
        }
    }
}
