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
using sondex::replywords::SyntaxError;
const QString kTimeOut{sondex::replywords::TimeOut};
constexpr int kRecordsPerRead = 10;
constexpr int kModemPortType = 2;
constexpr int kProgressEnd = 100;
// While a lost line may come back, the run looks at it this often, and gives up on a line the
// watch keeps failing to re-open after this long (a dial under way ends by its own time-out).
constexpr int kLineLookMs = 250;
constexpr int kLineRetryBoundMs = 20000;
// Batches read again in a row that brought nothing new end the kind: a line that loses every
// other reply would otherwise step back and forth for ever.
constexpr int kFruitlessReadAgains = 3;
// A pointer move that is not answered "OK" is tried once more.
constexpr int kPointerTries = 2;

const QString kPointerNotKnown =
    QStringLiteral("Storage pointer not known after the last download: press Start to download again ");
const QString kCannotTell = QStringLiteral(
    "A read was lost and the records held cannot tell where it ended: press Start to download again ");
const QString kCutOffCannotTell = QStringLiteral(
    "A download was cut off and the records held cannot tell where it ended: press Start to download again ");
const QString kHeldRecordsChanged =
    QStringLiteral("Stored records changed during the download: press Start to download again ");
const QString kStoreChangedSince =
    QStringLiteral("Stored records changed since the last download: press Start to download again ");

int lastMainTab(const WindowProfile& profile) {
    return int(profile.layout.mainTabs.captions.size()) - 1;
}

int lastSubTab(const WindowProfile& profile) {
    return int(profile.layout.subTabs.captions.size()) - 1;
}

using Span = StoreCursor::Span;

// One read of stored records: the reply word and the records it delivered that the kind does
// not hold yet, taken at once so that nothing the window does before they are shown can
// replace them.
struct Read {
    QString reply;
    QStringList records;
    bool lineLost = false; // the line went down while it waited (its reply reads "Time Out")
    bool again = false;    // a second try
    bool heldOnly = false; // it brought records, all of them held already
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
        m_rule = m_host.controls.scheduled() ? StoreCursors::Rule::Unattended : StoreCursors::Rule::Operator;
        std::optional<QString> failure;
        bool interrupted = false;
        try {
            if (m_profile.coverage.downloadShownSubTab)
                co_await runShownSubTab();
            else
                co_await runKinds();
        } catch (const RequestsEnded& ended) {
            // A closing window is not touched any more; a lost line or an abort ends the run
            // below, with the kind it was reading reported.
            if (ended.reason() == RequestsEnded::Reason::WindowClosed)
                throw;
            interrupted = true;
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        } catch (...) {
            failure = QStringLiteral("Unknown error");
        }
        if (interrupted)
            co_await reportInterruptedKind();
        if (failure) {
            // The kind's reads ended here: where they left the pointer is known all the same.
            if (m_kindOpen)
                platform::skipOnError(lcDownload(), QtWarningMsg, "keep the storage pointer",
                                      [&] { keepCursor(); });
            logReasonsBeyond(QString());
            fail(*failure);
        }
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

    // Why a kind cannot go on: in the message list at once, and in the kind's report, which
    // gives it instead of the time-out texts (a window that writes no report block logs it on
    // its own when unattended). A reason told after the kind's batch was lost leaves the
    // kind's end to the lost batch: a request did time out there.
    void tell(const QString& message) {
        qCWarning(lcDownload) << "kind" << m_kind.k << ":" << message;
        m_host.reporting.post(message, true);
        if (!m_profile.kindEnd.writesReport)
            logWhenUnattended(message.trimmed());
        else if (!m_told.contains(message))
            m_told << message;
        m_kind.notPlaced = message;
    }

    // The reasons told during the kind that its report block does not give (one found while
    // a lost batch's pointer was placed again, or a kind that is not reported): an unattended
    // run's log names each, as the message list does.
    void logReasonsBeyond(const QString& inBlock) {
        for (const QString& reason : std::exchange(m_told, {}))
            if (reason != inBlock)
                logWhenUnattended(reason.trimmed());
    }

    // The line went down, or the operator aborted, where the run does not read (the heading
    // steps): a kind that was being read still gets its report.
    Task<void> reportInterruptedKind() {
        if (!m_kindOpen)
            co_return;
        Read lost;
        lost.reply = kTimeOut;
        lost.lost = true;
        try {
            co_await finishKind(lost, false);
        } catch (const RequestsEnded& ended) {
            if (ended.reason() == RequestsEnded::Reason::WindowClosed)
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
        // The kind is open from here: whatever ends it now is reported.
        startKind(kind.k, kind.grid);
        const Read read = co_await firstBatch();
        if (!read.lost)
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
        std::optional<Read> read;
        if (!m_policy.readFirst)
            read = co_await firstBatch();
        if (read && read->lost) {
            co_await finishKind(*read, false);
            co_return;
        }
        m_host.progress.show();
        const int limit =
            controls.portType() == kModemPortType ? m_policy.emptyPollLimitModem : m_policy.emptyPollLimit;
        if (read)
            co_await readLoop(*read, limit);
        else
            co_await readFirstLoop(limit);
    }

    // The kind's first batch: on Start after the pointer was set to the store's first record
    // and the grid cut to its names row; on Continue after the pointer was brought back to
    // where the kind's records end, where an earlier run (of any window) left it elsewhere. A
    // lost read when the pointer cannot be placed.
    Task<Read> firstBatch() {
        // A pointer that could not be placed was tried twice already.
        const Read lost = lostPointerRead();
        if (m_fromStart) {
            if (!co_await placePointer(0))
                co_return lostFor(lost);
            m_cursor = StoreCursor();
            m_cursor.count = 0;
            m_cursor.tail = QStringList();
            if (m_filed)
                m_filed = Filed{m_cursor.tail, m_cursor.count, 0};
            m_countConfirmed = true;
            m_host.grids.cut(m_kind.grid);
        } else if (!m_cursor.readsOn()) {
            if (m_cursor.count) {
                if (!co_await placePointer(*m_cursor.count))
                    co_return lostFor(lost);
            } else if (m_cursor.pointer && pointerMoves(m_profile, m_kind.k)) {
                // Where the pointer may stand over a span, and nothing can tell where (no record
                // held, none received and not filed, no run cut off), a read again could only
                // step back further every time: the kind says so and stays where it is.
                if (!m_cursor.pointer->exact() && !m_cursor.cutOff && !m_cursor.unfiled &&
                    keptTail().isEmpty()) {
                    tell(kCannotTell);
                    co_return lostFor(lost);
                }
                // An earlier read that was never answered, or a run cut off: its batch is read
                // again from where that run's reads began, and the records kept tell where that
                // is. This run's first read of it may be lost as any first read: it is read
                // again once more.
                co_return co_await readAgain(lost, false);
            } else {
                tell(kPointerNotKnown);
                co_return lostFor(lost);
            }
        }
        co_return co_await nextBatch();
    }

    static Read lostPointerRead() {
        Read read;
        read.reply = kTimeOut;
        return read;
    }

    // A request of the run. A line lost while it waits gives its reply as "Time Out": the
    // read it belongs to is lost, and the run decides whether the line can come back. An abort
    // ends it the same way. Nothing goes out on a line known to be down: the request is lost
    // at once.
    Task<QString> ask(const sondex::Request& request) {
        if (m_lineDown && m_host.controls.lineOutlook() != LineOutlook::Open)
            co_return kTimeOut;
        m_lineDown = false;
        try {
            co_await keepAhead(request);
            co_return co_await m_requests.request(request);
        } catch (const RequestsEnded& ended) {
            if (ended.reason() == RequestsEnded::Reason::WindowClosed)
                throw;
            m_lineDown = ended.lineLost();
        }
        co_return kTimeOut;
    }

    // A pause of the run; false when the line went down or the operator aborted meanwhile.
    Task<bool> pause(int ms) {
        try {
            co_await m_requests.pause(ms);
            co_return true;
        } catch (const RequestsEnded& ended) {
            if (ended.reason() == RequestsEnded::Reason::WindowClosed)
                throw;
            m_lineDown = m_lineDown || ended.lineLost();
        }
        co_return false;
    }

    // Sets the pointer to the store's first record and on by `count` records, each move
    // answered "OK"; the pair is tried once more (a move whose reply was lost may have been
    // made: only the pair from the first record lands in one place). The instrument that
    // needs it is left alone for a while after its pointer was set back.
    //
    // A count this run did not begin is trusted only while the store still holds the records
    // it counts: the pointer goes one record short, and the record read there must be the
    // last one received. Any other record (the store was cleared, wrapped or moved by
    // something else since) leaves the pointer not known and says so.
    Task<bool> placePointer(qint64 count, int tries = kPointerTries) {
        const bool check = count > 0 && !m_countConfirmed;
        const QStringList kept = check ? keptTail() : QStringList();
        for (int attempt = 0; attempt < tries && !(check && kept.isEmpty()); ++attempt) {
            if (m_host.controls.downloadIdle())
                break;
            if (m_lineDown && !co_await lineBack())
                break;
            // Each move the instrument answered tells where the pointer went; one it did not
            // leaves it where it was or where it went.
            const sondex::Request first{sondex::akSSTO, QStringLiteral("B"), {}};
            if (co_await ask(first) != Ok) {
                m_cursor.pointer = reachOf(first).pointer;
                continue;
            }
            m_cursor.pointer = storeStart();
            if (m_policy.pauseAfterRewindMs > 0 && !co_await pause(m_policy.pauseAfterRewindMs))
                continue;
            const qint64 on = check ? count - 1 : count;
            if (on > 0) {
                const sondex::Request move{sondex::akSSTO, on, {}};
                if (co_await ask(move) != Ok) {
                    m_cursor.pointer = reachOf(move).pointer;
                    continue;
                }
                m_cursor.moved(on, on);
            }
            if (check) {
                const sondex::Request last{sondex::akASTO, 1, int(sondex::vqStart)};
                if (co_await ask(last) != Ok) {
                    m_cursor.pointer = reachOf(last).pointer;
                    continue;
                }
                const QStringList found = recordsOfReply(m_requests.results().Records(sondex::vqStringArray));
                if (found.size() != 1 || !agreesWithKept(kept, 1, found, 1)) {
                    tell(kStoreChangedSince);
                    m_cursor.pointer.reset();
                    m_cursor.count.reset();
                    co_return false;
                }
                m_countConfirmed = true;
            }
            m_cursor.pointer = Span{};
            co_return true;
        }
        m_cursor.pointer.reset();
        co_return false;
    }

    // A read of the next batch. Records the pointer passes although the kind holds them (after
    // a step back) are passed over here. The pointer stays where it was only when the read was
    // answered or refused; any other end leaves it up to a batch ahead.
    Task<Read> nextRead(bool passOver = true) {
        Read read;
        const sondex::Request batch{sondex::akASTO, kRecordsPerRead, int(sondex::vqStart)};
        read.reply = co_await ask(batch);
        read.lineLost = m_lineDown; // as ask() left it for this read
        ++m_kind.passes;
        if (read.reply == Ok) {
            read.records = recordsOfReply(m_requests.results().Records(sondex::vqStringArray));
            if (passOver)
                passOverHeld(read);
        } else if (read.reply != SyntaxError) {
            m_cursor.moved(0, kRecordsPerRead);
        }
        co_return read;
    }

    // The records a step back brings again before the new ones. They must be the ones held:
    // anything else means the store is not what the kind read from it.
    void passOverHeld(Read& read) {
        if (!m_cursor.pointer || !m_cursor.pointer->exact() || read.records.isEmpty())
            return;
        const qint64 skip = -m_cursor.pointer->least;
        if (skip <= 0)
            return;
        const int passed = int(std::min<qint64>(skip, read.records.size()));
        if (!agreesWithKept(keptTail(), int(skip), read.records, passed)) {
            m_heldChanged = true;
            return;
        }
        read.records = read.records.mid(passed);
        read.heldOnly = read.records.isEmpty();
        m_cursor.moved(passed, passed);
    }

    // The next batch. One whose reply was lost (unanswered, unreadable, or its line gone) may
    // have moved the instrument's pointer past records that never arrived: it is read again
    // from where the batch began, and what that brings again is not added twice.
    Task<Read> nextBatch() {
        Read read = co_await nextRead();
        if (m_heldChanged) {
            tell(kHeldRecordsChanged);
            m_cursor.pointer.reset();
            co_return co_await batchLost(read);
        }
        // The judgement is named first: an aggregate made in a statement that awaits is
        // destroyed twice (task.h).
        const ReadStep step = nextStep(factsOf(read, false));
        if (step == ReadStep::Take)
            co_return read;
        if (step == ReadStep::ReadAgain)
            co_return co_await readAgain(read);
        if (read.lineLost && !co_await lineBack())
            co_return lostFor(read);
        co_return co_await batchLost(read);
    }

    // The batch of a lost read, read again once the pointer is back where it began. `lastTry`
    // false: a read again that is lost too is read again once more.
    Task<Read> readAgain(Read read, bool lastTry = true) {
        qCInfo(lcDownload) << "a read of kind" << m_kind.k << "was lost:" << read.reply
                           << "- reading it again";
        if (read.lineLost && !co_await lineBack())
            co_return lostFor(read);
        if (!co_await setPointerBack())
            co_return lostFor(read); // it was just tried
        // Without a count, the records read again tell what they bring again: nothing is
        // passed over, and where one read cannot tell, the reads on from it may.
        const std::optional<Openings> openings = std::exchange(m_openings, std::nullopt);
        QStringList stream; // the records read since the step back
        Read again;
        for (;;) {
            again = co_await nextRead(!openings);
            again.again = true;
            if (stream.isEmpty() && !lastTry && again.reply != Ok && !m_host.controls.downloadIdle() &&
                !reconnectsExhausted())
                co_return co_await readAgain(again);
            const ReadStep step = nextStep(factsOf(again, true));
            if (step != ReadStep::Take)
                co_return co_await batchLost(again);
            if (!openings || again.reply != Ok)
                break;
            const qint64 brought = again.records.size();
            m_cursor.moved(brought, brought);
            stream += again.records;
            StreamOpening opening = openingOfRecordsReadAgain(
                comparedTail(), openings->lowest, openings->highest, stream, brought < kRecordsPerRead);
            if (opening.verdict == StreamOpening::Verdict::ReadOn)
                continue;
            const qint64 read = stream.size();
            // A run cut off before it kept or filed any record of the kind: what comes from
            // where its reads may have begun at the earliest is in no file.
            if (opening.verdict == StreamOpening::Verdict::CannotTell && m_cursor.cutOff &&
                keptTail().isEmpty())
                opening = StreamOpening{StreamOpening::Verdict::Held, int(unfiledCount())};
            if (opening.verdict == StreamOpening::Verdict::CannotTell) {
                tell(m_cursor.cutOff ? kCutOffCannotTell : kCannotTell);
                // Back over what the reads brought, so that a later Continue reads from where
                // this one began: it tries again, and nothing is passed over.
                if (read > 0) {
                    const sondex::Request over{sondex::akSSTO, -int(read), {}};
                    const bool back = co_await ask(over) == Ok;
                    m_cursor.moved(-read, back ? -read : 0);
                }
                co_return lostFor(again);
            }
            // The records not filed are read again: only those held before them are passed over.
            const qint64 held = opening.held - unfiledCount();
            const qint64 stillHeld = std::max<qint64>(0, held - read);
            m_cursor.pointer = Span{-stillHeld, -stillHeld};
            again.heldOnly = held >= read && read > 0;
            again.records = stream.mid(held);
            break;
        }
        if (again.records.isEmpty() && again.heldOnly && ++m_fruitless >= kFruitlessReadAgains) {
            qCWarning(lcDownload) << "kind" << m_kind.k << ": reads again bring nothing new";
            co_return co_await batchLost(again);
        }
        co_return again;
    }

    // Back to where the lost batch began: with a count of the records received, exactly there
    // from the store's first record; without, back past the farthest the pointer may stand
    // (a little more than a batch after a read that was lost), so that the read again opens
    // with records held, which tell where it landed (`m_openings`).
    //
    // Where the kind holds no record, an exact span is stepped back exactly: nothing needs
    // telling. Records an unattended run received and did not file lie after where its reads
    // began; they tell where the pointer stands once the step back reaches that place, however
    // far after it they end. A run cut off with nothing held is stepped back to where its reads
    // may have begun at the earliest.
    Task<bool> setPointerBack() {
        m_openings.reset();
        if (m_cursor.count) {
            if (*m_cursor.count > 0 && !pointerMoves(m_profile, m_kind.k))
                co_return false;
            co_return co_await placePointer(*m_cursor.count);
        }
        if (!m_cursor.pointer || !pointerMoves(m_profile, m_kind.k))
            co_return false;
        const Span span = *m_cursor.pointer;
        const bool held = !keptTail().isEmpty();
        const qint64 unfiled = unfiledCount();
        const bool exactly = !held && span.exact();
        // One record further where the kind holds any, so that the read again opens with one.
        const bool pastSpan = !exactly && (held || (unfiled == 0 && !m_cursor.cutOff));
        const qint64 back = std::max<qint64>(0, span.most + (pastSpan ? 1 : 0));
        if (back > 0) {
            const sondex::Request request{sondex::akSSTO, -int(back), {}};
            if (co_await ask(request) != Ok) {
                // Stepped back or not, until a reply tells.
                m_cursor.pointer = Span{span.least - back, span.most};
                co_return false;
            }
        }
        if (exactly) {
            m_cursor.pointer = Span{};
            co_return true;
        }
        // Before the records held end; a step back that stopped at the store's first record
        // leaves fewer of them ahead, yet one at least where the kind holds any, and where it
        // holds none that first record may be where its records were to begin. Counted from
        // the latest record received, the records not filed included.
        const Span landed = back > 0 ? Span{span.least - back, held ? -1 : 0} : span;
        m_cursor.pointer = landed;
        m_openings = Openings{std::max<qint64>(1, unfiled - landed.most), unfiled - landed.least};
        co_return true;
    }

    // Records an unattended run received beyond those kept, and did not file: they lie between
    // the records held and where the pointer may stand.
    qint64 unfiledCount() const { return m_cursor.unfiled ? m_cursor.unfiled->count : 0; }

    // The records a read again is compared with: those held, then those received and not
    // filed, where these follow on from them without a gap.
    QStringList comparedTail() const {
        QStringList tail = keptTail();
        if (!m_cursor.unfiled)
            return tail;
        if (m_cursor.unfiled->records.size() < m_cursor.unfiled->count)
            tail.clear();
        return tail + m_cursor.unfiled->records;
    }

    // The batch cannot be read: the kind ends with it. Where the records received are
    // counted and the line allows, the pointer is left where the batch began, so that a
    // Continue, also in another window, reads exactly the records the kind lacks.
    Task<Read> batchLost(Read read) {
        if (m_cursor.count && !m_cursor.readsOn() && !m_host.controls.downloadIdle() && !m_lineGone &&
            !reconnectsExhausted() && (*m_cursor.count == 0 || pointerMoves(m_profile, m_kind.k))) {
            // Once: the batch's reads were just lost on this line.
            const QString reason = m_kind.notPlaced;
            if (!m_lineDown || m_host.controls.lineOutlook() == LineOutlook::Open)
                co_await placePointer(*m_cursor.count, 1);
            m_kind.notPlaced = reason;
        }
        co_return lostFor(read);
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
            // A re-open that failed again tells the queue too: the pause ends early.
            co_await pause(kLineLookMs);
        }
    }

    Read lostFor(Read read) {
        qCWarning(lcDownload) << "a batch of kind" << m_kind.k << "was lost:" << read.reply;
        read.lost = true;
        read.records.clear();
        m_lineGone = m_lineGone || read.lineLost;
        return read;
    }

    ReadFacts factsOf(const Read& read, bool secondTry) const {
        const bool counted = m_cursor.count.has_value();
        return ReadFacts{
            .reply = read.reply,
            .productive = isProductiveRead(read.reply, read.records),
            .canSetBack = counted ? *m_cursor.count == 0 || pointerMoves(m_profile, m_kind.k)
                                  : m_cursor.pointer && pointerMoves(m_profile, m_kind.k),
            .secondTry = secondTry,
            .stopping = m_host.controls.downloadIdle() || reconnectsExhausted(),
        };
    }

    // The latest records the kind holds: those received, or where the window has none (a new
    // window, a loaded data file), its grid's last rows.
    QStringList keptTail() const {
        if (m_cursor.tail)
            return *m_cursor.tail;
        QStringList tail;
        for (const QStringList& cells : m_host.grids.lastRows(m_kind.grid, StoreCursor::kKeptRecords))
            tail << cells.join(QLatin1Char(','));
        return tail;
    }

    void startKind(int k, int grid) {
        m_kind = KindOutcome();
        m_kind.k = k;
        m_kind.grid = grid;
        m_kindOpen = true;
        m_emptyPolls = 0;
        m_fruitless = 0;
        m_heldChanged = false;
        m_countConfirmed = false;
        m_openings.reset();
        m_told.clear();
        m_cursorKey = storeCursorKey(m_profile, k);
        m_cursor = m_host.cursors.value(m_cursorKey, m_rule);
        // Unattended, the records count as received once they are in the night's file: until
        // then what is kept stands where the files end.
        m_filed.reset();
        if (m_rule == StoreCursors::Rule::Unattended)
            m_filed = Filed{m_cursor.tail, m_cursor.count, 0};
        m_lastKept.reset();
    }

    // What is kept of the kind beyond the window for `cursor`: the same, or unattended,
    // where the records in files end and the pointer that far beyond them. Where no count
    // places the pointer, the records received beyond the files go with it, to tell where it
    // stands should they never reach a file.
    StoreCursor keptView(const StoreCursor& cursor) const {
        if (!m_filed)
            return cursor;
        StoreCursor kept;
        kept.tail = m_filed->tail;
        kept.count = cursor.count ? m_filed->count : std::nullopt;
        if (cursor.pointer)
            kept.pointer =
                Span{cursor.pointer->least + m_filed->since, cursor.pointer->most + m_filed->since};
        else
            kept.pointer.reset();
        const qint64 since = m_filed->since;
        if (since == 0)
            kept.unfiled = cursor.unfiled;
        else if (!kept.count && cursor.tail)
            kept.unfiled = StoreCursor::Unfiled{
                since, cursor.tail->mid(std::max<qsizetype>(0, cursor.tail->size() - since))};
        kept.cutOff = cursor.cutOff;
        return kept;
    }

    // Where the kind stands goes to the window, and beyond it as far as the files go.
    void keepCursor() {
        if (m_filed)
            m_host.cursors.insert(m_cursorKey, m_cursor, keptView(m_cursor));
        else
            m_host.cursors.insert(m_cursorKey, m_cursor);
    }

    // The store's first record, where SSTO("B") puts the pointer: known by the count.
    std::optional<Span> storeStart() const {
        if (!m_cursor.count)
            return std::nullopt;
        return Span{-*m_cursor.count, -*m_cursor.count};
    }

    // Where the kind's pointer may stand once `request` went out, whatever its reply: from
    // where it stands now to where the request may take it. `moves` false for a request that
    // moves no pointer.
    struct Reach {
        bool moves = false;
        std::optional<Span> pointer;
    };
    Reach reachOf(const sondex::Request& request) const {
        const std::optional<Span> now = m_cursor.pointer;
        const auto hull = [&now](std::optional<Span> to) -> Reach {
            if (!now || !to)
                return Reach{true, std::nullopt};
            return Reach{true, Span{std::min(now->least, to->least), std::max(now->most, to->most)}};
        };
        if (request.command == sondex::akASTO) {
            const qint64 n = request.first.toLongLong();
            return hull(now ? std::optional<Span>(Span{now->least, now->most + n}) : std::nullopt);
        }
        if (request.command == sondex::akSSTO) {
            if (request.first.toString() == QLatin1String("B"))
                return hull(storeStart());
            bool number = false;
            const qint64 n = request.first.toLongLong(&number);
            if (!number)
                return Reach{true, std::nullopt};
            return hull(now ? std::optional<Span>(Span{now->least + n, now->most + n}) : std::nullopt);
        }
        return Reach{};
    }

    // Before a request that may move the kind's pointer, what is kept beyond the window holds
    // wherever the request may leave it, on disk before the request goes out: a run cut off at
    // any moment leaves a span that holds the pointer.
    Task<void> keepAhead(const sondex::Request& request) {
        if (!m_kindOpen)
            co_return;
        const Reach reach = reachOf(request);
        if (!reach.moves)
            co_return;
        StoreCursor ahead = m_cursor;
        ahead.pointer = reach.pointer;
        const StoreCursor kept = keptView(ahead);
        if (m_lastKept == kept)
            co_return;
        m_lastKept = kept;
        co_await whenKept(m_requests, m_host.cursors, m_host.cursors.keepAhead(m_cursorKey, kept));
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
            // Two awaits in one conditional expression would both run (g++ 12).
            if (first)
                read = co_await firstBatch();
            else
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
            // A read that brought only records the kind holds (passed over after a step back)
            // is no empty poll: the store goes on behind them.
            if (!read.heldOnly)
                ++m_emptyPolls;
            return false;
        }
        addRecords(read);
        m_emptyPolls = 0;
        m_fruitless = 0;
        return true;
    }

    void addRecords(const Read& read) {
        DownloadGrids& grids = m_host.grids;
        const int grid = m_kind.grid;
        // What the kind received, each once, one-field records included: a step back brings
        // them again. Kept before the rows go in: the instrument's pointer has passed them,
        // whatever the window then does with them. Where the kind kept nothing yet, the grid's
        // rows stand for what it held before.
        QStringList tail = keptTail();
        tail += read.records;
        m_cursor.tail = tail.mid(std::max<qsizetype>(0, tail.size() - StoreCursor::kKeptRecords));
        // What an earlier run left of the kind is read again by now.
        m_cursor.unfiled.reset();
        m_cursor.cutOff = false;
        if (m_cursor.count)
            *m_cursor.count += read.records.size();
        if (m_filed)
            m_filed->since += read.records.size();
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
    }

    void stepProgress(const Read& read) {
        if (m_progressValue < kProgressEnd)
            m_host.progress.setValue(++m_progressValue);
        m_kind.recordsReceived += int(read.records.size());
        m_host.progress.setCountText(recordsDownloadedText(m_kind.recordsReceived));
    }

    Task<void> finishKind(const Read& last, bool storeEmpty) {
        m_kindOpen = false;
        // Where the pointer stands goes to the window first: the report's own requests (a
        // header line) may end the run.
        keepCursor();
        m_kind.lastReply = last.reply;
        m_kind.aborted = m_host.controls.downloadIdle();
        m_kind.reconnectsEnded = !m_kind.aborted && reconnectsExhausted();
        m_kind.batchLost = !m_kind.aborted && last.lost;
        if (!m_kind.batchLost)
            m_kind.notPlaced.clear();
        m_kind.end = kindEnd(m_kind.aborted, last.reply, m_kind.reconnectsEnded, storeEmpty, m_kind.batchLost,
                             !m_kind.notPlaced.isEmpty());
        m_kind.recordRows = m_host.grids.recordRows(m_kind.grid);
        m_kind.firstRecordFields = m_firstRecordFields;
        m_result.kinds << m_kind;
        logReasonsBeyond(m_kind.end == KindEnd::NotPlaced ? m_kind.notPlaced : QString());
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
    StoreCursor m_cursor; // the kind's, while it is read
    int m_cursorKey = 0;  // where the window keeps it
    StoreCursors::Rule m_rule = StoreCursors::Rule::Operator;
    // Unattended: where the records in files end, and how many the kind received beyond them.
    struct Filed {
        std::optional<QStringList> tail;
        std::optional<qint64> count;
        qint64 since = 0;
    };
    std::optional<Filed> m_filed;
    std::optional<StoreCursor> m_lastKept; // what the kind's latest request had kept ahead of it
    bool m_kindOpen = false;               // a kind's reads began and it is not reported yet
    bool m_lineDown = false;    // the run's last request lost its line, or went unsent on a line still down
    bool m_lineGone = false;    // the line went down and did not come back
    bool m_heldChanged = false; // records passed over were not those held
    // The kind's count was set by this run's rewind, or found true against the store.
    bool m_countConfirmed = false;
    // Where a read again without a count may open: how many records held at its start, from
    // `lowest` to `highest`.
    struct Openings {
        qint64 lowest = 1;
        qint64 highest = 1;
    };
    std::optional<Openings> m_openings;
    // Reasons told during the kind that the report block may not give (windows that write one).
    QStringList m_told;
    int m_emptyPolls = 0;
    int m_fruitless = 0; // batches read again in a row that brought nothing new
    int m_progressValue = 0;
    int m_firstRecordFields = 0;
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

void AbortDownload(DownloadControls& controls, RequestQueue& requests) {
    controls.setDownloadIdle(true);
    requests.interrupt();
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

KindEnd kindEnd(bool aborted, const QString& lastReply, bool reconnectsEnded, bool storeEmpty, bool batchLost,
                bool notPlaced) {
    if (aborted)
        return KindEnd::Aborted;
    if (batchLost && notPlaced)
        return KindEnd::NotPlaced;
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

namespace {

// A record as it compares: without the empty fields it ends with.
QStringView recordKey(const QString& record) {
    qsizetype end = record.size();
    while (end > 0 && record.at(end - 1) == QLatin1Char(','))
        --end;
    return QStringView(record).left(end);
}

} // namespace

bool agreesWithKept(const QStringList& keptTail, int behind, const QStringList& records, int count) {
    count = std::min<int>(count, int(records.size()));
    for (int i = 0; i < count; ++i) {
        const qsizetype kept = keptTail.size() - behind + i;
        if (kept >= 0 && kept < keptTail.size() && recordKey(records[i]) != recordKey(keptTail[kept]))
            return false;
    }
    return true;
}

StreamOpening openingOfRecordsReadAgain(const QStringList& keptTail, qint64 lowest, qint64 highest,
                                        const QStringList& stream, bool storeEnded) {
    const StreamOpening cannotTell{StreamOpening::Verdict::CannotTell, 0};
    if (keptTail.isEmpty() || lowest < 1 || highest < lowest)
        return cannotTell;
    const qint64 read = stream.size();
    // An opening beyond the records read holds them all: the records after them are held ones
    // too, which a read on can compare, unless the store ended with the records read. From
    // `beyond` on nothing read can be compared with a record kept: every such opening agrees.
    const qint64 beyond = keptTail.size() + read;
    const qint64 last = storeEnded ? std::min(highest, read) : highest;
    std::optional<qint64> first;
    int told = 0;  // openings that agree and that no further record can tell apart
    int ahead = 0; // openings that agree and that a read on may still tell apart
    for (qint64 opening = lowest; opening <= std::min(last, beyond - 1); ++opening) {
        if (!agreesWithKept(keptTail, int(opening), stream, int(opening)))
            continue;
        first = first.value_or(opening);
        ++(opening > read ? ahead : told);
    }
    if (last >= beyond) {
        first = first.value_or(beyond);
        ahead += int(std::min<qint64>(2, last - beyond + 1));
    }
    if (!first || told > 1)
        return cannotTell;
    if (told + ahead == 1)
        return StreamOpening{StreamOpening::Verdict::Held, int(*first)};
    return StreamOpening{StreamOpening::Verdict::ReadOn, 0};
}

QString recordsDownloadedText(int total) {
    return QString::number(total) + QStringLiteral(" Records downloaded");
}

} // namespace talvex::windows
