// Waits of several seconds against the instrument simulator, in real time.
#include "simulatedcontrol.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sondex;

namespace {

class SondexSlowSimulated : public sondex::testing::SimulatedControl {
protected:
    void SetUp() override { start(); }
};

TEST_F(SondexSlowSimulated, AFirstChunkAfterTwoAndAHalfSecondsThenSilenceEndsAtFiveAndAHalf) {
    aksim::Fault late;
    late.delayMs = 2500;
    late.chunkSize = 5;
    late.chunkGapMs = 20000;
    sim->addFault(1, late);
    EXPECT_EQ(control->AREG(12), "Time Out");
    EXPECT_GE(control->ResponseTime(), 5450);
}

// A line that trickles a stray byte more often than every TimeOut never falls silent; the
// command still ends once ten time-outs have passed since the request.
TEST_F(SondexSlowSimulated, ATricklingLineEndsTheCommandWithTimeOut) {
    control->setTimeOut(1000);
    aksim::Fault noise;
    noise.noReply = true;
    noise.trickleMs = 700;
    sim->addFault(1, noise);
    EXPECT_EQ(control->AREG(12), "Time Out");
    EXPECT_GE(control->ResponseTime(), 10000);
    // The next request stops the noise and is answered as usual.
    EXPECT_EQ(control->AREG(12), "OK");
}

TEST_F(SondexSlowSimulated, ARegisterListOfAnotherStationEndsInTimeOut) {
    aksim::Fault otherStation;
    otherStation.station = 5;
    sim->addFault(1, otherStation);
    EXPECT_EQ(control->LPRC(), "Time Out");
    EXPECT_EQ(control->PRCList().toString(), "");
}

TEST_F(SondexSlowSimulated, RegisterListListensTwentySeconds) {
    EXPECT_EQ(control->LPRC(), "OK");
    EXPECT_GE(control->ResponseTime(), 20000);
    EXPECT_EQ(control->PRCList().toString(), "12,38\r\n");
    EXPECT_EQ(line->RThreshold(), 1);
}

} // namespace
