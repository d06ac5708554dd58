/*
 * Builds storage plans as lists of steps and runs them through the request queue. The builders
 * walk the kinds covered by the profile's storage tools, in table order. Where the profile has a
 * storage kind register, they address each kind's store with an EREG first; otherwise they treat
 * the window as one store. runStoragePlan awaits each step's request in turn and remembers the
 * kind of the latest read and whether it brought a record, so that a step back is sent only after
 * a read that brought one. It also collects the text of each ShowRecord line.
 */
#include "windows/framework/storage/storageplan.h"

#include "protocol/akenums.h"
#include "protocol/replywords.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/storage/kindtools.h"

namespace talvex::windows {

namespace {

StorageStep makeStep(StorageStep::Op op, QVariant argument = {}, int prc = -1, int recData = -1) {
    return StorageStep{op, std::move(argument), prc, recData};
}

StorageStep passEvents() {
    return makeStep(StorageStep::Op::PassEvents);
}

// The storage kinds of a window in table order: those the storage tools cover.
QList<const RecordKind*> storageKinds(const WindowProfile& profile) {
    QList<const RecordKind*> kinds;
    // Kind numbers the table does not find are skipped, so a plan may visit fewer kinds than the
    // list names.
    for (int k : profile.coverage.storageTools)
        if (const RecordKind* kind = findKind(profile, k))
            kinds << kind;
    return kinds;
}

bool singleStore(const WindowProfile& profile) {
    // A negative storage kind register means no EREG is ever sent, and every plan works on one
    // store.
    return profile.storageKindPrc < 0;
}

int singleStoreLine(const WindowProfile& profile) {
    const QList<const RecordKind*> kinds = storageKinds(profile);
    return kinds.isEmpty() ? 0 : kinds.first()->recData;
}

StorageStep selectStore(const WindowProfile& profile, const RecordKind& kind) {
    // A kind without a storage kind value selects value 0.
    return makeStep(StorageStep::Op::SelectStore, kind.storageKindValue.value_or(0), profile.storageKindPrc);
}

// A reply lost may have come after the instrument acted; a refusal left all as it was.
bool replyLost(const QString& reply) {
    return reply != sondex::replywords::Ok && reply != sondex::replywords::SyntaxError;
}

void tellMoved(const StoragePlanView& view, int k, int least, int most) {
    // Nothing is reported without a callback, or for a read whose kind was never set (-1).
    if (view.pointerMoved && k >= 0)
        view.pointerMoved(k, least, most);
}

} // namespace

QString StorageStep::text() const {
    switch (op) {
    case Op::SelectStore:
        return QStringLiteral("EREG %1 %2").arg(prc).arg(argument.toString());
    case Op::Position:
    case Op::StepBackOverRecord: // what goes out where it goes
        return QStringLiteral("SSTO ") + argument.toString();
    case Op::ReadOne:
        return QStringLiteral("ASTO 1");
    case Op::ShowRecord:
        return QStringLiteral("RecData(%1)").arg(recData);
    case Op::PassEvents:
        return QStringLiteral("events");
    case Op::Repaint:
        return QStringLiteral("repaint");
    }
    // This is reached only for a value outside the enumerators.
    return {};
}

QStringList planText(const StoragePlan& plan) {
    QStringList texts;
    for (const StorageStep& s : plan)
        texts << s.text();
    return texts;
}

StoragePlan storagePointerReadPlan(const WindowProfile& profile) {
    StoragePlan plan;
    // The reset register, when the profile has one, is set to 0 before any kind is read.
    if (profile.tabs.storageReadResetRegister >= 0)
        plan << makeStep(StorageStep::Op::SelectStore, 0, profile.tabs.storageReadResetRegister);
    for (const RecordKind* kind : storageKinds(profile)) {
        // E.g. two kinds on a multi-store window give, twice over: EREG, events, ASTO 1, RecData,
        // events, SSTO -1, events.
        if (!singleStore(profile))
            plan << selectStore(profile, *kind) << passEvents();
        // A read that brings a record moves the pointer one record on; the step back returns
        // it. At the store's end the read brings nothing and moves nothing.
        StorageStep read = makeStep(StorageStep::Op::ReadOne);
        // k tells runStoragePlan whose pointer a lost reply may have moved.
        read.k = kind->k;
        plan << read << makeStep(StorageStep::Op::ShowRecord, {}, -1, kind->recData) << passEvents()
             << makeStep(StorageStep::Op::StepBackOverRecord, -1) << passEvents();
        // The repaint, when the profile asks for it, comes after each kind's step back.
        if (profile.tabs.repaintPerStorageKind)
            plan << makeStep(StorageStep::Op::Repaint);
    }
    return plan;
}

std::optional<StorageTool> storageToolOf(const QString& toolId) {
    if (toolId == QLatin1String("ID_MoveFirst"))
        return StorageTool::MoveFirst;
    if (toolId == QLatin1String("ID_MoveLast"))
        return StorageTool::MoveLast;
    if (toolId == QLatin1String("ID_StepForward"))
        return StorageTool::StepForward;
    if (toolId == QLatin1String("ID_StepBackward"))
        return StorageTool::StepBackward;
    return std::nullopt;
}

std::optional<QString> acceptStepText(const QString& typed) {
    // The list's own empty entry is a step too: it goes out as an empty action.
    const QString text = typed.trimmed();
    // Any non-digit, a sign included, refuses the text; e.g. " 12 " gives "12", while "-3" and
    // "1.5" are refused.
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return text;
}

std::optional<QList<int>> storageToolKinds(const WindowProfile& profile, const QStringList& downTools) {
    // This returns nullopt rather than an empty list, because an empty list means a multi-store
    // window where no kind is chosen.
    if (singleStore(profile))
        return std::nullopt;
    QList<int> moved;
    for (const RecordKind* kind : storageKinds(profile))
        if (kindChosen(*kind, downTools))
            moved << kind->k;
    return moved;
}

StoragePlan storageToolPlan(const WindowProfile& profile, StorageTool tool, const QString& step,
                            const QStringList& downTools) {
    QVariant position;
    // For B and E the pointer returns to the store's start or end after the read. For the step
    // tools it goes back one record as a Position step, which is sent even when the read brought
    // nothing.
    QVariant restore = -1;
    switch (tool) {
    case StorageTool::MoveFirst:
        position = restore = QStringLiteral("B");
        break;
    case StorageTool::MoveLast:
        position = restore = QStringLiteral("E");
        break;
    case StorageTool::StepForward:
    case StorageTool::StepBackward: {
        // Read once, before the kinds are visited.
        const std::optional<QString> amount = acceptStepText(step);
        // Refused step text gives an empty plan, which the caller takes as nothing to send.
        if (!amount)
            return {};
        // E.g. step "5" goes out as SSTO 5 forward and SSTO -5 backward.
        position = tool == StorageTool::StepForward ? *amount : QStringLiteral("-") + *amount;
        break;
    }
    }

    // E.g. MoveFirst on line n gives SSTO B, events, ASTO 1, RecData(n), events, SSTO B.
    const auto visit = [&](StoragePlan& plan, int recData) {
        plan << makeStep(StorageStep::Op::Position, position) << passEvents()
             << makeStep(StorageStep::Op::ReadOne) << makeStep(StorageStep::Op::ShowRecord, {}, -1, recData)
             << passEvents() << makeStep(StorageStep::Op::Position, restore);
    };

    StoragePlan plan;
    // One store ignores downTools: the tool always moves it.
    if (singleStore(profile)) {
        visit(plan, singleStoreLine(profile));
        plan << passEvents();
        return plan;
    }
    for (const RecordKind* kind : storageKinds(profile)) {
        if (kindChosen(*kind, downTools)) {
            plan << selectStore(profile, *kind) << passEvents();
            visit(plan, kind->recData);
        }
        plan << passEvents(); // after every kind visited, chosen or not
    }
    return plan;
}

Task<QMap<int, QString>> runStoragePlan(RequestQueue& requests, StoragePlan plan, StoragePlanView view) {
    QMap<int, QString> lines;
    // The latest read of one record: its kind, and whether it brought one.
    int readKind = -1;
    bool brought = false;
    for (const StorageStep& s : plan) {
        switch (s.op) {
        case StorageStep::Op::SelectStore: {
            const sondex::Request select{sondex::akEREG, s.prc, s.argument};
            co_await requests.request(select);
            break;
        }
        case StorageStep::Op::Position: {
            const sondex::Request position{sondex::akSSTO, s.argument, {}};
            co_await requests.request(position);
            break;
        }
        case StorageStep::Op::ReadOne: {
            // The read is one record in start mode; the reply word and the string array together
            // decide whether it brought a record.
            const sondex::Request read{sondex::akASTO, 1, int(sondex::vqStart)};
            const QString reply = co_await requests.request(read);
            readKind = s.k;
            brought = reply == sondex::replywords::Ok &&
                      requests.results().Records(sondex::vqStringArray).toStringList().size() > 1;
            if (replyLost(reply))
                tellMoved(view, readKind, 0, 1);
            break;
        }
        case StorageStep::Op::StepBackOverRecord: {
            // In storagePointerReadPlan each read is followed by its own step back, so brought
            // always refers to that read.
            if (!brought)
                break;
            const sondex::Request back{sondex::akSSTO, s.argument, {}};
            const QString reply = co_await requests.request(back);
            // A refused step back leaves the pointer exactly one record on; a lost one leaves it 0
            // to 1 on.
            if (reply == sondex::replywords::SyntaxError)
                tellMoved(view, readKind, 1, 1);
            else if (replyLost(reply))
                tellMoved(view, readKind, 0, 1);
            break;
        }
        case StorageStep::Op::ShowRecord:
            // A read that brought nothing leaves the line empty: the start mode emptied it.
            lines[s.recData] = requests.results().Records(sondex::vqDelimited).toString();
            if (view.showLine)
                view.showLine(s.recData, lines[s.recData]);
            break;
        case StorageStep::Op::PassEvents:
            // A zero pause lets pending events run between requests.
            co_await requests.pause(0);
            break;
        case StorageStep::Op::Repaint:
            if (view.repaint)
                view.repaint();
            break;
        }
    }
    // The map holds each line's last text, keyed by RecData index.
    co_return lines;
}

} // namespace talvex::windows
