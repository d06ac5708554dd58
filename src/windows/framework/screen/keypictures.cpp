/*
 * Draws the pictures of keypad buttons as icons. keyPicture paints the chosen picture onto a
 * transparent pixmap of kKeyPictureSize and returns it as a QIcon, or an empty icon for None. The
 * drawing helpers work in a 32 by 32 space and share the colours and fittedText defined here.
 */
#include "windows/framework/screen/keypictures.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPolygonF>

namespace talvex::windows {

namespace {

// The panels' icons use the sixteen colours of the old displays.
const QColor kBlue(0, 0, 128);
const QColor kWhite(255, 255, 255);
const QColor kRed(192, 0, 0);
const QColor kBlack(0, 0, 0);

// Text centred in `box`, as large as fits.
void fittedText(QPainter& p, const QRectF& box, const QString& text, const QColor& colour, bool bold) {
    QFont font = p.font();
    font.setBold(bold);
    font.setPixelSize(int(box.height()));
    p.setFont(font);
    // Starts at the box's height in pixels and shrinks one pixel at a time until the text fits the
    // width. It stops at 6 pixels even if the text is still too wide; a 14-high box starts at 14.
    while (font.pixelSize() > 6 && p.fontMetrics().horizontalAdvance(text) > box.width()) {
        font.setPixelSize(font.pixelSize() - 1);
        p.setFont(font);
    }
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

// An arrow pointing up in `box`; the other arrows are this one turned.
QPolygonF upArrow(const QRectF& box) {
    const double x = box.left(), y = box.top(), w = box.width(), h = box.height();
    // The tip is at the top middle, the head spans the full width down to half height, and the
    // shaft runs from 0.32 to 0.68 of the width. For the box (6, 4, 20, 24) that puts the tip at
    // (16, 4) and the shaft between x 12.4 and 19.6.
    return QPolygonF({QPointF(x + w / 2, y), QPointF(x + w, y + h * 0.5), QPointF(x + w * 0.68, y + h * 0.5),
                      QPointF(x + w * 0.68, y + h), QPointF(x + w * 0.32, y + h),
                      QPointF(x + w * 0.32, y + h * 0.5), QPointF(x, y + h * 0.5)});
}

void drawArrow(QPainter& p, double degrees, const QColor& colour) {
    p.save();
    // Rotates about (16, 16), the centre of the 32 by 32 picture and of the arrow's box (6, 4, 20,
    // 24), so each turned arrow stays centred. save and restore keep the turn out of later
    // drawing.
    p.translate(16, 16);
    p.rotate(degrees);
    p.translate(-16, -16);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(upArrow(QRectF(6, 4, 20, 24)));
    p.restore();
}

void drawLastFirst(QPainter& p) {
    // The top half is blue with white text, and the bottom half is white with black text.
    p.fillRect(QRectF(0, 0, 32, 16), kBlue);
    p.fillRect(QRectF(0, 16, 32, 16), kWhite);
    fittedText(p, QRectF(1, 1, 30, 14), QStringLiteral("Last"), kWhite, true);
    fittedText(p, QRectF(1, 17, 30, 14), QStringLiteral("First"), kBlack, true);
}

void drawMinusPoint(QPainter& p) {
    p.fillRect(QRectF(0, 0, 32, 16), kBlue);
    p.fillRect(QRectF(0, 16, 32, 16), kWhite);
    // A white minus bar sits in the blue top half, and a black point centred at (16, 24) sits in
    // the white bottom half.
    p.fillRect(QRectF(9, 7, 14, 3), kWhite);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlack);
    p.drawEllipse(QRectF(13.5, 21.5, 5, 5));
}

void drawStopAll(QPainter& p) {
    QPolygonF octagon;
    for (const QPointF& corner : {QPointF(10, 1), QPointF(22, 1), QPointF(31, 10), QPointF(31, 22),
                                  QPointF(22, 31), QPointF(10, 31), QPointF(1, 22), QPointF(1, 10)})
        octagon << corner;
    p.setPen(QPen(kWhite, 1));
    p.setBrush(kRed);
    p.drawPolygon(octagon);
    fittedText(p, QRectF(3, 5, 26, 11), QStringLiteral("Stop"), kWhite, true);
    fittedText(p, QRectF(3, 16, 26, 11), QStringLiteral("All"), kWhite, true);
}

void drawShift(QPainter& p) {
    p.fillRect(QRectF(0, 0, 32, 32), kBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawPolygon(upArrow(QRectF(9, 2, 14, 16)));
    fittedText(p, QRectF(0, 19, 32, 12), QStringLiteral("SHIFT"), kWhite, true);
}

} // namespace

QIcon keyPicture(KeyPicture picture) {
    if (picture == KeyPicture::None)
        return QIcon();
    QPixmap pixmap(kKeyPictureSize);
    // Transparent, so anything a picture leaves unpainted shows the button beneath.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The arrows are drawn in the colour of the keys' captions.
    const QColor arrow = QGuiApplication::palette().color(QPalette::ButtonText);
    switch (picture) {
    case KeyPicture::ArrowUp:
        drawArrow(p, 0, arrow);
        break;
    case KeyPicture::ArrowRight:
        drawArrow(p, 90, arrow);
        break;
    case KeyPicture::ArrowDown:
        drawArrow(p, 180, arrow);
        break;
    case KeyPicture::ArrowLeft:
        drawArrow(p, 270, arrow);
        break;
    case KeyPicture::LastFirst:
        drawLastFirst(p);
        break;
    case KeyPicture::MinusPoint:
        drawMinusPoint(p);
        break;
    case KeyPicture::StopAll:
        drawStopAll(p);
        break;
    case KeyPicture::Shift:
        drawShift(p);
        break;
    case KeyPicture::None:
        break;
    }
    // Ends painting so the pixmap is complete before the icon is made from it.
    p.end();
    return QIcon(pixmap);
}

} // namespace talvex::windows
