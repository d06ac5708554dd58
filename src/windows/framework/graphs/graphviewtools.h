#pragma once

#include "platform/graph/plotgraph.h"
#include "windows/framework/graphs/downloadgraph.h"

#include <QObject>
#include <QString>

// The view tools of the "Active Graph" (CWGraph1) and "Down Load Graph" (CWGraph2) tool bars:
// what a mouse drag does, undo of the last zoom or pan, show all, the X labels' time or
// date-time format and the axes' divisions; and the saved ranges that undo restores.
namespace talvex::windows {

class GraphViewTools : public QObject {
    Q_OBJECT
public:
    // The X labels of both graphs start as "h:nn". With `realTimeYFormat` (the profile's)
    // the real-time graph's Y labels take ".######" at every range event.
    GraphViewTools(platform::PlotGraph& CWGraph1, platform::PlotGraph& CWGraph2, bool realTimeYFormat);

    // One level of undo each: axis 1's two ends, then axis 2's.
    platform::GraphRanges ActiveGraphRange;
    platform::GraphRanges DownloadGraphRange;

    // The view tools' ID_AG... and ID_DL... cases of RunTool. Nothing for another ID (false
    // in `handled`); a range the graph refuses on undo is a failure.
    GraphToolResult runTool(const QString& id, bool* handled = nullptr);

    // ComboCloseUp and ToolChange of a division combo: the text goes to its axis; a text
    // that is no number of divisions leaves the axis as it is. Other tools: nothing.
    void GraphDivisionsCloseUp(const QString& id, const QString& comboText);
    void GraphDivisionsChange(const QString& id, const QString& comboText);

    // The range events of the graphs (raised before an operator's zoom or pan moves a
    // range).
    void SaveActiveGraphRange();
    void SaveDownloadGraphRange();
    // Entering the "Real time Graph" tab: the range shown then is the one undo returns to.
    // Unlike the range event it leaves the Y labels' format alone.
    void keepActiveGraphRange();

    // The track mode a mode tool sets, or 0 for any other tool.
    static int trackModeOf(const QString& id);

private:
    platform::PlotGraph& m_active;
    platform::PlotGraph& m_download;
    bool m_realTimeYFormat;
};

} // namespace talvex::windows
