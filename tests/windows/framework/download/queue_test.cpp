// The download as a job of a real window's request queue, on a scripted instrument: pressed
// while another request of the window waits, pressed again after ID_Abort while the aborted
// run still ends, and the window going away in the middle of a run.
#include "../display/displayfixture.h"
#include "support/downloadlogtext.h"
#include "support/taskrun.h"

#include "platform/grid/recordgrid.h"
#include "platform/programfolder.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/vqsondex.h"
#include "windows/framework/profile/downloadlog.h"
#include "windows/framework/requests/requestqueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTabWidget>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::ScriptedLink;
using talvex::testing::storedRecords;

namespace {

const QString kAsto = QStringLiteral("ASTO 10 0");
const QString kSelectFilters = QStringLiteral("EREG 31 0");

ScriptedLink::Step read(const QStringList& records) {
    ScriptedLink::Step step;
    step.request = kAsto;
    step.records = records;
    return step;
}

// The reads of a kind from its rewound store: its records ten at a time, then the four
// empty reads that end the kind. Returns the requests the reads make.
QStringList scriptReads(ScriptedLink& link, const QStringList& records) {
    QStringList requests;
    for (qsizetype i = 0; i < records.size(); i += 10) {
        link.then(read(records.mid(i, 10)));
        requests << kAsto;
    }
    for (int i = 0; i < 4; ++i) {
        link.then(kAsto);
        requests << kAsto;
    }
    return requests;
}

// One register read awaited in the window's queue: another procedure of the window.
Task<void> readRegister(RequestQueue& requests, int prc) {
    const sondex::Request read{sondex::akAREG, prc, {}};
    co_await requests.request(read);
}

class DownloadJob : public talvex::testing::ModelWindowTest {
protected:
    void SetUp() override {
        ModelWindowTest::SetUp();
        QFile::remove(platform::programFile(kDownloadLogName));
        open("5125");
        window->setCaption(QStringLiteral("Roof 5125"));
        // The filter data only: one store, selected by EREG 31 0.
        press("ID_FilterData");
    }
    void press(const char* id) { ASSERT_TRUE(window->pressTool(QString::fromLatin1(id))) << id; }
    QList<QStringList> rows() {
        QList<QStringList> cells;
        const platform::RecordGrid& grid = *window->G1(0);
        for (int r = 1; r < grid.Rows(); ++r) {
            QStringList row;
            for (int c = 0; c < 3; ++c)
                row << grid.TextMatrix(r, c);
            cells << row;
        }
        return cells;
    }
    static QList<QStringList> rowsOf(const QStringList& records) {
        QList<QStringList> cells;
        for (const QString& record : records)
            cells << record.split(u',');
        return cells;
    }
    void expectScriptUsed() {
        EXPECT_TRUE(link->unexpected.isEmpty()) << link->unexpected.join(" | ").toStdString();
        EXPECT_EQ(link->pendingSteps(), 0);
        EXPECT_EQ(link->overlappingStarts, 0);
    }
};

TEST_F(DownloadJob, PressedWhileAnotherRequestWaitsItStartsAfterItAndReadsEverything) {
    const QStringList records = storedRecords("f", 25);
    ScriptedLink::Step other = talvex::testing::registerRead(5, 1);
    QStringList sentDuringWait;
    other.duringWait = [&] {
        press("ID_Start");
        sentDuringWait = link->requests;
    };
    link->then(other).then(kSelectFilters).then("SSTO B");
    const QStringList reads = scriptReads(*link, records);
    window->requests().submit(QStringLiteral("registers"), RequestQueue::JobKind::Command,
                              [this] { return readRegister(window->requests(), 5); });

    ASSERT_TRUE(talvex::testing::waitForToolWork(*window));

    EXPECT_EQ(sentDuringWait, QStringList{"AREG 5"});
    EXPECT_EQ(link->requests, QStringList({"AREG 5", kSelectFilters, "SSTO B"}) + reads);
    expectScriptUsed();
    EXPECT_EQ(rows(), rowsOf(records));
    EXPECT_TRUE(window->DownloadIdle);
    EXPECT_EQ(talvex::testing::logWithoutTimes(),
              talvex::testing::logBlock("Roof 5125", {"Downloaded 25 records", "Download completed"}));
}

// ID_Abort pressed while a read waits, and ID_Start right after it: the aborted run ends at
// once without the read's records and reports the kind; the new run starts after it.
TEST_F(DownloadJob, StartAfterAbortRunsOnceTheAbortedRunHasEndedAndReported) {
    const QStringList first = storedRecords("a", 20);
    const QStringList again = storedRecords("b", 25);
    ScriptedLink::Step awaited = read(first.mid(10));
    int sentAtPress = -1;
    awaited.duringWait = [&] {
        press("ID_Abort");
        press("ID_Start");
        press("ID_Start"); // a second press while it waits adds nothing
        sentAtPress = int(link->requests.size());
    };
    link->then(kSelectFilters).then("SSTO B").then(read(first.mid(0, 10))).then(awaited);

    // What the new run finds when it selects its store.
    struct {
        QByteArray log;
        QList<QStringList> rows;
        bool idle = true;
    } atSecondSelect;
    ScriptedLink::Step select;
    select.request = kSelectFilters;
    select.duringWait = [&] {
        atSecondSelect.log = talvex::testing::logWithoutTimes();
        atSecondSelect.rows = rows();
        atSecondSelect.idle = window->DownloadIdle;
    };
    link->then(select).then("SSTO B");
    const QStringList reads = scriptReads(*link, again);

    press("ID_Start");
    ASSERT_TRUE(talvex::testing::waitForToolWork(*window));

    EXPECT_EQ(sentAtPress, 5); // the new run's select: the aborted one had ended
    EXPECT_EQ(link->requests,
              QStringList({kSelectFilters, "SSTO B", kAsto, kAsto, kSelectFilters, "SSTO B"}) + reads);
    expectScriptUsed();
    const QByteArray aborted =
        talvex::testing::logBlock("Roof 5125", {"Downloaded 10 records", "Download aborted by user"});
    EXPECT_EQ(atSecondSelect.log, aborted);
    EXPECT_EQ(atSecondSelect.rows, rowsOf(first.mid(0, 10)));
    EXPECT_FALSE(atSecondSelect.idle);
    EXPECT_EQ(rows(), rowsOf(again));
    EXPECT_EQ(talvex::testing::logWithoutTimes(),
              aborted +
                  talvex::testing::logBlock("Roof 5125", {"Downloaded 25 records", "Download completed"}));
    EXPECT_TRUE(window->DownloadIdle);
}

// A window destroyed while a read waits (the program ends): the run ends at that await and
// touches nothing of the window (the sanitizers watch); nothing more reaches the line (the
// simulator's test shows it on the wire).
TEST_F(DownloadJob, AWindowDestroyedDuringARunEndsItAtTheAwaitedRead) {
    link->then(kSelectFilters)
        .then("SSTO B")
        .then(read(storedRecords("a", 10)))
        .then(read(storedRecords("a", 10)));
    scriptReads(*link, {});
    press("ID_Start");
    ASSERT_TRUE(talvex::testing::waitUntil([&] { return link->requests.size() == 4; }, 30000));
    QPointer<QWidget> progress = window->findChild<QWidget*>(QStringLiteral("frmProgress"));
    window.reset();
    link = nullptr;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(progress.isNull());
}

// The line lost while a read waits: the run ends there, sends nothing more, and leaves the
// window idle (it can close, and download again).
TEST_F(DownloadJob, ALostLineEndsTheRunAtTheAwaitedReadAndLeavesTheWindowIdle) {
    link->then(kSelectFilters).then("SSTO B").then(read(storedRecords("a", 10)));
    ScriptedLink::Step awaited = read(storedRecords("a", 10));
    awaited.duringWait = [&] { window->requests().lineLost(); };
    link->then(awaited);
    press("ID_Start");
    ASSERT_TRUE(talvex::testing::waitForToolWork(*window));
    EXPECT_EQ(link->requests, QStringList({kSelectFilters, "SSTO B", kAsto, kAsto}));
    EXPECT_TRUE(window->DownloadIdle);
    EXPECT_TRUE(window->SSTab1()->isTabEnabled(1));
    EXPECT_FALSE(window->ATB1()->tool(QStringLiteral("ID_Abort"))->enabled());
    EXPECT_EQ(rows(), rowsOf(storedRecords("a", 10)));
}

// Unattended, the download log names every reason the message list gives. Held records a read
// passed over were not the kind's, and placing the pointer again by the count an earlier run kept
// finds the store changed since: the kind's block gives the first reason, and the log names the
// second beside it.
TEST_F(DownloadJob, AnUnattendedLogNamesAReasonFoundWhileALostBatchIsPlacedAgain) {
    main.scheduled = true;
    StoreCursor kept;
    kept.pointer = StoreCursor::Span{-2, -2};
    kept.count = 20;
    kept.tail = storedRecords("h", 20);
    window->state().storeCursors.insert(0, kept);
    ScriptedLink::Step last;
    last.request = QStringLiteral("ASTO 1 0");
    last.records = storedRecords("y", 1);
    link->then(kSelectFilters).then(read(storedRecords("x", 10))).then("SSTO B").then("SSTO 19").then(last);

    // As the scheduler leaves the window before its Continue.
    press("ID_Clear");
    press("ID_Continue");
    ASSERT_TRUE(talvex::testing::waitForToolWork(*window));

    expectScriptUsed();
    const QString changedSince =
        QStringLiteral("Stored records changed since the last download: press Start to download again");
    const QString heldChanged =
        QStringLiteral("Stored records changed during the download: press Start to download again");
    EXPECT_EQ(talvex::testing::logWithoutTimes(),
              talvex::testing::logBlock("Roof 5125", {changedSince}) +
                  talvex::testing::logBlock("Roof 5125", {"Downloaded 0 records", heldChanged}));
    const QString messages = window->messageList().join(QLatin1Char('|'));
    EXPECT_TRUE(messages.contains(changedSince)) << messages.toStdString();
    EXPECT_TRUE(messages.contains(heldChanged)) << messages.toStdString();
    EXPECT_TRUE(rows().isEmpty());
}

} // namespace
