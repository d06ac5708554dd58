/*
 * Tests the simulator's graphic side. The monochrome bitmap is read from binary or text PBM data,
 * from a named pattern and from a file named in the settings. The screen provider factory accepts
 * or refuses graphic settings. GraphicScreen replies are decoded by the protocol's own LZW decoder
 * and checked against the simulator's picture, its block layout and its changed rows. In the
 * expected blocks each pair holds a block's first row and the offset in the decoded output where
 * that block ends: at 40 bytes a row, {10, 400} then {100, 1200} means 10 rows, then 20 rows.
 */
#include "aksim/graphic/graphicscreen.h"
#include "aksim/graphic/monobitmap.h"
#include "aksim/screenprovider.h"
#include "protocol/screens/lzwdecoder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using aksim::MonoBitmap;

namespace {

// Every byte of a graphic reply is expected in its tail. A fixed SCRF frame is put in front of it,
// so the decoder reads the tail behind a frame as it would arrive.
sondex::LzwDecoder::Result decodeTail(const aksim::ScreenReply& reply) {
    EXPECT_TRUE(reply.data.isEmpty());
    sondex::LzwDecoder decoder;
    return decoder.decompress(QByteArray("\x02"
                                         "4SCRF 0\x03\r\n") +
                              reply.tail);
}

QJsonObject settings(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(AksimMonoBitmap, ReadsPortableBitmaps) {
    MonoBitmap checker;
    ASSERT_TRUE(MonoBitmap::pattern(QStringLiteral("checker"), 0, &checker));

    // Binary form: header, one blank, the raster as the screen holds it.
    MonoBitmap fromBinary;
    // The binary raster is 320 × 240 pixels at one bit each, 9600 bytes, and the comment line in
    // the header is skipped.
    ASSERT_TRUE(MonoBitmap::parsePbm("P4\n# a comment\n320 240\n" + checker.bytes(), &fromBinary));
    EXPECT_EQ(fromBinary, checker);

    // Text form: one digit per pixel, 1 black.
    QByteArray text = "P1\n320 240\n";
    // The text form writes one digit per pixel, 76800 in all, one row per line.
    for (int y = 0; y < MonoBitmap::Height; ++y) {
        for (int x = 0; x < MonoBitmap::Width; ++x)
            text += checker.pixel(x, y) ? "1 " : "0 ";
        text += '\n';
    }
    MonoBitmap fromText;
    ASSERT_TRUE(MonoBitmap::parsePbm(text, &fromText));
    EXPECT_EQ(fromText, checker);

    // From a file named in the settings.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.pbm"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("P4 320 240\n" + checker.bytes());
    file.close();
    MonoBitmap fromFile;
    QJsonObject s;
    s.insert(QStringLiteral("image"), path);
    ASSERT_TRUE(MonoBitmap::fromSettings(s, &fromFile));
    EXPECT_EQ(fromFile, checker);

    QString error;
    MonoBitmap wrong;
    // Only the 320 × 240 size is accepted: a 32 × 24 header is refused even with its full 96 bytes
    // of raster, and an error text is set.
    EXPECT_FALSE(MonoBitmap::parsePbm("P4 32 24\n" + QByteArray(96, '\0'), &wrong, &error));
    EXPECT_FALSE(error.isEmpty());
    // A raster cut short, the P2 greyscale form and an unknown pattern name are all refused.
    EXPECT_FALSE(MonoBitmap::parsePbm("P4 320 240\n" + checker.bytes().left(100), &wrong));
    EXPECT_FALSE(MonoBitmap::parsePbm("P2 320 240\n", &wrong));
    EXPECT_FALSE(MonoBitmap::pattern(QStringLiteral("plaid"), 0, &wrong));
}

TEST(AksimGraphicScreen, RegisteredAsGraphic) {
    // The factory gives null when the named image file cannot be read or the endCode is not one it
    // knows.
    EXPECT_NE(aksim::createScreenProvider(settings(R"({"type": "graphic", "pattern": "checker"})")), nullptr);
    EXPECT_EQ(aksim::createScreenProvider(settings(R"({"type": "graphic", "image": "/nonexistent.pbm"})")),
              nullptr);
    EXPECT_EQ(aksim::createScreenProvider(settings(R"({"type": "graphic", "endCode": "third"})")), nullptr);
}

TEST(AksimGraphicScreen, FullScreenInBlocksAndAlignments) {
    for (const char* endCode : {"natural", "first", "second"}) {
        QJsonObject s = settings(R"({"pattern": "panel", "seed": 9, "blocks": 4})");
        s.insert(QStringLiteral("endCode"), QString::fromLatin1(endCode));
        auto screen = aksim::GraphicScreen::create(s);
        ASSERT_NE(screen, nullptr);
        const auto result = decodeTail(screen->fullScreen());
        ASSERT_TRUE(result.ok()) << endCode;
        EXPECT_EQ(result.output, screen->picture().bytes()) << endCode;
        // The panel is sent in four blocks of 2400 bytes, 60 rows each, so they begin at rows 0,
        // 60, 120 and 180 and end at output offsets 2400 to 9600.
        EXPECT_EQ(result.blocks,
                  (std::vector<sondex::LzwBlock>{{0, 2400}, {60, 4800}, {120, 7200}, {180, 9600}}));
        // Only the forced alignments are checked block by block; the natural one may choose either
        // way.
        if (QByteArray(endCode) != "natural") {
            for (bool first : screen->lastEndCodeFirst())
                EXPECT_EQ(first, QByteArray(endCode) == "first") << endCode;
        }
    }
}

TEST(AksimGraphicScreen, UpdatesSendTheChangedRuns) {
    auto screen = aksim::GraphicScreen::create(
        settings(R"({"pattern": "panel", "keys": {"65": [10, 19], "66": [100, 119]}})"));
    ASSERT_NE(screen, nullptr);
    const MonoBitmap initial = screen->picture();

    // Before any screen request an update is the whole screen.
    auto result = decodeTail(screen->update());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.output, initial.bytes());

    // Nothing changed: row 0 alone.
    result = decodeTail(screen->update());
    ASSERT_TRUE(result.ok());
    // Even with nothing changed an update still sends one block: row 0, 40 bytes.
    EXPECT_EQ(result.blocks, (std::vector<sondex::LzwBlock>{{0, 40}}));

    // Keys 65 and 66 invert rows 10-19 and 100-119: two blocks of 400 and 800 bytes.
    screen->key(65);
    screen->key(66);
    result = decodeTail(screen->update());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.blocks, (std::vector<sondex::LzwBlock>{{10, 400}, {100, 1200}}));
    EXPECT_EQ(result.output, screen->picture().rows(10, 10) + screen->picture().rows(100, 20));
    EXPECT_NE(screen->picture().rows(10, 10), initial.rows(10, 10));

    // Another key inverts its 8-row band; ESC brings the first picture back.
    screen->key(1);
    result = decodeTail(screen->update());
    EXPECT_EQ(result.blocks, (std::vector<sondex::LzwBlock>{{8, 320}}));
    screen->key(16);
    EXPECT_EQ(screen->picture(), initial);
    result = decodeTail(screen->update());
    // Rows 10-15 were inverted twice before ESC: only 8-9, 16-19 and 100-119 differ.
    EXPECT_EQ(result.blocks, (std::vector<sondex::LzwBlock>{{8, 80}, {16, 240}, {100, 1040}}));
    // The runs are pairs of first row and row count, the same rows as the blocks above, for
    // example 100-119 as {100, 20}.
    EXPECT_EQ(screen->lastUpdateRuns(), (QList<QPair<int, int>>{{8, 2}, {16, 4}, {100, 20}}));
}
