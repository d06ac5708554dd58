#pragma once

#include "windows/framework/download/downloadhost.h"
#include "windows/framework/requests/task.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The download engine of the instrument windows: ID_Start reads every selected record kind
// from its first stored record into an emptied grid, ID_Continue reads on from the
// instrument's storage pointer and appends, ID_Abort stops a run at once. One algorithm for
// every model; what differs stands in the profile's download policy.
//
// Every record arrives once, or the kind's report says that some are missing. A read whose
// reply is lost may have moved the instrument's pointer by anything up to a batch, so the
// pointer is set back and the batch read again: where the records received since the store's
// first one are counted (since Start), to exactly that count from the first record; else back
// past where the pointer may stand, the records read again being told by comparing them with
// the latest ones received, where they can tell. Where each kind's pointer stands
// (StoreCursor) is kept beyond the run, by the window and the program's store book, so that a
// Continue after a failed run, in any window, reads exactly what the kind lacks.
namespace talvex::windows {

class RequestQueue;
struct DownloadPolicy;
struct WindowProfile;

// How a kind's read loop ended, in the order the end-of-kind step judges it.
enum class KindEnd {
    Aborted,  // the operator pressed ID_Abort
    Error,    // the last read's reply was neither "OK" nor "Time Out"
    TimedOut, // the last read timed out, or the line watch gave up on the line
    // The pointer could not be placed where the kind's records end (not known, the records
    // held cannot tell, the store changed): records may be missing, and no line is at fault.
    NotPlaced,
    StoreEmpty, // the very first read found nothing (windows that read first)
    Completed,
};

// One kind's read loop, for the end-of-kind step.
struct KindOutcome {
    int k = 0;
    int grid = 0;
    KindEnd end = KindEnd::Completed;
    QString lastReply;            // the reply word of the kind's last read
    bool aborted = false;         // DownloadIdle was true when the loop ended
    bool reconnectsEnded = false; // the line watch's re-opens ended the loop
    int recordsReceived = 0;      // records the kind's reads delivered
    int recordRows = 0;           // rows of the grid below its header row at the end (old ones too)
    int passes = 0;               // reads of the kind
    // A batch whose reply was lost could not be read again, or the pointer could not be set
    // where the kind's reads begin: records may be missing, and the kind is reported as timed
    // out.
    bool batchLost = false;
    // Why the kind's pointer could not be placed, where that ended it ("Storage pointer not
    // known ..."): the kind is reported with the reason, not as a line fault.
    QString notPlaced;
    // Fields of the first record of the run's latest read that brought records; kept across
    // kinds, 0 before any.
    int firstRecordFields = 0;
};

// What a run did, beyond what it reported on its way.
struct DownloadRun {
    bool started = false; // false: a run was already going on, nothing happened
    QList<KindOutcome> kinds;
    std::optional<QString> selectStop; // the message the store select stopped the run with
    std::optional<QString> failure;    // the description of the failure that ended the run
};

// RunDownload(FromStart): FromStart for ID_Start, false for ID_Continue. A procedure of the
// window's request queue: it awaits every request of the run there, so nothing else of the
// window reaches the line between them, and ID_Abort ends the await in flight. A closing
// window ends the run at its next await with RequestsEnded, and nothing of the window is
// touched. A lost line is a lost read: where the window's line watch brings the line back
// the batch is read again, otherwise the kind ends as timed out with its report and the run
// reads no further kind.
Task<DownloadRun> RunDownload(const WindowProfile& profile, RequestQueue& requests, DownloadHost& host,
                              bool FromStart);

// The clean-up at the end of every run: progress window away, tabs and ID_Copy enabled,
// ID_Abort disabled, DownloadIdle true. Every step is tried, so the window is idle after it.
void EndDownload(const WindowProfile& profile, DownloadHost& host);

// ID_Abort: DownloadIdle true, and the run's await in flight (a request, its wait for a quiet
// line, a pause) ends at once; the run then reports the kind as aborted and sends nothing more.
void AbortDownload(DownloadControls& controls, RequestQueue& requests);

// ---------------------------------------------------------------------------------------
// The pure pieces of a read.

// The records of a reply's record array (Records with vqStringArray): every element but
// the last, which closes the list and is no record.
QStringList recordsOfReply(const QVariant& recordArray);

// Whether a read counts as productive: it delivered records and its reply is not "Time Out".
bool isProductiveRead(const QString& reply, const QStringList& records);

// The select stop a store select's reply ends the run with, if any.
std::optional<QString> selectStopMessage(const DownloadPolicy& policy, const QString& reply);

// The end of a kind from what its loop saw.
KindEnd kindEnd(bool aborted, const QString& lastReply, bool reconnectsEnded, bool storeEmpty, bool batchLost,
                bool notPlaced = false);

// A read as the engine judges it before taking it.
struct ReadFacts {
    QString reply;
    bool productive = false;
    // The pointer can be set back to where the batch began: to the kind's first record and
    // on by the records received where their count is known, else a step back where the
    // kind's storage pointer can be stepped.
    bool canSetBack = false;
    bool secondTry = false; // the read is the second try of a batch whose reply was lost
    bool stopping = false;  // the loop ends at its next test anyway (abort, line watch)
};

enum class ReadStep {
    Take,      // a productive read or an empty poll, as it came
    ReadAgain, // set the pointer back over the batch the lost read may have passed, read again
    BatchLost, // the batch cannot be read again: the kind ends here
};

// What follows a read. A reply that timed out, was dropped, could not be read or lost its
// line may have moved the instrument's pointer past a batch that never arrived: that batch
// is read again, the first of a kind included, where the pointer can be set back. Only the
// instrument's own refusal ("SE") left the pointer where it was.
ReadStep nextStep(const ReadFacts& read);

// Whether the storage pointer of kind k can be stepped: the window's storage tools reach the
// kind's store.
bool pointerMoves(const WindowProfile& profile, int k);

// A batch read again without a count of the records received: the pointer was set back far
// enough that the records read from there (`stream`, one batch or more) open with records the
// kind holds already, from `lowest` to `highest` of them (the lost reads may have passed
// nothing or up to a batch each; a step back stops at the store's first record). Each count
// of held records at the opening that agrees with the latest records held (`keptTail`, oldest
// first) is a place the pointer may have stood:
// - exactly one: `Held`, that many;
// - none, or several that no further record can tell apart (the kept records repeat, the
//   store ended with the records read): `CannotTell`, and nothing is guessed;
// - several, all but one of which hold every record read so far (the pointer may stand far
//   back, after nights that lost reads): `ReadOn`, the next batch tells them apart.
// Records compare without the empty fields they end with (a grid row is as wide as its grid).
struct StreamOpening {
    enum class Verdict { Held, ReadOn, CannotTell };
    Verdict verdict = Verdict::CannotTell;
    int held = 0;
};
StreamOpening openingOfRecordsReadAgain(const QStringList& keptTail, qint64 lowest, qint64 highest,
                                        const QStringList& stream, bool storeEnded);

// Whether the first `count` of `records` are those held `behind` records before the end of
// `keptTail` and on (compared as above); records older than the kept ones cannot disagree.
bool agreesWithKept(const QStringList& keptTail, int behind, const QStringList& records, int count);

// The label under the progress bar.
QString recordsDownloadedText(int total);

} // namespace talvex::windows
