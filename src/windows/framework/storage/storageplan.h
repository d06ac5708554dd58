#pragma once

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

class InstrumentLink;
struct WindowProfile;

struct StorageStep {
    enum class Op {
        SelectStore, // EREG(StorageKindPrc, value): address one kind's store
        Position,    // SSTO(argument)
        ReadOne,     // ASTO(1), start mode
        ShowRecord,  // RecData(recData) = the records read, delimited
        PassEvents,  // let pending events run once
        Repaint,     // the window repaints itself
    };
    Op op = Op::PassEvents;
    QVariant argument; // SelectStore: the value; Position: the action ("B", "E", "10", -1)
    int prc = -1;      // SelectStore: the register
    int recData = -1;  // ShowRecord: the storage line

    // "EREG 31 0", "SSTO 10", "ASTO 1", "RecData(0)", "events", "repaint".
    QString text() const;
};
using StoragePlan = QList<StorageStep>;
QStringList planText(const StoragePlan& plan);

// The read on entering the Storage Pointers sub-tab: one record at each storage kind's
// pointer, and the pointer stepped back where it stood.
StoragePlan storagePointerReadPlan(const WindowProfile& profile);

enum class StorageTool { MoveFirst, MoveLast, StepForward, StepBackward };
// The storage tool of a tool ID ("ID_MoveFirst" ...), if it is one.
std::optional<StorageTool> storageToolOf(const QString& toolId);

// The text of ID_Step the tools may use: a whole number, blanks around it removed; any
// other typed text is refused (it would go into the request as it is).
std::optional<QString> acceptStepText(const QString& typed);

// What a storage tool sends: on a window with one store that store, otherwise each kind
// the storage tools cover and `downTools` chooses (its tool or ID_All down), in table
// order. `step` is the ID_Step text; the step tools send nothing for a step that is no
// whole number.
StoragePlan storageToolPlan(const WindowProfile& profile, StorageTool tool, const QString& step,
                            const QStringList& downTools);

// Takes one storage line as soon as its record is read: RecData index and text.
using StorageLineShown = std::function<void(int recData, const QString& record)>;

// Sends `plan` over `link`, reply words ignored, and returns the storage lines it filled
// (RecData index to text). `repaint` runs for the Repaint steps; `show` gets each line when
// its kind's read ends, so that a slow store does not hold back the lines read before it.
QMap<int, QString> runStoragePlan(InstrumentLink& link, const StoragePlan& plan,
                                  const std::function<void()>& repaint = {},
                                  const StorageLineShown& show = {});

} // namespace talvex::windows
