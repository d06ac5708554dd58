// The download engine on a scripted instrument: the requests each model family sends, the
// counts its loops end on, what reaches the grids, and how every run ends.
#include "windows/framework/download/downloadengine.h"

#include "platform/clock.h"
#include "platform/grid/recordgrid.h"
#include "platform/waiter.h"
#include "recordinghost.h"
#include "support/scriptedlink.h"
#include "support/taskrun.h"
#include "support/testenv.h"
#include "windows/framework/download/recordgridtarget.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::RecordingHost;
using talvex::testing::repeated;
using talvex::testing::ScriptedLink;
using talvex::testing::storedRecords;

namespace {

const QString kAsto = QStringLiteral("ASTO 10 0");

// Scripts the reads of a store: its records ten at a time, then `empties` reads that bring
// nothing with `emptyReply`.
void scriptStore(ScriptedLink& link, const QStringList& stored, int empties,
                 const QString& emptyReply = QStringLiteral("OK")) {
    for (qsizetype i = 0; i < stored.size(); i += 10) {
        ScriptedLink::Step step;
        step.request = kAsto;
        step.records = stored.mid(i, 10);
        link.then(step);
    }
    for (int i = 0; i < empties; ++i)
        link.then(kAsto, emptyReply);
}

// Scripts requests answered "OK" with nothing further.
void scriptRequests(ScriptedLink& link, const QStringList& requests) {
    for (const QString& request : requests)
        link.then(request);
}

const QStringList kStoredVariables = {"AREG 77", "AREG 78", "AREG 79", "AREG 80",
                                      "AREG 81", "AREG 82", "AREG 83", "AREG 84"};

QList<QStringList> rowsOf(const QStringList& stored) {
    QList<QStringList> rows;
    for (const QString& record : stored)
        rows << record.split(QLatin1Char(','));
    return rows;
}

// Runs events, and moves the fake clock only while no scripted request is in flight: the
// time that passes is the time the run itself pauses.
class PauseClockWaiter : public platform::Waiter {
public:
    PauseClockWaiter(platform::FakeClock& clock, const ScriptedLink& link) : m_clock(clock), m_link(link) {}
    void sleep(int ms) override { m_clock.advanceMs(ms); }
    void pumpEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
    void waitEvents(int) override {
        if (!m_link.inFlight())
            m_clock.advanceMs(1);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

private:
    platform::FakeClock& m_clock;
    const ScriptedLink& m_link;
};

class DownloadTest : public ::testing::Test {
protected:
    platform::FakeClock clock;
    ScriptedLink link;
    PauseClockWaiter waiter{clock, link};
    platform::ClockSeam::Override clockOverride{clock};
    platform::WaiterSeam::Override waiterOverride{waiter};
    RequestQueue queue{link};
    RecordingHost window;

    DownloadRun run(const WindowProfile& p, DownloadHost host, bool fromStart = true) {
        return talvex::testing::finishTask(RunDownload(p, queue, host, fromStart));
    }

    const WindowProfile& profile(const char* model) {
        const WindowProfile* p = windowProfile(QString::fromLatin1(model));
        EXPECT_NE(p, nullptr) << model;
        // The mass monitors name their columns from registers 77-84 before the reads; the
        // report unit does it, so the stand-in sends what it would.
        if (p->headingSource == HeadingSource::StorageVariableRegisters)
            window.onPrepareHeadings = [this] { return talvex::testing::readStorageVariables(queue); };
        return *p;
    }

    // Only the first downloaded kind selected, and the requests before its first read
    // scripted as answered: its store select or the stored variables, then the rewind.
    void scriptFirstKindStart(const WindowProfile& p) {
        if (!p.coverage.downloadShownSubTab) {
            const RecordKind& kind = *findKind(p, p.coverage.download.first());
            window.down = {kind.kindTool};
            link.then(QStringLiteral("EREG %1 %2").arg(p.storageKindPrc).arg(*StorageKindValue(p, kind.k)));
        } else if (p.headingSource == HeadingSource::StorageVariableRegisters) {
            scriptRequests(link, kStoredVariables);
        }
        link.then("SSTO B");
    }

    DownloadRun start(const WindowProfile& p, bool fromStart = true) {
        DownloadRun run = this->run(p, window.host(), fromStart);
        EXPECT_TRUE(link.unexpected.isEmpty()) << link.unexpected.join(" | ").toStdString();
        EXPECT_EQ(link.pendingSteps(), 0);
        return run;
    }
};

// ---------------------------------------------------------------------------------------
// Request sequences and counts per family

struct KindStore {
    int k;
    int selectValue;
    int records;
    int astos; // the reads the kind takes
};

struct FamilyCase {
    const char* model;
    int selectRegister;
    QList<KindStore> stores;
};

void PrintTo(const FamilyCase& c, std::ostream* out) {
    *out << c.model;
}

class KindWindowSequence : public DownloadTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(KindWindowSequence, AllKindsFromStartReadEveryStoreIntoItsGrid) {
    const FamilyCase& c = GetParam();
    const WindowProfile& p = profile(c.model);
    window.down << QStringLiteral("ID_All");
    QStringList expected;
    for (const KindStore& store : c.stores) {
        const QString select = QStringLiteral("EREG %1 %2").arg(c.selectRegister).arg(store.selectValue);
        link.then(select).then(QStringLiteral("SSTO B"));
        scriptStore(link, storedRecords(QStringLiteral("k%1r").arg(store.k), store.records),
                    store.astos - (store.records + 9) / 10);
        expected << select << QStringLiteral("SSTO B") << repeated(kAsto, store.astos);
    }
    const qint64 before = qint64(clock.seconds() * 1000);

    const DownloadRun run = start(p);

    EXPECT_EQ(link.requests, expected);
    ASSERT_EQ(run.kinds.size(), c.stores.size());
    for (int i = 0; i < c.stores.size(); ++i) {
        const KindStore& store = c.stores[i];
        const KindOutcome& outcome = run.kinds[i];
        EXPECT_EQ(outcome.k, store.k);
        EXPECT_EQ(outcome.end, KindEnd::Completed);
        EXPECT_EQ(outcome.recordsReceived, store.records);
        EXPECT_EQ(outcome.recordRows, store.records);
        EXPECT_EQ(outcome.passes, store.astos);
        EXPECT_EQ(window.records(outcome.grid),
                  rowsOf(storedRecords(QStringLiteral("k%1r").arg(store.k), store.records)));
    }
    EXPECT_EQ(window.finished.size(), c.stores.size());
    EXPECT_TRUE(window.posts.isEmpty());
    EXPECT_TRUE(window.restored());
    EXPECT_EQ(window.progressReleases, 1);
    // Only the 6650 pauses after setting its pointer back, two seconds per kind, asleep.
    const qint64 paused = qint64(clock.seconds() * 1000) - before;
    EXPECT_EQ(paused, p.download.pauseAfterRewindMs * c.stores.size());
}

INSTANTIATE_TEST_SUITE_P(
    Families, KindWindowSequence,
    ::testing::Values(
        FamilyCase{"5120FRM", 38, {{0, 1, 30, 7}, {1, 2, 36, 8}}},
        FamilyCase{"5120D", 42, {{0, 1, 30, 7}, {1, 2, 36, 8}}},
        FamilyCase{"5120HUB", 96, {{0, 1, 30, 7}, {1, 2, 36, 8}}},
        FamilyCase{"5110", 6, {{0, 0, 30, 7}, {1, 1, 36, 8}}},
        FamilyCase{"5125", 31, {{0, 0, 32, 8}, {1, 1, 36, 8}, {2, 2, 25, 7}}},
        FamilyCase{"5130", 37, {{0, 0, 32, 8}, {1, 1, 36, 8}, {2, 2, 0, 4}}},
        FamilyCase{"6630", 32, {{0, 0, 30, 7}, {1, 2, 36, 8}, {2, 4, 24, 7}}},
        // Kind 2 is never downloaded, even with ID_All down.
        FamilyCase{"6610", 158, {{0, 0, 30, 7}, {1, 1, 36, 8}, {3, 3, 36, 8}}},
        FamilyCase{"6650", 127, {{0, 0, 30, 7}, {1, 1, 36, 8}, {2, 2, 36, 8}, {3, 3, 36, 8}, {4, 4, 36, 8}}}),
    [](const auto& info) { return std::string(info.param.model); });

TEST_F(DownloadTest, OnlyTheSelectedKindsAreRead) {
    const WindowProfile& p = profile("5120FRM");
    window.down << QStringLiteral("ID_IntervalData");
    link.then("EREG 38 2").then("SSTO B");
    scriptStore(link, storedRecords("i", 5), 4);
    const DownloadRun run = start(p);
    ASSERT_EQ(run.kinds.size(), 1);
    EXPECT_EQ(run.kinds[0].k, 1);
    EXPECT_EQ(window.subTabsShown, QList<int>{1});
}

TEST_F(DownloadTest, NoKindSelectedSendsNothingAndEndsIdle) {
    const DownloadRun run = start(profile("6630"));
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(link.requests.isEmpty());
    EXPECT_EQ(window.progressShows, 0);
    EXPECT_TRUE(window.restored());
}

TEST_F(DownloadTest, ASecondPressDuringARunDoesNothing) {
    window.idle = false;
    window.down << QStringLiteral("ID_All");
    const DownloadRun run = start(profile("5125"));
    EXPECT_FALSE(run.started);
    EXPECT_TRUE(link.requests.isEmpty());
    EXPECT_FALSE(window.idle);
}

struct MassCase {
    const char* model;
    int port; // 2: a modem line
    int records;
    QStringList before; // requests before the reads
    int astos;
    KindEnd end;
};

void PrintTo(const MassCase& c, std::ostream* out) {
    *out << c.model << " port " << c.port << ", " << c.records << " records";
}

class MassMonitorSequence : public DownloadTest, public ::testing::WithParamInterface<MassCase> {};

TEST_P(MassMonitorSequence, TheShownStoreIsReadUntilTheLimitOfEmptyReads) {
    const MassCase& c = GetParam();
    const WindowProfile& p = profile(c.model);
    window.port = c.port;
    scriptRequests(link, c.before);
    scriptStore(link, storedRecords("m", c.records), c.astos - (c.records + 9) / 10);

    const DownloadRun run = start(p);

    EXPECT_EQ(link.requests, c.before + repeated(kAsto, c.astos));
    ASSERT_EQ(run.kinds.size(), 1);
    EXPECT_EQ(run.kinds[0].end, c.end);
    EXPECT_EQ(run.kinds[0].recordsReceived, c.records);
    EXPECT_EQ(window.records(0), rowsOf(storedRecords("m", c.records)));
    EXPECT_EQ(window.headingsPrepared, 1);
    EXPECT_TRUE(window.restored());
}

const QStringList kRewind3310 = kStoredVariables + QStringList{"SSTO B"};

INSTANTIATE_TEST_SUITE_P(
    Models, MassMonitorSequence,
    ::testing::Values(MassCase{"3310", 1, 36, kRewind3310, 9, KindEnd::Completed},
                      MassCase{"3310", 1, 0, kRewind3310, 5, KindEnd::Completed},
                      MassCase{"3310", 2, 0, kRewind3310, 32, KindEnd::Completed},
                      MassCase{"3310", 2, 15, kRewind3310, 34, KindEnd::Completed},
                      MassCase{"3350", 1, 36, kRewind3310, 9, KindEnd::Completed},
                      MassCase{"3350", 1, 0, kRewind3310, 5, KindEnd::Completed},
                      MassCase{"3350", 2, 0, kRewind3310, 32, KindEnd::Completed},
                      // The 3315 reads first and tests after; an empty first read ends it.
                      MassCase{"3315", 1, 36, {"SSTO B"}, 8, KindEnd::Completed},
                      MassCase{"3315", 1, 0, {"SSTO B"}, 1, KindEnd::StoreEmpty},
                      MassCase{"3315", 2, 12, {"SSTO B"}, 33, KindEnd::Completed}),
    [](const auto& info) {
        return std::string(info.param.model) + (info.param.port == 2 ? "_modem_" : "_") +
               std::to_string(info.param.records);
    });

TEST_F(DownloadTest, TheKindWindowsPollThreeTimesOnAModemLineToo) {
    const WindowProfile& p = profile("5130");
    window.port = 2;
    window.down << QStringLiteral("ID_FilterData");
    link.then("EREG 37 0").then("SSTO B");
    scriptStore(link, {}, 4);
    start(p);
    EXPECT_EQ(link.requests.count(kAsto), 4);
}

// ---------------------------------------------------------------------------------------
// What a read counts for

struct TailCase {
    const char* model;
    QString tailReply; // every read after the productive ones
    int astos;
    KindEnd end;
    bool readAgain = false; // the first lost read is read again from a batch back
};

void PrintTo(const TailCase& c, std::ostream* out) {
    *out << c.model << " " << c.tailReply.toStdString();
}

class UnproductiveTail : public DownloadTest, public ::testing::WithParamInterface<TailCase> {};

TEST_P(UnproductiveTail, RepliesWithoutRecordsAfterProductiveReadsEndTheKindWithWhatArrived) {
    const TailCase& c = GetParam();
    const WindowProfile& p = profile(c.model);
    scriptFirstKindStart(p);
    // The control keeps the count of the last records it read; the records are gone.
    scriptStore(link, storedRecords("r", 12), 0);
    // Read again from the store's first record and on by the twelve received, then the pointer
    // left there once more.
    if (c.readAgain)
        link.then(kAsto, c.tailReply)
            .then("SSTO B")
            .then("SSTO 12")
            .then(kAsto, c.tailReply)
            .then("SSTO B")
            .then("SSTO 12");
    else
        scriptStore(link, {}, c.astos - 2, c.tailReply);

    const DownloadRun run = start(p);

    EXPECT_EQ(link.requests.count(kAsto), c.astos);
    EXPECT_EQ(link.requests.contains("SSTO 12"), c.readAgain);
    EXPECT_EQ(run.kinds[0].batchLost, c.readAgain);
    ASSERT_EQ(run.kinds.size(), 1);
    EXPECT_EQ(run.kinds[0].recordsReceived, 12);
    EXPECT_EQ(run.kinds[0].recordRows, 12);
    EXPECT_EQ(run.kinds[0].lastReply, c.tailReply);
    EXPECT_EQ(run.kinds[0].end, c.end);
    EXPECT_EQ(window.countText, "12 Records downloaded");
    EXPECT_TRUE(window.restored());
}

INSTANTIATE_TEST_SUITE_P(Replies, UnproductiveTail,
                         // A lost read whose second try is lost too ends the kind as timed out,
                         // whatever the reply, in every window.
                         ::testing::Values(TailCase{"5120FRM", "Time Out", 4, KindEnd::TimedOut, true},
                                           TailCase{"5120FRM", "SE", 6, KindEnd::Error},
                                           TailCase{"6630", "Error", 4, KindEnd::TimedOut, true},
                                           TailCase{"6650", "Time Out", 4, KindEnd::TimedOut, true},
                                           TailCase{"3310", "Time Out", 4, KindEnd::TimedOut, true},
                                           TailCase{"3310", "SE", 7, KindEnd::Error},
                                           TailCase{"3350", "Time Out", 4, KindEnd::TimedOut, true},
                                           TailCase{"3315", "Error", 4, KindEnd::TimedOut, true}),
                         [](const auto& info) {
                             QString reply = info.param.tailReply;
                             return std::string(info.param.model) + "_" + reply.remove(' ').toStdString();
                         });

// A silent line: the first read is tried again from the store's first record, and when that
// is not answered either the kind ends as timed out, never as an empty store.
TEST_F(DownloadTest, ASilentLineEndsTheKindOnceItsFirstReadWasTriedAgain) {
    for (const char* model : {"3310", "3315", "3350"}) {
        SCOPED_TRACE(model);
        window = RecordingHost();
        link.requests.clear();
        const WindowProfile& p = profile(model);
        const QStringList rewind = p.headingSource == HeadingSource::StorageVariableRegisters
                                       ? kRewind3310
                                       : QStringList{QStringLiteral("SSTO B")};
        scriptRequests(link, rewind);
        // The last move tries once to leave the pointer where the lost batch began.
        link.then(kAsto, "Time Out").then("SSTO B").then(kAsto, "Time Out").then("SSTO B", "Time Out");
        const DownloadRun run = start(p);
        EXPECT_EQ(link.requests, rewind + (QStringList{kAsto, "SSTO B", kAsto, "SSTO B"}));
        ASSERT_EQ(run.kinds.size(), 1);
        EXPECT_EQ(run.kinds[0].end, KindEnd::TimedOut);
        EXPECT_TRUE(run.kinds[0].batchLost);
    }
}

TEST_F(DownloadTest, TheReadAfterTheLastEmptyPollAddsItsRecords) {
    const WindowProfile& p = profile("5125");
    window.down << QStringLiteral("ID_IntervalData");
    link.then("EREG 31 1").then("SSTO B");
    scriptStore(link, storedRecords("a", 10), 3);
    // Records stored while the window polled: the instrument's pointer passes them now.
    ScriptedLink::Step late;
    late.request = kAsto;
    late.records = storedRecords("late", 3);
    link.then(late);

    const DownloadRun run = start(p);

    EXPECT_EQ(link.requests.count(kAsto), 5); // the wire is unchanged
    EXPECT_EQ(run.kinds[0].recordsReceived, 13);
    EXPECT_EQ(window.records(1), rowsOf(storedRecords("a", 10) + storedRecords("late", 3)));
    EXPECT_EQ(run.kinds[0].end, KindEnd::Completed);
}

TEST_F(DownloadTest, RowsWidenTheGridShortRowsLeaveCellsEmptyAndWideRecordsAreKept) {
    const WindowProfile& p = profile("6630");
    window.down << QStringLiteral("ID_SetPoint");
    QStringList wide;
    for (int i = 0; i < 120; ++i)
        wide << QString::number(i);
    link.then("EREG 32 0").then("SSTO B");
    scriptStore(link, {"a,b,c", "1,2,3,4,5", "x", wide.join(',')}, 4);

    start(p);

    EXPECT_EQ(window.cols[0], 120);
    EXPECT_EQ(window.records(0),
              (QList<QStringList>{{"a", "b", "c"}, {"1", "2", "3", "4", "5"}, {"x"}, wide}));
}

TEST_F(DownloadTest, The5110SkipsRecordsWithoutAFieldSeparatorButCountsThem) {
    const WindowProfile& p = profile("5110");
    window.down << QStringLiteral("ID_FilterData");
    link.then("EREG 6 0").then("SSTO B");
    scriptStore(link, {"1,2,3,4,5,6,7,8,9,10,11,12,13", "lonely", "", "a,b"}, 4);

    const DownloadRun run = start(p);

    EXPECT_EQ(window.records(0).size(), 2);
    EXPECT_EQ(run.kinds[0].recordsReceived, 4);
    EXPECT_EQ(run.kinds[0].firstRecordFields, 13); // fields, not fields - 1
}

TEST_F(DownloadTest, TheFieldCountOfTheLatestProductiveReadIsKeptAcrossKinds) {
    const WindowProfile& p = profile("5110");
    window.down << QStringLiteral("ID_All");
    link.then("EREG 6 0").then("SSTO B");
    scriptStore(link, {"1,2,3,4,5,6,7,8,9,10"}, 4);
    link.then("EREG 6 1").then("SSTO B");
    scriptStore(link, {}, 4);
    const DownloadRun run = start(p);
    ASSERT_EQ(run.kinds.size(), 2);
    EXPECT_EQ(run.kinds[1].firstRecordFields, 10);
}

TEST_F(DownloadTest, ProgressMovesOncePerProductiveReadUpToItsEndWhileTheCountGoesOn) {
    const WindowProfile& p = profile("5120D");
    window.down << QStringLiteral("ID_FilterData");
    link.then("EREG 42 1").then("SSTO B");
    for (int i = 0; i < 105; ++i) {
        ScriptedLink::Step step;
        step.request = kAsto;
        step.records = {QStringLiteral("r%1,1").arg(i)};
        link.then(step);
    }
    scriptStore(link, {}, 4);
    start(p);
    EXPECT_EQ(window.progressValue, 100);
    EXPECT_EQ(window.countText, "105 Records downloaded");
}

TEST_F(DownloadTest, TheMassMonitorsRepaintOncePerReadTheOthersPerRow) {
    const WindowProfile& mass = profile("3350");
    scriptRequests(link, kRewind3310);
    scriptStore(link, storedRecords("m", 25), 5);
    start(mass);
    EXPECT_EQ(window.refreshes[0], 3);

    const WindowProfile& sampler = profile("5130");
    window.down = {QStringLiteral("ID_InputData")};
    link.then("EREG 37 2").then("SSTO B");
    scriptStore(link, storedRecords("s", 25), 4);
    start(sampler);
    EXPECT_EQ(window.refreshes[2], 25);

    const WindowProfile& quiet = profile("5125");
    window.refreshes.clear();
    link.then("EREG 31 2").then("SSTO B");
    scriptStore(link, storedRecords("s", 25), 4);
    start(quiet);
    EXPECT_EQ(window.refreshes.value(2), 0); // its report refreshes once per kind
}

TEST_F(DownloadTest, TheWindowsRecordGridsTakeTheRowsWholeAndAreCutAtTheNextStart) {
    const WindowProfile& p = profile("6630");
    window.down << QStringLiteral("ID_SetPoint");
    platform::RecordGrid g0;
    g0.setFixedRows(1);
    g0.setRows(1);
    g0.setCols(2);
    g0.setTextMatrix(0, 0, "Date");
    RecordGridTarget grids({&g0});
    DownloadHost host{window, grids, window, window, window.cursors};
    link.then("EREG 32 0").then("SSTO B");
    scriptStore(link, {"a,b,c", QStringLiteral("1,tab\there,3,4"), "x"}, 4);

    run(p, host);

    ASSERT_EQ(g0.Rows(), 4);
    EXPECT_EQ(g0.Cols(), 4);
    EXPECT_EQ(g0.TextMatrix(0, 0), "Date"); // the header row stays
    EXPECT_EQ(g0.TextMatrix(1, 2), "c");
    EXPECT_EQ(g0.TextMatrix(2, 1), QStringLiteral("tab\there"));
    EXPECT_EQ(g0.TextMatrix(2, 3), "4");
    EXPECT_EQ(g0.TextMatrix(3, 0), "x");
    EXPECT_EQ(g0.TextMatrix(3, 1), "");

    link.then("EREG 32 0").then("SSTO B");
    scriptStore(link, {"n"}, 4);
    const DownloadRun again = run(p, host);
    EXPECT_EQ(g0.Rows(), 2);
    EXPECT_EQ(g0.Cols(), 2);
    EXPECT_EQ(again.kinds[0].recordRows, 1);
    EXPECT_TRUE(link.unexpected.isEmpty());
}

// ---------------------------------------------------------------------------------------
// A read whose reply is lost in the middle of a store

// The reads that end a kind after its last records: the empty polls and the read after them.
int closingReads(const WindowProfile& p) {
    return p.download.emptyPollLimit + (p.download.readFirst ? 1 : 2);
}

// Every window: the second read of a store of 25 is lost, its instrument having moved past
// `passed` records. Where the window reads the batch again every record arrives once, whatever
// the lost read passed; the 3350 and 6650 poll on and keep what the later reads bring.
// A read refused unsent, because another request of the window is in flight, leaves the
// control holding the records of the read before: none of them counts a second time.
TEST_F(DownloadTest, ARefusedReadCountsNoRecordHeldFromTheReadBefore) {
    const WindowProfile& p = profile("5120FRM");
    window.down << QStringLiteral("ID_FilterData");
    const QStringList stored = storedRecords("s", 20);
    link.then("EREG 38 1").then("SSTO B");
    scriptStore(link, stored, 0);
    link.then("AREG 5");
    // Another procedure's request goes out while the second batch is taken.
    const sondex::Request other{sondex::akAREG, 5, {}};
    std::optional<Task<QString>> stray;
    window.onRow = [&](int, const QStringList& cells) {
        if (cells.first() == QLatin1String("s10") && !stray) {
            stray.emplace(queue.request(other));
            stray->run([] {});
        }
    };

    const DownloadRun run = this->run(p, window.host());
    ASSERT_TRUE(talvex::testing::waitUntil([&] { return !link.inFlight(); }, 30000));

    EXPECT_EQ(link.requests, (QStringList{"EREG 38 1", "SSTO B", kAsto, kAsto, "AREG 5"}));
    ASSERT_EQ(run.kinds.size(), 1);
    EXPECT_EQ(window.records(0), rowsOf(stored));
    EXPECT_EQ(run.kinds[0].recordsReceived, 20);
    EXPECT_EQ(run.kinds[0].end, KindEnd::TimedOut); // the refused batch could not be read again
    EXPECT_TRUE(window.restored());
}

// The pointer goes back to the store's first record and on by the records received, wherever
// the lost read left it: the same requests whether it passed a batch or nothing.
TEST_F(DownloadTest, AReadLostInTheMiddleOfAStoreIsReadAgainFromWhereItsBatchBegan) {
    const QStringList stored = storedRecords("s", 25);
    for (const WindowProfile& p : windowProfiles()) {
        for (const char* reply : {"Time Out", "Error"}) {
            SCOPED_TRACE(p.model.toStdString() + " " + reply);
            window = RecordingHost();
            profile(qPrintable(p.model));
            scriptFirstKindStart(p);
            scriptStore(link, stored.mid(0, 10), 0);
            link.then(kAsto, QString::fromLatin1(reply)).then("SSTO B").then("SSTO 10");
            scriptStore(link, stored.mid(10), closingReads(p));

            const DownloadRun run = start(p);

            ASSERT_EQ(run.kinds.size(), 1);
            const KindOutcome& kind = run.kinds[0];
            EXPECT_EQ(kind.end, KindEnd::Completed);
            EXPECT_FALSE(kind.batchLost);
            EXPECT_EQ(window.records(kind.grid), rowsOf(stored));
            EXPECT_EQ(kind.recordsReceived, stored.size());
            EXPECT_EQ(window.countText, QStringLiteral("%1 Records downloaded").arg(stored.size()));
            link.requests.clear();
        }
    }
}

// Where the batch cannot be read again, the kind ends at once as timed out with what arrived.
TEST_F(DownloadTest, ABatchThatCannotBeReadAgainEndsTheKindAsTimedOut) {
    struct Case {
        const char* what;
        const char* model;
        QString kindTool;
        QList<ScriptedLink::Step> afterLoss; // what follows the lost read
        QString lastReply;
    };
    const auto step = [](const char* request, const char* reply) {
        ScriptedLink::Step s;
        s.request = QString::fromLatin1(request);
        s.reply = QString::fromLatin1(reply);
        return s;
    };
    // A second try that was not answered leaves the pointer where the batch began, once more.
    const QList<Case> cases = {
        {"second try lost",
         "5125",
         "ID_FilterData",
         {step("SSTO B", "OK"), step("SSTO 20", "OK"), step("ASTO 10 0", "Time Out"), step("SSTO B", "OK"),
          step("SSTO 20", "OK")},
         "Time Out"},
        {"second try unreadable",
         "3310",
         "",
         {step("SSTO B", "OK"), step("SSTO 20", "OK"), step("ASTO 10 0", "Error"), step("SSTO B", "OK"),
          step("SSTO 20", "OK")},
         "Error"},
        {"second try refused",
         "6630",
         "ID_SetPoint",
         {step("SSTO B", "OK"), step("SSTO 20", "OK"), step("ASTO 10 0", "SE")},
         "SE"},
        // A pointer move not answered is tried once more.
        {"pointer move refused",
         "5120FRM",
         "ID_FilterData",
         {step("SSTO B", "SE"), step("SSTO B", "SE")},
         "Time Out"},
        {"pointer move lost",
         "5110",
         "ID_FilterData",
         {step("SSTO B", "OK"), step("SSTO 20", "Time Out"), step("SSTO B", "Time Out")},
         "Time Out"},
        // The storage tools never reach the 6610's system log: its pointer cannot be stepped back.
        {"no pointer step", "6610", "ID_SystemLog", {}, "Time Out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window = RecordingHost();
        const WindowProfile& p = profile(c.model);
        window.down = {c.kindTool};
        window.down.remove(QString());
        const RecordKind* kind = findKind(p, p.coverage.download.first());
        for (int k : p.coverage.download)
            if (findKind(p, k)->kindTool == c.kindTool)
                kind = findKind(p, k);
        if (p.coverage.downloadShownSubTab)
            scriptRequests(link, kStoredVariables);
        else
            link.then(QStringLiteral("EREG %1 %2").arg(p.storageKindPrc).arg(*kind->storageKindValue));
        link.then("SSTO B");
        scriptStore(link, storedRecords("s", 20), 0);
        link.then(kAsto, "Time Out");
        for (const ScriptedLink::Step& s : c.afterLoss)
            link.then(s);

        const DownloadRun run = start(p);

        ASSERT_EQ(run.kinds.size(), 1);
        EXPECT_EQ(run.kinds[0].end, KindEnd::TimedOut);
        EXPECT_TRUE(run.kinds[0].batchLost);
        EXPECT_EQ(run.kinds[0].lastReply, c.lastReply);
        EXPECT_EQ(window.records(run.kinds[0].grid), rowsOf(storedRecords("s", 20)));
        EXPECT_EQ(run.kinds[0].recordRows, 20);
        EXPECT_TRUE(window.restored());
        link.requests.clear();
    }
}

// The first read of a kind lost: read again from the store's first record (the instrument
// may have passed its records), or, in a continued download, from a batch back, where what
// the grid holds already is not added twice. Nothing is read again after the operator aborted.
TEST_F(DownloadTest, ALostFirstReadIsReadAgainFromWhereTheKindBeganButNotAfterAnAbort) {
    const WindowProfile& p = profile("5120FRM");
    window.down << QStringLiteral("ID_FilterData");
    for (const char* reply : {"Time Out", "Error"}) {
        SCOPED_TRACE(reply);
        link.requests.clear();
        link.then("EREG 38 1").then("SSTO B").then(kAsto, reply).then("SSTO B");
        scriptStore(link, storedRecords("s", 15), 4);
        const DownloadRun run = start(p);
        EXPECT_EQ(link.requests.mid(0, 4), (QStringList{"EREG 38 1", "SSTO B", kAsto, "SSTO B"}));
        EXPECT_EQ(run.kinds[0].end, KindEnd::Completed);
        EXPECT_EQ(window.records(0), rowsOf(storedRecords("s", 15)));
    }

    // Continued in a new window whose grid holds s0..s4: nothing counts the records from the
    // store's first one, so the records held tell where the step back landed. The lost read
    // had passed s5..s9, the step back stops at the store's first record.
    link.requests.clear();
    window.cursors.clear();
    window.grid(0) = {QStringList()};
    window.grid(0) << rowsOf(storedRecords("s", 5));
    window.cols[0] = 4; // wider than the records: their rows end in empty cells
    for (qsizetype r = 1; r < window.grid(0).size(); ++r)
        window.grid(0)[r] << QString() << QString();
    link.then("EREG 38 1").then(kAsto, "Time Out").then("SSTO -11");
    ScriptedLink::Step again;
    again.request = kAsto;
    again.records = storedRecords("s", 10); // from the first record: s0..s9
    link.then(again);
    scriptStore(link, storedRecords("s", 15).mid(10), 4);
    DownloadRun run = start(p, false);
    EXPECT_EQ(run.kinds[0].end, KindEnd::Completed);
    QList<QStringList> expected = window.grid(0).mid(1, 5);
    expected << rowsOf(storedRecords("s", 15).mid(5));
    EXPECT_EQ(window.records(0), expected);
    EXPECT_EQ(run.kinds[0].recordsReceived, 10);

    link.requests.clear();
    link.then("EREG 38 1").then("SSTO B");
    scriptStore(link, storedRecords("s", 10), 0);
    ScriptedLink::Step aborted;
    aborted.request = kAsto;
    aborted.reply = QStringLiteral("Time Out");
    aborted.duringWait = [this] { AbortDownload(window, queue); };
    link.then(aborted);
    run = start(p);
    EXPECT_EQ(link.requests.last(), kAsto); // the read in flight ends, nothing follows
    EXPECT_EQ(run.kinds[0].end, KindEnd::Aborted);
    EXPECT_FALSE(run.kinds[0].batchLost);
}

// The line lost while a read waits. Where the window's line watch brings it back the batch is
// read again and every record arrives once; where nothing brings it back, or the watch is at
// its limit, the kind ends as timed out with what arrived, and no further kind is read.
TEST_F(DownloadTest, ALineLostDuringAReadIsWaitedForWhereItComesBackElseTheKindEndsTimedOut) {
    using Outlooks = QList<LineOutlook>;
    struct Case {
        const char* what;
        const char* model;
        Outlooks outlooks;    // what the window says of its line after the loss, in turn
        int reconnectsAtLoss; // the line watch's count once the line went
        bool readAgain;
    };
    const QList<Case> cases = {
        {"a serial line without a watch", "5120FRM", {LineOutlook::Gone}, 0, false},
        {"re-opened by the watch",
         "3310",
         {LineOutlook::Retrying, LineOutlook::Reopening, LineOutlook::Reopening, LineOutlook::Open},
         1,
         true},
        {"the watch at its limit", "3315", {LineOutlook::Retrying}, 3, false},
        {"the watch failing to re-open", "3310", {LineOutlook::Retrying}, 1, false},
    };
    const QStringList stored = storedRecords("s", 25);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window = RecordingHost();
        link.requests.clear();
        const WindowProfile& p = profile(c.model);
        window.outlooks = c.outlooks;
        if (!p.coverage.downloadShownSubTab) {
            window.down = {QStringLiteral("ID_All")}; // a second kind is never read
            link.then(QStringLiteral("EREG %1 %2").arg(p.storageKindPrc).arg(*StorageKindValue(p, 0)));
        } else if (p.headingSource == HeadingSource::StorageVariableRegisters) {
            scriptRequests(link, kStoredVariables);
        }
        link.then("SSTO B");
        scriptStore(link, stored.mid(0, 10), 0);
        ScriptedLink::Step dropped;
        dropped.request = kAsto;
        dropped.duringWait = [&] {
            window.reconnects = c.reconnectsAtLoss;
            queue.lineLost();
        };
        link.then(dropped);
        if (c.readAgain) {
            link.then("SSTO B").then("SSTO 10");
            scriptStore(link, stored.mid(10), closingReads(p));
        }

        const DownloadRun run = start(p);

        ASSERT_EQ(run.kinds.size(), 1);
        const KindOutcome& kind = run.kinds[0];
        const QStringList arrived = c.readAgain ? stored : stored.mid(0, 10);
        EXPECT_EQ(window.records(kind.grid), rowsOf(arrived));
        EXPECT_EQ(kind.end, c.readAgain ? KindEnd::Completed : KindEnd::TimedOut);
        EXPECT_EQ(kind.batchLost || kind.reconnectsEnded, !c.readAgain);
        EXPECT_EQ(window.finished.size(), 1); // the kind's report, and no other kind
        EXPECT_TRUE(window.restored());
    }
}

// A line lost before a kind's first read still gives the kind its report, as timed out, and
// nothing more is sent on the dead line.
TEST_F(DownloadTest, ALineLostBeforeTheFirstReadStillReportsTheKind) {
    const WindowProfile& p = profile("3315");
    window.outlooks = {LineOutlook::Gone};
    ScriptedLink::Step rewind;
    rewind.request = QStringLiteral("SSTO B");
    rewind.duringWait = [this] { queue.lineLost(); };
    link.then(rewind);
    const DownloadRun run = start(p);
    ASSERT_EQ(run.kinds.size(), 1);
    EXPECT_EQ(run.kinds[0].end, KindEnd::TimedOut);
    EXPECT_EQ(link.requests, QStringList{"SSTO B"});
    EXPECT_TRUE(window.restored());
}

TEST(DownloadPieces, WhatFollowsARead) {
    struct Case {
        ReadFacts read;
        ReadStep step;
    };
    const Case cases[] = {
        {{.reply = "Time Out", .canSetBack = true}, ReadStep::ReadAgain},
        {{.reply = "Error", .canSetBack = true}, ReadStep::ReadAgain},
        // The instrument refused the read and kept its pointer.
        {{.reply = "SE", .canSetBack = true}, ReadStep::Take},
        {{.reply = "OK", .canSetBack = true}, ReadStep::Take},
        {{.reply = "OK", .productive = true, .secondTry = true}, ReadStep::Take},
        {{.reply = "Time Out", .canSetBack = true, .stopping = true}, ReadStep::Take},
        {{.reply = "Time Out"}, ReadStep::BatchLost},
        {{.reply = "Error"}, ReadStep::BatchLost},
        {{.reply = "Time Out", .canSetBack = true, .secondTry = true}, ReadStep::BatchLost},
        {{.reply = "SE", .canSetBack = true, .secondTry = true}, ReadStep::BatchLost},
        // A second try that brings only what the kind holds is answered all the same.
        {{.reply = "OK", .canSetBack = true, .secondTry = true}, ReadStep::Take},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read.reply.toStdString() + (c.read.secondTry ? " second try" : "") +
                     (c.read.canSetBack ? "" : " no set back") + (c.read.stopping ? " stopping" : ""));
        EXPECT_EQ(nextStep(c.read), c.step);
    }
}

TEST(DownloadPieces, OnlyThe6610sSystemLogCannotBeSteppedBack) {
    for (const WindowProfile& p : windowProfiles()) {
        for (int k : p.coverage.download) {
            SCOPED_TRACE(p.model.toStdString() + " kind " + std::to_string(k));
            EXPECT_EQ(pointerMoves(p, k), !(p.model == "6610" && k == 3));
        }
    }
}

// A batch read again without a count, from where the pointer surely stands before the records
// held end: the records held tell how many of it the kind has already, where exactly one count
// in the range the step back allows agrees with them; where the pointer may stand further back
// than that, the reads on from there tell.
TEST(DownloadPieces, TheRecordsHeldTellWhereAStepBackLandedOrNothingIsGuessed) {
    const QStringList kept = storedRecords("k", 12); // k0 .. k11, the latest last
    const QStringList news = storedRecords("n", 20);
    const QString a = QStringLiteral("a,1");
    using Verdict = StreamOpening::Verdict;
    struct Case {
        const char* what;
        QStringList kept;
        qint64 lowest, highest; // the openings the step back allows
        QStringList read;       // the records read since the step back
        Verdict verdict;
        int held = 0;
    };
    const QList<Case> cases = {
        // One read lost from just behind the records held, then eleven records back.
        {"the lost read passed nothing", kept, 1, 11, kept.mid(1, 10), Verdict::Held, 11},
        {"it passed a whole batch", kept, 1, 11, kept.mid(11) + news.mid(0, 9), Verdict::Held, 1},
        {"it passed the store's last three", kept, 1, 11, kept.mid(4) + news.mid(0, 2), Verdict::Held, 8},
        {"a new record equal to the last one held", kept, 1, 11,
         QStringList{kept.last(), kept.last()} + news.mid(0, 8), Verdict::Held, 1},
        {"records still to be passed over before it", kept, 1, 12, kept.mid(0, 10), Verdict::Held, 12},
        // The step back stopped at the store's first record: the kind holds records 0 .. 4.
        {"the store's first record", kept.mid(0, 5), 1, 11, kept.mid(0, 5) + news.mid(0, 5), Verdict::Held,
         5},
        // Only the one record held can disagree: the records read are all older than it.
        {"only one record held", kept.mid(11), 1, 11, news.mid(0, 10), Verdict::Held, 11},
        // Two reads lost, the first read again after a step back: twenty-one records back.
        {"two reads lost, the store's last five passed", kept, 1, 21, kept.mid(7) + news.mid(0, 5),
         Verdict::Held, 5},
        // The pointer surely stood before the records held end: no step back, the range
        // is where it may stand.
        {"read again where it stood", kept, 4, 9, kept.mid(5, 7) + news.mid(0, 3), Verdict::Held, 7},
        // The pointer may stand further back than the records held reach: one read cannot tell
        // a place just behind them from places before them all; the next read can.
        {"a place behind them, or places before them all", kept, 1, 31, kept.mid(11) + news.mid(0, 9),
         Verdict::ReadOn},
        {"read on: behind them", kept, 1, 31, kept.mid(11) + news.mid(0, 19), Verdict::Held, 1},
        {"records before them all", kept, 1, 31, storedRecords("o", 10), Verdict::ReadOn},
        {"read on: they come", kept, 1, 31, storedRecords("o", 10).mid(2) + kept + news.mid(0, 10),
         Verdict::Held, 20},
        {"the store ended before them", kept, 1, 31, storedRecords("o", 5), Verdict::CannotTell},
        {"the kept records repeat", QStringList(12, a), 1, 11, QStringList(10, a), Verdict::CannotTell},
        {"a repeating pair", storedRecords("p", 2) + storedRecords("p", 2) + storedRecords("p", 2), 1, 11,
         storedRecords("p", 2) + storedRecords("p", 2), Verdict::CannotTell},
        {"nothing held", {}, 1, 11, news.mid(0, 10), Verdict::CannotTell},
        {"nothing read", kept, 1, 11, {}, Verdict::CannotTell},
        {"records that are not the kind's", kept, 1, 11, news.mid(0, 10), Verdict::CannotTell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // As the download reads: a read that brings less than a batch found the store's end.
        const StreamOpening opening = openingOfRecordsReadAgain(c.kept, c.lowest, c.highest, c.read,
                                                                c.read.size() % 10 != 0 || c.read.isEmpty());
        EXPECT_EQ(opening.verdict, c.verdict);
        if (c.verdict == Verdict::Held) {
            EXPECT_EQ(opening.held, c.held);
        }
    }
    // A grid row kept is as wide as its grid: its empty last cells are no difference.
    EXPECT_EQ(
        openingOfRecordsReadAgain({"k3,1,,", "k4,2,,"}, 1, 11, QStringList{"k4,2"} + news.mid(0, 9), false)
            .held,
        1);
    EXPECT_TRUE(agreesWithKept({"k3,1,,", "k4,2,,"}, 2, {"k3,1", "k4,2"}, 2));
    EXPECT_FALSE(agreesWithKept({"k3,1", "k4,2"}, 2, {"k3,1", "k5,2"}, 2));
    // Records older than those kept cannot disagree.
    EXPECT_TRUE(agreesWithKept({"k4,2"}, 3, {"o1", "o2", "k4,2"}, 3));
}

// ---------------------------------------------------------------------------------------
// Continue

TEST_F(DownloadTest, ContinueAppendsWithoutMovingThePointer) {
    const WindowProfile& p = profile("5120FRM");
    window.down << QStringLiteral("ID_FilterData");
    window.grid(0) << rowsOf(storedRecords("old", 5));
    link.then("EREG 38 1");
    scriptStore(link, storedRecords("new", 7), 4);

    const DownloadRun run = start(p, false);

    EXPECT_EQ(link.requests.first(), "EREG 38 1");
    EXPECT_FALSE(link.requests.contains("SSTO B"));
    EXPECT_EQ(window.records(0), rowsOf(storedRecords("old", 5) + storedRecords("new", 7)));
    EXPECT_EQ(run.kinds[0].recordsReceived, 7);
    EXPECT_EQ(run.kinds[0].recordRows, 12);
}

TEST_F(DownloadTest, ContinueOnA3310ReadsTheStoredVariablesAgain) {
    const WindowProfile& p = profile("3310");
    scriptRequests(link, kStoredVariables);
    scriptStore(link, storedRecords("m", 4), 5);
    start(p, false);
    EXPECT_EQ(link.requests, kStoredVariables + repeated(kAsto, 6));
}

// A Continue after a run that left the pointer elsewhere: where the records received are
// counted, the pointer is set to the store's first record and on by them; where an unanswered
// read may have passed a batch, the batch is read again a little more than a batch back and the
// records held tell how far; where nothing tells, the message list says so and nothing is read.
TEST_F(DownloadTest, AContinuePlacesThePointerWhereTheRecordsEndOrSaysItCannot) {
    const WindowProfile& p = profile("5125");
    const QStringList held = storedRecords("h", 20);
    const QStringList more = storedRecords("m", 5);
    using Span = StoreCursor::Span;
    struct Case {
        const char* what;
        StoreCursor cursor;
        QStringList sent;  // after the select, before the reads
        QStringList again; // what the read after a step back brings
        QStringList rest;  // what the reads after it bring
        bool read;         // false: the kind ends at once
    };
    const auto cursor = [&held](std::optional<Span> pointer, std::optional<qint64> count) {
        StoreCursor c;
        c.pointer = pointer;
        c.count = count;
        if (count)
            c.tail = held;
        return c;
    };
    // A count from an earlier run is found true first: one record short of it, the record
    // there is the last one received.
    const QStringList checked{"SSTO B", "SSTO 19", "ASTO 1 0"};
    const QList<Case> cases = {
        {"counted, aborted in a read", cursor(Span{0, 10}, 20), checked, {}, more, true},
        {"counted, not known", cursor(std::nullopt, 20), checked, {}, more, true},
        // After the step back the held records from h9 come, then the last held one once more
        // before the new ones.
        {"not counted, aborted in a read",
         cursor(Span{0, 10}, std::nullopt),
         {"SSTO -11"},
         held.mid(9, 10),
         held.mid(19) + more,
         true},
        // A refused step back left the pointer one record past those received.
        {"not counted, a record past those received",
         cursor(Span{1, 1}, std::nullopt),
         {"SSTO -2"},
         held.mid(19) + more,
         {},
         true},
        {"not counted, not known", cursor(std::nullopt, std::nullopt), {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window = RecordingHost();
        window.down = {QStringLiteral("ID_FilterData")};
        window.grid(0) << rowsOf(held);
        window.cursors.insert(0, c.cursor);
        link.requests.clear();
        link.then("EREG 31 0");
        for (const QString& request : c.sent) {
            ScriptedLink::Step step;
            step.request = request;
            if (request.startsWith("ASTO 1 "))
                step.records = held.mid(19);
            link.then(step);
        }
        if (!c.again.isEmpty()) {
            ScriptedLink::Step again;
            again.request = kAsto;
            again.records = c.again;
            link.then(again);
        }
        if (c.read)
            scriptStore(link, c.rest, 4);

        const DownloadRun run = start(p, false);

        ASSERT_EQ(run.kinds.size(), 1);
        EXPECT_EQ(window.records(0), rowsOf(c.read ? held + more : held));
        // A pointer not known is named; no line is at fault.
        EXPECT_EQ(run.kinds[0].end, c.read ? KindEnd::Completed : KindEnd::NotPlaced);
        const bool told =
            !window.posts.isEmpty() && window.posts.first().message.startsWith("Storage pointer not known");
        EXPECT_EQ(told, !c.read);
        EXPECT_EQ(window.cursors.value(0).pointer, c.read ? std::optional<Span>(Span{}) : std::nullopt);
    }
}

// A Continue after a run that lost a read begins by reading that batch again; this run's first
// read of it may be lost as any first read is, and is read again once more.
TEST_F(DownloadTest, AContinuesFirstReadOfALostBatchIsReadAgainOnceMore) {
    const WindowProfile& p = profile("5125");
    const QStringList held = storedRecords("h", 20);
    const QStringList more = storedRecords("m", 5);
    window.down = {QStringLiteral("ID_FilterData")};
    StoreCursor cursor;
    cursor.pointer = StoreCursor::Span{0, 10};
    cursor.tail = held;
    window.cursors.insert(0, cursor);
    // The first read again is lost and may have passed a batch: the pointer goes back ten more
    // and stops at the store's first record, so that all twenty records held come again.
    ScriptedLink::Step again;
    again.request = kAsto;
    again.records = held.mid(0, 10);
    link.then("EREG 31 0").then("SSTO -11").then(kAsto, "Time Out").then("SSTO -10").then(again);
    scriptStore(link, held.mid(10) + more, 4);

    const DownloadRun run = start(p, false);

    ASSERT_EQ(run.kinds.size(), 1);
    EXPECT_EQ(run.kinds[0].end, KindEnd::Completed);
    EXPECT_EQ(window.records(0), rowsOf(more));
    EXPECT_EQ(window.cursors.value(0).pointer, StoreCursor::Span{});
}

// After nights that lost reads the pointer may stand further back than the records kept reach:
// the step back brings only older records, and the run reads on until the kept ones come,
// passes over them and takes the new ones.
TEST_F(DownloadTest, AContinueReadsOnOverRecordsOlderThanThoseKept) {
    const WindowProfile& p = profile("5125");
    const QStringList older = storedRecords("o", 20);
    const QStringList held = storedRecords("h", 30);
    const QStringList more = storedRecords("m", 5);
    window.down = {QStringLiteral("ID_FilterData")};
    StoreCursor cursor;
    cursor.pointer = StoreCursor::Span{-31, 9};
    cursor.tail = held;
    window.cursors.insert(0, cursor);
    // The pointer stood at o19, 31 records before the end of those held; ten back it is at o9.
    link.then("EREG 31 0").then("SSTO -10");
    scriptStore(link, older.mid(9) + held + more, 4);

    const DownloadRun run = start(p, false);

    ASSERT_EQ(run.kinds.size(), 1);
    EXPECT_EQ(run.kinds[0].end, KindEnd::Completed);
    EXPECT_EQ(window.records(0), rowsOf(more));
    EXPECT_EQ(window.cursors.value(0).pointer, StoreCursor::Span{});
    EXPECT_EQ(window.cursors.value(0).tail, (held + more).mid(5));
}

// A Continue in a window that holds nothing, its first read lost: nothing can tell where the
// step back landed. The pointer is stepped back over what the read again brought, and where it
// may stand is kept for the next Continue, the store's first record included, where the step
// back stopped and the kind's records were to begin.
TEST_F(DownloadTest, NothingHeldCannotTellAndKeepsWhereThePointerMayStand) {
    const WindowProfile& p = profile("5125");
    window.down = {QStringLiteral("ID_FilterData")};
    ScriptedLink::Step again;
    again.request = kAsto;
    again.records = storedRecords("s", 10);
    link.then("EREG 31 0").then(kAsto, "Time Out").then("SSTO -11").then(again).then("SSTO -10");
    const DownloadRun run = start(p, false);
    ASSERT_EQ(run.kinds.size(), 1);
    EXPECT_EQ(run.kinds[0].end, KindEnd::NotPlaced);
    EXPECT_TRUE(run.kinds[0].notPlaced.startsWith("A read was lost and the records held cannot tell"));
    EXPECT_TRUE(window.records(0).isEmpty());
    EXPECT_TRUE(window.posts.first().message.startsWith("A read was lost and the records held cannot tell"));
    EXPECT_EQ(window.cursors.value(0).pointer, (StoreCursor::Span{-11, 0}));
}

// What the store book keeps of a kind, in memory: every write in order, the latest read back.
class RecordingShelf : public StoreCursorShelf {
public:
    QList<KeptState> writes;
    std::optional<StoreCursor> read(int) override {
        return writes.isEmpty() ? std::nullopt : std::optional<StoreCursor>(writes.last().cursor);
    }
    std::optional<Ticket> write(int, const KeptState& state) override {
        writes << state;
        return Ticket(writes.size());
    }
    std::optional<Ticket> forget(const std::optional<QList<int>>&) override {
        writes.clear();
        return std::nullopt;
    }
    bool writeNow(int key, const KeptState& state) override { return write(key, state).has_value(); }
    void whenKept(Ticket, std::function<void()> done) override { done(); }
};

StoreCursor spanOnly(qint64 least, qint64 most, bool cutOff = false) {
    StoreCursor cursor;
    cursor.pointer = StoreCursor::Span{least, most};
    cursor.cutOff = cutOff;
    return cursor;
}

// A Continue after a run that was cut off, or whose records reached no file, reads again from
// where that run's reads began, also where nothing of the kind was kept before it: an exact
// span is stepped back exactly; the records the run received and did not file tell where a
// read it was cut off in left the pointer, whether the instrument heard that read or not; a
// run cut off at its first read, nothing held, is read again from where its reads may have
// begun at the earliest. Every record from there comes once.
TEST_F(DownloadTest, AContinueAfterARunCutOffReadsFromWhereItsReadsBegan) {
    const WindowProfile& p = profile("5125");
    const QStringList night = storedRecords("n", 25);
    const QStringList older = storedRecords("o", 10);
    StoreCursor unfiled = spanOnly(10, 20, true);
    unfiled.unfiled = StoreCursor::Unfiled{10, night.mid(0, 10)};
    struct Case {
        const char* what;
        StoreCursor cursor;
        QString back;       // the step back before the reads
        QStringList before; // what the store holds from where the step back lands to the night's first
        QList<int> batches; // records each read brings from there on, before the empty ones
    };
    const QList<Case> cases = {
        {"kept by an earlier version, the kind's end before its save",
         spanOnly(12, 12),
         "SSTO -12",
         {},
         {10, 10, 5}},
        {"cut off between kinds", spanOnly(12, 12, true), "SSTO -12", {}, {10, 10, 5}},
        {"cut off at its first read, heard", spanOnly(0, 10, true), "SSTO -10", {}, {10, 10, 5}},
        {"cut off at a read that was heard", unfiled, "SSTO -20", {}, {10, 10, 5}},
        {"cut off at a read never heard", unfiled, "SSTO -20", older, {10, 10, 10, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window = RecordingHost();
        window.unattended = true;
        window.down = {QStringLiteral("ID_FilterData")};
        window.cursors.insert(0, c.cursor);
        link.requests.clear();
        link.then("EREG 31 0").then(c.back);
        const QStringList store = c.before + night;
        qsizetype at = 0;
        for (int n : c.batches) {
            ScriptedLink::Step read;
            read.request = kAsto;
            read.records = store.mid(at, n);
            link.then(read);
            at += n;
        }
        scriptStore(link, {}, 4);

        const DownloadRun run = start(p, false);

        ASSERT_EQ(run.kinds.size(), 1);
        EXPECT_EQ(run.kinds[0].end, KindEnd::Completed);
        EXPECT_EQ(window.records(0), rowsOf(night));
        EXPECT_TRUE(window.posts.isEmpty()) << window.posts.first().message.toStdString();
        // Where the files end stays where the cut run began, the night's records not filed yet.
        const StoreCursor kept = window.cursors.kept(0);
        EXPECT_EQ(kept.pointer, (StoreCursor::Span{25, 25}));
        EXPECT_EQ(kept.unfiled, (StoreCursor::Unfiled{25, night}));
        EXPECT_FALSE(kept.cutOff);
    }
}

// Where the records held cannot tell where a run that was cut off left the pointer, the kind says
// that the download was cut off, and where the pointer may stand stays as it was found: the next
// Continue steps back no further, reads the same records again and says the same.
TEST_F(DownloadTest, ARunCutOffThatCannotBePlacedIsNotSteppedBackFurtherTheNextTime) {
    const WindowProfile& p = profile("5125");
    const QStringList same(12, QStringLiteral("a,1,x"));
    window.cursors.insert(0, spanOnly(0, 10, true));
    QList<std::optional<StoreCursor::Span>> kept;
    for (const char* back : {"SSTO -11", ""}) {
        SCOPED_TRACE(back);
        const StoreCursors cursors = window.cursors;
        window = RecordingHost();
        window.cursors = cursors;
        window.unattended = true;
        window.down = {QStringLiteral("ID_FilterData")};
        window.grid(0) << rowsOf(same);
        link.requests.clear();
        link.then("EREG 31 0");
        if (*back)
            link.then(back);
        ScriptedLink::Step again;
        again.request = kAsto;
        again.records = same.mid(0, 10);
        link.then(again).then("SSTO -10");

        const DownloadRun run = start(p, false);

        ASSERT_EQ(run.kinds.size(), 1);
        EXPECT_EQ(run.kinds[0].end, KindEnd::NotPlaced);
        EXPECT_EQ(run.kinds[0].notPlaced,
                  "A download was cut off and the records held cannot tell where it ended: press Start to "
                  "download again ");
        EXPECT_EQ(window.records(0), rowsOf(same));
        EXPECT_TRUE(window.cursors.kept(0).cutOff);
        kept << window.cursors.kept(0).pointer;
    }
    EXPECT_EQ(kept, (QList<std::optional<StoreCursor::Span>>{StoreCursor::Span{-11, -1},
                                                             StoreCursor::Span{-11, -1}}));
}

// Where a span holds the pointer and nothing can tell where in it (no record held, none
// received and not filed, no run cut off), a Continue says so and moves nothing: the span
// does not widen from one Continue to the next.
TEST_F(DownloadTest, AContinueThatNothingCanPlaceMovesNothing) {
    const WindowProfile& p = profile("5125");
    window.down = {QStringLiteral("ID_FilterData")};
    window.cursors.insert(0, spanOnly(-11, 10));
    link.then("EREG 31 0");
    const DownloadRun run = start(p, false);
    ASSERT_EQ(run.kinds.size(), 1);
    EXPECT_EQ(run.kinds[0].end, KindEnd::NotPlaced);
    EXPECT_TRUE(run.kinds[0].notPlaced.startsWith("A read was lost and the records held cannot tell"));
    EXPECT_EQ(window.cursors.value(0).pointer, (StoreCursor::Span{-11, 10}));
}

// An unattended run keeps, ahead of every read, where the read may leave the pointer counted from
// the records in files, marked as cut off until the run keeps where it ended, and the records it
// received beyond the files: a night cut off anywhere before its save can be placed by them.
TEST_F(DownloadTest, AnUnattendedRunKeepsAheadWhatItReceivedBeyondTheFiles) {
    const WindowProfile& p = profile("5125");
    const QStringList records = storedRecords("r", 15);
    auto shelf = std::make_shared<RecordingShelf>();
    window.cursors.setShelf(shelf);
    window.unattended = true;
    window.down = {QStringLiteral("ID_FilterData")};
    link.then("EREG 31 0");
    scriptStore(link, records, 4);

    start(p, false);

    QList<StoreCursor> ahead;
    for (const KeptState& state : shelf->writes)
        ahead << state.cursor;
    StoreCursor second = spanOnly(10, 20, true);
    second.unfiled = StoreCursor::Unfiled{10, records.mid(0, 10)};
    StoreCursor third = spanOnly(15, 25, true);
    third.unfiled = StoreCursor::Unfiled{15, records};
    StoreCursor end = spanOnly(15, 15);
    end.unfiled = third.unfiled;
    EXPECT_EQ(ahead, (QList<StoreCursor>{spanOnly(0, 10, true), second, third, end}));
}

// Reads again that bring only records the kind holds, three times running, end the kind with
// its time-out texts: a line that loses every other reply never steps back and forth for ever.
TEST_F(DownloadTest, ReadsAgainThatBringNothingNewEndTheKind) {
    const WindowProfile& p = profile("5125");
    const QStringList held = storedRecords("h", 30);
    window.down = {QStringLiteral("ID_FilterData")};
    window.grid(0) << rowsOf(held);
    link.then("EREG 31 0");
    // Each lost read passed nothing. The first step back goes eleven records back, the others
    // ten: the read again leaves one record held still to be passed over, so each lands on
    // the same record.
    for (const char* back : {"SSTO -11", "SSTO -10", "SSTO -10"}) {
        link.then(kAsto, "Time Out").then(back);
        ScriptedLink::Step again;
        again.request = kAsto;
        again.records = held.mid(19, 10);
        link.then(again);
    }
    const DownloadRun run = start(p, false);
    ASSERT_EQ(run.kinds.size(), 1);
    EXPECT_EQ(run.kinds[0].end, KindEnd::TimedOut);
    EXPECT_TRUE(run.kinds[0].batchLost);
    EXPECT_EQ(window.records(0), rowsOf(held));
}

// The rewind of a Start must be answered: tried once more, then the kind ends with its
// time-out texts, its grid as it was.
TEST_F(DownloadTest, ARewindNotAnsweredLeavesTheGridAsItWas) {
    const WindowProfile& p = profile("6630");
    window.down = {QStringLiteral("ID_SetPoint")};
    window.grid(0) << rowsOf(storedRecords("old", 3));
    link.then("EREG 32 0").then("SSTO B", "Time Out").then("SSTO B", "SE");
    const DownloadRun run = start(p);
    ASSERT_EQ(run.kinds.size(), 1);
    EXPECT_EQ(run.kinds[0].end, KindEnd::TimedOut);
    EXPECT_TRUE(run.kinds[0].batchLost);
    EXPECT_EQ(window.records(0), rowsOf(storedRecords("old", 3)));
    EXPECT_EQ(run.kinds[0].recordRows, 3);
    EXPECT_FALSE(window.progressShown);
}

// ---------------------------------------------------------------------------------------
// The store select

struct SelectCase {
    const char* model;
    QString reply;
    QString message; // empty: the kind is read
};

void PrintTo(const SelectCase& c, std::ostream* out) {
    *out << c.model << " " << c.reply.toStdString();
}

class StoreSelect : public DownloadTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(StoreSelect, RefusedSelectsStopTheRunWithTheModelsText) {
    const SelectCase& c = GetParam();
    const WindowProfile& p = profile(c.model);
    window.down << QStringLiteral("ID_All");
    const QString first = QStringLiteral("EREG %1 %2").arg(p.storageKindPrc).arg(*StorageKindValue(p, 0));
    link.then(first, c.reply);
    if (c.message.isEmpty()) {
        link.then("SSTO B");
        scriptStore(link, storedRecords("r", 3), 4);
        window.down = {p.kinds[0].kindTool};
    }

    const DownloadRun run = start(p);

    if (c.message.isEmpty()) {
        EXPECT_FALSE(run.selectStop);
        EXPECT_EQ(run.kinds.size(), 1);
        EXPECT_TRUE(window.posts.isEmpty());
    } else {
        EXPECT_EQ(link.requests, QStringList{first}); // no further kind is read
        EXPECT_EQ(run.selectStop, c.message);
        ASSERT_EQ(window.posts.size(), 1);
        EXPECT_EQ(window.posts[0].message, c.message);
        EXPECT_TRUE(window.posts[0].beep);
        EXPECT_TRUE(window.finished.isEmpty()); // no report
    }
    EXPECT_TRUE(window.restored());
}

INSTANTIATE_TEST_SUITE_P(Models, StoreSelect,
                         ::testing::Values(SelectCase{"5120FRM", "Time Out", "Communication Port Timed Out "},
                                           SelectCase{"5120HUB", "SE", "Communication Error "},
                                           SelectCase{"5120D", "Error", "Communication Error "},
                                           SelectCase{"5110", "Time Out", "Communication Port has timed out"},
                                           SelectCase{"5110", "SE", ""},
                                           SelectCase{"5125", "Time Out", "Communication Port has timed out"},
                                           SelectCase{"5125", "Error", ""},
                                           SelectCase{"5130", "SE", "Communication Error "},
                                           SelectCase{"6630", "Time Out", "Communication Port Time out "},
                                           SelectCase{"6630", "Error", "Communication Error "},
                                           SelectCase{"6630", "SE", ""},
                                           SelectCase{"6610", "Time Out", "Communication Port has timed out"},
                                           SelectCase{"6650", "Time Out", "Communication Port has timed out"},
                                           SelectCase{"6650", "SE", ""}),
                         [](const auto& info) {
                             QString reply = info.param.reply;
                             return std::string(info.param.model) + "_" + reply.remove(' ').toStdString();
                         });

TEST_F(DownloadTest, ARefusedSecondSelectKeepsTheFirstKind) {
    const WindowProfile& p = profile("5120FRM");
    window.down << QStringLiteral("ID_All");
    link.then("EREG 38 1").then("SSTO B");
    scriptStore(link, storedRecords("f", 5), 4);
    link.then("EREG 38 2", "Time Out");
    const DownloadRun run = start(p);
    EXPECT_EQ(run.kinds.size(), 1);
    EXPECT_EQ(window.finished.size(), 1);
    EXPECT_EQ(window.records(0).size(), 5);
    EXPECT_EQ(run.selectStop, "Communication Port Timed Out ");
}

// ---------------------------------------------------------------------------------------
// Abort, the line watch, failures

TEST_F(DownloadTest, AnAbortDuringTheSelectEndsTheRunWithoutReportOrMessage) {
    const WindowProfile& p = profile("6630");
    window.down << QStringLiteral("ID_All");
    ScriptedLink::Step select;
    select.request = "EREG 32 0";
    select.duringWait = [this] { AbortDownload(window, queue); };
    link.then(select);

    const DownloadRun run = start(p);

    EXPECT_EQ(link.requests, QStringList{"EREG 32 0"});
    EXPECT_TRUE(run.kinds.isEmpty());
    EXPECT_TRUE(window.finished.isEmpty());
    EXPECT_TRUE(window.posts.isEmpty());
    EXPECT_TRUE(window.restored());
}

// Abort ends the read in flight at once: its records never come, nothing more is sent, and a
// Continue afterwards puts the pointer back where the kind's reads end before it reads on,
// once the count of an earlier run is found true: the record one short of it is the last one
// received.
TEST_F(DownloadTest, AnAbortEndsTheReadInFlightAndAContinueReadsOnFromWhereTheRecordsEnd) {
    const WindowProfile& p = profile("5120FRM");
    window.down << QStringLiteral("ID_All");
    link.then("EREG 38 1").then("SSTO B");
    ScriptedLink::Step first;
    first.request = kAsto;
    first.records = storedRecords("a", 10);
    ScriptedLink::Step awaited = first;
    awaited.records = storedRecords("b", 10);
    // The window is still locked while the read waits; the operator presses Abort.
    bool lockedDuringRead = false;
    awaited.duringWait = [&] {
        lockedDuringRead = !window.mainTabEnabled[1] && !window.mainTabEnabled[3] &&
                           !window.mainTabEnabled.contains(4) && window.subTabEnabled[0] &&
                           !window.subTabEnabled[1] && !window.subTabEnabled[4] &&
                           window.toolEnabled["ID_Abort"] && !window.toolEnabled["ID_Copy"];
        AbortDownload(window, queue);
    };
    link.then(first).then(awaited);

    const DownloadRun run = start(p);

    EXPECT_TRUE(lockedDuringRead);
    ASSERT_EQ(run.kinds.size(), 1);
    EXPECT_EQ(run.kinds[0].end, KindEnd::Aborted);
    EXPECT_EQ(run.kinds[0].recordsReceived, 10);
    EXPECT_EQ(window.records(0), rowsOf(storedRecords("a", 10)));
    EXPECT_EQ(link.requests, (QStringList{"EREG 38 1", "SSTO B", kAsto, kAsto}));
    EXPECT_TRUE(window.posts.isEmpty()); // the abort text is the report's, without a beep
    EXPECT_TRUE(window.restored());

    link.requests.clear();
    window.down = {QStringLiteral("ID_FilterData")};
    ScriptedLink::Step last;
    last.request = "ASTO 1 0";
    last.records = storedRecords("a", 10).mid(9);
    link.then("EREG 38 1").then("SSTO B").then("SSTO 9").then(last);
    scriptStore(link, storedRecords("b", 10), 4);
    const DownloadRun continued = start(p, false);
    EXPECT_EQ(continued.kinds[0].end, KindEnd::Completed);
    EXPECT_EQ(window.records(0), rowsOf(storedRecords("a", 10) + storedRecords("b", 10)));
}

TEST_F(DownloadTest, The6650HidesItsProgressWindowAfterEveryKind) {
    const WindowProfile& p = profile("6650");
    window.down << QStringLiteral("ID_CycleData") << QStringLiteral("ID_AuditData");
    bool hiddenAtNextKind = false;
    link.then("EREG 127 0").then("SSTO B");
    scriptStore(link, storedRecords("c", 3), 4);
    ScriptedLink::Step select;
    select.request = "EREG 127 3";
    select.duringWait = [&] { hiddenAtNextKind = !window.progressShown; };
    link.then(select).then("SSTO B");
    scriptStore(link, storedRecords("a", 3), 4);

    start(p);

    EXPECT_TRUE(hiddenAtNextKind);
    EXPECT_EQ(window.progressShows, 2);
}

TEST_F(DownloadTest, An3315EndsAfterThePassInWhichTheOperatorAbortsOrTheLineWatchGivesUp) {
    const WindowProfile& p = profile("3315");
    struct Case {
        const char* what;
        std::function<void(RecordingHost&)> duringSecondRead;
        KindEnd end;
        bool reconnectsEnded;
        int received; // an abort ends the second read before its records come
    };
    const QList<Case> cases = {
        {"abort", [this](RecordingHost& w) { AbortDownload(w, queue); }, KindEnd::Aborted, false, 10},
        {"third re-open", [](RecordingHost& w) { w.reconnects = 3; }, KindEnd::TimedOut, true, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window = RecordingHost();
        link.requests.clear();
        link.then("SSTO B");
        ScriptedLink::Step read;
        read.request = kAsto;
        read.records = storedRecords("a", 10);
        link.then(read);
        read.duringWait = [&] { c.duringSecondRead(window); };
        link.then(read);

        const DownloadRun run = start(p);

        ASSERT_EQ(run.kinds.size(), 1);
        EXPECT_EQ(run.kinds[0].end, c.end);
        EXPECT_EQ(run.kinds[0].reconnectsEnded, c.reconnectsEnded);
        EXPECT_EQ(run.kinds[0].recordsReceived, c.received);
        EXPECT_EQ(run.kinds[0].passes, 2);
        EXPECT_TRUE(window.posts.isEmpty());
        EXPECT_TRUE(window.restored());
    }
}

TEST_F(DownloadTest, The3350IgnoresTheLineWatch) {
    const WindowProfile& p = profile("3350");
    window.reconnects = 5;
    scriptRequests(link, kRewind3310);
    scriptStore(link, storedRecords("a", 10), 5);
    const DownloadRun run = start(p);
    EXPECT_EQ(run.kinds[0].end, KindEnd::Completed);
}

TEST_F(DownloadTest, AFailureInsideTheDownloadIsPostedLoggedWhenUnattendedAndEndsIt) {
    for (bool unattended : {false, true}) {
        SCOPED_TRACE(unattended);
        RecordingHost fresh;
        window = fresh;
        window.unattended = unattended;
        const WindowProfile& p = profile("5125");
        window.down << QStringLiteral("ID_All");
        window.onFinishKind = [](const KindOutcome&) { throw std::runtime_error("Disk full"); };
        link.then("EREG 31 0").then("SSTO B");
        scriptStore(link, storedRecords("f", 3), 4);

        const DownloadRun run = start(p);

        EXPECT_EQ(run.failure, "Disk full");
        ASSERT_EQ(window.posts.size(), 1);
        EXPECT_EQ(window.posts[0].message, "Disk full ");
        EXPECT_TRUE(window.posts[0].beep);
        EXPECT_EQ(window.logged, unattended ? QStringList{"Disk full"} : QStringList());
        EXPECT_TRUE(window.restored());
        EXPECT_EQ(window.progressReleases, 1);
        EXPECT_EQ(link.requests.count(), 7); // kind 1 is not read
        link.requests.clear();
    }
}

// A reason found while a lost batch's pointer is placed again is posted, and where the kind's
// report block gives another (the first reason the batch was lost for), an unattended run logs
// it as well: the log names every reason the message list gives.
TEST_F(DownloadTest, AReasonFoundWhileALostBatchIsPlacedAgainIsLoggedWhenUnattended) {
    const QStringList held = storedRecords("h", 20);
    const QString heldChanged =
        QStringLiteral("Stored records changed during the download: press Start to download again ");
    const QString changedSince =
        QStringLiteral("Stored records changed since the last download: press Start to download again ");
    for (bool unattended : {false, true}) {
        SCOPED_TRACE(unattended);
        window = RecordingHost();
        window.unattended = unattended;
        window.down = {QStringLiteral("ID_FilterData")};
        // Counted by an earlier run, two of the records held still to be passed over.
        StoreCursor cursor;
        cursor.pointer = StoreCursor::Span{-2, -2};
        cursor.count = 20;
        cursor.tail = held;
        window.cursors.insert(0, cursor);
        link.requests.clear();
        ScriptedLink::Step other;
        other.request = kAsto;
        other.records = storedRecords("x", 10);
        ScriptedLink::Step last;
        last.request = QStringLiteral("ASTO 1 0");
        last.records = storedRecords("y", 1);
        link.then("EREG 31 0").then(other).then("SSTO B").then("SSTO 19").then(last);

        const DownloadRun run = start(profile("5125"), false);

        ASSERT_EQ(run.kinds.size(), 1);
        EXPECT_EQ(run.kinds[0].end, KindEnd::NotPlaced);
        EXPECT_EQ(run.kinds[0].notPlaced, heldChanged);
        ASSERT_EQ(window.posts.size(), 2);
        EXPECT_EQ(window.posts[0].message, heldChanged);
        EXPECT_EQ(window.posts[1].message, changedSince);
        EXPECT_EQ(window.logged, unattended ? QStringList{changedSince.trimmed()} : QStringList());
        EXPECT_FALSE(window.cursors.value(0).pointer);
    }
}

// A failure while a kind's records go into the grid ends the run (and says so); where its reads
// left the pointer is kept all the same: right behind the records received, the batch whose
// rows failed included, so that a Continue reads on after it.
TEST_F(DownloadTest, AFailureAmidAKindKeepsWhereItsReadsLeftThePointer) {
    const WindowProfile& p = profile("5125");
    window.down << QStringLiteral("ID_FilterData");
    int rows = 0;
    window.onRow = [&rows](int, const QStringList&) {
        if (++rows == 15)
            throw std::runtime_error("Grid full");
    };
    link.then("EREG 31 0").then("SSTO B");
    scriptStore(link, storedRecords("f", 20), 0);

    const DownloadRun run = start(p);

    EXPECT_EQ(run.failure, "Grid full");
    const StoreCursor kept = window.cursors.value(0);
    EXPECT_EQ(kept.pointer, StoreCursor::Span{});
    EXPECT_EQ(kept.count, 20);
    EXPECT_EQ(kept.tail, storedRecords("f", 20));
}

TEST_F(DownloadTest, AFailingWindowStepStillLeavesTheWindowIdle) {
    struct FailingProgress : RecordingHost {
        void release() override { throw std::runtime_error("gone"); }
    } broken;
    broken.idle = true;
    const WindowProfile* p = windowProfile("3315");
    link.then("SSTO B").then(kAsto);
    run(*p, broken.host());
    EXPECT_TRUE(broken.restored());
}

// ---------------------------------------------------------------------------------------
// The pure pieces

TEST(DownloadPieces, TheLastElementOfTheRecordArrayIsNoRecord) {
    EXPECT_EQ(recordsOfReply(QStringList{"a,b", "c", ""}), (QStringList{"a,b", "c"}));
    EXPECT_TRUE(recordsOfReply(QStringList{""}).isEmpty());
    EXPECT_TRUE(recordsOfReply(QStringList()).isEmpty());
    EXPECT_TRUE(recordsOfReply(QVariant()).isEmpty());
}

TEST(DownloadPieces, ProductiveReads) {
    const QStringList some = {"r"};
    EXPECT_TRUE(isProductiveRead("OK", some));
    EXPECT_TRUE(isProductiveRead("SE", some));
    EXPECT_FALSE(isProductiveRead("Time Out", some));
    for (const char* reply : {"OK", "SE", "Error", "Time Out"})
        EXPECT_FALSE(isProductiveRead(reply, {}));
}

TEST(DownloadPieces, KindEndsAreJudgedInTheReportsOrder) {
    EXPECT_EQ(kindEnd(true, "Error", true, true, true), KindEnd::Aborted);
    EXPECT_EQ(kindEnd(false, "Error", false, false, true), KindEnd::TimedOut);
    EXPECT_EQ(kindEnd(false, "SE", true, true, false), KindEnd::Error);
    EXPECT_EQ(kindEnd(false, "Time Out", false, true, false), KindEnd::TimedOut);
    EXPECT_EQ(kindEnd(false, "OK", true, false, false), KindEnd::TimedOut);
    EXPECT_EQ(kindEnd(false, "OK", false, true, false), KindEnd::StoreEmpty);
    EXPECT_EQ(kindEnd(false, "OK", false, false, false), KindEnd::Completed);
    // A pointer that could not be placed ends the kind short, whatever the last reply said.
    EXPECT_EQ(kindEnd(true, "Time Out", false, false, true, true), KindEnd::Aborted);
    EXPECT_EQ(kindEnd(false, "Time Out", false, false, true, true), KindEnd::NotPlaced);
    EXPECT_EQ(kindEnd(false, "OK", false, false, true, true), KindEnd::NotPlaced);
}

TEST(DownloadPieces, EveryDownloadPolicyEndsItsLoops) {
    for (const WindowProfile& p : windowProfiles()) {
        SCOPED_TRACE(p.model.toStdString());
        EXPECT_GE(p.download.emptyPollLimit, 0);
        EXPECT_GE(p.download.emptyPollLimitModem, p.download.emptyPollLimit);
        // A window with several stores selects them; one with one store has no select stops.
        EXPECT_EQ(p.storageKindPrc >= 0, !p.coverage.downloadShownSubTab);
        if (p.coverage.downloadShownSubTab) {
            EXPECT_TRUE(p.download.selectStops.isEmpty());
        }
    }
}

} // namespace
