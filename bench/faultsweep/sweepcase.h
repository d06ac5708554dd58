#pragma once

// One case of the fault sweep: an instrument, the records it stores, the faults its replies
// meet, and what the operator presses. A case is made at random from a seed, or read from its
// text form, which is also what the sweep prints, so that any case printed can be run again
// on its own. The text form, blank-separated keys:
//
//   model=5125 kind=0 records=25 equal=9-12 lone=3,7 pointer=25 line=serial|modem baud=9600
//   unattended=1 restore=2000 steps=start,continue,new-continue
//   faults=ASTO#2:noReply*2;SSTO#3:delay=2500;EREG#1:se+station=7 append=5@req12,3same@step2
//   abort=ASTO#3+400 cut=ASTO#2
//
// A step is pressed in the window before it, or in a new window ("new-continue"), or in a new
// window after the program was started again ("restart-continue").
// A fault names the n-th request of a word in the case, its members (noReply, unheard,
// dropLine, delay=ms, chunk=size/gapMs, se, station=n, fields=n, garbage=junk|frame|stx,
// trickle=ms) and how many requests of the word in a row it meets (*n). "same" records copy
// the store's last one. A cut ends the program as a power cut does once the instrument has
// heard the n-th request of a word: the next step starts the program again on the disk as it
// stood then.
#include "aksim/aksim.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace talvex::faultsweep {

// A fault on the n-th request of one command word in the whole case (counted from 1, over
// every window and every run), and on the `times` - 1 requests of that word after it.
struct PlannedFault {
    QByteArray command; // ASTO, SSTO or EREG
    int occurrence = 1;
    int times = 1;
    aksim::Fault fault; // the members that shape the reply or the line
    int last() const { return occurrence + times - 1; }
};

// What the operator presses, in order. The first step is in a new window; a later step runs
// in the window before it, or in a new window on the same instrument, or in a new window after
// the program was started again: only the store book, reopened from the settings database,
// carries what the earlier windows learned.
struct Step {
    bool start = true;      // ID_Start; false: ID_Continue
    bool newWindow = false; // the previous window is closed and a new one opened first
    bool restarted = false; // ... and the program started again in between (with newWindow)
};

// Records the instrument stores while the case runs: after the sweep's n-th request reached
// it, or just before step `beforeStep` (from 1) is pressed.
struct Appended {
    int count = 0;
    bool same = false; // copies of the store's last record (a record that really repeats)
    int afterRequest = 0;
    int beforeStep = 0;
};

// ID_Abort, pressed `delayMs` after the window started its n-th request of `command` (empty:
// of any word) in the case.
struct AbortPlan {
    QByteArray command;
    int occurrence = 0;
    int delayMs = 0;
};

// The program cut off, as a power cut cuts it, once the instrument has heard the n-th request of
// `command` in the case: the settings database, the rows it refused and the data files are
// taken as they stood then, the window goes at once, and the next step opens a new window in
// the program started again on what was taken.
struct CutPlan {
    QByteArray command; // ASTO, SSTO or EREG
    int occurrence = 1;
};

struct SweepCase {
    quint64 seed = 0;
    QString model;
    int kind = 0;                 // the record kind's number (RecordKind::k)
    int records = 0;              // how many the kind's store holds at the start
    QList<QPair<int, int>> equal; // runs a-b: records a+1 .. b equal record a
    QList<int> lone;              // records that are one field only
    int pointer = 0;              // where the store's pointer stands at the start
    bool modem = false;           // the line is a modem, dialled by the window
    int baud = 0;                 // the instrument's pace (0: unpaced)
    bool unattended = false;      // the downloads run as the scheduler runs them
    int restoreMs = -1;           // a serial line dropped comes back after this long; -1 never
    QList<PlannedFault> faults;
    QList<Step> steps;
    QList<Appended> appended;
    std::optional<AbortPlan> abort;
    std::optional<CutPlan> cut; // unattended cases only: an operator's grid goes with its program

    QString text() const;
};

// The models, in the registry's order.
const QStringList& sweepModels();

// A case made from `seed`; `model` chooses the model when not empty.
SweepCase randomCase(quint64 seed, const QString& model = QString());

// The case a text of SweepCase::text() describes; none, with `error` set, when it cannot be read.
std::optional<SweepCase> parseCase(const QString& text, QString* error);

// The records the case's store holds at the start, and those appended after them.
QList<QByteArray> storedRecords(const SweepCase& c);
// `a.count` records to store behind `stored`.
QList<QByteArray> appendedRecords(const QList<QByteArray>& stored, const Appended& a);

// A fault's members in the text form ("noReply+delay=1500").
QString faultText(const aksim::Fault& fault);

} // namespace talvex::faultsweep
