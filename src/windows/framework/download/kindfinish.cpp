// The end of a downloaded kind and the mass monitors' heading preparation, on the window.
#include "windows/framework/download/downloadtools.h"

#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/akenums.h"
#include "protocol/replywords.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/report/headings.h"
#include "windows/framework/report/kindreport.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/windowcontext.h"
#include "windows/framework/windowtables.h"

#include <stdexcept>

namespace talvex::windows {

namespace {

// The check list's entries in list order; with no List1 the result is empty.
QStringList registerNames(const WindowContext& window) {
    QStringList names;
    if (const platform::CheckList* list = window.List1()) {
        for (int i = 0; i < list->ListCount(); ++i)
            names << list->List(i);
    }
    return names;
}

} // namespace

Task<QString> finishWindowKind(WindowContext& window, const FinishedKind& finished) {
    // Dereferenced without a check: it is reached only from a run, and downloadJob starts none
    // without a profile.
    const WindowProfile& profile = *window.profile();
    // The posted text, beep, log lines and count text all come from this one report, built before
    // anything is written.
    const KindReport report = kindReport(profile, KindResult{
                                                      .lastReply = finished.lastReply,
                                                      .aborted = finished.aborted,
                                                      .storeWasEmpty = finished.storeEmpty,
                                                      .reconnectsEnded = finished.reconnectsEnded,
                                                      .batchLost = finished.batchLost,
                                                      .notPlaced = finished.notPlaced,
                                                      .rows = finished.rows,
                                                  });
    // The log is written before the message is posted, so a failed write throws and nothing is
    // posted or named for this kind.
    if (profile.kindEnd.writesReport) {
        QString error;
        if (!appendToDownloadLog(window.Caption(), report.logLines, &error))
            throw std::runtime_error(error.toStdString());
    }
    window.PostToMessageList(report.posted, PostOptions{.select = true, .beep = report.beep});

    // Without that grid or a known kind k, the message is still posted but the columns keep their
    // names.
    platform::RecordGrid* grid = window.G1(finished.grid);
    const RecordKind* kind = findKind(profile, finished.k);
    if (!grid || !kind)
        co_return report.countText;
    // Local copies of both header tables; sources points at them, and they live in the coroutine
    // frame across the await below.
    const app::PrcHeaderTable headers = prcHeaderTable(window.state().PrcHeaders);
    const app::PrcHeaderTable headers1060 = prcHeaderTable(window.state().PrcHeaders1060);
    HeadingSources sources{
        .prcHeaders = &headers, .prcHeaders1060 = &headers1060, .fieldCount = finished.firstRecordFields};
    // An aborted download sends nothing more: its columns keep the names they have.
    if (profile.headingSource == HeadingSource::StoreHeaderLine && !finished.aborted) {
        RequestQueue& requests = window.requests();
        const sondex::Request header{sondex::akLDHD, 0, {}};
        // A reply other than Ok leaves storeHeaderLine unset, and the headings come from the other
        // sources.
        if (co_await requests.request(header) == sondex::replywords::Ok)
            sources.storeHeaderLine = requests.results().Headers(0, sondex::vqStringArray).toStringList();
    }
    // When no headings result, the columns are only fitted to the records.
    if (const auto headings = downloadedHeadings(profile, *kind, grid->Cols(), sources))
        writeHeadings(*grid, *headings);
    else
        fitRecordColumns(*grid);
    co_return report.countText;
}

Task<void> prepareWindowHeadings(WindowContext& window) {
    const WindowProfile& profile = *window.profile();
    // One entry per register, in order; a failed read keeps its place as nullopt so the positions
    // stay aligned with the registers.
    QList<std::optional<QString>> storageVariables;
    if (profile.headingSource == HeadingSource::StorageVariableRegisters) {
        RequestQueue& requests = window.requests();
        for (int i = 0; i < kStorageVariables; ++i) {
            // The registers run up from kStorageVariableRegister; for example, the third read is
            // kStorageVariableRegister + 2.
            const sondex::Request read{sondex::akAREG, kStorageVariableRegister + i, {}};
            if (co_await requests.request(read) == sondex::replywords::Ok)
                storageVariables << requests.results().PRCValue().toString();
            else
                storageVariables << std::nullopt;
        }
    }
    // Read, prepared in place and written back only after every register read has finished.
    app::PrcHeaderTable headers = prcHeaderTable(window.state().PrcHeaders);
    PrepareHeadings(headers, profile, registerNames(window), storageVariables);
    storeHeaderTable(headers, window.state().PrcHeaders);
}

} // namespace talvex::windows
