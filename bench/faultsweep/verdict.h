#pragma once

// What the download promises, held against what a case left: the grid rows and the saved
// file hold stored records in store order, none twice and none that is no record; and either
// every record expected came with the kind reported as completed, or the failure is named (in
// the message list, and in the report block for the windows that write one). A window's
// records begin where the records of the windows before it end: the store book tells a new
// window, also after the program started again, where that is.
#include "sweepcase.h"
#include "sweeprun.h"

#include <QList>
#include <QString>

namespace talvex::faultsweep {

struct Finding {
    int step = -1; // the step it concerns, from 0; -1: the case
    QString code;  // a short name: SILENT-LOSS, ROWS-DUPLICATE, UNNAMED, ...
    QString detail;
    // Not the engine's to keep: the simulator acted on a read it refused, so no window can
    // know where its pointer stands (the reason stands in `detail` where it is a loss).
    bool beyondReach = false;
};

struct Verdict {
    QList<Finding> findings;
    QStringList outcomes;       // per step: "completed 25/25", "named 10/25: Communication Error", ...
    bool clean() const;         // no finding at all
    bool brokenPromise() const; // a finding within the engine's reach
    QString summary() const;    // "ok", or the codes of the findings
};

Verdict judge(const SweepCase& c, const CaseRecord& record);

// What an operator would look at, and what the instrument saw: for a failing case.
QString caseDetails(const SweepCase& c, const CaseRecord& record);

} // namespace talvex::faultsweep
