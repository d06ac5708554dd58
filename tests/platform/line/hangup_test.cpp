// A modem call ended by its owner, against a modem the test plays on a pseudo-terminal of
// its own: the escape guard, "+++", "ATH0", the far end hanging up first, a silent modem, a
// device lost meanwhile and an owner that goes first. The guard and reply times run on a
// fake clock, so every step is the test's to start.
#include "cleanconfig.h"
#include "platform/clock.h"
#include "platform/line/modemhangup.h"
#include "platform/line/serialline.h"
#include "ptypair.h"
#include "qtprint.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace talvex::platform;
using talvex::testing::PtyPair;
using talvex::testing::SignalCount;
using talvex::testing::waitUntil;

namespace {

// Everything the line sent that ends with `tail`, or all it sent within two seconds.
QByteArray sentUpTo(PtyPair& pty, const QByteArray& tail) {
    return pty.read(2000, [&](const QByteArray& got) { return got.endsWith(tail); });
}

// What the line has sent already, without waiting: its writes reach the device at once.
QByteArray sentSoFar(PtyPair& pty) {
    return pty.read(0);
}

class HangUpTest : public talvex::testing::CleanLineConfig {
protected:
    void SetUp() override {
        CleanLineConfig::SetUp();
        ASSERT_TRUE(pty.isOpen());
        setModemEntries({{"Pty modem", pty.slaveDevice(), ""}});
        line = std::make_unique<SerialLine>();
        line->setSettings("9600,n,8,1");
        line->setCommport("Pty modem");
        line->setPhoneNumber("5551234");
        line->setRThreshold(1);
        line->setPortOpen(true);
        ASSERT_EQ(sentUpTo(pty, "\r"), "ATZ\r");
        pty.write("ATZ\r\r\nOK\r\n"); // echo and answer, as a modem does
        ASSERT_EQ(sentUpTo(pty, "\r"), "ATDT5551234\r");
        pty.write("\r\nCONNECT 9600\r\n");
        ASSERT_TRUE(waitUntil([&] { return line->PortOpen(); }, 30000)) << line->PortStatus().toStdString();
    }

    // Moves the fake clock and lets the steps that fell due run.
    void advance(int ms) {
        clock.advanceMs(ms);
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        waitUntil([&] { return ran; }, 30000);
    }

    // The device is free again: another line can open it.
    bool deviceFreed() {
        SerialLine next;
        next.setCommport(pty.slaveDevice());
        return waitUntil(
            [&] {
                next.setPortOpen(true);
                return next.PortOpen();
            },
            30000);
    }

    PtyPair pty;
    FakeClock clock;
    ClockSeam::Override useClock{clock};
    std::unique_ptr<SerialLine> line;
};

} // namespace

TEST_F(HangUpTest, EscapeAfterTheGuardSilenceThenAth0EachStepOnTheModemsReply) {
    SignalCount changed(line.get(), &SerialLine::lineStateChanged);
    bool tickedInside = false;
    bool releasing = true;
    QTimer::singleShot(0, [&] { tickedInside = releasing; });
    EXPECT_FALSE(line->releaseLine()); // the hang-up goes on through events
    releasing = false;
    EXPECT_FALSE(tickedInside);
    EXPECT_FALSE(line->PortOpen());
    EXPECT_EQ(line->PortStatus(), "Hanging up");
    line->output("dropped"); // nothing is sent for the owner any more

    // "+++" waits for a second of silence on the line.
    advance(999);
    EXPECT_EQ(sentSoFar(pty), "");
    advance(1);
    EXPECT_EQ(sentUpTo(pty, "+++"), "+++");
    EXPECT_EQ(changed.count, 0);

    pty.write("\r\nOK\r\n");
    EXPECT_EQ(sentUpTo(pty, "\r"), "ATH0\r");
    EXPECT_EQ(line->PortStatus(), "Hanging up");
    EXPECT_FALSE(line->releaseLine()); // a second release changes nothing
    pty.write("ATH0\r\r\nOK\r\n");
    ASSERT_TRUE(waitUntil([&] { return line->PortStatus() == "Hung up"; }, 30000))
        << line->PortStatus().toStdString();
    EXPECT_EQ(changed.count, 1);
    EXPECT_FALSE(line->PortOpen());
    EXPECT_TRUE(deviceFreed());
    EXPECT_TRUE(line->releaseLine());
    EXPECT_EQ(changed.count, 1);
}

TEST_F(HangUpTest, TheGuardSilenceCountsFromTheLastTrafficOfTheCall) {
    advance(600);
    pty.write("chatter");
    ASSERT_TRUE(waitUntil([&] { return line->InBufferCount() == 7; }, 30000));
    line->releaseLine();
    advance(400);
    EXPECT_EQ(sentSoFar(pty), "");
    advance(599);
    EXPECT_EQ(sentSoFar(pty), "");
    advance(1);
    EXPECT_EQ(sentUpTo(pty, "+++"), "+++");
}

TEST_F(HangUpTest, TheFarEndHangingUpFirstEndsTheCallWithoutTheEscape) {
    SignalCount changed(line.get(), &SerialLine::lineStateChanged);
    line->releaseLine();
    pty.write("\r\nNO CARRIER\r\n");
    ASSERT_TRUE(waitUntil([&] { return line->PortStatus() == "Hung up"; }, 30000))
        << line->PortStatus().toStdString();
    EXPECT_EQ(changed.count, 1);
    advance(10000);
    EXPECT_EQ(sentSoFar(pty), "");
    EXPECT_TRUE(deviceFreed());
}

TEST_F(HangUpTest, ASilentModemGetsAth0AfterTheEscapesWaitAndIsLetGoAfterItsOwn) {
    SignalCount changed(line.get(), &SerialLine::lineStateChanged);
    line->releaseLine();
    advance(1000);
    EXPECT_EQ(sentUpTo(pty, "+++"), "+++");
    advance(3999);
    EXPECT_EQ(sentSoFar(pty), "");
    advance(1);
    EXPECT_EQ(sentUpTo(pty, "\r"), "ATH0\r");
    advance(2999);
    EXPECT_EQ(line->PortStatus(), "Hanging up");
    advance(1);
    ASSERT_TRUE(waitUntil([&] { return line->PortStatus() == "Hung up"; }, 30000))
        << line->PortStatus().toStdString();
    EXPECT_EQ(changed.count, 1);
    EXPECT_TRUE(deviceFreed());
}

TEST_F(HangUpTest, ADeviceLostWhileHangingUpEndsItQuietly) {
    SignalCount changed(line.get(), &SerialLine::lineStateChanged);
    line->releaseLine();
    pty.closeMaster();
    ASSERT_TRUE(waitUntil([&] { return line->PortStatus() == "Hung up"; }, 30000))
        << line->PortStatus().toStdString();
    EXPECT_FALSE(line->PortOpen());
    EXPECT_EQ(changed.count, 0); // the owner had let the line go already
}

TEST_F(HangUpTest, TheCallIsEndedAlsoWhenTheLineIsDeletedMeanwhile) {
    bool allEnded = false;
    line->releaseLine();
    line.reset();
    ModemHangUp::whenAllEnded([&] { allEnded = true; });
    advance(1000);
    EXPECT_EQ(sentUpTo(pty, "+++"), "+++");
    pty.write("\r\nOK\r\n");
    EXPECT_EQ(sentUpTo(pty, "\r"), "ATH0\r");
    EXPECT_FALSE(allEnded);
    pty.write("\r\nOK\r\n");
    ASSERT_TRUE(waitUntil([&] { return allEnded; }, 30000));
    EXPECT_TRUE(deviceFreed());
}
