/*
 * Shows a graph's legend as a multi-selection list. Each row carries a swatch number in a custom
 * item role, and m_plots holds the row's Plot at the same index. Public positions count from 1 and
 * are checked, then map to 0-based rows; out of range, readers return empty values and writers do
 * nothing. showPlot and hidePlot change a plot's visibility and its entry together. Each mouse
 * release raises Click.
 */
#include "platform/graph/graphlegend.h"

#include "platform/graph/plotgraph.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace talvex::platform {

namespace {
// The item role that keeps the swatch number, so swatch() can read it back.
constexpr int kSwatchRole = Qt::UserRole + 1;
}

GraphLegend::GraphLegend(PlotGraph& graph, QWidget* parent) : QListWidget(parent), m_graph(&graph) {
    setSelectionMode(QAbstractItemView::MultiSelection);
    setIconSize(QSize(16, 16));
    setUniformItemSizes(true);
}

QIcon GraphLegend::swatchIcon(const QColor& color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(QColor(64, 64, 64));
    // The frame lies on the outermost pixels of the 16-pixel square.
    painter.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

QColor GraphLegend::swatchColor(int swatch) const {
    // Swatch 1 is colour 0; plotColor wraps any index into its table, negative ones included.
    return m_graph->plotColor(swatch - 1);
}

int GraphLegend::addEntry(const QString& text, int swatch, Plot* plot) {
    // The icon is drawn when the entry is added; a later change to the graph's colour table does
    // not repaint it.
    auto* item = new QListWidgetItem(swatchIcon(swatchColor(swatch)), text);
    item->setData(kSwatchRole, swatch);
    addItem(item);
    // Appended together with the row, so index i of m_plots stays paired with row i.
    m_plots.append(plot);
    // After the append the count equals the new entry's 1-based position.
    return count();
}

void GraphLegend::removeEntry(int position) {
    // Position 0 is ignored, so hidePlot can pass entryOf's "no entry" result straight through.
    if (position < 1 || position > count())
        return;
    // takeItem only detaches the row, so it is deleted here; m_plots loses the same index to stay
    // paired.
    delete takeItem(position - 1);
    m_plots.removeAt(position - 1);
}

void GraphLegend::clear() {
    QListWidget::clear();
    m_plots.clear();
}

QListWidgetItem* GraphLegend::entry(int position) const {
    return position >= 1 && position <= count() ? item(position - 1) : nullptr;
}

QString GraphLegend::text(int position) const {
    const QListWidgetItem* it = entry(position);
    return it ? it->text() : QString();
}

int GraphLegend::swatch(int position) const {
    const QListWidgetItem* it = entry(position);
    return it ? it->data(kSwatchRole).toInt() : 0;
}

Plot* GraphLegend::plot(int position) const {
    // The QPointer reads as null once its Plot has been destroyed.
    return position >= 1 && position <= count() ? m_plots[position - 1].data() : nullptr;
}

int GraphLegend::entryOf(const Plot* plot) const {
    if (!plot)
        return 0;
    for (qsizetype i = 0; i < m_plots.size(); ++i) {
        if (m_plots[i] == plot)
            return int(i) + 1;
    }
    return 0;
}

bool GraphLegend::isSelected(int position) const {
    const QListWidgetItem* it = entry(position);
    return it && it->isSelected();
}

void GraphLegend::setSelected(int position, bool selected) {
    if (QListWidgetItem* it = entry(position))
        it->setSelected(selected);
}

bool GraphLegend::showPlot(Plot& plot, const QString& text, int swatch) {
    // Computed before setVisible so it reflects the state on entry; the entry check prevents a
    // duplicate row.
    const bool changed = !plot.isVisible() || entryOf(&plot) == 0;
    plot.setVisible(true);
    if (entryOf(&plot) == 0)
        addEntry(text, swatch, &plot);
    return changed;
}

bool GraphLegend::hidePlot(Plot& plot) {
    const int position = entryOf(&plot);
    // True when the plot was visible or had an entry.
    const bool changed = plot.isVisible() || position != 0;
    plot.setVisible(false);
    removeEntry(position);
    return changed;
}

void GraphLegend::mouseReleaseEvent(QMouseEvent* event) {
    // Click is raised after the base class has handled the release, for every button and whether
    // or not an entry lies under the mouse.
    QListWidget::mouseReleaseEvent(event);
    Q_EMIT Click();
}

} // namespace talvex::platform
