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

TEST_F(SondexSlowSimulated, RegisterListListensTwentySeconds) {
    EXPECT_EQ(control->LPRC(), "OK");
    EXPECT_GE(control->ResponseTime(), 20000);
    EXPECT_EQ(control->PRCList().toString(), "12,38\r\n");
    EXPECT_EQ(line->RThreshold(), 1);
}

} // namespace
