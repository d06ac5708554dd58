#pragma once

#include "windows/framework/requests/task.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

// The storage-pointer requests of a window as plans: the read on entering the Storage
// Pointers sub-tab and the four storage tools, per model, chosen kinds and step amount.
// A plan is pure data; runStoragePlan sends it over the window's instrument link.
namespace talvex::windows {

class RequestQueue;
struct WindowProfile;

struct StorageStep {
    enum class Op {
        SelectStore,        // EREG(StorageKindPrc, value): address one kind's store
        Position,           // SSTO(argument)
        ReadOne,            // ASTO(1), start mode
        StepBackOverRecord, // SSTO(-1), only after a read that brought a record
        ShowRecord,         // RecData(recData) = the records read, delimited
        PassEvents,         // leave the line alone for one turn of the event loop
        Repaint,            // the window repaints itself
    };
    Op op = Op::PassEvents;
    QVariant argument; // SelectStore: the value; Position: the action ("B", "E", "10", -1)
    int prc = -1;      // SelectStore: the register
    int recData = -1;  // ShowRecord: the storage line
    int k = -1;        // ReadOne: the record kind whose pointer it reads

    // "EREG 31 0", "SSTO 10", "ASTO 1", "RecData(0)", "events", "repaint"; a step back over
    // a record reads as the SSTO it sends.
    QString text() const;
};
using StoragePlan = QList<StorageStep>;
QStringList planText(const StoragePlan& plan);

// The read on entering the Storage Pointers sub-tab: one record at each storage kind's
// pointer, and the pointer stepped back over it where the read brought one, so that it stands
// where it stood.
StoragePlan storagePointerReadPlan(const WindowProfile& profile);

enum class StorageTool { MoveFirst, MoveLast, StepForward, StepBackward };
// The storage tool of a tool ID ("ID_MoveFirst" ...), if it is one.
std::optional<StorageTool> storageToolOf(const QString& toolId);

// The text of ID_Step the tools may use, blanks around it removed: a whole number, or
// nothing at all (the list's empty entry); any other typed text is refused (it would go
// into the request as it is).
std::optional<QString> acceptStepText(const QString& typed);

// What a storage tool sends: on a window with one store that store, otherwise each kind
// the storage tools cover and `downTools` chooses (its tool or ID_All down), in table
// order. `step` is the ID_Step text; the step tools send nothing for a step
// acceptStepText refuses. An empty step moves forward by an empty action and backward by
// "-".
StoragePlan storageToolPlan(const WindowProfile& profile, StorageTool tool, const QString& step,
                            const QStringList& downTools);

// The record kinds whose stores a storage tool moves: each one `downTools` chooses, or none
// (std::nullopt) on a window with one store, whose every kind it moves.
std::optional<QList<int>> storageToolKinds(const WindowProfile& profile, const QStringList& downTools);

// What a plan fills in the window while it runs: each storage line as soon as its record is
// read (RecData index and text), and a repaint for the Repaint steps. Where a read of one
// record or its step back was lost, the kind's pointer may have moved: by somewhere from
// `least` to `most` records.
struct StoragePlanView {
    std::function<void(int recData, const QString& text)> showLine;
    std::function<void()> repaint;
    std::function<void(int k, int least, int most)> pointerMoved;
};

// Sends `plan` through the window's request queue, reply words ignored, and returns the
// storage lines it filled (RecData index to text). A procedure of the queue.
Task<QMap<int, QString>> runStoragePlan(RequestQueue& requests, StoragePlan plan, StoragePlanView view);

} // namespace talvex::windows
