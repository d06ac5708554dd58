// Waits of several seconds against the instrument simulator, in real time.
#include "aksim/aksim.h"
#include "protocol/vqsondex.h"
#include "protocoltest.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sondex;

namespace {

class SondexSlowSimulated : public ::testing::Test {
protected:
    void SetUp() override {
        aksim::Scenario scenario;
        scenario.baud = 0;
        scenario.registers.insert(12, aksim::Register{"Mass concentration", "21.5"});
        scenario.registers.insert(38, aksim::Register{"Averaging time", "1"});
        sim = std::make_unique<aksim::Simulator>(std::move(scenario));
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
        line = sondex::testing::openLine(sim->slaveDevice());
        ASSERT_TRUE(line->PortOpen());
        control.reset(VQSondex::create({}));
        control->CommControl(line.get());
    }
    void TearDown() override {
        control.reset();
        line.reset();
        sim.reset();
    }
    std::unique_ptr<aksim::Simulator> sim;
    std::unique_ptr<talvex::platform::SerialLine> line;
    std::unique_ptr<VQSondex> control;
};

TEST_F(SondexSlowSimulated, AFirstChunkAfterTwoAndAHalfSecondsThenSilenceEndsAtFiveAndAHalf) {
    aksim::Fault late;
    late.delayMs = 2500;
    late.chunkSize = 5;
    late.chunkGapMs = 20000;
    sim->addFault(1, late);
    EXPECT_EQ(control->AREG(12), "Time Out");
    EXPECT_GE(control->ResponseTime(), 5450);
    EXPECT_LT(control->ResponseTime(), 6200);
}

TEST_F(SondexSlowSimulated, RegisterListListensTwentySeconds) {
    EXPECT_EQ(control->LPRC(), "OK");
    EXPECT_GE(control->ResponseTime(), 20000);
    EXPECT_EQ(control->PRCList().toString(), "12,38\r\n");
    EXPECT_EQ(line->RThreshold(), 1);
}

} // namespace
