#pragma once

#include "windows/framework/requests/task.h"

#include "windows/framework/registers/registerreport.h"

#include <QString>

class QWidget;

namespace talvex::platform {
class CheckList;
class RecordGrid;
} // namespace talvex::platform

// The "Registers" tab: the register list List1 picks registers, the register grid Grid1 shows
// them (row r is register r; a row is shown when it has the height of the header row), and
// the tab's tools read the shown registers and save them as a report.
namespace talvex::windows {

class RequestQueue;

// Click of List1: the rows of the ticked registers show, the others hide.
void ShowTickedRegisters(platform::RecordGrid& Grid1, const platform::CheckList& List1);

// Shows every register row; the ticks stay as they are.
void ID_RSelectAll(platform::RecordGrid& Grid1, const platform::CheckList& List1);

// Reads every shown register once, in register order. A served value replaces the row's
// value and scrolls the row into view; any other reply keeps the old value. The line is left
// alone between registers for one turn of the event loop after a value and three after a
// failure, each turn `pumpPauseMs` long on the models that ask for a pause. A procedure of
// the window's request queue; the grid and list must outlive it.
Task<void> ID_UpdateRegisters(platform::RecordGrid& Grid1, const platform::CheckList& List1,
                              RequestQueue& requests, int pumpPauseMs);

// The shown rows of Grid1, header row first, as the report lists them.
QList<QStringList> shownRegisterRows(const platform::RecordGrid& Grid1);

struct RegisterSaveResult {
    enum Outcome { Cancelled, Written, Failed } outcome = Cancelled;
    QString fileName; // the file chosen
    QString error;    // Failed: why
};

// Asks for a file name through the save dialog (opened on `dialogFile`, what the window's
// dialog last held) and writes the report of the shown rows there, replacing the file.
RegisterSaveResult ID_RSave(QWidget* parent, const platform::RecordGrid& Grid1, const RegisterReport& report,
                            const QString& dialogFile);

} // namespace talvex::windows
