/*
 * Runs the tool-bar view commands on the real-time and download graphs. runTool maps an ID_AG or
 * ID_DL id to its graph and then to a track mode, show-all, the X label toggle or undo, and the
 * division handlers send a combo's text to one axis of one graph. Undo relies on the range events
 * connected in the constructor: they store each graph's ranges just before a zoom or pan moves
 * them, so the undo branch puts back the last stored ranges.
 */
#include "windows/framework/graphs/graphviewtools.h"

#include <QHash>

namespace talvex::windows {

namespace {

const QString kTimeFormat = QStringLiteral("hh:nn");
const QString kDateTimeFormat = QStringLiteral("mm/dd/yy hh:nn");

// Toggles between the two formats. Any other format, such as the constructor's "h:nn", counts as
// not the time format, so the first call gives "hh:nn" and the second gives the date-time form.
void showTime(platform::PlotGraph& graph) {
    platform::GraphAxis& x = graph.xAxis();
    x.setLabelFormat(x.labelFormat() == kTimeFormat ? kDateTimeFormat : kTimeFormat);
}

void showAll(platform::PlotGraph& graph) {
    graph.xAxis().autoScaleNow();
    graph.yAxis().autoScaleNow();
}

} // namespace

GraphViewTools::GraphViewTools(platform::PlotGraph& CWGraph1, platform::PlotGraph& CWGraph2,
                               bool realTimeYFormat)
    : m_active(CWGraph1), m_download(CWGraph2), m_realTimeYFormat(realTimeYFormat) {
    m_active.xAxis().setLabelFormat(QStringLiteral("h:nn"));
    m_download.xAxis().setLabelFormat(QStringLiteral("h:nn"));
    // Connected before any operator action, so the first zoom or pan already leaves a range for
    // undo.
    connect(&m_active, &platform::PlotGraph::rangeAboutToChange, this, &GraphViewTools::SaveActiveGraphRange);
    connect(&m_download, &platform::PlotGraph::rangeAboutToChange, this,
            &GraphViewTools::SaveDownloadGraphRange);
}

int GraphViewTools::trackModeOf(const QString& id) {
    static const QHash<QString, int> modes = {
        {QStringLiteral("ID_DLZoomX-Y"), 6}, {QStringLiteral("ID_DLZoomX"), 7},
        {QStringLiteral("ID_DLZoomY"), 8},   {QStringLiteral("ID_DLPan"), 3},
        {QStringLiteral("ID_AGZoomX-Y"), 6}, {QStringLiteral("ID_AGZoomX"), 7},
        {QStringLiteral("ID_AGZoomY"), 8},   {QStringLiteral("ID_AGPan"), 3},
    };
    // An unknown id gives 0, which callers read as not a mode tool.
    return modes.value(id, 0);
}

GraphToolResult GraphViewTools::runTool(const QString& id, bool* handled) {
    const bool active = id.startsWith(u"ID_AG");
    const bool download = id.startsWith(u"ID_DL");
    // Both prefixes are five characters long, so "ID_AGShowAll" leaves "ShowAll".
    const QString action = id.mid(5);
    const bool known = (active || download) && (trackModeOf(id) != 0 || action == u"UndoZoom" ||
                                                action == u"ShowAll" || action == u"ShowTime");
    if (handled)
        *handled = known;
    if (!known)
        return {};
    platform::PlotGraph& graph = active ? m_active : m_download;
    if (const int mode = trackModeOf(id))
        graph.setTrackMode(mode);
    else if (action == u"ShowAll")
        showAll(graph);
    else if (action == u"ShowTime")
        showTime(graph);
    else if (!graph.setRanges(active ? ActiveGraphRange : DownloadGraphRange))
        return {true, QStringLiteral("Invalid property value")};
    return {};
}

void GraphViewTools::GraphDivisionsCloseUp(const QString& id, const QString& comboText) {
    platform::PlotGraph* graph = nullptr;
    if (id == u"ID_DLXDivisions" || id == u"ID_DLYDivisions")
        graph = &m_download;
    else if (id == u"ID_AGXDivisions" || id == u"ID_AGYDivisions")
        graph = &m_active;
    else
        return;
    // Index 5 is the letter after the prefix, so "ID_DLXDivisions" gives axis 1 and the Y ids give
    // axis 2.
    graph->axis(id.at(5) == u'X' ? 1 : 2).setDivisions(comboText);
}

void GraphViewTools::GraphDivisionsChange(const QString& id, const QString& comboText) {
    // The same; a refused text is ignored either way.
    GraphDivisionsCloseUp(id, comboText);
}

void GraphViewTools::SaveActiveGraphRange() {
    if (m_realTimeYFormat)
        m_active.yAxis().setLabelFormat(QStringLiteral(".######"));
    ActiveGraphRange = m_active.ranges();
}

void GraphViewTools::keepActiveGraphRange() {
    ActiveGraphRange = m_active.ranges();
}

void GraphViewTools::SaveDownloadGraphRange() {
    DownloadGraphRange = m_download.ranges();
}

} // namespace talvex::windows
