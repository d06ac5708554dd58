#pragma once

#include "protocol/screens/lzwdecoder.h"
#include "protocol/screens/screenoutcome.h"
#include "protocol/sondex_global.h"

#include <QByteArrayView>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPainter;

namespace sondex {

// The pixel screen of graphic instruments: 320 x 240 pixels, one bit each, rows of 40
// bytes from the top, the most significant bit the leftmost pixel, 1 black and 0 white.
// Full-screen and update replies are decoded and drawn into a picture that lasts until
// the next drawing; the control paints it on its own surface.
class SONDEX_EXPORT GraphicScreen {
public:
    static constexpr int Width = 320;
    static constexpr int Height = 240;
    static constexpr int BytesPerRow = Width / 8;
    static constexpr int ScreenBytes = BytesPerRow * Height;
    // A graphic reply is counted in 16 bits.
    static constexpr int MaxReplyLength = 32767;

    // `surface` (may be null) is the widget that paints the screen; it is asked to repaint
    // whenever something was drawn.
    explicit GraphicScreen(QWidget* surface = nullptr);

    // Whether a graphic reply has arrived in full, judged from its last bytes: they hold
    // both end codes in one group (FF FF FF) or across two groups (a byte ending in F,
    // FF, FF, a byte starting with F).
    static bool replyComplete(QByteArrayView receiveBuffer);

    // A full-screen reply (SCRF). Draws the screen when it decodes to exactly one screen
    // of bytes; any other count draws nothing and still completes.
    ScreenOutcome applyScrf(const QString& receiveBuffer);
    ScreenOutcome applyScrfBytes(QByteArrayView receiveBuffer);

    // An update reply (SCUP): every block is drawn at its own row.
    ScreenOutcome applyScup(const QString& receiveBuffer);
    ScreenOutcome applyScupBytes(QByteArrayView receiveBuffer);

    // The picture as drawn so far (white before the first drawing), 1-bit, index 1 black.
    const QImage& image() const { return m_image; }

    // Paints the picture at the painter's origin, unscaled.
    void paint(QPainter& painter) const;

private:
    enum class Kind { FullScreen, Update };

    ScreenOutcome apply(QByteArrayView receiveBuffer, Kind kind);
    // Draws `count` bytes from `bytes` as rows starting at `row`: as many whole rows as
    // the byte count gives, rounded to the nearest (halves to even), never using bytes
    // beyond `count` and clipped at the bottom of the screen.
    void drawRows(int row, const char* bytes, int count);

    QImage m_image;
    LzwDecoder m_decoder;
    QPointer<QWidget> m_surface;
};

} // namespace sondex
