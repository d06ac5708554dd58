/*
 * Fills the fourteen shared plot colours and holds the connection-slot table as a function-local
 * static, created on its first call and shared for the rest of the run.
 */
#include "app/programstate.h"

namespace talvex::app {

void InitPlotColors() {
    PlotColors = {QColor(0, 0, 0),     QColor(0, 0, 128),   QColor(0, 128, 0),   QColor(0, 128, 128),
                  QColor(128, 0, 0),   QColor(128, 0, 128), QColor(128, 128, 0), QColor(128, 128, 128),
                  QColor(0, 0, 255),   QColor(0, 255, 0),   QColor(0, 255, 255), QColor(255, 0, 0),
                  QColor(255, 0, 255), QColor(255, 255, 0)};
}

ConnectionSlotTable& ConnectionSlots() {
    static ConnectionSlotTable table;
    return table;
}

} // namespace talvex::app
