/*
 * Paints every picture for the connection list, the tool bar and the program with QPainter instead
 * of loading image files. Each picture is drawn on a fixed square of units and scaled to the pixel
 * size asked for. Model pictures are chosen by a 1-based index into a painter table and cached by
 * index and size. Tool pictures are chosen by tool ID and painted at 24 and 48 pixels each time
 * toolIcon runs. iconIndexForModel maps a model string to its profile's picture index, and
 * programIcon reuses model picture 6.
 */
#include "connections/mainwindow/modelicons.h"

#include "app/models/modelprofile.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>

namespace talvex::connections {

namespace {

// Every picture is drawn on a 48-unit square and scaled to the size asked for.
constexpr double Unit = 48.0;

void cabinet(QPainter& p, const QRectF& box, const QColor& body) {
    // The outline is the body colour darkened by a factor of 1.7, so each cabinet keeps a single
    // hue.
    p.setPen(QPen(body.darker(170), 2));
    p.setBrush(body);
    p.drawRoundedRect(box, 3, 3);
}

// The shared green display panel; only the continuous monitor draws it.
void screen(QPainter& p, const QRectF& area) {
    p.setPen(QPen(QColor(20, 40, 20), 1.5));
    p.setBrush(QColor(150, 220, 150));
    p.drawRect(area);
}

// 1: a sequential sampler: a tall cabinet holding a stack of filter cassettes.
void drawSequential(QPainter& p) {
    cabinet(p, QRectF(10, 4, 28, 40), QColor(70, 110, 190));
    p.setPen(QPen(QColor(30, 30, 60), 1.5));
    p.setBrush(QColor(235, 235, 245));
    // Four cassettes spaced 8 units apart, from y = 10 down to y = 40, inside a cabinet that ends
    // at 44.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QRectF(15, 10 + 8 * i, 18, 6));
}

// 2: a mass monitor: a low box with an oscillating element and its trace.
void drawMassMonitor(QPainter& p) {
    cabinet(p, QRectF(4, 14, 40, 26), QColor(60, 150, 80));
    p.setPen(QPen(QColor(20, 60, 30), 2.5));
    p.drawLine(QPointF(24, 4), QPointF(24, 14));
    p.setBrush(QColor(240, 240, 200));
    QPolygonF cone({QPointF(18, 19), QPointF(30, 19), QPointF(26, 34), QPointF(22, 34)});
    p.setPen(QPen(QColor(20, 60, 30), 1.5));
    p.drawPolygon(cone);
    // The second moveTo starts a separate subpath, so the two wave segments on either side of the
    // cone are not joined.
    QPainterPath wave;
    wave.moveTo(7, 27);
    wave.cubicTo(10, 21, 13, 33, 16, 27);
    wave.moveTo(32, 27);
    wave.cubicTo(35, 21, 38, 33, 41, 27);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2));
    p.drawPath(wave);
}

// 3: a dichotomous sampler: one inlet splitting into two channels.
void drawDichotomous(QPainter& p) {
    cabinet(p, QRectF(6, 22, 36, 22), QColor(40, 150, 160));
    p.setPen(QPen(QColor(30, 30, 30), 3));
    p.drawLine(QPointF(24, 3), QPointF(24, 12));
    p.drawLine(QPointF(24, 12), QPointF(14, 22));
    p.drawLine(QPointF(24, 12), QPointF(34, 22));
    p.setPen(QPen(QColor(20, 60, 60), 1.5));
    p.setBrush(QColor(235, 245, 245));
    p.drawEllipse(QRectF(10, 28, 10, 10));
    p.drawEllipse(QRectF(28, 28, 10, 10));
}

// 4: a speciation sampler: a cabinet with four cartridges side by side.
void drawSpeciation(QPainter& p) {
    cabinet(p, QRectF(4, 8, 40, 34), QColor(130, 80, 170));
    const QColor colours[] = {QColor(230, 90, 90), QColor(240, 200, 70), QColor(90, 200, 120),
                              QColor(90, 160, 230)};
    p.setPen(QPen(QColor(40, 20, 60), 1.5));
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colours[i]);
        // Cartridge left edges fall at x = 8, 17, 26 and 35; the last ends at 41, inside the
        // cabinet's right edge at 44.
        p.drawRoundedRect(QRectF(8 + 9 * i, 14, 6, 22), 2, 2);
    }
}

// 5: a carbon monitor: a box with a small furnace flame.
void drawCarbon(QPainter& p) {
    cabinet(p, QRectF(4, 10, 40, 32), QColor(90, 90, 95));
    QPainterPath flame;
    flame.moveTo(24, 14);
    flame.cubicTo(34, 24, 32, 36, 24, 38);
    flame.cubicTo(16, 36, 14, 26, 24, 14);
    p.setPen(QPen(QColor(150, 40, 0), 1.5));
    p.setBrush(QColor(240, 120, 30));
    p.drawPath(flame);
    p.setBrush(QColor(255, 220, 80));
    p.drawEllipse(QRectF(21, 28, 6, 8));
}

// 6: a continuous monitor: a rack unit whose screen shows a measured curve.
void drawContinuous(QPainter& p) {
    cabinet(p, QRectF(3, 8, 42, 32), QColor(50, 70, 110));
    screen(p, QRectF(8, 13, 24, 18));
    p.setPen(QPen(QColor(200, 30, 30), 1.5));
    p.drawPolyline(
        QPolygonF({QPointF(9, 28), QPointF(14, 22), QPointF(19, 25), QPointF(24, 16), QPointF(31, 19)}));
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(QColor(220, 220, 220));
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(35, 14 + 6 * i, 6, 4));
}

// 7: a filter sampler: a single filter head on its stand.
void drawFilterSampler(QPainter& p) {
    p.setPen(QPen(QColor(60, 40, 20), 3));
    p.drawLine(QPointF(24, 20), QPointF(24, 40));
    p.drawLine(QPointF(24, 40), QPointF(12, 45));
    p.drawLine(QPointF(24, 40), QPointF(36, 45));
    p.setPen(QPen(QColor(90, 50, 20), 2));
    p.setBrush(QColor(180, 120, 60));
    p.drawRoundedRect(QRectF(10, 4, 28, 12), 4, 4);
    p.setBrush(QColor(245, 240, 230));
    p.drawEllipse(QRectF(16, 15, 16, 8));
}

using Painter = void (*)(QPainter&);
const Painter kPainters[ModelIconCount] = {drawSequential, drawMassMonitor, drawDichotomous,  drawSpeciation,
                                           drawCarbon,     drawContinuous,  drawFilterSampler};

// The pixmap starts transparent and the painter is scaled by size / unit. For example, a 32-pixel
// model picture on the 48-unit square uses a factor of 0.667, so a point at 48 lands on pixel 32.
QPixmap drawn(int size, const std::function<void(QPainter&)>& paint, double unit) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / unit, size / unit);
    paint(p);
    return pixmap;
}

// --- tool bar pictures, drawn on a 24-unit square ---------------------------------------

constexpr double ToolUnit = 24.0;
const QColor kInk(40, 50, 70);

// Draws a perRow x perRow grid starting at (3, 3). Large icons (2, 8, 2) place squares at 3 and
// 13, ending at 21; small icons (3, 4.5, 2.5) place them at 3, 10 and 17, ending at 21.5.
void squares(QPainter& p, int perRow, double side, double gap) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(90, 140, 210));
    for (int r = 0; r < perRow; ++r)
        for (int c = 0; c < perRow; ++c)
            p.drawRect(QRectF(3 + c * (side + gap), 3 + r * (side + gap), side, side));
}

// Four rows at y = 5, 9.5, 14 and 18.5. The table form splits each row into three short columns,
// and withIcons adds a small square before each row.
void rows(QPainter& p, bool withIcons, bool table) {
    p.setPen(QPen(kInk, 1.5));
    for (int i = 0; i < 4; ++i) {
        const double y = 5 + 4.5 * i;
        if (withIcons) {
            p.setBrush(QColor(90, 140, 210));
            p.drawRect(QRectF(3, y - 1.5, 3, 3));
        }
        p.drawLine(QPointF(8, y), QPointF(table ? 12 : 20, y));
        if (table) {
            p.drawLine(QPointF(14, y), QPointF(17, y));
            p.drawLine(QPointF(19, y), QPointF(22, y));
        }
    }
}

// An 8-unit body with two prongs that reach 3 units past its right edge; the Connect and
// Disconnect pictures move it towards or away from the socket.
void plug(QPainter& p, double x, double y, const QColor& colour) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(x, y, 8, 8), 1.5, 1.5);
    p.setPen(QPen(kInk, 1.5));
    p.drawLine(QPointF(x + 8, y + 2.5), QPointF(x + 11, y + 2.5));
    p.drawLine(QPointF(x + 8, y + 5.5), QPointF(x + 11, y + 5.5));
}

void socket(QPainter& p, double x, double y) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(200, 200, 205));
    p.drawRoundedRect(QRectF(x, y, 8, 8), 1.5, 1.5);
}

void sheet(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5, 2, 14, 19));
    p.setPen(QPen(QColor(120, 130, 150), 1));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(8, 7 + 3.5 * i), QPointF(16, 7 + 3.5 * i));
}

// An ID not matched here paints nothing, which leaves the pixmap transparent; toolIcon filters IDs
// before calling this.
void paintTool(const QString& id, QPainter& p) {
    if (id == "ID_LargeIcons")
        squares(p, 2, 8, 2);
    else if (id == "ID_SmallIcons")
        squares(p, 3, 4.5, 2.5);
    else if (id == "ID_List")
        rows(p, true, false);
    else if (id == "ID_Details")
        rows(p, false, true);
    else if (id == "ID_NewConn") {
        plug(p, 3, 10, QColor(90, 180, 90));
        p.setPen(QPen(QColor(220, 160, 0), 2));
        p.drawLine(QPointF(17, 2), QPointF(17, 10));
        p.drawLine(QPointF(13, 6), QPointF(21, 6));
    } else if (id == "ID_EditConnection") {
        sheet(p);
        p.setPen(QPen(QColor(200, 120, 20), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 19), QPointF(21, 8));
    } else if (id == "ID_DeleteConnection") {
        p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(19, 19));
        p.drawLine(QPointF(19, 5), QPointF(5, 19));
    } else if (id == "ID_Font") {
        QFont font("Serif");
        font.setPixelSize(20);
        font.setBold(true);
        p.setFont(font);
        p.setPen(kInk);
        // The letter is laid out in the 24-unit square, so the scale set in drawn also scales the
        // 20-pixel font.
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, "A");
    } else if (id == "ID_Connect") {
        plug(p, 1, 8, QColor(90, 180, 90));
        socket(p, 13, 8);
    } else if (id == "ID_Disconnect") {
        plug(p, 0, 8, QColor(210, 90, 80));
        socket(p, 16, 8);
    } else if (id == "ID_Properties") {
        sheet(p);
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(90, 140, 210));
        p.drawEllipse(QRectF(13, 13, 9, 9));
    } else if (id == "ID_Sched") {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawLine(QPointF(12, 12), QPointF(12, 6));
        p.drawLine(QPointF(12, 12), QPointF(16, 14));
    }
}

} // namespace

QPixmap modelIcon(int index, int size) {
    // An index outside 1 to ModelIconCount, or a size of zero or below, gives a null pixmap, which
    // modelIconSet then leaves out.
    if (index < 1 || index > ModelIconCount || size <= 0)
        return QPixmap();
    static QHash<quint64, QPixmap> cache;
    // Index in the high 32 bits and size in the low 32 bits, so each pair gets its own key: index
    // 6 at size 32 becomes 0x0000000600000020.
    const quint64 cacheKey = (quint64(index) << 32) | quint64(size);
    auto found = cache.constFind(cacheKey);
    if (found != cache.constEnd())
        return *found;
    QPixmap pixmap = drawn(
        size, [index](QPainter& p) { kPainters[index - 1](p); }, Unit);
    cache.insert(cacheKey, pixmap);
    return pixmap;
}

// The large and small pictures may come from different indices; either one is skipped when its
// index is out of range.
QIcon modelIconSet(int largeIndex, int smallIndex) {
    QIcon icon;
    const QPixmap large = modelIcon(largeIndex, LargeIconSize);
    const QPixmap small = modelIcon(smallIndex, SmallIconSize);
    if (!large.isNull())
        icon.addPixmap(large);
    if (!small.isNull())
        icon.addPixmap(small);
    return icon;
}

int iconIndexForModel(const QString& model, int current) {
    const app::ModelProfile* profile = app::findModelProfile(model);
    // A profile's picture is used only when it is above 0; an unknown model or a zero picture
    // index keeps `current`.
    return profile && profile->icon > 0 ? profile->icon : current;
}

QIcon toolIcon(const QString& toolId) {
    static const QStringList known = {"ID_LargeIcons", "ID_SmallIcons",       "ID_List",
                                      "ID_Details",    "ID_NewConn",          "ID_EditConnection",
                                      "ID_Font",       "ID_DeleteConnection", "ID_Connect",
                                      "ID_Disconnect", "ID_Properties",       "ID_Sched"};
    // Menus, menu items and ID_Display are not in the list, so they get an empty icon.
    if (!known.contains(toolId))
        return QIcon();
    QIcon icon;
    // Not cached: each call paints both sizes again.
    for (int size : {24, 48})
        icon.addPixmap(drawn(
            size, [&toolId](QPainter& p) { paintTool(toolId, p); }, ToolUnit));
    return icon;
}

QIcon programIcon() {
    QIcon icon;
    // Model picture 6, the continuous monitor, at three sizes; these pixmaps come from modelIcon's
    // cache.
    for (int size : {16, 32, 48})
        icon.addPixmap(modelIcon(6, size));
    return icon;
}

} // namespace talvex::connections
