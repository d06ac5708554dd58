/*
 * Drives the Registers tab through the row heights of Grid1. A row counts as shown when its height
 * equals the header row's, so hiding a register sets its row height to 0 and showing it copies row
 * 0's height. ShowTickedRegisters and ID_RSelectAll set the heights, and ID_UpdateRegisters reads
 * the shown rows through the request queue. shownRegisterRows and ID_RSave turn the shown rows
 * into the saved report.
 */
#include "windows/framework/registers/registerview.h"

#include "platform/dialogs.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/text.h"
#include "protocol/replywords.h"
#include "windows/framework/requests/requestqueue.h"

namespace talvex::windows {

namespace {

bool rowShown(const platform::RecordGrid& grid, int row) {
    // Row 0 always counts as shown, so the header is in every report. A row whose height differs
    // from row 0's in any way, not only at 0, counts as hidden.
    return row == 0 || grid.RowHeight(row) == grid.RowHeight(0);
}

// Leaves the line alone for `turns` turns of the event loop; the 6610 and 6650 make each
// turn last `pauseMs`, so that the instrument is not hurried.
Task<void> pause(RequestQueue& requests, int turns, int pauseMs) {
    for (int i = 0; i < turns; ++i)
        co_await requests.pause(pauseMs);
}

} // namespace

void ShowTickedRegisters(platform::RecordGrid& Grid1, const platform::CheckList& List1) {
    const int shownHeight = Grid1.RowHeight(0);
    for (int i = 0; i < List1.ListCount(); ++i) {
        // List item i is register i+1, because grid row 0 is the header.
        const int row = i + 1;
        if (List1.Selected(i)) {
            if (Grid1.RowHeight(row) != shownHeight)
                Grid1.setRowHeight(row, shownHeight);
        } else if (Grid1.RowHeight(row) != 0) {
            Grid1.setRowHeight(row, 0);
        }
    }
}

void ID_RSelectAll(platform::RecordGrid& Grid1, const platform::CheckList& List1) {
    for (int r = 1; r <= List1.ListCount(); ++r)
        Grid1.setRowHeight(r, Grid1.RowHeight(0));
}

Task<void> ID_UpdateRegisters(platform::RecordGrid& Grid1, const platform::CheckList& List1,
                              RequestQueue& requests, int pumpPauseMs) {
    // The count and the rows are read afresh for every register: the operator may change
    // the ticks while a read waits.
    for (int r = 1; r <= List1.ListCount(); ++r) {
        if (!rowShown(Grid1, r))
            continue;
        // The register is requested by its grid row number r.
        const sondex::Request read{sondex::akAREG, r, {}};
        if (co_await requests.request(read) == sondex::replywords::Ok) {
            // After an Ok reply, column 2 of the row takes the value from the queue's results.
            Grid1.setTextMatrix(r, 2, requests.results().PRCValue().toString());
            if (!Grid1.RowIsVisible(r))
                Grid1.setTopRow(r);
            co_await pause(requests, 1, pumpPauseMs);
        } else {
            co_await pause(requests, 3, pumpPauseMs);
        }
    }
}

QList<QStringList> shownRegisterRows(const platform::RecordGrid& Grid1) {
    QList<QStringList> rows;
    for (int r = 0; r < Grid1.Rows(); ++r) {
        if (!rowShown(Grid1, r))
            continue;
        QStringList cells;
        for (int c = 0; c < Grid1.Cols(); ++c)
            cells << Grid1.TextMatrix(r, c);
        rows << cells;
    }
    return rows;
}

RegisterSaveResult ID_RSave(QWidget* parent, const platform::RecordGrid& Grid1, const RegisterReport& report,
                            const QString& dialogFile) {
    RegisterSaveResult result;
    result.fileName = platform::DialogSeam::get().saveFileName(parent, QString(), dialogFile, QString());
    // An empty name from the dialog leaves the default outcome Cancelled, and nothing is written.
    if (result.fileName.isEmpty())
        return result;
    const QByteArray bytes = report.RegisterReportFile(shownRegisterRows(Grid1));
    // A successful write gives Written. Any other result gives Failed, with result.error handed to
    // the write for its reason.
    result.outcome = platform::safeWriteFile(result.fileName, bytes, &result.error)
                         ? RegisterSaveResult::Written
                         : RegisterSaveResult::Failed;
    return result;
}

} // namespace talvex::windows
