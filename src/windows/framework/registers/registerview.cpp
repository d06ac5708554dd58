#include "windows/framework/registers/registerview.h"

#include "platform/dialogs.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/text.h"
#include "platform/waiter.h"
#include "windows/framework/instrumentlink.h"

namespace talvex::windows {

namespace {

bool rowShown(const platform::RecordGrid& grid, int row) {
    return row == 0 || grid.RowHeight(row) == grid.RowHeight(0);
}

// Lets pending events run `passes` times; the 6610 and 6650 sleep after each pass so that
// the instrument is not hurried.
void pumpEvents(int passes, int pauseMs) {
    platform::Waiter& waiter = platform::currentWaiter();
    for (int i = 0; i < passes; ++i) {
        waiter.pumpEvents();
        if (pauseMs > 0)
            waiter.sleep(pauseMs);
    }
}

} // namespace

void ShowTickedRegisters(platform::RecordGrid& Grid1, const platform::CheckList& List1) {
    const int shownHeight = Grid1.RowHeight(0);
    for (int i = 0; i < List1.ListCount(); ++i) {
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

void ID_UpdateRegisters(platform::RecordGrid& Grid1, const platform::CheckList& List1, InstrumentLink& link,
                        int pumpPauseMs) {
    // The count and the rows are read afresh for every register: the operator may change
    // the ticks while a read waits.
    for (int r = 1; r <= List1.ListCount(); ++r) {
        if (!rowShown(Grid1, r))
            continue;
        if (link.AREG(r) == u"OK") {
            Grid1.setTextMatrix(r, 2, link.PRCValue().toString());
            if (!Grid1.RowIsVisible(r))
                Grid1.setTopRow(r);
            pumpEvents(1, pumpPauseMs);
        } else {
            pumpEvents(3, pumpPauseMs);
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
    if (result.fileName.isEmpty())
        return result;
    const QByteArray bytes = report.RegisterReportFile(shownRegisterRows(Grid1));
    result.outcome = platform::safeWriteFile(result.fileName, bytes, &result.error)
                         ? RegisterSaveResult::Written
                         : RegisterSaveResult::Failed;
    return result;
}

} // namespace talvex::windows
