#pragma once

#include <QIcon>
#include <QList>
#include <QListWidget>
#include <QPointer>
#include <QString>

namespace talvex::platform {

class Plot;
class PlotGraph;

// The legend beside a graph: entries of a text and a colour swatch, each belonging to one
// plot of the graph. Entries count from 1, in the order they were added. The operator
// selects entries by clicking them (each click toggles one); every click raises Click().
class GraphLegend : public QListWidget {
    Q_OBJECT
public:
    explicit GraphLegend(PlotGraph& graph, QWidget* parent = nullptr);

    // A 16 x 16 square of the colour with a dark frame, so that white and black show.
    static QIcon swatchIcon(const QColor& color);
    // Swatch s (from 1) shows colour s - 1 of the graph's colour table (s taken modulo 14).
    QColor swatchColor(int swatch) const;

    int count() const { return QListWidget::count(); }
    // Appends an entry and returns its position.
    int addEntry(const QString& text, int swatch, Plot* plot);
    void removeEntry(int position);
    void clear();

    QString text(int position) const;
    int swatch(int position) const;
    Plot* plot(int position) const;
    // The entry of `plot`, or 0.
    int entryOf(const Plot* plot) const;

    bool isSelected(int position) const;
    void setSelected(int position, bool selected);

    // Shows a hidden plot and appends its entry; hides a shown plot and removes its entry.
    // Used together, a plot is visible exactly when it has an entry. True when something
    // changed.
    bool showPlot(Plot& plot, const QString& text, int swatch);
    bool hidePlot(Plot& plot);

Q_SIGNALS:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QListWidgetItem* entry(int position) const;

    PlotGraph* m_graph;
    QList<QPointer<Plot>> m_plots; // parallel to the rows
};

} // namespace talvex::platform
