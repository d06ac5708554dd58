// The control on a real serial line (a pseudo-terminal whose other end the test holds):
// the bytes of every request, sending, receiving, and the two long-reply waits, on a fake
// clock so that waits take no real time.
#include "platform/text.h"
#include "protocol/vqsondex.h"
#include "protocolprobe.h"
#include "protocoltest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace sondex;
using sondex::testing::FakeTime;
using sondex::testing::PtyMaster;
using talvex::platform::SerialLine;

namespace {

QByteArray bytesOf(const QString& text) {
    return talvex::platform::toAnsi(text);
}

class SondexLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.isOpen());
        line = sondex::testing::openLine(pty.slaveDevice());
        ASSERT_TRUE(line->PortOpen()) << line->PortStatus().toStdString();
        control.reset(VQSondex::create({}));
        ASSERT_TRUE(control->CommControl(line.get()));
        control->setTimeOut(1000);
    }
    // The instrument answers at a moment of the command's wait.
    void answerAt(int ms, const QByteArray& bytes) {
        time.waiter.at(ms, [this, bytes] { pty.write(bytes); });
    }

    FakeTime time;
    PtyMaster pty;
    std::unique_ptr<SerialLine> line;
    std::unique_ptr<VQSondex> control;
};

TEST_F(SondexLineTest, EveryRequestSendsItsExactFrame) {
    struct Frame {
        const char* name;
        std::function<QString(VQSondex&)> command;
        QByteArray hex;
    };
    const Frame frames[] = {
        {"AREG 12", [](VQSondex& c) { return c.AREG(12); },
         "02344152454720"
         "4B30"
         "203132"
         "03"},
        {"AREG text 12", [](VQSondex& c) { return c.AREG(QStringLiteral("12")); },
         "02344152454720"
         "4B30"
         "203132"
         "03"},
        {"EREG 38 5", [](VQSondex& c) { return c.EREG(38, 5); },
         "02344552454720"
         "4B30"
         "2033382035"
         "2003"},
        {"EREG 38 text 5", [](VQSondex& c) { return c.EREG(38, QStringLiteral(" 5 ")); },
         "02344552454720"
         "4B30"
         "2033382035"
         "2003"},
        {"SFXX 7", [](VQSondex& c) { return c.SFXX(7); },
         "023453463037"
         "20"
         "4B30"
         "2003"},
        {"SFXX 123", [](VQSondex& c) { return c.SFXX(123); },
         "02345346313233"
         "20"
         "4B30"
         "2003"},
        {"SCUP", [](VQSondex& c) { return c.SCUP(); },
         "02345343555020"
         "4B30"
         "03"},
        {"LDHD 3", [](VQSondex& c) { return c.LDHD(3); },
         "02344C44484420"
         "4B30"
         "03"},
        {"SSTO B", [](VQSondex& c) { return c.SSTO(QStringLiteral(" B ")); },
         "02345353544F20"
         "4B30"
         "2042"
         "03"},
        {"SSTO -1", [](VQSondex& c) { return c.SSTO(-1); },
         "02345353544F20"
         "4B30"
         "202D31"
         "03"},
        {"SSTO text -5", [](VQSondex& c) { return c.SSTO(QStringLiteral("-5")); },
         "02345353544F20"
         "4B30"
         "202D35"
         "03"},
        {"ASTO 10", [](VQSondex& c) { return c.ASTO(10, vqContinue); },
         "02344153544F20"
         "4B30"
         "203130"
         "03"},
        {"KEYB enter", [](VQSondex& c) { return c.KEYB(QString(QChar(akENTER)) + QChar(akUP)); },
         "02344B45594220"
         "4B30"
         "20110C"
         "03"},
        {"AKID", [](VQSondex& c) { return c.AKID(); },
         "0234414B494420"
         "4B30"
         "03"},
        {"CRSR", [](VQSondex& c) { return c.CRSR(); },
         "02344352535220"
         "4B30"
         "03"},
        {"LCFG", [](VQSondex& c) { return c.LCFG(); },
         "02344C43464720"
         "4B30"
         "03"},
        {"LSAV", [](VQSondex& c) { return c.LSAV(); },
         "02344C53415620"
         "4B30"
         "03"},
        {"LDAT", [](VQSondex& c) { return c.LDAT(); },
         "02344C44415420"
         "4B30"
         "03"},
        {"station 0 channels A and 1",
         [](VQSondex& c) {
             c.setStationNumber(0);
             c.setChannel1('A');
             c.setChannel2('1');
             const QString word = c.AREG(-2.5);
             c.setStationNumber(4);
             c.setChannel1(75);
             c.setChannel2(48);
             return word;
         },
         "02304152454720"
         "4131"
         "202D322E35"
         "03"},
        {"RawOutput", [](VQSondex& c) { return c.RawOutput(QStringLiteral("ATDT5551\r"), false).toString(); },
         "41544454353535310D"},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        const QByteArray expected = QByteArray::fromHex(f.hex);
        f.command(*control);
        EXPECT_EQ(pty.read(2000, expected.size()).toHex(), expected.toHex());
    }
    EXPECT_THROW(control->AREG(QStringLiteral("abc")), SondexError);
    control->setChannel2(256);
    EXPECT_THROW(control->AKID(), SondexError);
    EXPECT_EQ(pty.read(200), QByteArray());
}

TEST_F(SondexLineTest, RoundTripThroughTheReceiveNotification) {
    answerAt(100, bytesOf(sondex::testing::reply("4AREG 0 12 21.5")));
    EXPECT_EQ(control->AREG(12), "OK");
    EXPECT_EQ(control->PRCValue().toString(), "21.5");
    EXPECT_LT(control->ResponseTime(), 1000);
    EXPECT_EQ(line->sendTimeOut(), 30);
}

TEST_F(SondexLineTest, ALateReplyCompletesTheTimedOutCommandAndNotTheNextOne) {
    EXPECT_EQ(control->AREG(12), "Time Out");
    // The late reply is handled while the host is idle; it still belongs to the timed-out
    // request, and the next request starts from an empty buffer.
    pty.write(bytesOf(sondex::testing::reply("4AREG 0 12 late")));
    ASSERT_TRUE(sondex::testing::runUntil([&] { return control->Complete(); }, 2000));
    EXPECT_EQ(control->PRCValue().toString(), "late");
    // The next request goes out once the line has been quiet for one TimeOut.
    answerAt(static_cast<int>(time.clock.seconds() * 1000) + control->TimeOut() + 100,
             bytesOf(sondex::testing::reply("4AREG 0 12 fresh")));
    EXPECT_EQ(control->AREG(12), "OK");
    EXPECT_EQ(control->PRCValue().toString(), "fresh");
}

// After a time-out the next frame waits for a quiet line. A late reply that came while the
// thread was held up just as the line was to be judged quiet was an arrival all the same: it
// is read first, and the frame goes out once the line has been quiet for a TimeOut after it.
TEST_F(SondexLineTest, ALateReplyOnTheLineWhenTheQuietLineIsJudgedKeepsTheNextFrameBack) {
    int ended = -1;
    QObject::connect(
        control.get(), &VQSondex::requestFinished, control.get(),
        [&] { ended = static_cast<int>(std::lround(time.clock.seconds() * 1000)); },
        Qt::SingleShotConnection);
    EXPECT_EQ(control->AREG(12), "Time Out");
    double sentAt = -1;
    QObject::connect(control.get(), &VQSondex::requestStarted, control.get(),
                     [&] { sentAt = time.clock.seconds(); });
    // The late reply reaches the device after the quiet line's judgement fell due and before
    // the thread gets to it.
    answerAt(ended + control->TimeOut(), bytesOf(sondex::testing::reply("4AREG 0 12 late")));
    answerAt(ended + 2 * control->TimeOut() + 100, bytesOf(sondex::testing::reply("4AREG 0 38 fresh")));
    EXPECT_EQ(control->AREG(38), "OK");
    EXPECT_EQ(control->PRCValue().toString(), "fresh");
    EXPECT_GE(sentAt * 1000, ended + 2 * control->TimeOut());
}

// A late reply of an earlier request that waits unread in the line when the next request is
// sent is thrown away with the send; it is not taken for the new request's reply.
TEST_F(SondexLineTest, WhatWaitsInTheLineWhenARequestIsSentIsThrownAway) {
    pty.write(bytesOf(sondex::testing::reply("4AREG 0 12 stale")));
    answerAt(100, bytesOf(sondex::testing::reply("4AREG 0 12 fresh")));
    EXPECT_EQ(control->AREG(12), "OK");
    EXPECT_EQ(control->PRCValue().toString(), "fresh");
}

TEST_F(SondexLineTest, NothingIsSentOnAClosedLineAndTheCommandTimesOut) {
    line->setPortOpen(false);
    EXPECT_EQ(control->AREG(12), "Time Out");
    EXPECT_GE(control->ResponseTime(), 1000);
    // Rebinding to another object fails and keeps the line.
    QObject other;
    EXPECT_THROW(control->CommControl(&other), SondexError);
    EXPECT_EQ(control->boundLine(), line.get());
    EXPECT_EQ(control->ConnectionType(), ctSaxComm);
}

TEST_F(SondexLineTest, ABindingWithoutALineSendsNothing) {
    control->CommControl(static_cast<SerialLine*>(nullptr));
    EXPECT_EQ(control->ConnectionType(), ctSaxComm);
    EXPECT_EQ(control->AREG(12), "Time Out");
    EXPECT_THROW(control->SCRF(), SondexError);
    EXPECT_EQ(pty.read(200), QByteArray());
}

TEST_F(SondexLineTest, FullScreenWaitsForSixteenQuietPolls) {
    EXPECT_EQ(control->SCRF(), "Time Out");
    EXPECT_GE(control->ResponseTime(), 1600);
    EXPECT_LE(control->ResponseTime(), 1700);
    EXPECT_EQ(line->RThreshold(), 1);
    EXPECT_EQ(pty.read(2000, 10), QByteArray::fromHex("02345343524620"
                                                      "4B30"
                                                      "03"));
}

TEST_F(SondexLineTest, FullScreenKeepsWaitingWhileDataKeepsComing) {
    int thresholdDuringWait = -1;
    answerAt(1000, "\x02"
                   "4SCRF 0");
    answerAt(2500, " 0 \"");
    answerAt(4000, "x\"");
    time.waiter.at(4500, [&] { thresholdDuringWait = line->RThreshold(); });
    answerAt(5500, "\x03\r\n");
    const QString word = control->SCRF();
    EXPECT_EQ(thresholdDuringWait, 0);
    EXPECT_EQ(line->RThreshold(), 1);
    EXPECT_GE(control->ResponseTime(), 7100);
    EXPECT_LE(control->ResponseTime(), 7300);
    // A single row gives the text screen no row length; a failed screen is no byte count.
    EXPECT_EQ(word, "Error");
    EXPECT_EQ(control->LastError().number, errSubscriptOutOfRange);
}

TEST_F(SondexLineTest, LongRepliesPastTheReceiveLimitEndWithError) {
    const QByteArray flood = QByteArray(VQSondex::MaxReceive + 4096, 'z');
    answerAt(300, flood);
    EXPECT_EQ(control->SCRF(), "Error");
    EXPECT_EQ(control->LastError().number, errReceiveOverflow);
    EXPECT_EQ(line->RThreshold(), 1);
    EXPECT_EQ(line->InBufferCount(), 0);

    answerAt(static_cast<int>(time.clock.seconds() * 1000) + 300, flood);
    EXPECT_EQ(control->LPRC(), "Error");
    EXPECT_EQ(line->RThreshold(), 1);
    EXPECT_LT(control->ResponseTime(), 20000);
}

TEST_F(SondexLineTest, FullScreenSyntaxErrorIsReportedAsSuch) {
    answerAt(300, bytesOf(sondex::testing::reply("4SCRF 0 SE")));
    EXPECT_EQ(control->SCRF(), "SE");
    EXPECT_EQ(line->RThreshold(), 1);
}

TEST_F(SondexLineTest, FullScreenFailsWhenTheLineGoesAwayButLeavesTheControlUsable) {
    time.waiter.at(500, [&] { line.reset(); });
    try {
        control->SCRF();
        FAIL() << "no error";
    } catch (const SondexError& error) {
        EXPECT_EQ(error.number(), errObjectNotSet);
    }
    EXPECT_FALSE(ProtocolProbe(*control).busy());
    EXPECT_EQ(control->boundLine(), nullptr);
}

TEST_F(SondexLineTest, RegisterListAlwaysListensTwentySeconds) {
    int thresholdDuringWait = -1;
    answerAt(500, bytesOf(sondex::testing::reply("4LPRC 0 3", "1,2,3,")));
    time.waiter.at(1000, [&] { thresholdDuringWait = line->RThreshold(); });
    EXPECT_EQ(control->LPRC(), "OK");
    EXPECT_GE(control->ResponseTime(), 20000);
    EXPECT_LE(control->ResponseTime(), 20200);
    EXPECT_EQ(thresholdDuringWait, 0);
    EXPECT_EQ(line->RThreshold(), 1);
    EXPECT_EQ(control->PRCList(vqStringArray).toStringList(), QStringList({"1", "2", "3", ""}));
    EXPECT_EQ(ProtocolProbe(*control).prcCount(), 3);

    answerAt(static_cast<int>(time.clock.seconds() * 1000) + 500,
             bytesOf(sondex::testing::reply("4LPRC 0 3", "1,2")));
    EXPECT_EQ(control->LPRC(), "Time Out");
    EXPECT_EQ(line->RThreshold(), 1);
}

} // namespace
