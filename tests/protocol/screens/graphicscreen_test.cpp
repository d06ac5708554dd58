/*
 * Tests the host's GraphicScreen, which draws SCRF and SCUP replies into a 320 × 240 one-bit
 * image. The replies are built from a graphic header and blocks encoded by the simulator's LZW
 * encoder. A full screen fills from the top whatever rows its blocks name, and one of another size
 * is dropped but still completes. An update places each block at its own row, clips at the bottom
 * and stops at a row above the one before. Partial and malformed replies leave the image as it
 * was, and paint draws the picture with any painter.
 */
#include "protocol/screens/graphicscreen.h"

#include "aksim/graphic/lzwencoder.h"
#include "aksim/graphic/monobitmap.h"
#include "platform/text.h"
#include "screenreplies.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using sondex::GraphicScreen;
using sondex::ScreenOutcome;
using namespace screentest;

namespace {

// The picture's bytes, row after row, as the instrument sends them.
QByteArray imageBytes(const QImage& image) {
    // Only the first BytesPerRow bytes of each scan line are copied, so any padding the image
    // format puts at the end of a line is left out.
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), GraphicScreen::BytesPerRow);
    return bytes;
}

// Each block is a pair of start row and raster bytes, encoded behind the header for the given
// command word.
QByteArray reply(const char* word, const QList<aksim::BitmapBlock>& blocks) {
    aksim::LzwEncoder encoder;
    return graphicHeader(word) + encoder.encode(blocks);
}

QByteArray filled(int count, char byte) {
    return QByteArray(count, byte);
}

} // namespace

TEST(GraphicScreen, FullScreenIsDrawnPixelForPixel) {
    aksim::MonoBitmap panel;
    ASSERT_TRUE(aksim::MonoBitmap::pattern(QStringLiteral("panel"), 5, &panel));
    GraphicScreen screen;
    // A full screen in three blocks; their rows do not matter, the bytes fill from the top.
    const QByteArray data = reply(
        "SCRF",
        {{0, panel.bytes().left(4000)}, {3, panel.bytes().mid(4000, 4000)}, {200, panel.bytes().mid(8000)}});
    // applyScrf takes the reply as text, converted from bytes the way text from the line arrives;
    // the other tests hand bytes straight to the byte forms.
    const ScreenOutcome outcome = screen.applyScrf(talvex::platform::fromAnsi(data));
    ASSERT_TRUE(outcome.isComplete()) << qPrintable(outcome.error);
    EXPECT_EQ(imageBytes(screen.image()), panel.bytes());
    // Pixel (0, 0) is the frame: black; bit 1 is black, the most significant bit leftmost.
    EXPECT_EQ(screen.image().pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(screen.image().pixelColor(1, 1), QColor(Qt::white));
}

TEST(GraphicScreen, FullScreenOfAnotherSizeIsNotDrawnButCompletes) {
    GraphicScreen screen;
    const QImage before = screen.image();
    // 9599 and 9601 are one byte off the full 9600 and 40 is a single row: each of these still
    // completes, but the image keeps its old content.
    for (int count : {9599, 9601, 40}) {
        const ScreenOutcome outcome = screen.applyScrfBytes(reply("SCRF", {{0, filled(count, char(0xFF))}}));
        EXPECT_TRUE(outcome.isComplete()) << count;
        EXPECT_EQ(screen.image(), before) << count;
    }
}

TEST(GraphicScreen, UpdateDrawsEachBlockAtItsRow) {
    GraphicScreen screen;
    // Rows 10 and 100, of 400 and 800 bytes: 10 rows at 10, 20 rows at 100.
    const ScreenOutcome outcome =
        screen.applyScupBytes(reply("SCUP", {{10, filled(400, char(0xFF))}, {100, filled(800, char(0xFF))}}));
    ASSERT_TRUE(outcome.isComplete());
    for (int y = 0; y < GraphicScreen::Height; ++y) {
        const bool black = (y >= 10 && y < 20) || (y >= 100 && y < 120);
        EXPECT_EQ(screen.image().pixelColor(5, y), black ? QColor(Qt::black) : QColor(Qt::white)) << y;
    }

    // A block of 150 rows, more than 4095 bytes, is drawn like any other.
    ASSERT_TRUE(screen.applyScupBytes(reply("SCUP", {{50, filled(6000, char(0x0F))}})).isComplete());
    EXPECT_EQ(screen.image().pixelColor(0, 50), QColor(Qt::white));
    EXPECT_EQ(screen.image().pixelColor(7, 199), QColor(Qt::black));
    EXPECT_EQ(screen.image().pixelColor(7, 200), QColor(Qt::white));
}

TEST(GraphicScreen, UpdateBlocksAtRowZeroAndAtEqualRowsKeepTheirOwnRows) {
    GraphicScreen screen;
    // Row 0 first, then two blocks at row 5: each lands where it says.
    ASSERT_TRUE(screen
                    .applyScupBytes(reply("SCUP", {{0, filled(40, char(0xFF))},
                                                   {5, filled(40, char(0xFF))},
                                                   {5, filled(80, char(0x80))}}))
                    .isComplete());
    EXPECT_EQ(screen.image().pixelColor(3, 0), QColor(Qt::black));
    EXPECT_EQ(screen.image().pixelColor(3, 1), QColor(Qt::white));
    EXPECT_EQ(screen.image().pixelColor(0, 5), QColor(Qt::black));
    // The second block at row 5 covers rows 5 and 6 with 0x80, which blackens only the leftmost
    // pixel of each byte: x 0 black, x 3 white.
    EXPECT_EQ(screen.image().pixelColor(3, 5), QColor(Qt::white)); // the second block at 5 overwrote it
    EXPECT_EQ(screen.image().pixelColor(0, 6), QColor(Qt::black));
    EXPECT_EQ(screen.image().pixelColor(0, 7), QColor(Qt::white));
}

TEST(GraphicScreen, UpdateRowAboveThePreviousEndsDrawing) {
    GraphicScreen screen;
    // The second block names row 10, above row 20 of the block before, so it is not drawn, yet the
    // reply still completes.
    ASSERT_TRUE(
        screen.applyScupBytes(reply("SCUP", {{20, filled(40, char(0xFF))}, {10, filled(40, char(0xFF))}}))
            .isComplete());
    EXPECT_EQ(screen.image().pixelColor(0, 20), QColor(Qt::black));
    EXPECT_EQ(screen.image().pixelColor(0, 10), QColor(Qt::white));
}

TEST(GraphicScreen, PartialRowsUseOnlyTheBlocksOwnBytes) {
    GraphicScreen screen;
    // 460 bytes are 11.5 rows, rounded to 12: the twelfth row gets the block's last 20
    // bytes and keeps the rest; the next block's bytes are not taken. 420 bytes (10.5)
    // round down to 10 rows. The last rows of a block near the bottom are clipped.
    ASSERT_TRUE(screen
                    .applyScupBytes(reply("SCUP", {{0, filled(460, char(0xFF))},
                                                   {30, filled(420, char(0xFF))},
                                                   {235, filled(400, char(0xFF))}}))
                    .isComplete());
    // The first block fills rows 0 to 10, and row 11 gets the last 20 bytes, 160 pixels: x 159
    // black, x 160 white. The 420-byte block fills rows 30 to 39. The block at 235 is 10 rows, and
    // only rows 235 to 239 fit.
    EXPECT_EQ(screen.image().pixelColor(159, 11), QColor(Qt::black));
    EXPECT_EQ(screen.image().pixelColor(160, 11), QColor(Qt::white));
    EXPECT_EQ(screen.image().pixelColor(0, 12), QColor(Qt::white));
    EXPECT_EQ(screen.image().pixelColor(0, 39), QColor(Qt::black));
    EXPECT_EQ(screen.image().pixelColor(0, 40), QColor(Qt::white));
    EXPECT_EQ(screen.image().pixelColor(319, 239), QColor(Qt::black));
}

TEST(GraphicScreen, IncompleteAndFailedReplies) {
    GraphicScreen screen;
    const QImage before = screen.image();
    const QByteArray good = reply("SCUP", {{10, filled(400, char(0xFF))}});

    struct Case {
        const char* name;
        QByteArray buffer;
        ScreenOutcome::Kind kind;
    };
    // A reply short of its last 3 bytes, and one whose first block has no bytes, are both still
    // Incomplete. An undefined code, codes after the end code and a reply over 32767 bytes are
    // Failed, and each Failed outcome carries an error text.
    const QList<Case> cases{
        {"tail not yet there", good.left(good.size() - 3), ScreenOutcome::Kind::Incomplete},
        {"first block empty", graphicHeader("SCUP") + block(0, {4095, 4095}),
         ScreenOutcome::Kind::Incomplete},
        {"undefined code", graphicHeader("SCUP") + block(0, {700, 4095, 4095}), ScreenOutcome::Kind::Failed},
        {"end code followed by a stray code",
         graphicHeader("SCUP") + block(0, {65, 4095, 7}) + QByteArray::fromHex("FFFFFF"),
         ScreenOutcome::Kind::Failed},
        {"longer than 32767 bytes",
         graphicHeader("SCUP") + QByteArray(32767, '\0') + QByteArray::fromHex("FFFFFF"),
         ScreenOutcome::Kind::Failed},
    };
    for (const Case& c : cases) {
        const ScreenOutcome outcome = screen.applyScupBytes(c.buffer);
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        if (c.kind == ScreenOutcome::Kind::Failed) {
            EXPECT_FALSE(outcome.error.isEmpty()) << c.name;
        }
        // Whatever the outcome, none of these replies changes the picture.
        EXPECT_EQ(screen.image(), before) << c.name;
    }
}

TEST(GraphicScreen, RepaintsItsSurfaceAndPaintsThePicture) {
    QWidget surface;
    surface.resize(GraphicScreen::Width, GraphicScreen::Height);
    GraphicScreen screen(&surface);
    ASSERT_TRUE(screen.applyScupBytes(reply("SCUP", {{100, filled(400, char(0xF0))}})).isComplete());

    QImage target(GraphicScreen::Width, GraphicScreen::Height, QImage::Format_RGB32);
    target.fill(Qt::red);
    QPainter painter(&target);
    screen.paint(painter);
    painter.end();
    // 0xF0 blackens the four left pixels of a byte and leaves the next four white. Row 0 comes out
    // white because paint covers the red fill with the whole picture.
    EXPECT_EQ(target.pixelColor(0, 100), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(4, 100), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::white));
}
