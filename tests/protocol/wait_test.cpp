// The reply waits on a fake clock: replies are placed at exact moments of the wait.
#include "protocol/vqsondex.h"
#include "protocolprobe.h"
#include "protocoltest.h"
#include "support/nestedwaits.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace sondex;
using sondex::testing::FakeTime;
using sondex::testing::reply;

namespace {

class SondexFakeClockWait : public ::testing::Test {
public:
    void SetUp() override {
        control.reset(VQSondex::create({}));
        probe = std::make_unique<ProtocolProbe>(*control);
    }
    // Delivers a chunk at the given moment of the wait, as the receive notification does.
    void arriveAt(int ms, const QString& chunk) {
        time.waiter.at(ms, [this, chunk] { probe->receive(chunk); });
    }

    FakeTime time;
    std::unique_ptr<VQSondex> control;
    std::unique_ptr<ProtocolProbe> probe;
};

// Without a line nothing is sent, so only the scripted arrivals reach the control.
TEST_F(SondexFakeClockWait, SilenceEndsTheCommandAfterTimeOut) {
    EXPECT_EQ(control->AREG(12), "Time Out");
    EXPECT_GE(control->ResponseTime(), 3000);
    EXPECT_LE(control->ResponseTime(), 3020);
    EXPECT_FALSE(control->Complete());
    // A timed-out command is not reset.
    EXPECT_EQ(control->CurrentCommand(), akAREG);

    control->setTimeOut(1000);
    EXPECT_EQ(control->AKID(), "Time Out");
    EXPECT_GE(control->ResponseTime(), 1000);
    EXPECT_LE(control->ResponseTime(), 1020);
}

TEST_F(SondexFakeClockWait, EveryChunkRenewsTheAllowedSilence) {
    arriveAt(2500, QChar(2) + QStringLiteral("4AREG 0 12"));
    EXPECT_EQ(control->AREG(12), "Time Out");
    EXPECT_GE(control->ResponseTime(), 5500);
    EXPECT_LE(control->ResponseTime(), 5520);
    EXPECT_EQ(probe->receiveBuffer(), QChar(2) + QStringLiteral("4AREG 0 12"));
}

TEST_F(SondexFakeClockWait, AReplyArrivingInPiecesIsWaitedForAsLongAsNoGapReachesTimeOut) {
    const QString whole = reply("4AREG 0 12 21.5");
    arriveAt(2000, whole.left(5));
    arriveAt(4500, whole.mid(5, 5));
    arriveAt(7000, whole.mid(10));
    EXPECT_EQ(control->AREG(12), "OK");
    EXPECT_EQ(control->PRCValue().toString(), "21.5");
    EXPECT_GE(control->ResponseTime(), 7000);
    EXPECT_LE(control->ResponseTime(), 7020);
}

TEST_F(SondexFakeClockWait, AReplyOfAnotherCommandRestartsTheSilenceFromItsArrival) {
    arriveAt(1500, reply("4EREG 0 12"));
    EXPECT_EQ(control->AREG(12), "Time Out");
    EXPECT_GE(control->ResponseTime(), 4500);
    EXPECT_LE(control->ResponseTime(), 4520);
    EXPECT_EQ(probe->receiveBuffer(), QString());
    // The late reply of the timed-out command is still taken until the next command starts.
    probe->receive(reply("4AREG 0 12 late"));
    EXPECT_TRUE(control->Complete());
    EXPECT_EQ(control->PRCValue().toString(), "late");
}

TEST_F(SondexFakeClockWait, AReplyCompletedInTheLastPassIsStillAReply) {
    // The silence is measured before the events of a pass: the pass that starts at 2990 ms
    // sees a reply arriving at 3000 ms.
    arriveAt(3000, reply("4AREG 0 12 5"));
    EXPECT_EQ(control->AREG(12), "OK");
}

// Stray bytes more often than every TimeOut keep renewing the allowed silence; the wait
// still ends ten time-outs after the request. A reply completed before that is taken.
TEST_F(SondexFakeClockWait, ATricklingLineEndsTheWaitTenTimeOutsAfterTheRequest) {
    control->setTimeOut(1000);
    for (int ms = 700; ms < 45000; ms += 700)
        arriveAt(ms, QStringLiteral("?"));
    EXPECT_EQ(control->AREG(12), "Time Out");
    EXPECT_GE(control->ResponseTime(), 10000);
    EXPECT_LE(control->ResponseTime(), 10020);

    // Unframed output that waits for a reply has the same limit.
    EXPECT_EQ(control->RawOutput(QStringLiteral("x"), true).toString(), "Time Out");
    EXPECT_GE(control->ResponseTime(), 10000);
    EXPECT_LE(control->ResponseTime(), 10020);

    // After a time-out a request waits for a quiet line, here in vain: each goes out once ten
    // TimeOuts have passed, the second at 20 s and the third at 40 s, whose reply follows the
    // noise at 45 s.
    arriveAt(45000, reply("4AREG 0 12 21.5"));
    EXPECT_EQ(control->AREG(12), "OK");
    EXPECT_EQ(control->PRCValue().toString(), "21.5");
}

TEST_F(SondexFakeClockWait, SyntaxErrorAndFailedParseEndTheWaitAtOnce) {
    arriveAt(100, reply("4AREG 0 SE"));
    EXPECT_EQ(control->AREG(12), "SE");
    EXPECT_LE(control->ResponseTime(), 120);
    arriveAt(300, reply("4EREG x 12"));
    EXPECT_EQ(control->EREG(12, 5), "Error");
}

TEST_F(SondexFakeClockWait, AstoStartAndContinue) {
    arriveAt(50, reply("4ASTO 0 2", "a\r\nb\r\n"));
    EXPECT_EQ(control->ASTO(2), "OK");
    arriveAt(100, reply("4ASTO 0 1", "c\r\n"));
    EXPECT_EQ(control->ASTO(10, vqContinue), "OK");
    EXPECT_EQ(control->Records(vqStringArray).toStringList(), QStringList({"a", "b", "c", ""}));
    // A start empties the records before anything arrives.
    EXPECT_EQ(control->ASTO(10), "Time Out");
    EXPECT_EQ(control->Records().toString(), QString());
}

TEST_F(SondexFakeClockWait, RawOutputWithoutWaitReturnsThePreviousReplyWord) {
    arriveAt(50, reply("4AREG 0 SE"));
    EXPECT_EQ(control->AREG(1), "SE");
    EXPECT_EQ(control->RawOutput(QStringLiteral("ATZ\r"), false).toString(), "SE");
    EXPECT_TRUE(control->Complete());
    EXPECT_EQ(control->CurrentCommand(), AKNone);
    EXPECT_LE(control->ResponseTime(), 10);

    // Waiting, only a syntax error or a failed parse completes unframed output: an ordinary
    // reply stays in the buffer and the silence counts from its arrival.
    arriveAt(1000, reply("4AREG 0 12 5"));
    EXPECT_EQ(control->RawOutput(QStringLiteral("x"), true).toString(), "Time Out");
    EXPECT_GE(control->ResponseTime(), 3940);
    EXPECT_LE(control->ResponseTime(), 4020);
    EXPECT_EQ(probe->receiveBuffer(), reply("4AREG 0 12 5"));
    probe->setReceiveBuffer(QString());
    // After the time-out the next output waits for one TimeOut of quiet line.
    arriveAt(time.waiter.nowMs() + control->TimeOut() + 500, reply("4AREG 0 SE"));
    EXPECT_EQ(control->RawOutput(QStringLiteral("x"), true).toString(), "SE");
}

TEST_F(SondexFakeClockWait, ACommandStartedDuringAWaitIsRefusedAndSendsNothing) {
    QString inner;
    time.waiter.at(200, [&] { inner = control->AREG(13); });
    time.waiter.at(300, [&] { EXPECT_EQ(control->RawOutput("x", false).toString(), "Error"); });
    arriveAt(500, reply("4AKID 0 outer V1"));
    EXPECT_EQ(control->AKID(), "OK");
    EXPECT_EQ(inner, "Error");
    EXPECT_EQ(control->InstrumentType(), "outer");
    EXPECT_EQ(control->LastError().number, errCommandPending);
    EXPECT_FALSE(probe->busy());
    // Once the outer command returned, commands run again.
    arriveAt(600, reply("4AREG 0 13 v"));
    EXPECT_EQ(control->AREG(13), "OK");
}

TEST_F(SondexFakeClockWait, ArgumentsThatCannotBeConvertedFailBeforeAnythingChanges) {
    control->setTimeOut(1000);
    EXPECT_EQ(control->AREG(12), "Time Out");
    try {
        control->AREG(QStringLiteral("abc"));
        FAIL() << "no error";
    } catch (const SondexError& error) {
        EXPECT_EQ(error.number(), errTypeMismatch);
    }
    EXPECT_EQ(control->CurrentCommand(), akAREG);
    control->setStationNumber(std::numeric_limits<int>::max());
    EXPECT_THROW(control->AKID(), SondexError);
    control->setStationNumber(300);
    try {
        control->AKID();
        FAIL() << "no error";
    } catch (const SondexError& error) {
        EXPECT_EQ(error.number(), errInvalidArgument);
    }
    EXPECT_EQ(control->CurrentCommand(), akAREG);
    EXPECT_FALSE(probe->busy());
    EXPECT_THROW(control->EREG(12), SondexError);
    EXPECT_THROW(control->EREG(QVariant::fromValue(QStringList{"x"}), 1), SondexError);
    EXPECT_THROW(control->SSTO(QVariant()), SondexError);
}

TEST_F(SondexFakeClockWait, LongReplyRequestsNeedALine) {
    try {
        control->SCRF();
        FAIL() << "no error";
    } catch (const SondexError& error) {
        EXPECT_EQ(error.number(), errObjectNotSet);
    }
    EXPECT_THROW(control->LPRC(), SondexError);
    EXPECT_FALSE(probe->busy());
}

} // namespace

// Sending runs no events: nothing a host has pending runs between a request's start and its
// write, and SendData itself writes at once.
TEST_F(SondexFakeClockWait, SendingRunsNoEvents) {
    control->CommControl(static_cast<talvex::platform::SerialLine*>(nullptr));
    bool ran = false;
    QTimer::singleShot(0, control.get(), [&] { ran = true; });
    probe->setReceiveBuffer(QStringLiteral("stale"));
    control->SendData(QStringLiteral("x"));
    EXPECT_FALSE(ran);
    EXPECT_EQ(probe->receiveBuffer(), QString());
    ASSERT_TRUE(control->start({akAREG, 12, {}}));
    EXPECT_FALSE(ran);
    EXPECT_EQ(control->CurrentCommand(), akAREG);
    control->abandonRequest();
}

// The asynchronous core: a request started returns at once and ends through requestFinished,
// with the same waits and words as the members.
class SondexStartedRequest : public SondexFakeClockWait {
public:
    void SetUp() override {
        SondexFakeClockWait::SetUp();
        QObject::connect(control.get(), &VQSondex::requestFinished, control.get(),
                         [this](int, const QString& word) { words << word; });
    }
    // Runs the waiter's passes until the request has ended; the words it ended with.
    QStringList finish() {
        for (int pass = 0; pass < 5000 && control->requestPending(); ++pass)
            time.waiter.waitEvents(10);
        time.waiter.pumpEvents();
        return std::exchange(words, {});
    }
    QStringList words;
};

TEST_F(SondexStartedRequest, EndsThroughItsSignalWithTheMembersWords) {
    struct Case {
        const char* name;
        Request request;
        std::function<void(SondexStartedRequest&)> script;
        QString word;
        int minMs;
        int maxMs;
    };
    const std::vector<Case> cases{
        {"silence", {akAREG, 12, {}}, [](SondexStartedRequest&) {}, "Time Out", 3000, 3020},
        {"reply",
         {akAREG, 12, {}},
         [](SondexStartedRequest& t) { t.arriveAt(t.time.waiter.nowMs() + 500, reply("4AREG 0 12 7")); },
         "OK",
         490,
         520},
        {"chunk renews the silence",
         {akAKID, {}, {}},
         [](SondexStartedRequest& t) {
             t.arriveAt(t.time.waiter.nowMs() + 2500, QChar(2) + QStringLiteral("4AK"));
         },
         "Time Out",
         5490,
         5520},
        {"syntax error",
         {akAREG, 99, {}},
         [](SondexStartedRequest& t) { t.arriveAt(t.time.waiter.nowMs() + 50, reply("4AREG 0 SE")); },
         "SE",
         40,
         70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe->setReceiveBuffer(QString());
        // A quiet line after the last case's time-out: the request goes out at once.
        time.waiter.sleep(control->TimeOut());
        c.script(*this);
        ASSERT_TRUE(control->start(c.request));
        EXPECT_TRUE(control->requestPending());
        EXPECT_EQ(finish(), QStringList{c.word});
        EXPECT_FALSE(control->requestPending());
        EXPECT_GE(control->ResponseTime(), c.minMs);
        EXPECT_LE(control->ResponseTime(), c.maxMs);
    }
}

TEST_F(SondexStartedRequest, ASecondStartIsRefusedAndAnAbandonedRequestEndsSilently) {
    ASSERT_TRUE(control->start({akAREG, 12, {}}));
    EXPECT_FALSE(control->start({akAREG, 13, {}}));
    EXPECT_EQ(control->LastError().number, errCommandPending);
    EXPECT_EQ(control->AREG(13), "Error");
    control->abandonRequest();
    EXPECT_FALSE(control->requestPending());
    EXPECT_TRUE(finish().isEmpty());
    // An argument that cannot be converted raises before anything changes.
    EXPECT_THROW(control->start({akEREG, 12, {}}), SondexError);
    EXPECT_FALSE(control->requestPending());
}

TEST_F(SondexStartedRequest, NoRequestStartsInsideASynchronousWait) {
    talvex::testing::NestedWaits waits;
    std::unique_ptr<VQSondex> other(VQSondex::create({}));
    waits.watch(other.get());
    waits.watch(control.get());
    time.waiter.at(time.waiter.nowMs() + 100, [&] { other->start({akAREG, 12, {}}); });
    EXPECT_EQ(control->AREG(12), "Time Out");
    // The other control's request started while this one's member waited: counted.
    EXPECT_EQ(waits.startsInWaits(), 1);
    // A request started outside any wait is not.
    ASSERT_TRUE(control->start({akAREG, 12, {}}));
    EXPECT_EQ(waits.depth(), 0);
    EXPECT_EQ(waits.startsInWaits(), 1);
}

// After a request ended in "Time Out" its reply may still be on its way: the next request goes
// out once the line has been quiet for one TimeOut, and what arrives meanwhile is thrown away.
// After an answered request nothing waits.
class SondexSettle : public SondexFakeClockWait {
public:
    void SetUp() override {
        SondexFakeClockWait::SetUp();
        control->setTimeOut(1000);
        QObject::connect(control.get(), &VQSondex::requestStarted, control.get(),
                         [this](int) { writtenAt << time.waiter.nowMs(); });
    }
    QList<int> writtenAt;
};

TEST_F(SondexSettle, AfterATimeOutTheNextRequestWaitsForAQuietLineAndDropsWhatArrives) {
    EXPECT_EQ(control->AREG(12), "Time Out");
    // The late reply comes during the next request's wait for a quiet line, and that request
    // goes out one TimeOut after it; its own reply is taken.
    arriveAt(1500, reply("4AREG 0 12 late"));
    arriveAt(2600, reply("4AREG 0 12 fresh"));
    EXPECT_EQ(control->AREG(12), "OK");
    EXPECT_EQ(writtenAt, (QList<int>{0, 2500}));
    EXPECT_EQ(control->PRCValue().toString(), "fresh");
    EXPECT_EQ(control->ResponseTime(), 100);
}

TEST_F(SondexSettle, NothingWaitsAfterAnAnswerOrOnALineAlreadyQuiet) {
    arriveAt(100, reply("4AREG 0 12 5"));
    EXPECT_EQ(control->AREG(12), "OK");
    ASSERT_TRUE(control->start({akAREG, 12, {}}));
    EXPECT_EQ(writtenAt.size(), 2) << "written inside start";
    control->abandonRequest();

    EXPECT_EQ(control->AREG(12), "Time Out");
    time.waiter.sleep(control->TimeOut());
    const int before = writtenAt.size();
    ASSERT_TRUE(control->start({akAREG, 12, {}}));
    EXPECT_EQ(writtenAt.size(), before + 1) << "written inside start";
    control->abandonRequest();
}

// A line that keeps talking gets the request once ten TimeOuts have passed, after its input
// was thrown away; that request then ends in the usual time-out.
TEST_F(SondexSettle, ALineThatKeepsTalkingGetsTheRequestAfterTenTimeOuts) {
    EXPECT_EQ(control->AREG(12), "Time Out");
    for (int ms = 1500; ms < 25000; ms += 500)
        arriveAt(ms, QStringLiteral("?"));
    const int startedAt = time.waiter.nowMs();
    EXPECT_EQ(control->AREG(12), "Time Out");
    EXPECT_EQ(writtenAt, (QList<int>{0, startedAt + 10 * control->TimeOut()}));
    EXPECT_EQ(control->ResponseTime(), 10000);
}

TEST_F(SondexSettle, AnAbandonedRequestIsNotSentAndTheNextOneStillWaits) {
    EXPECT_EQ(control->AREG(12), "Time Out");
    ASSERT_TRUE(control->start({akAREG, 12, {}}));
    time.waiter.sleep(500);
    control->abandonRequest();
    EXPECT_FALSE(control->requestPending());
    // The line has not been quiet for a TimeOut yet: the next request goes out at 2000, once.
    arriveAt(2100, reply("4AREG 0 12 fresh"));
    EXPECT_EQ(control->AREG(12), "OK");
    EXPECT_EQ(writtenAt, (QList<int>{0, 2000}));
}

// A request dropped after its frame went out (an Abort) may still be answered: the next one
// waits for a quiet line as after a time-out, and the late reply is not taken for its own.
TEST_F(SondexSettle, ARequestDroppedAfterItWentOutIsFollowedByAWaitForAQuietLine) {
    ASSERT_TRUE(control->start({akAREG, 12, {}}));
    time.waiter.sleep(300);
    control->abandonRequest();
    arriveAt(500, reply("4AREG 0 12 late"));
    arriveAt(1600, reply("4AREG 0 12 fresh"));
    EXPECT_EQ(control->AREG(12), "OK");
    EXPECT_EQ(writtenAt, (QList<int>{0, 1500}));
    EXPECT_EQ(control->PRCValue().toString(), "fresh");
}

// Events that run before the write (here during the wait for a quiet line) are not the
// instrument's time: an answered request is never reported as "Time Out" because of them.
TEST_F(SondexFakeClockWait, EventsBeforeTheSendDoNotCountAgainstTheReply) {
    control->CommControl(static_cast<talvex::platform::SerialLine*>(nullptr));
    EXPECT_EQ(control->AREG(12), "Time Out");
    QTimer::singleShot(0, control.get(), [this] { time.clock.advanceMs(2 * control->TimeOut()); });
    arriveAt(time.waiter.nowMs() + 100, reply("4AREG 0 12 21.5"));
    EXPECT_EQ(control->AREG(12), "OK");
    EXPECT_EQ(control->PRCValue().toString(), "21.5");
    EXPECT_LE(control->ResponseTime(), 120);
}
