#include "protocol/screens/graphicscreen.h"

#include "platform/text.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace sondex {

namespace {

// Whole rows in a byte count, rounded to the nearest row with halves to even.
int roundedRows(int bytes) {
    const int rows = bytes / GraphicScreen::BytesPerRow;
    const int rest = bytes % GraphicScreen::BytesPerRow;
    if (2 * rest > GraphicScreen::BytesPerRow || (2 * rest == GraphicScreen::BytesPerRow && rows % 2 == 1))
        return rows + 1;
    return rows;
}

} // namespace

GraphicScreen::GraphicScreen(QWidget* surface)
    : m_image(Width, Height, QImage::Format_Mono), m_surface(surface) {
    m_image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    m_image.fill(0);
}

bool GraphicScreen::replyComplete(QByteArrayView buffer) {
    const qsizetype size = buffer.size();
    const qsizetype tailStart = std::max<qsizetype>(0, size - 4);
    const QByteArrayView tail = buffer.sliced(tailStart);
    if (tail.indexOf(QByteArrayView("\xFF\xFF\xFF")) >= 0)
        return true;
    const qsizetype pair = tail.indexOf(QByteArrayView("\xFF\xFF"));
    if (pair < 0)
        return false;
    const qsizetype at = tailStart + pair;
    // The byte after the pair has not arrived yet, or there is none before it.
    if (at + 2 >= size || at == 0)
        return false;
    const auto before = static_cast<unsigned char>(buffer[at - 1]);
    const auto after = static_cast<unsigned char>(buffer[at + 2]);
    return (before & 0x0F) == 0x0F && (after & 0xF0) == 0xF0;
}

ScreenOutcome GraphicScreen::applyScrf(const QString& receiveBuffer) {
    return applyScrfBytes(QByteArrayView(talvex::platform::toAnsi(receiveBuffer)));
}

ScreenOutcome GraphicScreen::applyScrfBytes(QByteArrayView receiveBuffer) {
    return apply(receiveBuffer, Kind::FullScreen);
}

ScreenOutcome GraphicScreen::applyScup(const QString& receiveBuffer) {
    return applyScupBytes(QByteArrayView(talvex::platform::toAnsi(receiveBuffer)));
}

ScreenOutcome GraphicScreen::applyScupBytes(QByteArrayView receiveBuffer) {
    return apply(receiveBuffer, Kind::Update);
}

ScreenOutcome GraphicScreen::apply(QByteArrayView receiveBuffer, Kind kind) {
    if (!replyComplete(receiveBuffer))
        return ScreenOutcome::incomplete();
    if (receiveBuffer.size() > MaxReplyLength)
        return ScreenOutcome::failed(errOverflow,
                                     QStringLiteral("Overflow: graphic reply longer than 32767 bytes"));

    const LzwDecoder::Result decoded = m_decoder.decompress(receiveBuffer);
    if (!decoded.ok())
        return ScreenOutcome::failed(errInvalidArgument, LzwDecoder::describe(decoded.status));
    // Nothing decoded (an empty first block): treated as a reply still on its way.
    if (decoded.output.isEmpty())
        return ScreenOutcome::incomplete();

    const char* bytes = decoded.output.constData();
    if (kind == Kind::FullScreen) {
        // The blocks of a full screen are the screen from the top, whatever their rows;
        // a screen of any other size is not drawn.
        if (decoded.output.size() == ScreenBytes)
            drawRows(0, bytes, ScreenBytes);
    } else {
        int start = 0;
        for (const LzwBlock& block : decoded.blocks) {
            drawRows(block.row, bytes + start, block.end - start);
            start = block.end;
        }
    }
    if (m_surface)
        m_surface->update();
    return ScreenOutcome::complete();
}

void GraphicScreen::drawRows(int row, const char* bytes, int count) {
    const int usable = std::min(count, roundedRows(count) * BytesPerRow);
    for (int offset = 0; offset < usable && row < Height; offset += BytesPerRow, ++row) {
        if (row < 0)
            continue;
        std::memcpy(m_image.scanLine(row), bytes + offset,
                    static_cast<size_t>(std::min(BytesPerRow, usable - offset)));
    }
}

void GraphicScreen::paint(QPainter& painter) const {
    painter.drawImage(QPoint(0, 0), m_image);
}

} // namespace sondex
