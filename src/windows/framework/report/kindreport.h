#pragma once

#include "windows/framework/profile/windowprofile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// What the end of one downloaded record kind reports: the count for the progress window,
// the message-list entry and the block in the download log. The result follows from the
// reply word of the kind's last read and from whether the operator aborted.
namespace talvex::windows {

// A kind's end as its report sees it (the engine's KindOutcome carries more).
struct KindResult {
    QString lastReply{};          // the reply word of the kind's last read
    bool aborted = false;         // the operator pressed Abort
    bool storeWasEmpty = false;   // the very first read of the run found no record
    bool reconnectsEnded = false; // the line watch gave up: reported as a time-out
    bool batchLost = false;       // records that never arrived: reported as a time-out
    // Why the kind's pointer could not be placed, where that ended it (not known, the records
    // held cannot tell, the store changed): reported as an error giving that reason, since no
    // line is at fault.
    QString notPlaced{};
    qint64 rows = 0; // the rows of the kind's grid below its names row, old ones included
};

struct KindReport {
    QString countText; // "Downloaded n records": the progress window, and the block's first line
    QString posted;    // the message-list entry (the date and time follow it)
    bool beep = true;
    QStringList logLines; // the report lines of the block; empty when the window writes none
};

KindReport kindReport(const WindowProfile& profile, const KindResult& outcome);

// The download-log bytes of the report: its block, or nothing for a window that writes none.
QByteArray kindReportBlock(const WindowProfile& profile, const QDateTime& now, const QString& caption,
                           const KindReport& report);

} // namespace talvex::windows
