// Waits of several seconds against the instrument simulator, in real time.
#include "simulatedcontrol.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

using namespace sondex;

namespace {

class SondexSlowSimulated : public sondex::testing::SimulatedControl {
protected:
    void SetUp() override { start(); }
    // A fresh simulator, line and control, for the next case of a table.
    void restart(aksim::Scenario scenario = sondex::testing::instrument()) {
        control.reset();
        line.reset();
        sim.reset();
        start(std::move(scenario));
    }
};

TEST_F(SondexSlowSimulated, AFirstChunkAfterTwoAndAHalfSecondsThenSilenceEndsAtFiveAndAHalf) {
    aksim::Fault late;
    late.delayMs = 2500;
    late.chunkSize = 5;
    late.chunkGapMs = 20000;
    sim->addFault(1, late);
    EXPECT_EQ(control->AREG(12), "Time Out");
    // The silence counts from the first chunk (about 5500 ms after the write), not from the
    // write (3000 ms); the bound lies between the two, clear of the few milliseconds by which
    // the chunk may leave before the control notes the time of its write.
    EXPECT_GE(control->ResponseTime(), 4250);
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

// An AREG answered after its time-out, then an AREG of another register, which gets its own
// value either way. Late by less than two TimeOuts, the reply arrives while the next request
// waits for a quiet line and is thrown away: the next request goes out only once the line
// has been quiet for a TimeOut after it. Later still, it arrives after the next request went
// out, echoing another register than the one asked: it is dropped, and the awaited reply
// behind it taken.
TEST_F(SondexSlowSimulated, ALateRegisterReplyIsNotTakenForTheNextRegister) {
    for (const int delayMs : {3000, 5000}) {
        SCOPED_TRACE(delayMs);
        restart();
        control->setTimeOut(2000);
        aksim::Fault late;
        late.delayMs = delayMs;
        sim->addFault(1, late);
        EXPECT_EQ(control->AREG(12), "Time Out");
        EXPECT_EQ(control->AREG(38), "OK");
        EXPECT_EQ(control->PRC().toInt(), 38);
        EXPECT_EQ(control->PRCValue().toString(), "1");
        const auto requests = sim->requests();
        ASSERT_EQ(requests.size(), 2);
        if (delayMs < 2 * control->TimeOut()) {
            EXPECT_GE(requests[1].seconds - requests[0].seconds,
                      (delayMs + control->TimeOut()) / 1000.0 - 0.05);
        }
    }
}

// A stored-records read answered late, then the next read: whether the late reply comes while
// the next read waits for a quiet line or after it went out, no text that is not a record of
// the store becomes a record.
TEST_F(SondexSlowSimulated, ALateStoredRecordsReplyLeavesNoRecordThatIsNotARecord) {
    for (const int delayMs : {3000, 5000}) {
        SCOPED_TRACE(delayMs);
        aksim::Scenario scenario = sondex::testing::instrument();
        scenario.stores[0].records.clear();
        for (int i = 0; i < 30; ++i)
            scenario.stores[0].records.append("r" + QByteArray::number(i) + ",1.5,2.5");
        restart(scenario);
        control->setTimeOut(2000);
        aksim::Fault late;
        late.delayMs = delayMs;
        sim->addFault(1, late);
        EXPECT_EQ(control->ASTO(10), "Time Out");
        EXPECT_EQ(control->ASTO(10, vqContinue), "OK");
        EXPECT_EQ(control->RecordCount(), 10);
        const QStringList records = control->Records(vqStringArray).toStringList();
        EXPECT_EQ(records.size(), 11);
        for (const QString& record : records.mid(0, records.size() - 1))
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^r\\d+,1\\.5,2\\.5$")).match(record).hasMatch())
                << record.toStdString();
    }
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
