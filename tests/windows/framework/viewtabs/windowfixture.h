#pragma once

#include "app/programstate.h"
#include "platform/graph/plotgraph.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "windows/framework/graphs/graphtabs.h"
#include "windows/framework/instrumentwindow.h"

#include <QStringList>

namespace talvex::testing {

// The register tab and the real-time tab as Display leaves them: every register in List1
// and List4, unticked; its grid row hidden with 18 blanks as its value; one hidden plot per
// register in CWGraph1, coloured by its position.
inline void giveRegisters(windows::InstrumentWindow& window, const QStringList& names) {
    app::InitPlotColors();
    const windows::WindowControls& c = window.controls();
    c.Grid1->setRows(int(names.size()) + 1);
    c.Grid1->setTextMatrix(0, 0, QStringLiteral("PRC"));
    c.Grid1->setTextMatrix(0, 1, QStringLiteral("Name"));
    c.Grid1->setTextMatrix(0, 2, QStringLiteral("Value"));
    for (int r = 1; r <= names.size(); ++r) {
        c.Grid1->setTextMatrix(r, 0, QString::number(r));
        c.Grid1->setTextMatrix(r, 1, names[r - 1]);
        c.Grid1->setTextMatrix(r, 2, QString(18, u' '));
        c.Grid1->setRowHeight(r, 0);
        c.List1->AddItem(names[r - 1]);
        c.List4->AddItem(names[r - 1]);
        platform::Plot* plot = c.CWGraph1->addPlot();
        plot->setColor(app::PlotColors[size_t((r - 1) % 14)]);
        plot->setVisible(false);
    }
}

inline windows::GraphTabs& graphTabs(windows::InstrumentWindow& window) {
    return *window.findChild<windows::GraphTabs*>(QStringLiteral("GraphTabs"));
}

} // namespace talvex::testing
