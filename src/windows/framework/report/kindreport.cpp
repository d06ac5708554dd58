#include "windows/framework/report/kindreport.h"

#include "protocol/replywords.h"
#include "windows/framework/profile/downloadlog.h"

namespace talvex::windows {

namespace {

const QString kCommunicationError = QStringLiteral("Communication Error ");
const QString kUnknownErrorLine = QStringLiteral("Unknown Error During Download ");
const QString kAbortedLine = QStringLiteral("Download aborted by user");
const QString kNoMoreData = QStringLiteral("No More Data to Download");

} // namespace

KindReport kindReport(const WindowProfile& profile, const KindResult& outcome) {
    const KindEndTexts& texts = profile.kindEnd;
    const QString n = QString::number(outcome.rows);
    KindReport report;
    report.countText = QStringLiteral("Downloaded ") + n + QStringLiteral(" records");
    const QString completed = texts.countPosted + n + QStringLiteral(" records ");

    // A kind that ended short for a reason of the store, not of the line: the reason was posted
    // already, the result says it is an error, and the block gives the reason.
    const bool notPlaced = !outcome.notPlaced.isEmpty() && !outcome.aborted;
    if (!texts.writesReport) {
        // These windows tell only what the last reply says, also after an abort.
        if (notPlaced)
            report.posted = texts.errorPosted;
        else if (outcome.lastReply == sondex::replywords::TimeOut || outcome.batchLost)
            report.posted = kCommunicationError;
        else if (outcome.lastReply != sondex::replywords::Ok)
            report.posted = texts.errorPosted;
        else
            report.posted = completed;
        return report;
    }

    QString statusLine;
    if (outcome.aborted) {
        report.posted = texts.abortPosted;
        report.beep = texts.abortBeeps;
        statusLine = kAbortedLine;
    } else if (notPlaced) {
        report.posted = texts.errorPosted;
        statusLine = outcome.notPlaced.trimmed();
    } else if (outcome.lastReply == sondex::replywords::TimeOut || outcome.batchLost ||
               (outcome.reconnectsEnded && outcome.lastReply == sondex::replywords::Ok)) {
        // A line the watch gave up on, or a batch that never arrived, never reads as a
        // completed download.
        report.posted = kCommunicationError;
        statusLine = texts.timeOutLine;
    } else if (outcome.lastReply != sondex::replywords::Ok) {
        report.posted = texts.errorPosted;
        statusLine = kUnknownErrorLine;
    } else if (texts.reportsEmptyStore && outcome.storeWasEmpty) {
        report.posted = kNoMoreData;
        statusLine = kNoMoreData;
    } else {
        report.posted = completed;
        statusLine = texts.completionLine;
    }
    report.logLines = {report.countText, statusLine};
    return report;
}

QByteArray kindReportBlock(const WindowProfile& profile, const QDateTime& now, const QString& caption,
                           const KindReport& report) {
    if (!profile.kindEnd.writesReport)
        return {};
    return downloadLogBlock(now, caption, report.logLines);
}

} // namespace talvex::windows
