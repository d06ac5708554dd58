// The Hayes modem in front of the instrument.
#include "ptyline.h"
#include "testscenario.h"

#include <unistd.h>

#include <gtest/gtest.h>

using namespace aksimtest;

namespace {

// Hayes result codes as the modem sends them, each wrapped in CR LF, plus a request and its framed
// reply that prove data passes once a call is up.
const QByteArray Ok = "\r\nOK\r\n";
const QByteArray NoCarrier = "\r\nNO CARRIER\r\n";
const QByteArray Connect = "\r\nCONNECT 9600\r\n";
const QByteArray Areg2 = "4AREG K0 2";
const QByteArray Areg2Reply = reply("4AREG 0 2 4567");

aksim::Scenario modemScenario(const QByteArray& modemJson) {
    return baseScenarioWith("modem", modemJson);
}

// Ends the command with a bare CR, as a terminal types it, and reads only as many bytes as the
// expected answer holds.
QByteArray command(PtyLine& line, const QByteArray& text, const QByteArray& expected) {
    line.write(text + '\r');
    return line.read(expected.size());
}

TEST(AksimModem, DialServeEscapeAndHangUp) {
    auto sim = startSimulator(modemScenario(R"({"enabled": true, "guardTimeMs": 150, "dialDelayMs": 50})"));
    PtyLine line(sim->slaveDevice());
    EXPECT_EQ(command(line, "ATZ", Ok), Ok);
    EXPECT_EQ(command(line, "ATE0", Ok), Ok);
    EXPECT_EQ(command(line, "AT&D2 S0=0 &C1", Ok), Ok); // "&D2" is no dial
    // Before the call frames are no requests.
    line.write(frame(Areg2));
    // Silence shows the frame was not served while no call was up; the final count of two requests
    // confirms it was never logged.
    EXPECT_EQ(line.readFor(100), QByteArray());
    EXPECT_EQ(command(line, "ATDT5551234", Connect), Connect);
    EXPECT_EQ(line.exchange(Areg2, Areg2Reply.size()), Areg2Reply);

    // "+++" needs the guard time of silence before and after it.
    usleep(200000);
    // Taken just before the escape; the OK must come about a guard time after it, once silence has
    // followed the plus signs.
    const double escaped = line.now();
    line.write("+++");
    EXPECT_EQ(line.read(Ok.size()), Ok);
    EXPECT_GE(line.arrivals().first().seconds - escaped, 0.14);
    EXPECT_EQ(command(line, "ATO", Connect), Connect);
    EXPECT_EQ(line.exchange(Areg2, Areg2Reply.size()), Areg2Reply);
    // Another guard-length pause, since the exchange just before it was line activity.
    usleep(200000);
    line.write("+++");
    EXPECT_EQ(line.read(Ok.size()), Ok);
    EXPECT_EQ(command(line, "ATH", NoCarrier), NoCarrier);
    EXPECT_EQ(command(line, "AT", Ok), Ok);

    // ATH sent straight into the call hangs up as well.
    EXPECT_EQ(command(line, "ATD 77", Connect), Connect);
    EXPECT_EQ(command(line, "ATH0", NoCarrier), NoCarrier);
    EXPECT_EQ(command(line, "AT", Ok), Ok);

    EXPECT_EQ(sim->modemCommands(), QStringList({"ATZ", "ATE0", "AT&D2 S0=0 &C1", "ATDT5551234", "ATO", "ATH",
                                                 "AT", "ATD 77", "AT"}));
    // Only the two exchanges made while connected count as requests.
    EXPECT_EQ(sim->requests().size(), 2);
}

TEST(AksimModem, PlusSignsInsideTheDataAreData) {
    auto sim = startSimulator(modemScenario(R"({"enabled": true, "guardTimeMs": 150, "dialDelayMs": 0})"));
    PtyLine line(sim->slaveDevice());
    EXPECT_EQ(command(line, "ATDT1", Connect), Connect);
    // The plus signs follow the frame with no pause, so they stay data: nothing more arrives
    // within 400 ms and the next exchange is still answered.
    line.write(frame(Areg2) + "+++");
    EXPECT_EQ(line.read(Areg2Reply.size()), Areg2Reply);
    EXPECT_EQ(line.readFor(400), QByteArray());
    EXPECT_EQ(line.exchange(Areg2, Areg2Reply.size()), Areg2Reply);
}

TEST(AksimModem, DialRefusals) {
    // dialResults picks a result by the dialed number, whatever the dial prefix; any other number
    // falls back to dialResult, as ATDT9 shows.
    auto sim = startSimulator(modemScenario(R"({"enabled": true, "dialDelayMs": 0, "dialResult": "NO CARRIER",
        "dialResults": {"1": "BUSY", "2": "NO DIALTONE", "3": "ERROR", "4": "CONNECT 2400"}})"));
    PtyLine line(sim->slaveDevice());
    struct Case {
        QByteArray dial;
        QByteArray result;
    };
    for (const Case& c : {Case{"ATDT1", "BUSY"}, Case{"ATDP2", "NO DIALTONE"}, Case{"ATD3", "ERROR"},
                          Case{"ATDT9", "NO CARRIER"}}) {
        const QByteArray expected = "\r\n" + c.result + "\r\n";
        EXPECT_EQ(command(line, c.dial, expected), expected) << c.dial.toStdString();
        // Still in command mode.
        EXPECT_EQ(command(line, "AT", Ok), Ok);
    }
    EXPECT_EQ(command(line, "ATDT4", "\r\nCONNECT 2400\r\n"), "\r\nCONNECT 2400\r\n");
    EXPECT_EQ(line.exchange(Areg2, Areg2Reply.size()), Areg2Reply);
}

TEST(AksimModem, EchoAndCarrierLoss) {
    aksim::Scenario s = modemScenario(R"({"enabled": true, "echo": true, "dialDelayMs": 0})");
    // The drop after the first request ends only the call, not the simulator.
    s.dropAfterRequests = 1;
    auto sim = startSimulator(s);
    PtyLine line(sim->slaveDevice());
    // With echo on, the modem repeats the command and its CR before the result.
    EXPECT_EQ(command(line, "AT", "AT\r" + Ok), "AT\r" + Ok);
    EXPECT_EQ(command(line, "ATE0", "ATE0\r" + Ok), "ATE0\r" + Ok);
    // No echo is expected here because ATE0 turned it off; the next line shows that ATZ turned it
    // back on.
    EXPECT_EQ(command(line, "ATZ", Ok), Ok); // typed without echo; ATZ brings it back
    EXPECT_EQ(command(line, "ATE0DT5", "ATE0DT5\r" + Connect), "ATE0DT5\r" + Connect);
    // A drop on a modem line is the carrier going: the modem reports it and stays usable.
    EXPECT_EQ(line.exchange(Areg2, Areg2Reply.size() + NoCarrier.size()), Areg2Reply + NoCarrier);
    // The simulator keeps serving after the carrier loss, and the AT that follows gets OK in
    // command mode.
    EXPECT_TRUE(sim->isServing());
    EXPECT_EQ(command(line, "AT", Ok), Ok);
}

} // namespace
