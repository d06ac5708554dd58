#pragma once

// Runs one case of the sweep: the model's simulator on a pseudo-terminal (behind a modem where
// the case says so), the instrument windows the steps open on it, the faults on the requests
// the case names, the records appended, the Abort and the cut; and keeps what the instrument
// saw and what each step left for the operator.
#include "sweepcase.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvex::faultsweep {

// One request as the instrument received it.
struct SeenRequest {
    int number = 0;     // over the whole case, from 1
    int run = -1;       // the step it arrived in (from 0)
    QByteArray command; // its word
    QByteArray arguments;
    int occurrence = 0;     // of its word in the case, from 1
    int recordsVisible = 0; // records in the kind's store when it was answered
    int pointerAfter = 0;   // the store's pointer after it
    QString fault;          // the planned fault it met, if any
};

// What one step left.
struct StepRecord {
    Step step;
    int window = 0;     // the window it ran in, from 0
    bool ended = false; // its work ended within the bound
    bool cut = false;   // the program was cut off during it: nothing of its window is left
    qint64 ms = 0;
    int pointerBefore = 0; // the store's pointer when the tool was pressed
    int pointerAfter = 0;  // ... and when the work had ended
    int recordsBefore = 0; // records stored when the tool was pressed
    QStringList rows;      // the kind's grid below its names row, each row as a record
    QStringList saved;     // the records of the file ID_Save wrote
    bool savedFile = false;
    QStringList messages; // posted during the step, oldest first
    QString log;          // the download log written during the step
    bool idle = false;    // DownloadIdle once its work had ended
    bool lineOpen = false;
    // Where the window believes the kind's pointer stands once the step had ended.
    QString cursor;       // "as left", "from -3 to 7" (records from where the received ones end), "not known"
    int cursorCount = -1; // the records it counts from the store's first; -1: none
    int cursorSkip = 0;   // records the next read brings again
    // Where the pointer may stand, from `first` to `second` records from where the received
    // ones end; none: not known.
    std::optional<QPair<int, int>> cursorSpan;
    // ID_Abort, where it was pressed during this step.
    bool abortPressed = false;
    bool abortWhileRunning = false; // a run was going on when it was pressed
    qint64 abortToEndMs = -1;       // from the press until the run had ended; -1: never
    QStringList sentAfterAbort;     // requests the window started after the press
};

struct CaseRecord {
    QString error;           // the case could not be set up
    QList<QByteArray> store; // the kind's store at the end, appended records included
    QList<SeenRequest> requests;
    QList<StepRecord> steps;
};

// Runs `c` to its end; events run meanwhile. The caller owns the application object and a
// program folder of the process's own.
CaseRecord runCase(const SweepCase& c);

} // namespace talvex::faultsweep
