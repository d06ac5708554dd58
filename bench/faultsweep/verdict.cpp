#include "verdict.h"

#include "windows/framework/profile/windowprofile.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>

namespace talvex::faultsweep {

namespace {

// An Abort ends the run within this long.
constexpr qint64 kAbortBoundMs = 1000;

const QString kNoMoreData = QStringLiteral("No More Data to Download");
const QString kAbortedLine = QStringLiteral("Download aborted by user");
const QString kUnknownErrorLine = QStringLiteral("Unknown Error During Download ");
// The sweep's store only grows behind its records: a window that says they changed misread it.
const QString kChangedLine = QStringLiteral("Stored records changed");
// The book over the case's own database never fails to read or keep a pointer.
const QStringList kBookLines = {QStringLiteral("The kept storage pointer could not be read"),
                                QStringLiteral("The storage pointer could not be kept")};

// The records of the store that become grid rows, by their place in the store.
struct Expected {
    QStringList store;
    QList<int> kept;

    // The first kept record at or after store place `at`.
    int firstKeptFrom(int at) const {
        return int(std::lower_bound(kept.begin(), kept.end(), at) - kept.begin());
    }
    // How many kept records lie in [from, to).
    int keptBetween(int from, int to) const {
        return int(std::lower_bound(kept.begin(), kept.end(), to) - kept.begin()) - firstKeptFrom(from);
    }
};

// A block of the download log: its lines between the header and the end line.
QList<QStringList> logBlocks(const QString& log) {
    QList<QStringList> blocks;
    QStringList* open = nullptr;
    for (const QString& line : log.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(u'[') && line.contains(QLatin1String(" Download Report for ")) &&
            !line.startsWith(QLatin1String("[End "))) {
            blocks.append(QStringList());
            open = &blocks.last();
        } else if (line.startsWith(QLatin1String("[End Download Report for "))) {
            open = nullptr;
        } else if (open) {
            *open << line;
        }
    }
    return blocks;
}

// How a step's kind ended, as the message list and the log tell it.
struct Told {
    int completedCount = -1; // "Downloaded n records": n; -1: no such entry
    bool emptyStore = false; // "No More Data to Download"
    QString kindFailure;     // the kind's end named a failure: its entry
    QString selectStop;      // the store select stopped the run: its entry
    QString warning;         // any other entry naming something missing or lost (the latest)
    QStringList warnings;    // every such entry
    QStringList block;       // the kind's report block, if one was written
    bool completed() const { return completedCount >= 0 || emptyStore; }
    bool named() const { return !kindFailure.isEmpty() || !selectStop.isEmpty() || !warning.isEmpty(); }
};

Told toldBy(const windows::WindowProfile& profile, const StepRecord& step) {
    const windows::KindEndTexts& texts = profile.kindEnd;
    const QRegularExpression count(QLatin1String("^") + QRegularExpression::escape(texts.countPosted) +
                                   QLatin1String("(\\d+) records "));
    QStringList failures = {QStringLiteral("Communication Error"), texts.errorPosted.trimmed(),
                            texts.abortPosted.trimmed()};
    QStringList stops;
    for (const windows::SelectStop& stop : profile.download.selectStops)
        stops << stop.message.trimmed();
    const QStringList warnings = {
        QStringLiteral("Storage pointer not known"),        QStringLiteral("A read was lost"),
        QStringLiteral("A download was cut off"),           kChangedLine,
        QStringLiteral("The serial port has disconnected"), QStringLiteral("The Modem has disconnected")};
    Told told;
    for (const QString& message : step.messages) {
        const QRegularExpressionMatch m = count.match(message);
        if (m.hasMatch())
            told.completedCount = m.captured(1).toInt();
        else if (message.startsWith(kNoMoreData))
            told.emptyStore = true;
        for (const QString& stop : stops)
            if (message.startsWith(stop))
                told.selectStop = message;
        for (const QString& failure : failures)
            if (told.selectStop != message && message.startsWith(failure))
                told.kindFailure = message;
        for (const QString& warning : warnings)
            if (message.startsWith(warning)) {
                told.warning = message;
                told.warnings << message;
            }
    }
    for (const QStringList& block : logBlocks(step.log))
        if (!block.isEmpty() && block.first().startsWith(QLatin1String("Downloaded ")))
            told.block = block;
    return told;
}

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

class Judge {
public:
    Judge(const SweepCase& c, const CaseRecord& record)
        : m_case(c), m_record(record), m_profile(*windows::windowProfile(c.model)) {
        const bool skipsLone = m_profile.download.skipsRecordsWithoutSeparator;
        for (int i = 0; i < record.store.size(); ++i) {
            m_expected.store << QString::fromLatin1(record.store[i]);
            if (!skipsLone || record.store[i].contains(','))
                m_expected.kept << i;
        }
    }

    Verdict verdict() {
        if (!m_record.error.isEmpty())
            find(-1, QStringLiteral("SETUP"), m_record.error);
        for (int i = 0; i < m_record.steps.size(); ++i)
            judgeStep(i);
        if (m_record.steps.size() < m_case.steps.size() && m_record.error.isEmpty())
            find(-1, QStringLiteral("HUNG"), QStringLiteral("a step did not end"));
        return m_verdict;
    }

private:
    void find(int step, const QString& code, const QString& detail) {
        m_verdict.findings.append(Finding{step, code, detail, m_seActed});
    }

    QList<SeenRequest> requestsOf(int step) const {
        QList<SeenRequest> seen;
        for (const SeenRequest& r : m_record.requests)
            if (r.run == step)
                seen << r;
        return seen;
    }

    void judgeStep(int i) {
        const StepRecord& step = m_record.steps[i];
        const QList<SeenRequest> seen = requestsOf(i);
        // aksim acts on a request whose reply it replaces by its own "SE": the engine takes that
        // reply, as it must, for a refusal that left the pointer where it stood. What follows
        // from it, also in a later window, is beyond the engine's reach.
        m_seActed =
            m_seActed || std::any_of(seen.begin(), seen.end(), [](const SeenRequest& r) {
                if (r.command != "ASTO")
                    return false;
                for (const QString& fault : r.fault.split(QLatin1String(" or "))) {
                    const QStringList members = fault.split(u'+');
                    if (members.contains(QLatin1String("se")) && !fault.contains(QLatin1String("station")))
                        return true;
                }
                return false;
            });
        const QString beyondWhy =
            m_seActed ? QStringLiteral(" (the simulator moved its pointer on an ASTO it answered SE)")
                      : QString();
        if (step.cut) {
            judgeCut(i, seen);
            return;
        }
        if (!step.ended) {
            find(i, QStringLiteral("HUNG"), QStringLiteral("the step's work did not end"));
            return;
        }
        if (!step.idle)
            find(i, QStringLiteral("NOT-IDLE"), QStringLiteral("DownloadIdle false after the run"));

        // Where the window's records begin in the store: from the store's first after a Start
        // that rewound; in the window a case's first Continue opens, where the instrument's
        // pointer stood; in a later window (and after the program started again), where the
        // earlier windows' records end, which the store book carries over.
        const bool rewound = std::any_of(seen.begin(), seen.end(), [](const SeenRequest& r) {
            return r.command == "SSTO" && r.arguments == "B";
        });
        if (step.step.start && rewound) {
            m_windowStart[step.window] = 0;
        } else if (!step.step.start && !m_windowStart.contains(step.window)) {
            const std::optional<Ends> before = i > 0 ? endsBefore(i) : std::nullopt;
            m_windowStart[step.window] = before ? before->low : step.pointerBefore;
            if (before)
                m_carried.insert(step.window);
            if (i > 0 && m_record.steps[i - 1].cut)
                m_afterCut.insert(step.window);
        }

        int visibleEnd = step.recordsBefore;
        for (const SeenRequest& r : seen)
            if (r.command == "ASTO")
                visibleEnd = r.recordsVisible;
        const int expectedRows = m_windowStart.contains(step.window)
                                     ? m_expected.keptBetween(m_windowStart[step.window], visibleEnd)
                                     : 0;
        const bool rowsInOrder = judgeRows(i);
        if (rowsInOrder)
            judgePointerBelief(i);
        judgeMessages(i);
        if (!step.savedFile && !step.rows.isEmpty())
            find(i, QStringLiteral("FILE"), QStringLiteral("no file was saved"));
        else if (step.savedFile && step.saved != step.rows)
            find(i, QStringLiteral("FILE"),
                 QStringLiteral("the saved file holds %1 records, the grid %2 rows")
                     .arg(step.saved.size())
                     .arg(step.rows.size()));

        const Told told = toldBy(m_profile, step);
        const int rows = int(step.rows.size());
        QString outcome;
        if (told.completed() && told.kindFailure.isEmpty()) {
            outcome = QStringLiteral("completed %1/%2").arg(rows).arg(expectedRows);
            if (rowsInOrder && rows < expectedRows && pointerBehindRows(step) && endedOnFullBatch(seen)) {
                // Records stored while the run read: its last read took a batch and the run
                // ended on the empty reads before it, leaving the pointer right behind its rows.
                find(i, QStringLiteral("COMPLETED-WITH-MORE"),
                     QStringLiteral(
                         "reported completed with %1 of %2 records; the pointer stands behind the last "
                         "row, so a Continue brings the rest")
                         .arg(rows)
                         .arg(expectedRows));
            } else if (rowsInOrder && rows < expectedRows) {
                if (told.named())
                    find(i, QStringLiteral("MIXED"),
                         QStringLiteral("reported completed with %1 of %2 records, beside %3")
                                 .arg(rows)
                                 .arg(expectedRows)
                                 .arg(quoted(told.warning + told.selectStop)) +
                             beyondWhy);
                else
                    find(i, QStringLiteral("SILENT-LOSS"),
                         QStringLiteral("reported completed with %1 of %2 records")
                                 .arg(rows)
                                 .arg(expectedRows) +
                             beyondWhy);
            }
            if (told.completedCount >= 0 && told.completedCount != rows)
                find(i, QStringLiteral("COUNT"),
                     QStringLiteral("the entry says %1 records, the grid holds %2")
                         .arg(told.completedCount)
                         .arg(rows));
            if (m_profile.kindEnd.writesReport) {
                const QStringList want = {QStringLiteral("Downloaded %1 records").arg(rows),
                                          told.emptyStore ? kNoMoreData : m_profile.kindEnd.completionLine};
                if (told.block != want)
                    find(i, QStringLiteral("BLOCK"),
                         QStringLiteral("completed, but the report block reads ") +
                             quoted(told.block.join(u'|')));
            }
        } else if (told.named()) {
            outcome =
                QStringLiteral("named %1/%2: %3")
                    .arg(rows)
                    .arg(expectedRows)
                    .arg(told.kindFailure.isEmpty() ? told.selectStop + told.warning : told.kindFailure);
            if (told.completed())
                find(i, QStringLiteral("MIXED"),
                     QStringLiteral("both a completed entry and a failure entry"));
            // Only a select stop ends a run before its kind is open; any later end has a block.
            if (m_profile.kindEnd.writesReport && told.selectStop.isEmpty()) {
                const QStringList failing = {m_profile.kindEnd.timeOutLine, kAbortedLine, kUnknownErrorLine};
                // A kind whose pointer could not be placed gives the reason in its block.
                const bool reason =
                    told.block.size() == 2 &&
                    std::any_of(told.warnings.begin(), told.warnings.end(), [&](const QString& warning) {
                        return warning.startsWith(told.block.last());
                    });
                if (told.block.size() != 2 || !(failing.contains(told.block.last()) || reason))
                    find(i, QStringLiteral("BLOCK"),
                         QStringLiteral("a failure, but the report block reads ") +
                             quoted(told.block.join(u'|')));
                else if (told.block.first() != QStringLiteral("Downloaded %1 records").arg(rows))
                    find(i, QStringLiteral("COUNT"),
                         QStringLiteral("the block says ") + quoted(told.block.first()) +
                             QStringLiteral(", the grid holds %1 rows").arg(rows));
            }
        } else if (step.abortWhileRunning && abortedAtSelect(seen)) {
            // The operator's Abort before the kind was open: nothing was read, nothing is
            // reported.
            outcome = QStringLiteral("nothing read %1/%2").arg(rows).arg(expectedRows);
        } else {
            outcome = QStringLiteral("unnamed %1/%2").arg(rows).arg(expectedRows);
            if (step.abortWhileRunning)
                find(i, QStringLiteral("ABORT-UNNAMED"),
                     QStringLiteral("ID_Abort ended the run without a word of it in the message list"));
            else
                find(i, QStringLiteral("UNNAMED"),
                     QStringLiteral("the run ended neither completed nor with a failure named"));
        }
        outcome += std::exchange(m_rowsNote, QString());
        if (step.abortPressed) {
            outcome += step.abortWhileRunning ? QStringLiteral(", aborted")
                                              : QStringLiteral(", abort after the run");
            if (step.abortWhileRunning && !step.sentAfterAbort.isEmpty())
                find(i, QStringLiteral("SENT-AFTER-ABORT"), step.sentAfterAbort.join(u' '));
            if (step.abortWhileRunning && (step.abortToEndMs < 0 || step.abortToEndMs > kAbortBoundMs))
                find(i, QStringLiteral("ABORT-SLOW"),
                     QStringLiteral("the run ended %1 ms after ID_Abort").arg(step.abortToEndMs));
        }
        m_verdict.outcomes << outcome;
    }

    // A step the program was cut off in: nothing of its window is left, and none of its records
    // reached a file. The window after it begins where its reads began: from the store's first
    // record once its Start's rewind was answered (a request followed it), else where the
    // records before it end, or where the instrument's pointer stood for the first reads.
    void judgeCut(int i, const QList<SeenRequest>& seen) {
        const StepRecord& step = m_record.steps[i];
        bool rewound = false;
        for (qsizetype r = 0; r + 1 < seen.size(); ++r)
            rewound = rewound || (seen[r].command == "SSTO" && seen[r].arguments == "B");
        const std::optional<Ends> before = i > 0 ? endsBefore(i) : std::nullopt;
        if (step.step.start && rewound)
            m_cutBegan[i] = 0;
        else if (before)
            m_cutBegan[i] = before->low;
        else if (!step.step.start && !m_windowStart.contains(step.window))
            m_cutBegan[i] = step.pointerBefore;
        m_verdict.outcomes << QStringLiteral("cut off");
    }

    // Where the records in files end: behind the rows of the latest step saved.
    int filedEnd(int i) const {
        for (int j = i - 1; j >= 0; --j)
            if (!m_record.steps[j].cut && m_record.steps[j].savedFile)
                if (const std::optional<Ends> ends = rowsEnd(m_record.steps[j]))
                    return ends->low;
        return 0;
    }

    // The grid holds the window's records from where they begin, in store order: none twice,
    // none passed over, none that is no record. True when it does.
    bool judgeRows(int i) {
        const StepRecord& step = m_record.steps[i];
        if (!m_windowStart.contains(step.window)) {
            if (!step.rows.isEmpty())
                find(i, QStringLiteral("ROWS-START"),
                     QStringLiteral("rows in a kind whose reads never began"));
            return step.rows.isEmpty();
        }
        int from = m_expected.firstKeptFrom(m_windowStart[step.window]);
        // A run cut off before any record of the kind was in a file is read again from where its
        // reads may have begun at the earliest: records before where they began may come too,
        // none of them in a file.
        const auto rowsFrom = [&](int p) {
            for (int j = 0; j < step.rows.size(); ++j)
                if (p + j >= m_expected.kept.size() ||
                    step.rows[j] != m_expected.store[m_expected.kept[p + j]])
                    return false;
            return true;
        };
        if (m_afterCut.contains(step.window) && !rowsFrom(from)) {
            // The nearest place where they fit: records that repeat fit further back too.
            for (int p = from - 1; p >= m_expected.firstKeptFrom(filedEnd(i)); --p) {
                if (!rowsFrom(p))
                    continue;
                m_rowsNote = QStringLiteral(", %1 in no file before where the cut run began").arg(from - p);
                from = p;
                m_windowStart[step.window] = m_expected.kept[p];
                break;
            }
        }
        for (int j = 0; j < step.rows.size(); ++j) {
            const int want = from + j;
            if (want < m_expected.kept.size() && step.rows[j] == m_expected.store[m_expected.kept[want]])
                continue;
            QString code = rowsFault(step.rows[j], want);
            // A new window's first row tells whether it began where the earlier ones ended.
            if (j == 0 && m_carried.contains(step.window))
                code = code == QLatin1String("ROWS-DUPLICATE") ? QStringLiteral("ACROSS-OVERLAP")
                       : code == QLatin1String("ROWS-GAP")     ? QStringLiteral("ACROSS-GAP")
                                                               : code;
            find(i, code, rowText(step, j, want));
            return false;
        }
        return true;
    }

    // Whether the run went no further than its store select: the kind was never open.
    bool abortedAtSelect(const QList<SeenRequest>& seen) const {
        return !m_profile.coverage.downloadShownSubTab &&
               std::none_of(seen.begin(), seen.end(),
                            [](const SeenRequest& r) { return r.command == "ASTO" || r.command == "SSTO"; });
    }

    // Whether the step's last read was answered as it came and brought a whole batch: records
    // were stored while the run read, and it ended on the empty reads before that one.
    static bool endedOnFullBatch(const QList<SeenRequest>& seen) {
        constexpr int kBatch = 10;
        for (qsizetype r = seen.size() - 1; r > 0; --r) {
            if (seen[r].command != "ASTO")
                continue;
            return seen[r].fault.isEmpty() && seen[r].pointerAfter - seen[r - 1].pointerAfter == kBatch;
        }
        return false;
    }

    // Where the records the step's window received end in the store: right behind its last
    // row, or where its records begin when it has none; one-field records after it may have
    // been received too, up to the next row's record. None where its reads never began.
    struct Ends {
        int low = 0;
        int high = 0;
    };
    std::optional<Ends> rowsEnd(const StepRecord& step) const {
        if (!m_windowStart.contains(step.window))
            return std::nullopt;
        const QList<int>& kept = m_expected.kept;
        const int start = m_windowStart[step.window];
        const int from = m_expected.firstKeptFrom(start);
        const int next = std::min(from + int(step.rows.size()), int(kept.size()));
        Ends ends;
        ends.low = next > from ? kept[next - 1] + 1 : start;
        ends.high = next < kept.size() ? kept[next] : int(m_expected.store.size());
        return ends;
    }

    // Where the records of the windows before step i end: those of the latest window whose
    // reads began.
    std::optional<Ends> endsBefore(int i) const {
        for (int j = i - 1; j >= 0; --j) {
            // A step cut off filed nothing: the records before it end where its reads began.
            if (m_record.steps[j].cut) {
                if (m_cutBegan.contains(j))
                    return Ends{m_cutBegan[j], m_cutBegan[j]};
                continue;
            }
            if (const std::optional<Ends> ends = rowsEnd(m_record.steps[j]))
                return ends;
        }
        return std::nullopt;
    }

    // Whether the instrument's pointer stands right behind the step's last row (one-field
    // records after it may have been passed).
    bool pointerBehindRows(const StepRecord& step) const {
        const std::optional<Ends> ends = rowsEnd(step);
        return ends && step.pointerAfter >= ends->low && step.pointerAfter <= ends->high;
    }

    // Where the window believes the pointer stands (a span from where its received records
    // end, counted from the store's first one where it counts them), the instrument's pointer
    // stands: the store book hands that belief to the next window, also after the line was
    // lost, so a wrong one passes records over or brings them twice in a later Continue.
    void judgePointerBelief(int i) {
        const StepRecord& step = m_record.steps[i];
        const std::optional<Ends> ends = rowsEnd(step);
        if (!step.cursorSpan || !ends)
            return;
        const auto [least, most] = *step.cursorSpan;
        if (step.cursorCount >= 0) {
            if (step.pointerAfter < step.cursorCount + least || step.pointerAfter > step.cursorCount + most)
                find(i, QStringLiteral("POINTER-BELIEF"),
                     QStringLiteral(
                         "the window counts %1 records received from the store's first and believes "
                         "the pointer stands %2 to %3 records from there; it stands at %4")
                         .arg(step.cursorCount)
                         .arg(least)
                         .arg(most)
                         .arg(step.pointerAfter));
            return;
        }
        if (step.pointerAfter < ends->low + least || step.pointerAfter > ends->high + most)
            find(i, QStringLiteral("POINTER-BELIEF"),
                 QStringLiteral("the window believes the pointer stands %1 to %2 records from the end of its "
                                "rows (store place %3 to %4); it stands at %5")
                     .arg(least)
                     .arg(most)
                     .arg(ends->low)
                     .arg(ends->high)
                     .arg(step.pointerAfter));
    }

    // What the step said beside how its kind ended: that the store changed (it only grew),
    // or that the book failed.
    void judgeMessages(int i) {
        for (const QString& message : m_record.steps[i].messages) {
            if (message.startsWith(kChangedLine))
                find(i, QStringLiteral("FALSE-CHANGE"),
                     QStringLiteral("the store only grew, yet the window said ") + quoted(message.trimmed()));
            for (const QString& line : kBookLines)
                if (message.startsWith(line))
                    find(i, QStringLiteral("BOOK"), quoted(message.trimmed()));
        }
    }

    // What row j holds instead of kept record `want`.
    QString rowsFault(const QString& row, int want) const {
        const QList<int>& kept = m_expected.kept;
        for (int k = want - 1; k >= 0; --k)
            if (m_expected.store[kept[k]] == row)
                return QStringLiteral("ROWS-DUPLICATE");
        for (int k = want + 1; k < kept.size(); ++k)
            if (m_expected.store[kept[k]] == row)
                return QStringLiteral("ROWS-GAP");
        return QStringLiteral("ROWS-NOT-A-RECORD");
    }

    QString rowText(const StepRecord& step, int j, int want) const {
        const QString expected = want < m_expected.kept.size()
                                     ? QStringLiteral("store record %1 ").arg(m_expected.kept[want]) +
                                           quoted(m_expected.store[m_expected.kept[want]])
                                     : QStringLiteral("no more rows");
        return QStringLiteral("grid row %1 is %2, expected %3 (%4 rows)")
            .arg(j)
            .arg(quoted(step.rows[j]))
            .arg(expected)
            .arg(step.rows.size());
    }

    const SweepCase& m_case;
    const CaseRecord& m_record;
    const windows::WindowProfile& m_profile;
    Expected m_expected;
    QHash<int, int> m_windowStart; // window -> the store place its records begin at
    QSet<int> m_carried;           // windows that began where an earlier window's records end
    QSet<int> m_afterCut;          // windows opened right after a step the program was cut off in
    QHash<int, int> m_cutBegan;    // step cut off -> the store place its reads began at
    QString m_rowsNote;            // what the step's rows hold beyond its records, for its outcome
    bool m_seActed = false;        // a step so far met an ASTO that the simulator refused and acted on
    Verdict m_verdict;
};

} // namespace

bool Verdict::clean() const {
    return findings.isEmpty();
}

bool Verdict::brokenPromise() const {
    return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return !f.beyondReach; });
}

QString Verdict::summary() const {
    if (findings.isEmpty())
        return QStringLiteral("ok");
    QStringList codes;
    for (const Finding& f : findings) {
        const QString code = f.code + (f.beyondReach ? QStringLiteral("(beyond-reach)") : QString());
        if (!codes.contains(code))
            codes << code;
    }
    return codes.join(u',');
}

Verdict judge(const SweepCase& c, const CaseRecord& record) {
    return Judge(c, record).verdict();
}

QString caseDetails(const SweepCase& c, const CaseRecord& record) {
    Q_UNUSED(c);
    QStringList lines;
    for (int i = 0; i < record.steps.size(); ++i) {
        const StepRecord& step = record.steps[i];
        lines << QStringLiteral("  step %1 (%2%3, window %4): %5 ms, pointer %6 -> %7, %8 stored, line %9, "
                                "the window's pointer %10 (count %11, skip %12)%13")
                     .arg(i + 1)
                     .arg(step.step.restarted   ? QStringLiteral("program started again, new window, ")
                          : step.step.newWindow ? QStringLiteral("new window, ")
                                                : QString())
                     .arg(step.step.start ? QStringLiteral("ID_Start") : QStringLiteral("ID_Continue"))
                     .arg(step.window + 1)
                     .arg(step.ms)
                     .arg(step.pointerBefore)
                     .arg(step.pointerAfter)
                     .arg(step.recordsBefore)
                     .arg(step.lineOpen ? QStringLiteral("open") : QStringLiteral("down"))
                     .arg(step.cursor)
                     .arg(step.cursorCount)
                     .arg(step.cursorSkip)
                     .arg(step.cut ? QStringLiteral(", the program cut off") : QString());
        lines << QStringLiteral("    grid rows (%1): %2")
                     .arg(step.rows.size())
                     .arg(step.rows.join(QLatin1String(" | ")));
        lines << QStringLiteral("    saved file (%1): %2")
                     .arg(step.savedFile ? QString::number(step.saved.size()) : QStringLiteral("none"))
                     .arg(step.saved.join(QLatin1String(" | ")));
        lines << QStringLiteral("    messages: ") + step.messages.join(QLatin1String(" / "));
        lines << QStringLiteral("    log: ") +
                     QString(step.log).replace(QLatin1String("\r\n"), QLatin1String(" / "));
        if (step.abortPressed)
            lines << QStringLiteral("    abort: while running %1, ended after %2 ms, sent after: %3")
                         .arg(step.abortWhileRunning)
                         .arg(step.abortToEndMs)
                         .arg(step.sentAfterAbort.join(u' '));
    }
    QStringList requests;
    for (const SeenRequest& r : record.requests) {
        QString text = QStringLiteral("%1:%2 %3")
                           .arg(r.run + 1)
                           .arg(QString::fromLatin1(r.command))
                           .arg(QString::fromLatin1(r.arguments));
        if (r.command == "ASTO" || r.command == "SSTO")
            text += QStringLiteral(" ->%1/%2").arg(r.pointerAfter).arg(r.recordsVisible);
        if (!r.fault.isEmpty())
            text += QStringLiteral(" [%1]").arg(r.fault);
        requests << text;
    }
    lines << QStringLiteral("  instrument saw (step:request ->pointer/stored [fault]): ") +
                 requests.join(QLatin1String(", "));
    QStringList store;
    for (const QByteArray& r : record.store)
        store << QString::fromLatin1(r);
    lines << QStringLiteral("  store (%1): %2").arg(store.size()).arg(store.join(QLatin1String(" | ")));
    return lines.join(u'\n');
}

} // namespace talvex::faultsweep
