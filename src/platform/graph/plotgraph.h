#pragma once

#include <QColor>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

class QCategoryAxis;
class QChart;
class QChartView;
class QLineSeries;

namespace talvex::platform {

Q_DECLARE_LOGGING_CATEGORY(lcGraph)

class PlotGraph;

// The fourteen plot colours a graph picks from by index (the program's PlotColors).
using PlotColorTable = std::array<QColor, 14>;

// What a mouse drag on the plot area does. The numbers are the ones the windows set; with
// any other number drags do nothing.
enum class TrackMode : int {
    None = 0,       // drags do nothing
    PanXY = 3,      // drag the plotted area in X and Y
    ZoomRectXY = 6, // drag a rectangle; both axes zoom to it
    ZoomRectX = 7,  // drag across; the X axis zooms to it
    ZoomRectY = 8,  // drag up or down; the Y axis zooms to it
};

// One line of a graph: X-Y points drawn in one colour. At most `maxPoints` of the graph
// are kept; appending beyond drops the oldest.
class Plot : public QObject {
    Q_OBJECT
public:
    QString name() const { return m_name; }
    void setName(const QString& name);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // Colour n of the graph's colour table, n taken modulo 14.
    void setColorIndex(int n);

    // A hidden plot keeps its points and is left out of the automatic scaling.
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    // Kept for the windows that switch it together with the visibility; drawing follows
    // only the visibility.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    // Replaces the points. The arrays must be of equal length (false otherwise, and the
    // points stay). Texts are read as numbers (graphNumber); a point whose Y text is not a
    // number is left out.
    bool plotXY(const QList<double>& x, const QList<double>& y);
    bool plotXY(const QList<double>& x, const QStringList& y);
    // Appends one point at the end.
    void appendPoint(double x, double y);
    // Removes every point; the plot, its colour and its visibility stay.
    void clearData();

    int pointCount() const { return int(m_points.size()); }
    const QList<QPointF>& points() const { return m_points; }

    // The points to draw for the X range xMin..xMax across `columns` pixels. Points in
    // time order are thinned to the first, lowest, highest and last point of each pixel
    // column (which draws the same line) plus one point beyond each end; other plots are
    // drawn whole.
    QList<QPointF> pointsToDraw(double xMin, double xMax, int columns) const;

    // The drawn series (tests and drawing code).
    QLineSeries* series() const { return m_series; }

private:
    friend class PlotGraph;
    Plot(PlotGraph& graph, QLineSeries* series);
    void dropOverflow();
    // `appended`: the points only grew at the end.
    void pointsChanged(bool boundsValid, bool appended = false);
    bool drawsWhole(double xMin, double xMax, int columns) const;
    void recomputeBounds();
    void showIn(double xMin, double xMax, int columns);

    PlotGraph* m_graph;
    QLineSeries* m_series;
    QString m_name;
    QColor m_color;
    bool m_visible = true;
    bool m_enabled = true;
    QList<QPointF> m_points;
    // Smallest and largest X and Y of the points, kept as points arrive so that scaling
    // a long plot does not walk all of it.
    QPointF m_low;
    QPointF m_high;
    bool m_sortedX = true; // X never decreases along the points
    // What the series was last given: the points are drawn as they stood for the X range
    // m_shownMin..m_shownMax over m_shownColumns pixels.
    bool m_shownStale = true;
    bool m_shownWhole = false;   // the series held every point then
    bool m_onlyAppended = false; // since then the points only grew at the end
    double m_shownMin = 0;
    double m_shownMax = 0;
    int m_shownColumns = 0;
};

// Axis 1 (X, date-time serials) or axis 2 (Y, numbers) of a graph.
class GraphAxis : public QObject {
    Q_OBJECT
public:
    enum class Kind { DateTime, Number };

    Kind kind() const { return m_kind; }

    // The two range ends. Setting them stops the automatic scaling; a range whose ends are
    // not finite or not in order is refused (false, and the range stays).
    double minimum();
    double maximum();
    bool setRange(double minimum, double maximum);

    // While on, the range follows the data of the visible plots as points arrive (a Y
    // range with round ends, see niceRange). An operator's zoom or pan and a range set by
    // code switch it off; autoScaleNow() on.
    bool autoScale() const { return m_autoScale; }
    void setAutoScale(bool on);
    // Fits the range to the data of the visible plots now and follows them again from
    // here on, as after the start (no data: the range stays).
    void autoScaleNow();

    // The label format in the classic codes: date-time codes on the X axis ("h:nn"),
    // number codes on the Y axis (".######", empty for the graph's own choice).
    QString labelFormat() const { return m_format; }
    void setLabelFormat(const QString& codes);

    // How many intervals the tick marks divide the range into (1 to 100).
    int divisions() const { return m_divisions; }
    bool setDivisions(int divisions);
    // The same from a text (a combo's), read as a whole number; any other text leaves
    // the divisions as they are and gives false.
    bool setDivisions(const QString& text);

    // Values run the other way (right to left, top to bottom).
    bool reversed() const { return m_reversed; }
    void setReversed(bool reversed);

    // The tick labels as drawn, from the low end of the range.
    QStringList tickLabels();
    QString labelFor(double value) const;

private:
    friend class PlotGraph;
    GraphAxis(PlotGraph& graph, Kind kind, QCategoryAxis* drawn);
    void rebuildLabels();

    PlotGraph* m_graph;
    QCategoryAxis* m_shown; // the drawn axis, owned by the chart
    Kind m_kind;
    double m_min = 0;
    double m_max = 1;
    bool m_autoScale = true;
    QString m_format;
    int m_divisions = 5;
    bool m_reversed = false;
    bool m_labelsStale = true;
};

// Four range ends in the order the windows save and restore them: axis 1's, then axis 2's.
struct GraphRanges {
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
    bool operator==(const GraphRanges&) const = default;
};

// Widens low..high to round ends that `divisions` steps of 1, 2, 2.5, 3, 4, 5, 6 or 8 times a power
// of ten span (0..28 in 5 divisions: 0..30; 8..28: 8..28). False when there is no such range.
bool niceRange(double low, double high, int divisions, double* niceLow, double* niceHigh);

// A graph of X-Y plots over time, drawn with Qt Charts: the X axis shows date-time
// serials, the Y axis numbers. Plots are addressed by position from 1, in the order they
// were added. The operator zooms and pans with the mouse as the track mode says; just
// before such a drag changes a range the graph raises rangeAboutToChange(), so a handler
// can save the ranges it is about to leave.
class PlotGraph : public QWidget {
    Q_OBJECT
public:
    explicit PlotGraph(QWidget* parent = nullptr);
    ~PlotGraph() override;

    // Plot collection.
    int plotCount() const { return int(m_plots.size()); }
    Plot* addPlot(); // appended last; visible, coloured by its position
    void removeAllPlots();
    Plot* plot(int position) const; // from 1; null when there is no such plot

    // The colours that setColorIndex picks from.
    const PlotColorTable& colorTable() const { return m_colors; }
    void setColorTable(const PlotColorTable& colors);
    QColor plotColor(int n) const;

    // Points a plot keeps at most (0: no limit, the default). Lowering it trims the plots.
    int maxPoints() const { return m_maxPoints; }
    void setMaxPoints(int points);

    GraphAxis& axis(int number); // 1 = X, 2 = Y (any other number is logged and gives Y)
    GraphAxis& xAxis() { return *m_x; }
    GraphAxis& yAxis() { return *m_y; }
    GraphRanges ranges();
    bool setRanges(const GraphRanges& ranges);

    int trackMode() const { return m_trackMode; }
    void setTrackMode(int mode) { m_trackMode = mode; }

    // The graph as drawn now, at its size (for printing and tests).
    QPixmap picture();

    // Brings the drawing up to date with the plots and axes now. Otherwise a change is drawn
    // at a later turn of the event loop (the waiting graphs take one turn each), and a graph
    // off screen is drawn when it is shown.
    void sync();

    QChart* chart() const { return m_chart; }
    QChartView* view() const;
    // The plot area in the coordinates of the view's viewport, where the mouse acts.
    QRectF plotAreaInViewport() const;

Q_SIGNALS:
    // An operator's zoom or pan is about to change the ranges.
    void rangeAboutToChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class Plot;
    friend class GraphAxis;
    friend class GraphView;
    void scheduleSync();
    void enqueueSync();
    static void postSyncTurn();
    static void runSyncTurn();
    int plotColumns() const;
    void applyAxis(GraphAxis& axis);
    bool dataBounds(GraphAxis::Kind kind, double* low, double* high) const;
    void fitAxis(GraphAxis& axis);

    QChart* m_chart = nullptr;
    class GraphView* m_view = nullptr;
    std::unique_ptr<GraphAxis> m_x;
    std::unique_ptr<GraphAxis> m_y;
    QList<Plot*> m_plots;
    PlotColorTable m_colors;
    int m_maxPoints = 0;
    int m_trackMode = int(TrackMode::None);
    bool m_syncPending = false;
    bool m_drawDeferred = false; // shown, and drawn blank until its turn
    bool m_drawn = false;        // drawn on screen at least once
    bool m_syncing = false;
};

} // namespace talvex::platform
