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
// instrument's storage pointer and appends, ID_Abort asks a run to stop. One algorithm for
// every model; what differs stands in the profile's download policy.
namespace talvex::windows {

class RequestQueue;
struct DownloadPolicy;
struct WindowProfile;

// How a kind's read loop ended, in the order the end-of-kind step judges it.
enum class KindEnd {
    Aborted,    // the operator pressed ID_Abort
    Error,      // the last read's reply was neither "OK" nor "Time Out"
    TimedOut,   // the last read timed out, or the line watch gave up on the line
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
    // A batch whose reply was lost could not be read again: records may be missing, and the
    // kind is reported as timed out.
    bool batchLost = false;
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
// window reaches the line between them, and ID_Abort is noticed after each await. A closing
// window ends the run at its next await with RequestsEnded, and nothing of the window is
// touched. A lost line is a lost read: where the window's line watch brings the line back
// the batch is read again, otherwise the kind ends as timed out with its report and the run
// reads no further kind.
Task<DownloadRun> RunDownload(const WindowProfile& profile, RequestQueue& requests, DownloadHost& host,
                              bool FromStart);

// The clean-up at the end of every run: progress window away, tabs and ID_Copy enabled,
// ID_Abort disabled, DownloadIdle true. Every step is tried, so the window is idle after it.
void EndDownload(const WindowProfile& profile, DownloadHost& host);

// ID_Abort: only asks; the run notices it at its next test.
void AbortDownload(DownloadControls& controls);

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
KindEnd kindEnd(bool aborted, const QString& lastReply, bool reconnectsEnded, bool storeEmpty,
                bool batchLost);

// A read as the engine judges it before taking it.
struct ReadFacts {
    QString reply;
    bool productive = false;
    // The pointer can be set back to where the batch began: to the kind's first record while
    // a download from the start holds nothing of it, else a batch back where the kind's
    // storage pointer can be stepped.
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
// is read again, the first of a kind included, where the pointer can be set back.
ReadStep nextStep(const ReadFacts& read);

// Whether the storage pointer of kind k can be stepped back: the window's storage tools reach
// the kind's store.
bool pointerMoves(const WindowProfile& profile, int k);

// The records of a batch read again that the kind does not hold yet. The read starts a batch
// before where the lost one began, so it opens with the records kept last (`keptTail`, the
// kind's latest records, oldest first), or with older ones before them. Records compare
// without the empty fields they end with (a grid row is as wide as its grid).
QStringList recordsNotKept(const QStringList& keptTail, const QStringList& again);

// The label under the progress bar.
QString recordsDownloadedText(int total);

} // namespace talvex::windows
