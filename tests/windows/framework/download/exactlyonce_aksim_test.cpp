// Every record exactly once, or the failure named, where a lost read meets what else an
// operator does and what a store holds: a Continue after a failed Start (in the same window or
// the next one), records that really repeat, a syntax error of another station, a rewind the
// instrument never heard, an Abort on a noisy line, and a line lost during the pause an
// instrument needs after its rewind. Each case checks the grid, the saved file, the count, the
// message list and the report block.
#include "onthewire.h"

#include "platform/toolbar/toolbarhost.h"
#include "protocol/akenums.h"
#include "protocol/replywords.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace talvex;
using namespace talvex::windows;
using namespace talvex::testing;

namespace {

class ExactlyOnce : public DownloadOnTheWire, public ::testing::WithParamInterface<ModelCase> {
protected:
    QString model() const { return QString::fromLatin1(GetParam().model); }
    const QList<QByteArray> stored = generatedRecords(25);
};

// A Start whose second read and its second try go unanswered keeps the first batch and names
// the failure. A Continue then brings exactly the records the grid lacks, also those stored
// meanwhile; a new window's Continue brings exactly those the first window's file lacks.
TEST_P(ExactlyOnce, ContinueAfterAFailedStart) {
    struct Case {
        const char* what;
        int storedMeanwhile;
        bool newWindow;
    };
    const QList<Case> cases = {
        {"the same window", 0, false},
        {"the same window, five records stored meanwhile", 5, false},
        {"the next window", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(model(), stored);
        if (HasFatalFailure())
            return;
        faultOnRead(2, unansweredFault(), 2);
        downloadAndSave();
        expectOutcome(stored, false);
        ASSERT_EQ(gridRecords(), 10);

        QList<QByteArray> all = stored;
        if (c.storedMeanwhile > 0) {
            const QList<QByteArray> more = generatedRecords(c.storedMeanwhile, int(stored.size()));
            ASSERT_TRUE(sim->appendRecords(store, more));
            all += more;
        }
        QList<QByteArray> expected = all;
        if (c.newWindow) {
            openWindow();
            if (HasFatalFailure())
                return;
            expected = all.mid(10);
        }
        const QByteArray logged = logWithoutTimes();
        downloadAndSave("ID_Continue");
        expectOutcome(expected, true, logged);
        startOver();
    }
}

// Records that really repeat, with the second read unanswered once: nothing tells a record
// read again from an equal one, so the count of the records received decides, and every
// record is kept. On a modem whose line drops, the 3310's line watch dials again.
TEST_P(ExactlyOnce, RecordsThatRepeatAreKept) {
    QList<QByteArray> edge = stored;
    edge[10] = edge[9];
    QList<QByteArray> run = stored;
    for (int i = 9; i <= 12; ++i)
        run[i] = run[8];
    const QList<QByteArray> same(25, stored.first());
    aksim::Fault drop;
    drop.dropLine = true;
    struct Case {
        const char* what;
        QList<QByteArray> records;
        aksim::Fault fault;
        bool modem;
    };
    QList<Case> cases = {
        {"record 10 equal to record 9", edge, unansweredFault(), false},
        {"records 8 to 12 equal", run, unansweredFault(), false},
        {"a store of equal records", same, unansweredFault(), false},
    };
    if (windowProfile(model())->download.reconnectLimit > 0)
        cases.append({"a store of equal records, its modem dialled again", same, drop, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(model(), c.records, Line::onModem(c.modem));
        if (HasFatalFailure())
            return;
        faultOnRead(2, c.fault);
        downloadAndSave();
        expectOutcome(c.records, true);
        startOver();
    }
}

// A window that did not place the pointer (a new window's Continue): a lost read is read again
// a little more than a batch back, and the records held tell how far; where they cannot (none
// held yet, or they repeat), the kind ends naming why, as an error and not as a line fault,
// never with a record twice.
TEST_P(ExactlyOnce, ContinueInANewWindowTellsTheRecordsReadAgainOrSaysItCannot) {
    const QList<QByteArray> same(25, stored.first());
    struct Case {
        const char* what;
        QList<QByteArray> records;
        int read; // the read left unanswered
        bool complete;
    };
    const QList<Case> cases = {
        {"the records held tell", stored, 2, true},
        {"nothing held yet", stored, 1, false},
        {"the records held repeat", same, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(model(), c.records, Line::pointerAt(5));
        if (HasFatalFailure())
            return;
        faultOnRead(c.read, unansweredFault());
        downloadAndSave("ID_Continue");
        expectOutcome(c.records.mid(5), c.complete, {}, c.complete ? QString() : kCannotTellText);
        EXPECT_EQ(messagesContain(QStringLiteral("A read was lost and the records held cannot tell")),
                  !c.complete);
        startOver();
    }
}

INSTANTIATE_TEST_SUITE_P(Models, ExactlyOnce,
                         ::testing::Values(ModelCase{"5125"}, ModelCase{"3310"}, ModelCase{"6630"}),
                         modelCaseName);

// The 5110 leaves one-field records out of its grid: a Continue compares the records read
// again with those the kind received, not with the grid's rows. The read the instrument never
// heard left its pointer where it was, so the step back reaches a record further back.
TEST_F(DownloadOnTheWire, The5110ComparesWithTheRecordsReceivedNotTheGridRows) {
    QList<QByteArray> records = generatedRecords(30);
    for (int i : {16, 18, 19})
        records[i] = QByteArray("lone") + QByteArray::number(i);
    open(QStringLiteral("5110"), records.mid(0, 20), Line::pointerAt(2));
    if (HasFatalFailure())
        return;
    run("ID_Continue");
    ASSERT_EQ(gridRecords(), 15); // records 2 .. 19 without the three lone ones
    ASSERT_TRUE(sim->appendRecords(store, records.mid(20)));
    aksim::Fault unheard;
    unheard.unheard = true;
    faultOnRead(1, unheard);
    const QByteArray logged = logWithoutTimes();
    downloadAndSave("ID_Continue");
    QList<QByteArray> kept;
    for (const QByteArray& record : records.mid(2))
        if (record.contains(','))
            kept << record;
    expectOutcome(kept, true, logged);
}

// A syntax-error reply that names another station is not this instrument's refusal: the read
// is lost and read again.
TEST_F(DownloadOnTheWire, ASyntaxErrorOfAnotherStationIsNoRefusal) {
    const QList<QByteArray> stored = generatedRecords(25);
    aksim::Fault foreign;
    foreign.syntaxError = true;
    foreign.station = 7;
    for (const char* model : {"5110", "5130"}) {
        SCOPED_TRACE(model);
        open(QString::fromLatin1(model), stored);
        if (HasFatalFailure())
            return;
        faultOnRead(2, foreign);
        downloadAndSave();
        expectOutcome(stored, true);
        startOver();
    }
}

// The rewind of a Start that the instrument never hears, its pointer at the store's end: tried
// once more it is heard, and every record comes; never heard, the kind ends with its time-out
// texts and the grid keeps what it held.
TEST_F(DownloadOnTheWire, ARewindNeverHeard) {
    const QList<QByteArray> stored = generatedRecords(25);
    aksim::Fault unheard;
    unheard.command = "SSTO";
    unheard.argument = "B";
    unheard.unheard = true;
    for (const char* model : {"5125", "3310"}) {
        SCOPED_TRACE(model);
        open(QString::fromLatin1(model), stored, Line::pointerAt(25));
        if (HasFatalFailure())
            return;
        unheard.times = 1;
        sim->addFault(0, unheard);
        downloadAndSave();
        expectOutcome(stored, true);

        // The pointer is at the end again; now the rewind is never heard.
        QFile::remove(platform::programFile(kDownloadLogName));
        unheard.times = 2;
        sim->addFault(0, unheard);
        downloadAndSave();
        EXPECT_EQ(rowsInOrder(stored), 25);
        EXPECT_EQ(gridRecords(), 25);
        EXPECT_EQ(savedRecords(), stored);
        EXPECT_TRUE(newestMessage().startsWith(QStringLiteral("Communication Error ")))
            << newestMessage().toStdString();
        EXPECT_EQ(logWithoutTimes(),
                  logBlock(window->Caption(), {"Downloaded 25 records", profile->kindEnd.timeOutLine}));
        startOver();
    }
}

// Abort on a line with noise that never lets a wait fall silent: it ends the read on the wire,
// or the wait for a quiet line before the next request, at once, and nothing more goes out.
// Closing the line on purpose ends them the same way.
TEST_F(DownloadOnTheWire, AbortOnANoisyLineActsAtOnce) {
    constexpr int kShortTimeOutMs = 1000; // the least the control takes: ten of them for the noisy wait
    const QList<QByteArray> stored = generatedRecords(25);
    aksim::Fault noisy = unansweredFault();
    noisy.trickleMs = 300;
    struct Case {
        const char* what;
        bool duringQuietWait; // else during the read
        bool closeLine;       // else ID_Abort
    };
    const QList<Case> cases = {
        {"Abort during the read", false, false},
        {"Abort during the wait for a quiet line", true, false},
        {"the line closed during the wait for a quiet line", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(QStringLiteral("5125"), stored);
        if (HasFatalFailure())
            return;
        window->VQSondex1()->setTimeOut(kShortTimeOutMs);
        faultOnRead(2, noisy);
        sondex::VQSondex& control = *window->VQSondex1();
        int asto = 0;
        bool endedAtOnce = false;
        const auto stop = [&] {
            if (c.closeLine)
                window->SaxComm2()->setPortOpen(false);
            else
                window->pressTool(QStringLiteral("ID_Abort"));
            endedAtOnce = window->DownloadIdle && !control.requestPending() &&
                          !window->ATB1()->tool(QStringLiteral("ID_Abort"))->enabled();
        };
        QObject witness;
        QObject::connect(&control, &sondex::VQSondex::requestStarted, &witness, [&](int command) {
            if (command == sondex::akASTO && ++asto == 2 && !c.duringQuietWait)
                QTimer::singleShot(0, &witness, stop);
        });
        QObject::connect(
            &control, &sondex::VQSondex::requestFinished, &witness, [&](int command, const QString& word) {
                // The next request waits for the line to fall quiet now.
                if (command == sondex::akASTO && word == sondex::replywords::TimeOut && c.duringQuietWait)
                    QTimer::singleShot(0, &witness, stop);
            });
        downloadAndSave();
        // Ended within the stop itself, nothing left to send.
        EXPECT_TRUE(endedAtOnce);
        const QString select =
            QStringLiteral("EREG %1 %2").arg(profile->storageKindPrc).arg(*kind->storageKindValue);
        ASSERT_TRUE(sim->waitForRequests(4, kRunBoundMs));
        EXPECT_EQ(receivedFrom(0), (QStringList{select, "SSTO B", "ASTO 10", "ASTO 10"}));
        EXPECT_EQ(gridRecords(), 10);
        EXPECT_EQ(savedRecords(), stored.mid(0, 10));
        const QString last =
            c.closeLine ? profile->kindEnd.timeOutLine : QStringLiteral("Download aborted by user");
        EXPECT_EQ(logWithoutTimes(), logBlock(window->Caption(), {"Downloaded 10 records", last}));
        const QString message =
            c.closeLine ? QStringLiteral("Communication Error ") : QStringLiteral("Download Aborted By User");
        EXPECT_TRUE(newestMessage().startsWith(message)) << newestMessage().toStdString();
        startOver();
    }
}

// The 6650 leaves its instrument alone for two seconds after the rewind. A line lost then is
// reported like a lost read, and the grid keeps what it held.
TEST_F(DownloadOnTheWire, The6650sPauseAfterTheRewindWithTheLineDropped) {
    const QList<QByteArray> stored = generatedRecords(25);
    // The select is the first request, the rewind the second: the line drops after its reply.
    open(QStringLiteral("6650"), stored, Line::varied([](aksim::Scenario& s) { s.dropAfterRequests = 2; }));
    if (HasFatalFailure())
        return;
    const QList<QStringList> before = cellsOf(*window->G1(kind->grid));
    downloadAndSave();
    EXPECT_EQ(receivedFrom(0),
              (QStringList{QStringLiteral("EREG 127 %1").arg(*kind->storageKindValue), "SSTO B"}));
    EXPECT_EQ(cellsOf(*window->G1(kind->grid)), before);
    EXPECT_TRUE(newestMessage().startsWith(QStringLiteral("Communication Error ")))
        << newestMessage().toStdString();
    EXPECT_TRUE(window->DownloadIdle);
}

} // namespace
