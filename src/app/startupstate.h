#pragma once

#include <QColor>
#include <QString>
#include <array>

// Program-wide state that start-up prepares and the main window, the scheduler and the
// instrument windows share for the whole run.
namespace talvex::app {

// The build is a beta (its revision number is not 0); the About box says so.
inline bool IsBeta = false;

// The connection group shown in the main window ("" for a list without a name yet).
inline QString CurrentGroup;
// The connection list differs from its stored group.
inline bool GroupChanged = false;
// The scheduler rebuilds its entries from the connection list at its next tick.
inline bool ScheduleChanged = false;

// Fourteen plot colours; series n of any plot uses PlotColors[n % 14].
inline std::array<QColor, 14> PlotColors;
void InitPlotColors();

// The main window's caption for a group: "Talvex     Connection List    Group " + name.
QString groupCaption(const QString& groupName);

} // namespace talvex::app
