#include "windows/framework/download/downloadengine.h"

#include "platform/skiponerror.h"
#include "protocol/akenums.h"
#include "protocol/replywords.h"
#include "protocol/vqsondex.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"

#include <QLoggingCategory>

#include <algorithm>
#include <exception>

namespace talvex::windows {

namespace {

Q_LOGGING_CATEGORY(lcDownload, "talvex.windows.download")

using sondex::replywords::Error;
using sondex::replywords::Ok;
const QString kTimeOut{sondex::replywords::TimeOut};
constexpr int kRecordsPerRead = 10;
constexpr int kModemPortType = 2;
constexpr int kProgressEnd = 100;
// While a lost line may come back, the run looks at it this often, and gives up on a line the
// watch keeps failing to re-open after this long (a dial under way ends by its own time-out).
constexpr int kLineLookMs = 250;
constexpr int kLineRetryBoundMs = 20000;

int lastMainTab(const WindowProfile& profile) {
    return int(profile.layout.mainTabs.captions.size()) - 1;
}

int lastSubTab(const WindowProfile& profile) {
    return int(profile.layout.subTabs.captions.size()) - 1;
}

// One read of stored records: the reply word and the records it delivered, taken at once so
// that nothing the window does before they are shown can replace them.
struct Read {
    QString reply;
    QStringList records;
    bool lineLost = false; // the line went down while it waited (its reply reads "Time Out")
    bool again = false;    // a second try: its records are those the kind did not hold yet
    bool lost = false;     // its batch could not be read again: the kind ends with it
};

class Run {
public:
    Run(const WindowProfile& profile, RequestQueue& requests, DownloadHost& host, bool fromStart)
        : m_profile(profile), m_policy(profile.download), m_requests(requests), m_host(host),
          m_fromStart(fromStart) {}

    Task<DownloadRun> run() {
        if (!m_host.controls.downloadIdle())
            co_return m_result; // a second press during a run does nothing
        m_result.started = true;
        m_host.controls.setDownloadIdle(false);
        std::optional<QString> failure;
        bool lineLost = false;
        try {
            if (m_profile.coverage.downloadShownSubTab)
                co_await runShownSubTab();
            else
                co_await runKinds();
        } catch (const RequestsEnded& ended) {
            // A closing window is not touched any more; a lost line ends the run below, with
            // the kind it was reading reported.
            if (!ended.lineLost())
                throw;
            lineLost = true;
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        } catch (...) {
            failure = QStringLiteral("Unknown error");
        }
        if (lineLost)
            co_await reportInterruptedKind();
        if (failure)
            fail(*failure);
        EndDownload(m_profile, m_host);
        co_return m_result;
    }

private:
    // Any failure inside a download ends it; the caller's EndDownload follows.
    void fail(const QString& description) {
        m_result.failure = description;
        qCWarning(lcDownload) << "download failed:" << description;
        platform::skipOnError(lcDownload(), QtWarningMsg, "post the failure",
                              [&] { m_host.reporting.post(description + QLatin1Char(' '), true); });
        logWhenUnattended(description);
    }

    // An unattended run names every failure in the download log as well.
    void logWhenUnattended(const QString& text) {
        if (m_host.controls.scheduled())
            platform::skipOnError(lcDownload(), QtWarningMsg, "log the failure",
                                  [&] { m_host.reporting.addErrorToDownloadLog(text); });
    }

    // The line went down where the run does not read (the heading steps): a kind that was
    // being read still gets its report, as timed out.
    Task<void> reportInterruptedKind() {
        qCWarning(lcDownload) << "the line was lost during the download";
        if (!m_kindOpen)
            co_return;
        Read lost;
        lost.reply = kTimeOut;
        lost.lost = true;
        try {
            co_await finishKind(lost, false);
        } catch (const RequestsEnded& ended) {
            if (!ended.lineLost())
                throw;
        }
    }

    // Only "Down Load Data" and the shown sub-tab stay enabled; ID_Abort is offered.
    void lockFor(int subTab) {
        DownloadControls& controls = m_host.controls;
        for (int i = 1; i <= lastMainTab(m_profile); ++i)
            controls.setMainTabEnabled(i, false);
        controls.setToolEnabled(QStringLiteral("ID_Copy"), false);
        controls.setToolEnabled(QStringLiteral("ID_Abort"), true);
        for (int i = 0; i <= lastSubTab(m_profile); ++i)
            controls.setSubTabEnabled(i, i == subTab);
    }

    Task<void> runKinds() {
        DownloadControls& controls = m_host.controls;
        for (int k : m_profile.coverage.download) {
            const RecordKind* kind = findKind(m_profile, k);
            if (!kind)
                continue;
            const bool selected = controls.toolDown(QStringLiteral("ID_All")) ||
                                  (!kind->kindTool.isEmpty() && controls.toolDown(kind->kindTool));
            if (selected && !co_await readKind(*kind))
                co_return;
            // A line that is gone leaves nothing to read the next kinds from.
            if (controls.downloadIdle() || m_lineGone)
                co_return;
        }
    }

    // False: the run ends here (an abort noticed after the select, or a select stop).
    Task<bool> readKind(const RecordKind& kind) {
        DownloadControls& controls = m_host.controls;
        controls.showSubTab(kind.subTab);
        lockFor(kind.subTab);
        const sondex::Request select{sondex::akEREG, m_profile.storageKindPrc,
                                     StorageKindValue(m_profile, kind.k).value_or(0)};
        const QString reply = co_await ask(select);
        if (controls.downloadIdle())
            co_return false; // aborted during the select: no report for the kind
        if (const auto stop = selectStopMessage(m_policy, reply)) {
            m_host.reporting.post(*stop, true);
            logWhenUnattended(*stop);
            m_result.selectStop = *stop;
            co_return false;
        }
        co_await rewind(kind.grid);
        startKind(kind.k, kind.grid);
        const Read read = co_await nextBatch();
        m_host.progress.show();
        co_await readLoop(read, m_policy.emptyPollLimit);
        co_return true;
    }

    // The mass monitors: one store, the shown sub-tab's grid, no store select.
    Task<void> runShownSubTab() {
        DownloadControls& controls = m_host.controls;
        const int shown = controls.shownSubTab();
        lockFor(shown);
        // The one kind starts here: a line lost while its column names are read still
        // gets it reported.
        startKind(shown, shown);
        co_await m_host.reporting.prepareHeadings();
        co_await rewind(shown);
        std::optional<Read> read;
        if (!m_policy.readFirst)
            read = co_await nextBatch();
        m_host.progress.show();
        const int limit =
            controls.portType() == kModemPortType ? m_policy.emptyPollLimitModem : m_policy.emptyPollLimit;
        if (read)
            co_await readLoop(*read, limit);
        else
            co_await readFirstLoop(limit);
    }

    // ID_Start: the pointer to the store's first record and the grid cut to its names row.
    Task<void> rewind(int grid) {
        if (!m_fromStart)
            co_return;
        co_await rewindPointer(); // its reply shows only in what the reads bring
        m_host.grids.cut(grid);
        co_await pauseAfterRewind();
    }

    Task<bool> rewindPointer() {
        const sondex::Request first{sondex::akSSTO, QStringLiteral("B"), {}};
        co_return co_await ask(first) == Ok;
    }

    // The instrument that needs it is left alone for a while after its pointer was set back.
    Task<void> pauseAfterRewind() {
        if (m_policy.pauseAfterRewindMs > 0)
            co_await m_requests.pause(m_policy.pauseAfterRewindMs);
    }

    // A request of the run. A line lost while it waits gives its reply as "Time Out": the
    // read it belongs to is lost, and the run decides whether the line can come back.
    // Nothing goes out on a line known to be down: the request is lost at once.
    Task<QString> ask(const sondex::Request& request) {
        if (m_lineDown && m_host.controls.lineOutlook() != LineOutlook::Open)
            co_return kTimeOut;
        m_lineDown = false;
        try {
            co_return co_await m_requests.request(request);
        } catch (const RequestsEnded& ended) {
            if (!ended.lineLost())
                throw;
        }
        m_lineDown = true;
        co_return kTimeOut;
    }

    // Only an answered read brings records: a read refused or unanswered leaves in the
    // control the records of an earlier one, which the kind holds already.
    Task<Read> nextRead() {
        Read read;
        const sondex::Request batch{sondex::akASTO, kRecordsPerRead, int(sondex::vqStart)};
        read.reply = co_await ask(batch);
        read.lineLost = m_lineDown; // as ask() left it for this read
        if (read.reply == Ok)
            read.records = recordsOfReply(m_requests.results().Records(sondex::vqStringArray));
        ++m_kind.passes;
        co_return read;
    }

    // The next batch. One whose reply was lost (unanswered, unreadable, or its line gone) may
    // have moved the instrument's pointer past records that never arrived: it is read again
    // from where the batch began, and what that brings again is not added twice.
    Task<Read> nextBatch() {
        Read read = co_await nextRead();
        ReadStep step = nextStep(factsOf(read, false));
        if (step == ReadStep::Take)
            co_return read;
        if (read.lineLost && !co_await lineBack())
            co_return lostFor(read);
        if (step == ReadStep::ReadAgain) {
            qCInfo(lcDownload) << "a read of kind" << m_kind.k << "was lost:" << read.reply
                               << "- reading it again";
            if (!co_await setPointerBack())
                co_return lostFor(read);
            read = co_await nextRead();
            step = nextStep(factsOf(read, true));
            read.records = recordsNotKept(m_keptTail, read.records);
            read.again = true;
            if (step == ReadStep::Take)
                co_return read;
        }
        co_return lostFor(read);
    }

    // Back to where the lost batch began: the kind's first record while it holds nothing of
    // a download from the start, else one batch back, as the storage tools step it.
    Task<bool> setPointerBack() {
        if (fromKindStart()) {
            const bool rewound = co_await rewindPointer();
            co_await pauseAfterRewind();
            co_return rewound;
        }
        const sondex::Request back{sondex::akSSTO, -kRecordsPerRead, {}};
        co_return co_await ask(back) == Ok;
    }

    // After a lost line, the window's line watch may bring it back (the 3310 and 3315
    // re-open it, a modem is dialled again): the run waits for that within the watch's
    // limit. True once the line is open again.
    Task<bool> lineBack() {
        int retryingMs = 0;
        for (;;) {
            if (m_host.controls.downloadIdle() || reconnectsExhausted())
                co_return false;
            switch (m_host.controls.lineOutlook()) {
            case LineOutlook::Open:
                co_return true;
            case LineOutlook::Gone:
                m_lineGone = true;
                co_return false;
            case LineOutlook::Reopening:
                break; // a dial ends by its own time-out
            case LineOutlook::Retrying:
                retryingMs += kLineLookMs;
                if (retryingMs > kLineRetryBoundMs) {
                    m_lineGone = true;
                    co_return false;
                }
                break;
            }
            try {
                co_await m_requests.pause(kLineLookMs);
            } catch (const RequestsEnded& ended) {
                if (!ended.lineLost()) // a re-open that failed again tells the queue too
                    throw;
            }
        }
    }

    Read lostFor(Read read) {
        qCWarning(lcDownload) << "a batch of kind" << m_kind.k << "was lost:" << read.reply;
        read.lost = true;
        m_lineGone = m_lineGone || read.lineLost;
        return read;
    }

    // A download from the start that holds nothing of the kind yet: its pointer goes back to
    // the kind's first record.
    bool fromKindStart() const { return m_fromStart && m_keptTail.isEmpty(); }

    ReadFacts factsOf(const Read& read, bool secondTry) const {
        return ReadFacts{
            .reply = read.reply,
            .productive = isProductiveRead(read.reply, read.records),
            .canSetBack = fromKindStart() || pointerMoves(m_profile, m_kind.k),
            .secondTry = secondTry,
            .stopping = m_host.controls.downloadIdle() || reconnectsExhausted(),
        };
    }

    void startKind(int k, int grid) {
        m_kind = KindOutcome();
        m_kind.k = k;
        m_kind.grid = grid;
        m_kindOpen = true;
        m_emptyPolls = 0;
        // A continued download reads on behind the rows the grid holds: a batch read again
        // from a batch back may open with them.
        m_keptTail.clear();
        if (!m_fromStart)
            for (const QStringList& cells : m_host.grids.lastRows(grid, kRecordsPerRead))
                m_keptTail << cells.join(QLatin1Char(','));
    }

    bool reconnectsExhausted() const {
        return m_policy.reconnectLimit > 0 && m_host.controls.reconnectCount() >= m_policy.reconnectLimit;
    }

    // Tests, then takes the read in hand, then reads again. The read in hand when the test
    // ends the loop is still taken: the instrument's pointer has moved past its records.
    // The first read is the caller's (an argument an await copies would be destroyed twice
    // by GCC 12).
    Task<void> readLoop(const Read& first, int limit) {
        Read read = first;
        while (!read.lost && m_emptyPolls <= limit && !m_host.controls.downloadIdle() &&
               !reconnectsExhausted()) {
            take(read);
            read = co_await nextBatch();
        }
        if (isProductiveRead(read.reply, read.records))
            addRecords(read);
        co_await finishKind(read, false);
    }

    // Reads, takes the read, then tests. Only a first read answered without records finds
    // the store empty; one that was lost was read again or ends the kind.
    Task<void> readFirstLoop(int limit) {
        Read read;
        bool storeEmpty = false;
        bool first = true;
        do {
            read = co_await nextBatch();
            if (read.lost)
                break;
            const bool productive = take(read);
            if (!productive && first && !read.again && read.reply == Ok && m_policy.emptyFirstReadEnds) {
                m_host.progress.hide();
                storeEmpty = true;
                break;
            }
            first = false;
        } while (m_emptyPolls <= limit && !m_host.controls.downloadIdle() && !reconnectsExhausted());
        co_await finishKind(read, storeEmpty);
    }

    bool take(const Read& read) {
        if (!isProductiveRead(read.reply, read.records)) {
            // A second try that brought only records the kind holds is no empty poll: the
            // store goes on behind them.
            if (!read.again)
                ++m_emptyPolls;
            return false;
        }
        addRecords(read);
        m_emptyPolls = 0;
        return true;
    }

    void addRecords(const Read& read) {
        DownloadGrids& grids = m_host.grids;
        const int grid = m_kind.grid;
        if (m_policy.progressBeforeRows)
            stepProgress(read);
        m_firstRecordFields = int(read.records.first().count(QLatin1Char(',')) + 1);
        for (const QString& record : read.records) {
            const QStringList fields = record.split(QLatin1Char(','));
            if (m_policy.skipsRecordsWithoutSeparator && fields.size() < 2)
                continue;
            if (grids.columnCount(grid) < fields.size())
                grids.setColumnCount(grid, int(fields.size()));
            grids.addRow(grid, fields);
            if (m_policy.rowUpdates == RowUpdates::AfterEachRow)
                grids.refresh(grid);
        }
        if (m_policy.rowUpdates == RowUpdates::AfterEachRead)
            grids.refresh(grid);
        if (!m_policy.progressBeforeRows)
            stepProgress(read);
        m_keptTail += read.records;
        if (m_keptTail.size() > kRecordsPerRead)
            m_keptTail = m_keptTail.mid(m_keptTail.size() - kRecordsPerRead);
    }

    void stepProgress(const Read& read) {
        if (m_progressValue < kProgressEnd)
            m_host.progress.setValue(++m_progressValue);
        m_kind.recordsReceived += int(read.records.size());
        m_host.progress.setCountText(recordsDownloadedText(m_kind.recordsReceived));
    }

    Task<void> finishKind(const Read& last, bool storeEmpty) {
        m_kindOpen = false;
        m_kind.lastReply = last.reply;
        m_kind.aborted = m_host.controls.downloadIdle();
        m_kind.reconnectsEnded = !m_kind.aborted && reconnectsExhausted();
        m_kind.batchLost = !m_kind.aborted && last.lost;
        m_kind.end =
            kindEnd(m_kind.aborted, last.reply, m_kind.reconnectsEnded, storeEmpty, m_kind.batchLost);
        m_kind.recordRows = m_host.grids.recordRows(m_kind.grid);
        m_kind.firstRecordFields = m_firstRecordFields;
        m_result.kinds << m_kind;
        co_await m_host.reporting.finishKind(m_kind);
        if (m_policy.hidesProgressPerKind)
            m_host.progress.hide();
    }

    const WindowProfile& m_profile;
    const DownloadPolicy& m_policy;
    RequestQueue& m_requests;
    DownloadHost& m_host;
    const bool m_fromStart;
    DownloadRun m_result;
    KindOutcome m_kind;
    bool m_kindOpen = false; // a kind's reads began and it is not reported yet
    bool m_lineDown = false; // the run's last request lost its line, or went unsent on a line still down
    bool m_lineGone = false; // the line went down and did not come back
    int m_emptyPolls = 0;
    int m_progressValue = 0;
    int m_firstRecordFields = 0;
    QStringList m_keptTail; // the kind's latest records (of this run, or the grid's before it)
};

} // namespace

Task<DownloadRun> RunDownload(const WindowProfile& profile, RequestQueue& requests, DownloadHost& host,
                              bool FromStart) {
    Run run(profile, requests, host, FromStart);
    co_return co_await run.run();
}

void EndDownload(const WindowProfile& profile, DownloadHost& host) {
    DownloadControls& controls = host.controls;
    const auto step = [](const char* what, auto&& action) {
        platform::skipOnError(lcDownload(), QtWarningMsg, what, action);
    };
    step("hide the progress window", [&] { host.progress.hide(); });
    step("release the progress window", [&] { host.progress.release(); });
    for (int i = 1; i <= lastMainTab(profile); ++i)
        step("enable a main tab", [&] { controls.setMainTabEnabled(i, true); });
    step("enable ID_Copy", [&] { controls.setToolEnabled(QStringLiteral("ID_Copy"), true); });
    step("disable ID_Abort", [&] { controls.setToolEnabled(QStringLiteral("ID_Abort"), false); });
    for (int i = 0; i <= lastSubTab(profile); ++i)
        step("enable a sub-tab", [&] { controls.setSubTabEnabled(i, true); });
    controls.setDownloadIdle(true);
}

void AbortDownload(DownloadControls& controls) {
    controls.setDownloadIdle(true);
}

QStringList recordsOfReply(const QVariant& recordArray) {
    QStringList elements = recordArray.toStringList();
    if (!elements.isEmpty())
        elements.removeLast();
    return elements;
}

bool isProductiveRead(const QString& reply, const QStringList& records) {
    return !records.isEmpty() && reply != kTimeOut;
}

std::optional<QString> selectStopMessage(const DownloadPolicy& policy, const QString& reply) {
    for (const SelectStop& stop : policy.selectStops) {
        const bool matches = stop.reply.isEmpty() ? reply != Ok : reply == stop.reply;
        if (matches)
            return stop.message;
    }
    return std::nullopt;
}

KindEnd kindEnd(bool aborted, const QString& lastReply, bool reconnectsEnded, bool storeEmpty,
                bool batchLost) {
    if (aborted)
        return KindEnd::Aborted;
    if (batchLost)
        return KindEnd::TimedOut; // whatever the lost reply said: records are missing
    if (lastReply != Ok && lastReply != kTimeOut)
        return KindEnd::Error;
    if (lastReply == kTimeOut || reconnectsEnded)
        return KindEnd::TimedOut;
    if (storeEmpty)
        return KindEnd::StoreEmpty;
    return KindEnd::Completed;
}

ReadStep nextStep(const ReadFacts& read) {
    if (read.stopping)
        return ReadStep::Take;
    // The second try must be answered: after a refusal the pointer stands a batch back.
    if (read.secondTry)
        return read.productive || read.reply == Ok ? ReadStep::Take : ReadStep::BatchLost;
    // "SE": the instrument refused the read and kept its pointer.
    const bool lost = !read.productive && (read.reply == kTimeOut || read.reply == Error);
    if (!lost)
        return ReadStep::Take;
    return read.canSetBack ? ReadStep::ReadAgain : ReadStep::BatchLost;
}

bool pointerMoves(const WindowProfile& profile, int k) {
    return profile.coverage.storageTools.contains(k);
}

QString recordKey(const QString& record) {
    qsizetype end = record.size();
    while (end > 0 && record.at(end - 1) == QLatin1Char(','))
        --end;
    return record.left(end);
}

QStringList recordsNotKept(const QStringList& keptTail, const QStringList& again) {
    QStringList kept, read;
    for (const QString& record : keptTail)
        kept << recordKey(record);
    for (const QString& record : again)
        read << recordKey(record);
    // The longest opening of `again` that ends with the kept records (all of them, or as many
    // as it holds) is what the kind has already.
    for (qsizetype opening = read.size(); opening > 0; --opening) {
        const qsizetype compared = std::min(opening, kept.size());
        if (compared > 0 && read.mid(opening - compared, compared) == kept.mid(kept.size() - compared))
            return again.mid(opening);
    }
    return again;
}

QString recordsDownloadedText(int total) {
    return QString::number(total) + QStringLiteral(" Records downloaded");
}

} // namespace talvex::windows
