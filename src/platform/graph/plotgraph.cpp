#include "platform/graph/plotgraph.h"

#include "platform/graph/graphformats.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRubberBand>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace talvex::platform {

Q_LOGGING_CATEGORY(lcGraph, "talvex.platform.graph")

namespace {

constexpr int kMinDivisions = 1;
constexpr int kMaxDivisions = 100;
// A drag shorter than this many pixels is a click, not a zoom.
constexpr double kMinZoomPixels = 3;
constexpr double kOneMinute = 1.0 / 1440.0;

bool validRange(double minimum, double maximum) {
    return std::isfinite(minimum) && std::isfinite(maximum) && minimum < maximum;
}

// The fraction of the way along an axis that a value lies, 0 at the low end.
double valueAt(const GraphAxis& axis, double low, double high, double fraction) {
    if (axis.reversed())
        fraction = 1 - fraction;
    return low + fraction * (high - low);
}

} // namespace

bool niceRange(double low, double high, int divisions, double* niceLow, double* niceHigh) {
    if (!validRange(low, high) || divisions < 1)
        return false;
    const double raw = (high - low) / divisions;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double scale : {1.0, 10.0, 100.0}) {
        for (double multiple : {1.0, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0}) {
            const double step = multiple * magnitude * scale;
            if (step < raw)
                continue;
            // A little slack so that a bound that is a multiple already stays put.
            const double first = std::floor(low / step + 1e-9) * step;
            if (first + divisions * step >= high - step * 1e-9) {
                *niceLow = first;
                *niceHigh = first + divisions * step;
                return std::isfinite(*niceLow) && std::isfinite(*niceHigh);
            }
        }
    }
    return false;
}

// --- the view: zoom and pan by mouse ------------------------------------------------------

class GraphView : public QChartView {
public:
    GraphView(PlotGraph& graph, QChart* chart) : QChartView(chart, &graph), m_graph(graph) {
        setRubberBand(QChartView::NoRubberBand);
        setRenderHint(QPainter::Antialiasing);
        setFrameShape(QFrame::NoFrame);
        // Every point redraws the plot area. The white behind it is the view's, filled on
        // whole pixels (see drawBackground), and the view covers what lies behind it, so a
        // redraw leaves the tab and widgets beneath alone.
        setBackgroundBrush(Qt::white);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        m_band = new QRubberBand(QRubberBand::Rectangle, viewport());
        m_band->hide();
    }

    QRectF plotArea() const { return mapFromScene(chart()->mapToScene(chart()->plotArea())).boundingRect(); }

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override {
        // Without smoothing a plain fill of whole pixels is a row copy; smoothed, the raster
        // engine blends it span by span (and hands large ones to worker threads).
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(rect.toAlignedRect(), backgroundBrush());
        painter->restore();
    }

    void paintEvent(QPaintEvent* event) override {
        // A graph just shown is drawn at its turn (see PlotGraph::showEvent); until then the
        // window around it paints without it.
        if (m_graph.m_drawDeferred) {
            QPainter(viewport()).fillRect(event->rect(), Qt::white);
            return;
        }
        QChartView::paintEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override {
        const QRectF area = plotArea();
        const auto mode = TrackMode(m_graph.trackMode());
        const bool tracks = mode == TrackMode::PanXY || mode == TrackMode::ZoomRectXY ||
                            mode == TrackMode::ZoomRectX || mode == TrackMode::ZoomRectY;
        if (event->button() != Qt::LeftButton || !tracks || !area.contains(event->position())) {
            QChartView::mousePressEvent(event);
            return;
        }
        m_mode = mode;
        m_start = event->position();
        m_startRanges = m_graph.ranges();
        m_announced = false;
        if (m_mode != TrackMode::PanXY) {
            m_band->setGeometry(band(m_start).toRect());
            m_band->show();
        }
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (m_mode == TrackMode::None) {
            QChartView::mouseMoveEvent(event);
            return;
        }
        if (m_mode == TrackMode::PanXY)
            pan(event->position());
        else
            m_band->setGeometry(band(event->position()).toRect());
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (m_mode == TrackMode::None || event->button() != Qt::LeftButton) {
            QChartView::mouseReleaseEvent(event);
            return;
        }
        if (m_mode == TrackMode::PanXY)
            pan(event->position());
        else
            zoom(band(event->position()));
        m_band->hide();
        m_mode = TrackMode::None;
        event->accept();
    }

private:
    bool zoomsX() const { return m_mode == TrackMode::ZoomRectXY || m_mode == TrackMode::ZoomRectX; }
    bool zoomsY() const { return m_mode == TrackMode::ZoomRectXY || m_mode == TrackMode::ZoomRectY; }

    // The rectangle from the press to `to`, inside the plot area; an axis that does not
    // zoom keeps the area's whole extent.
    QRectF band(QPointF to) const {
        const QRectF area = plotArea();
        to.setX(qBound(area.left(), to.x(), area.right()));
        to.setY(qBound(area.top(), to.y(), area.bottom()));
        QRectF rect = QRectF(m_start, to).normalized();
        if (!zoomsX()) {
            rect.setLeft(area.left());
            rect.setRight(area.right());
        }
        if (!zoomsY()) {
            rect.setTop(area.top());
            rect.setBottom(area.bottom());
        }
        return rect;
    }

    void zoom(const QRectF& rect) {
        if ((zoomsX() && rect.width() < kMinZoomPixels) || (zoomsY() && rect.height() < kMinZoomPixels))
            return;
        const QRectF area = plotArea();
        // The view as it is now: the ranges may have followed new data during the drag.
        const GraphRanges from = m_graph.ranges();
        GraphRanges to = from;
        if (zoomsX()) {
            const double a =
                valueAt(m_graph.xAxis(), from.xMin, from.xMax, (rect.left() - area.left()) / area.width());
            const double b =
                valueAt(m_graph.xAxis(), from.xMin, from.xMax, (rect.right() - area.left()) / area.width());
            to.xMin = qMin(a, b);
            to.xMax = qMax(a, b);
        }
        if (zoomsY()) {
            const double a = valueAt(m_graph.yAxis(), from.yMin, from.yMax,
                                     (area.bottom() - rect.bottom()) / area.height());
            const double b =
                valueAt(m_graph.yAxis(), from.yMin, from.yMax, (area.bottom() - rect.top()) / area.height());
            to.yMin = qMin(a, b);
            to.yMax = qMax(a, b);
        }
        if (!validRange(to.xMin, to.xMax) || !validRange(to.yMin, to.yMax))
            return;
        Q_EMIT m_graph.rangeAboutToChange();
        if (zoomsX())
            m_graph.xAxis().setRange(to.xMin, to.xMax);
        if (zoomsY())
            m_graph.yAxis().setRange(to.yMin, to.yMax);
    }

    // Moves the ranges so that the point under the press follows the mouse.
    void pan(QPointF to) {
        const QRectF area = plotArea();
        const QPointF moved = to - m_start;
        if (moved.isNull() || area.isEmpty())
            return;
        if (!m_announced) {
            Q_EMIT m_graph.rangeAboutToChange();
            m_announced = true;
        }
        const GraphRanges& from = m_startRanges;
        double dx = moved.x() / area.width() * (from.xMax - from.xMin);
        double dy = moved.y() / area.height() * (from.yMax - from.yMin);
        if (m_graph.xAxis().reversed())
            dx = -dx;
        if (m_graph.yAxis().reversed())
            dy = -dy;
        m_graph.xAxis().setRange(from.xMin - dx, from.xMax - dx);
        m_graph.yAxis().setRange(from.yMin + dy, from.yMax + dy);
    }

    PlotGraph& m_graph;
    QRubberBand* m_band;
    TrackMode m_mode = TrackMode::None;
    QPointF m_start;
    GraphRanges m_startRanges;
    bool m_announced = false;
};

// --- plot ---------------------------------------------------------------------------------

Plot::Plot(PlotGraph& graph, QLineSeries* series) : QObject(&graph), m_graph(&graph), m_series(series) {}

void Plot::setName(const QString& name) {
    m_name = name;
    m_series->setName(name);
}

void Plot::setColor(const QColor& color) {
    m_color = color;
    QPen pen(color);
    pen.setWidthF(1.5);
    m_series->setPen(pen);
}

void Plot::setColorIndex(int n) {
    setColor(m_graph->plotColor(n));
}

void Plot::setVisible(bool visible) {
    if (m_visible == visible)
        return;
    m_visible = visible;
    m_series->setVisible(visible);
    m_graph->scheduleSync();
}

bool Plot::plotXY(const QList<double>& x, const QList<double>& y) {
    if (x.size() != y.size()) {
        qCWarning(lcGraph) << "plotXY with" << x.size() << "X and" << y.size() << "Y values";
        return false;
    }
    m_points.clear();
    m_points.reserve(x.size());
    for (qsizetype i = 0; i < x.size(); ++i)
        m_points.append(QPointF(x[i], y[i]));
    m_sortedX = std::is_sorted(x.cbegin(), x.cend());
    dropOverflow();
    pointsChanged(false);
    return true;
}

bool Plot::plotXY(const QList<double>& x, const QStringList& y) {
    if (x.size() != y.size()) {
        qCWarning(lcGraph) << "plotXY with" << x.size() << "X and" << y.size() << "Y texts";
        return false;
    }
    QList<double> xs;
    QList<double> ys;
    for (qsizetype i = 0; i < x.size(); ++i) {
        double value = 0;
        if (graphNumber(y[i], &value)) {
            xs.append(x[i]);
            ys.append(value);
        }
    }
    return plotXY(xs, ys);
}

void Plot::appendPoint(double x, double y) {
    const QPointF point(x, y);
    const bool first = m_points.isEmpty();
    m_sortedX = first || (m_sortedX && x >= m_points.last().x());
    m_points.append(point);
    const qsizetype before = m_points.size();
    // The oldest points go; only when one of them held a bound must all be walked again.
    bool boundsValid = true;
    const int limit = m_graph->maxPoints();
    const bool drops = limit > 0 && before > limit;
    if (drops) {
        for (qsizetype i = 0; i < before - limit && boundsValid; ++i) {
            const QPointF& old = m_points[i];
            boundsValid =
                old.x() > m_low.x() && old.x() < m_high.x() && old.y() > m_low.y() && old.y() < m_high.y();
        }
        dropOverflow();
    }
    if (first) {
        m_low = m_high = point;
    } else if (boundsValid) {
        m_low = QPointF(qMin(m_low.x(), x), qMin(m_low.y(), y));
        m_high = QPointF(qMax(m_high.x(), x), qMax(m_high.y(), y));
    }
    pointsChanged(boundsValid || first, !drops);
}

void Plot::clearData() {
    m_points.clear();
    m_sortedX = true;
    pointsChanged(false);
}

void Plot::dropOverflow() {
    const int limit = m_graph->maxPoints();
    if (limit > 0 && m_points.size() > limit)
        m_points.remove(0, m_points.size() - limit); // cheap at the front of a QList
}

void Plot::pointsChanged(bool boundsValid, bool appended) {
    if (!boundsValid)
        recomputeBounds();
    m_onlyAppended = m_onlyAppended && appended;
    m_shownStale = true;
    m_graph->scheduleSync();
}

void Plot::showIn(double xMin, double xMax, int columns) {
    // A hidden plot is brought up to date when it is shown again.
    if (!m_visible)
        return;
    if (!m_shownStale && xMin == m_shownMin && xMax == m_shownMax && columns == m_shownColumns)
        return;
    // A plot drawn whole that only grew at its end (a real-time plot's next reading) gets
    // its new point appended; the series is not handed all its points again.
    const bool whole = drawsWhole(xMin, xMax, columns);
    const bool grown = whole && m_shownWhole && m_onlyAppended;
    const qsizetype drawn = m_series->count();
    if (grown && drawn + 1 == m_points.size())
        m_series->append(m_points.last());
    else if (!grown || drawn != m_points.size())
        m_series->replace(pointsToDraw(xMin, xMax, columns));
    m_shownWhole = whole;
    m_onlyAppended = true;
    m_shownStale = false;
    m_shownMin = xMin;
    m_shownMax = xMax;
    m_shownColumns = columns;
}

bool Plot::drawsWhole(double xMin, double xMax, int columns) const {
    // Four points a column: below that there is nothing to thin.
    return !m_sortedX || m_points.size() <= 4 * qsizetype(qMax(1, columns)) || !(xMin < xMax);
}

QList<QPointF> Plot::pointsToDraw(double xMin, double xMax, int columns) const {
    if (drawsWhole(xMin, xMax, columns))
        return m_points;
    const qsizetype budget = 4 * qsizetype(qMax(1, columns));
    auto byX = [](const QPointF& p, double x) { return p.x() < x; };
    const auto from = std::lower_bound(m_points.cbegin(), m_points.cend(), xMin, byX);
    const auto to = std::upper_bound(m_points.cbegin(), m_points.cend(), xMax,
                                     [](double x, const QPointF& p) { return x < p.x(); });
    // One point beyond each end keeps the line running to the edges.
    const qsizetype first = qMax<qsizetype>(0, (from - m_points.cbegin()) - 1);
    const qsizetype end = qMin<qsizetype>(m_points.size(), (to - m_points.cbegin()) + 1);
    if (end - first <= budget)
        return m_points.mid(first, end - first);

    QList<QPointF> out;
    out.reserve(budget + 2);
    const double width = (xMax - xMin) / columns;
    qsizetype i = first;
    if (m_points[i].x() < xMin)
        out.append(m_points[i++]);
    const qsizetype visibleEnd = (to - m_points.cbegin());
    while (i < visibleEnd) {
        const qsizetype column = qsizetype((m_points[i].x() - xMin) / width);
        qsizetype low = i;
        qsizetype high = i;
        qsizetype last = i;
        for (qsizetype j = i + 1; j < visibleEnd && qsizetype((m_points[j].x() - xMin) / width) == column;
             ++j) {
            if (m_points[j].y() < m_points[low].y())
                low = j;
            if (m_points[j].y() > m_points[high].y())
                high = j;
            last = j;
        }
        // In the order they came, each once.
        qsizetype picks[] = {i, qMin(low, high), qMax(low, high), last};
        qsizetype previous = -1;
        for (qsizetype pick : picks) {
            if (pick != previous && pick > previous)
                out.append(m_points[pick]);
            previous = qMax(previous, pick);
        }
        i = last + 1;
    }
    if (visibleEnd < m_points.size())
        out.append(m_points[visibleEnd]);
    return out;
}

void Plot::recomputeBounds() {
    if (m_points.isEmpty())
        return;
    m_low = m_high = m_points.first();
    for (const QPointF& p : std::as_const(m_points)) {
        m_low = QPointF(qMin(m_low.x(), p.x()), qMin(m_low.y(), p.y()));
        m_high = QPointF(qMax(m_high.x(), p.x()), qMax(m_high.y(), p.y()));
    }
}

// --- axis ---------------------------------------------------------------------------------

GraphAxis::GraphAxis(PlotGraph& graph, Kind kind, QCategoryAxis* shown)
    : m_graph(&graph), m_shown(shown), m_kind(kind) {
    if (kind == Kind::DateTime)
        m_format = QStringLiteral("h:nn");
}

double GraphAxis::minimum() {
    m_graph->sync();
    return m_min;
}

double GraphAxis::maximum() {
    m_graph->sync();
    return m_max;
}

bool GraphAxis::setRange(double minimum, double maximum) {
    if (!validRange(minimum, maximum)) {
        qCWarning(lcGraph) << "range refused:" << minimum << maximum;
        return false;
    }
    m_autoScale = false;
    m_min = minimum;
    m_max = maximum;
    m_labelsStale = true;
    m_graph->applyAxis(*this);
    m_graph->scheduleSync(); // long plots are thinned anew for the new range
    return true;
}

void GraphAxis::setAutoScale(bool on) {
    m_autoScale = on;
    if (on)
        m_graph->scheduleSync();
}

void GraphAxis::autoScaleNow() {
    m_autoScale = true;
    m_graph->sync();
}

void GraphAxis::setLabelFormat(const QString& codes) {
    if (codes == m_format)
        return;
    m_format = codes;
    m_labelsStale = true;
    m_graph->sync();
}

bool GraphAxis::setDivisions(int divisions) {
    if (divisions < kMinDivisions || divisions > kMaxDivisions)
        return false;
    if (divisions != m_divisions) {
        m_divisions = divisions;
        m_labelsStale = true;
        m_graph->sync(); // a following Y range is rounded to the new divisions
    }
    return true;
}

bool GraphAxis::setDivisions(const QString& text) {
    double value = 0;
    if (!graphNumber(text, &value) || value != std::trunc(value) || std::fabs(value) > kMaxDivisions)
        return false;
    return setDivisions(int(value));
}

void GraphAxis::setReversed(bool reversed) {
    if (reversed == m_reversed)
        return;
    m_reversed = reversed;
    m_graph->applyAxis(*this);
}

QStringList GraphAxis::tickLabels() {
    m_graph->sync();
    QStringList labels;
    for (int i = 0; i <= m_divisions; ++i) {
        const double value = i == m_divisions ? m_max : m_min + i * (m_max - m_min) / m_divisions;
        labels << labelFor(value);
    }
    return labels;
}

QString GraphAxis::labelFor(double value) const {
    if (m_kind == Kind::DateTime)
        return formatDateTimeLabel(value, m_format);
    return formatNumberLabel(value, m_format, (m_max - m_min) / m_divisions);
}

void GraphAxis::rebuildLabels() {
    // The drawn axis puts one label at the end of each category; a first category ending
    // at the low end (from just below it) gives that end its label too. Labels must differ,
    // so repeats get invisible zero-width spaces.
    for (const QString& label : m_shown->categoriesLabels())
        m_shown->remove(label);
    const double span = m_max - m_min;
    m_shown->setStartValue(m_min - span * 1e-6);
    QStringList used;
    for (int i = 0; i <= m_divisions; ++i) {
        const double value = i == m_divisions ? m_max : m_min + i * span / m_divisions;
        QString label = labelFor(value);
        while (used.contains(label))
            label += QChar(0x200B);
        used << label;
        m_shown->append(label, value);
    }
    m_labelsStale = false;
}

// --- graph --------------------------------------------------------------------------------

PlotGraph::PlotGraph(QWidget* parent) : QWidget(parent), m_chart(new QChart) {
    m_chart->legend()->hide();
    // The view draws the white background (see GraphView).
    m_chart->setBackgroundVisible(false);
    m_chart->setBackgroundRoundness(0);
    m_chart->setMargins(QMargins(4, 12, 20, 4));
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_chart->setAnimationOptions(QChart::NoAnimation);

    auto makeAxis = [this](Qt::Alignment where) {
        auto* shown = new QCategoryAxis;
        shown->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        shown->setGridLineColor(QColor(220, 220, 220));
        shown->setLinePenColor(QColor(96, 96, 96));
        m_chart->addAxis(shown, where);
        return shown;
    };
    m_x.reset(new GraphAxis(*this, GraphAxis::Kind::DateTime, makeAxis(Qt::AlignBottom)));
    m_y.reset(new GraphAxis(*this, GraphAxis::Kind::Number, makeAxis(Qt::AlignLeft)));
    // A fresh graph shows today's hours until data arrive.
    const double today = std::floor(dateTimeSerial(QDateTime::currentDateTime()));
    m_x->m_min = today;
    m_x->m_max = today + 1;

    m_view = new GraphView(*this, m_chart);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    applyAxis(*m_x);
    applyAxis(*m_y);
    connect(m_chart, &QChart::plotAreaChanged, this, [this] { scheduleSync(); });
}

PlotGraph::~PlotGraph() = default;

Plot* PlotGraph::addPlot() {
    auto* series = new QLineSeries;
    m_chart->addSeries(series);
    series->attachAxis(m_x->m_shown);
    series->attachAxis(m_y->m_shown);
    auto* plot = new Plot(*this, series);
    m_plots.append(plot);
    plot->setColorIndex(plotCount());
    return plot;
}

void PlotGraph::removeAllPlots() {
    const QList<Plot*> plots = std::exchange(m_plots, {});
    for (Plot* plot : plots) {
        m_chart->removeSeries(plot->m_series);
        delete plot->m_series;
        delete plot;
    }
    scheduleSync();
}

Plot* PlotGraph::plot(int position) const {
    if (position < 1 || position > plotCount())
        return nullptr;
    return m_plots[position - 1];
}

void PlotGraph::setColorTable(const PlotColorTable& colors) {
    m_colors = colors;
}

QColor PlotGraph::plotColor(int n) const {
    const int count = int(m_colors.size());
    return m_colors[size_t(((n % count) + count) % count)];
}

void PlotGraph::setMaxPoints(int points) {
    m_maxPoints = qMax(0, points);
    for (Plot* plot : std::as_const(m_plots)) {
        if (m_maxPoints > 0 && plot->pointCount() > m_maxPoints) {
            plot->dropOverflow();
            plot->pointsChanged(false);
        }
    }
}

GraphAxis& PlotGraph::axis(int number) {
    if (number == 1)
        return *m_x;
    if (number != 2)
        qCWarning(lcGraph) << "no axis" << number << "- using axis 2";
    return *m_y;
}

GraphRanges PlotGraph::ranges() {
    sync();
    return {m_x->m_min, m_x->m_max, m_y->m_min, m_y->m_max};
}

bool PlotGraph::setRanges(const GraphRanges& ranges) {
    if (!validRange(ranges.xMin, ranges.xMax) || !validRange(ranges.yMin, ranges.yMax)) {
        qCWarning(lcGraph) << "ranges refused:" << ranges.xMin << ranges.xMax << ranges.yMin << ranges.yMax;
        return false;
    }
    m_x->setRange(ranges.xMin, ranges.xMax);
    m_y->setRange(ranges.yMin, ranges.yMax);
    return true;
}

QPixmap PlotGraph::picture() {
    sync();
    if (!isVisible()) {
        // A graph not on screen lays itself out only when asked.
        ensurePolished();
        if (QLayout* own = layout())
            own->activate();
    }
    m_chart->layout()->activate();
    return grab();
}

QChartView* PlotGraph::view() const {
    return m_view;
}

QRectF PlotGraph::plotAreaInViewport() const {
    return m_view->plotArea();
}

// --- deferred drawing, one graph per turn ----------------------------------------------------
//
// Each new point costs its graph a relayout and a repaint of the plot. With many windows
// polling at once their points arrive together; drawing every graph in one go would hold
// the event loop for all of them. The graphs waiting are drawn one per turn of the event
// loop, in the order they asked, so that whatever else was posted meanwhile runs between
// them. A graph that is not on screen waits until it is shown.

namespace {

struct SyncTurns {
    QPointer<QObject> context; // lives with the application; gone, the queue starts afresh
    QList<QPointer<PlotGraph>> waiting;
    bool turnPosted = false;
};

SyncTurns& syncTurns() {
    static SyncTurns turns;
    if (!turns.context && QCoreApplication::instance()) {
        turns.context = new QObject(QCoreApplication::instance());
        turns.waiting.clear();
        turns.turnPosted = false;
    }
    return turns;
}

} // namespace

void PlotGraph::enqueueSync() {
    SyncTurns& turns = syncTurns();
    if (!turns.context)
        return;
    if (!turns.waiting.contains(this))
        turns.waiting.append(this);
    postSyncTurn();
}

void PlotGraph::postSyncTurn() {
    SyncTurns& turns = syncTurns();
    if (turns.turnPosted || turns.waiting.isEmpty() || !turns.context)
        return;
    turns.turnPosted = true;
    QMetaObject::invokeMethod(turns.context.data(), &PlotGraph::runSyncTurn, Qt::QueuedConnection);
}

void PlotGraph::runSyncTurn() {
    SyncTurns& turns = syncTurns();
    turns.turnPosted = false;
    while (!turns.waiting.isEmpty()) {
        PlotGraph* graph = turns.waiting.takeFirst();
        // Gone, brought up to date meanwhile, or off screen (its show event asks again).
        if (!graph || !graph->m_syncPending || !graph->isVisible())
            continue;
        graph->sync();
        break;
    }
    postSyncTurn();
}

void PlotGraph::scheduleSync() {
    if (m_syncPending)
        return;
    m_syncPending = true;
    enqueueSync();
}

void PlotGraph::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Many windows shown at once (a desk of them opened, or their tabs switched together)
    // would otherwise draw all their graphs in the one repaint of the windows.
    if (!m_drawn || m_syncPending) {
        m_drawDeferred = true;
        m_syncPending = true;
        enqueueSync();
    }
}

void PlotGraph::sync() {
    if (m_syncing)
        return;
    m_syncing = true;
    m_syncPending = false;
    for (GraphAxis* axis : {m_x.get(), m_y.get()}) {
        if (axis->m_autoScale)
            fitAxis(*axis);
        applyAxis(*axis);
    }
    const int columns = plotColumns();
    for (Plot* plot : std::as_const(m_plots))
        plot->showIn(m_x->m_min, m_x->m_max, columns);
    m_syncing = false;
    if (m_drawDeferred) {
        m_drawDeferred = false;
        m_view->viewport()->update();
    }
    m_drawn = m_drawn || isVisible();
}

int PlotGraph::plotColumns() const {
    const double width = m_chart->plotArea().width();
    // Before the first layout the plot area is empty; the widget's width is near it.
    return qMax(1, int(std::ceil(width > 1 ? width : double(m_view->width()))));
}

void PlotGraph::fitAxis(GraphAxis& axis) {
    double low = 0;
    double high = 0;
    if (!dataBounds(axis.m_kind, &low, &high))
        return;
    if (low == high) {
        // One value: a small range around it.
        const double pad =
            axis.m_kind == GraphAxis::Kind::DateTime ? kOneMinute : (low == 0 ? 1 : std::fabs(low) * 0.1);
        low -= pad;
        high += pad;
    }
    // Numbers get round ends that the divisions split into round steps; times are shown
    // from the first reading to the last.
    if (axis.m_kind == GraphAxis::Kind::Number)
        niceRange(low, high, axis.m_divisions, &low, &high);
    if (low != axis.m_min || high != axis.m_max) {
        axis.m_min = low;
        axis.m_max = high;
        axis.m_labelsStale = true;
    }
}

bool PlotGraph::dataBounds(GraphAxis::Kind kind, double* low, double* high) const {
    bool any = false;
    for (const Plot* plot : m_plots) {
        if (!plot->m_visible || plot->m_points.isEmpty())
            continue;
        const bool x = kind == GraphAxis::Kind::DateTime;
        const double l = x ? plot->m_low.x() : plot->m_low.y();
        const double h = x ? plot->m_high.x() : plot->m_high.y();
        *low = any ? qMin(*low, l) : l;
        *high = any ? qMax(*high, h) : h;
        any = true;
    }
    return any;
}

void PlotGraph::applyAxis(GraphAxis& axis) {
    QCategoryAxis* shown = axis.m_shown;
    if (shown->isReverse() != axis.m_reversed)
        shown->setReverse(axis.m_reversed);
    // Every category changed would lay the whole chart out anew, several times a rebuild.
    // The labels are swapped quietly; a new range then moves and relabels the axis in place
    // (the chart is laid out again only when the axis needs another size), and labels under
    // an unchanged range are announced once.
    const bool relabelled = axis.m_labelsStale;
    if (relabelled) {
        const QSignalBlocker quiet(shown);
        axis.rebuildLabels();
    }
    // Changing the categories may widen the drawn range; the axis's own range wins.
    if (shown->min() != axis.m_min || shown->max() != axis.m_max)
        shown->setRange(axis.m_min, axis.m_max);
    else if (relabelled)
        Q_EMIT shown->categoriesChanged();
}

} // namespace talvex::platform
