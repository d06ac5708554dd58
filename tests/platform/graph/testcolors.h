#pragma once

#include "platform/graph/plotgraph.h"

// Fourteen colours that differ from each other and from the chart's own.
inline talvex::platform::PlotColorTable testColors() {
    talvex::platform::PlotColorTable colors;
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = QColor::fromHsv(int(i) * 25, 255, 200);
    return colors;
}
