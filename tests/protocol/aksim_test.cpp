// The control against the instrument simulator on a pseudo-terminal, in real time.
#include "platform/text.h"
#include "protocol/protocolprobe.h"
#include "protocol/vqsondex.h"
#include "simulatedcontrol.h"

#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace sondex;
using talvex::platform::SerialLine;

namespace {

using SondexSimulated = sondex::testing::SimulatedControl;

TEST_F(SondexSimulated, RegisterReadAndWriteRoundTrips) {
    start();
    EXPECT_EQ(control->AREG(12), "OK");
    EXPECT_EQ(control->PRCValue().toString(), "21.5");
    EXPECT_EQ(control->PRC().toInt(), 12);
    EXPECT_EQ(control->EREG(38, QStringLiteral("5")), "OK");
    EXPECT_EQ(control->PRC().toInt(), 38);
    EXPECT_EQ(sim->registerValue(38), "5");
    EXPECT_EQ(control->AREG(38), "OK");
    EXPECT_EQ(control->PRCValue().toString(), "5");
    // An unknown register is the instrument's syntax error.
    EXPECT_EQ(control->AREG(99), "SE");
    const auto requests = sim->requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].bytes.toHex(), QByteArray::fromHex("02344152454720"
                                                             "4B30"
                                                             "203132"
                                                             "03")
                                             .toHex());
}

TEST_F(SondexSimulated, StoredRecordsFromTheStartAndOnward) {
    start();
    EXPECT_EQ(control->ASTO(3), "OK");
    EXPECT_EQ(control->RecordCount(), 3);
    EXPECT_EQ(control->Records(vqStringArray).toStringList(),
              QStringList({"r0,1.5,2.5", "r1,1.5,2.5", "r2,1.5,2.5", ""}));
    EXPECT_EQ(control->ASTO(10, vqContinue), "OK");
    EXPECT_EQ(control->RecordCount(), 2);
    EXPECT_EQ(control->Records(vqStringArray).toStringList().size(), 6);
    // The store is exhausted: a reply announcing no records completes at once.
    EXPECT_EQ(control->ASTO(10, vqContinue), "OK");
    EXPECT_EQ(control->RecordCount(), 0);
    EXPECT_EQ(control->Records(vqStringArray).toStringList().size(), 6);
    EXPECT_EQ(control->SSTO(QStringLiteral("B")), "OK");
    EXPECT_EQ(sim->storePointer(0), 0);
    EXPECT_EQ(control->ASTO(1), "OK");
    EXPECT_EQ(control->Records().toString(), "r0,1.5,2.5\r\n");
}

TEST_F(SondexSimulated, IdentificationConfigurationAndLists) {
    start();
    EXPECT_EQ(control->AKID(), "OK");
    EXPECT_EQ(control->InstrumentType(), "3350");
    EXPECT_EQ(control->SoftwareVersion(), "1.040");
    EXPECT_EQ(control->LCFG(), "OK");
    EXPECT_EQ(control->InstrumentConfiguration().toInt(), 2);
    EXPECT_EQ(control->LDAT(), "OK");
    EXPECT_EQ(control->StoragePRC().toInt(), 31);
    EXPECT_EQ(control->StorageDefs().toString(), "Date,Time,Mass");
    EXPECT_EQ(control->LDHD(2), "OK");
    EXPECT_EQ(control->Headers(2, vqStringArray).toStringList(), QStringList({"Date", "Time", "Mass"}));
    EXPECT_EQ(control->LSAV(), "OK");
    EXPECT_EQ(control->SAVPrcList(vqStringArray).toStringList(), QStringList({"8", "9", "10"}));
    EXPECT_EQ(control->SFXX(7), "OK");
}

TEST_F(SondexSimulated, AReplyInSmallChunksIsParsedOnceItIsWhole) {
    start();
    aksim::Fault chunks;
    chunks.chunkSize = 3;
    chunks.chunkGapMs = 30;
    fault(1, chunks);
    EXPECT_EQ(control->AREG(12), "OK");
    EXPECT_EQ(control->PRCValue().toString(), "21.5");
    // Six chunks of silence below the time-out each: the reply took longer than one gap.
    EXPECT_GE(control->ResponseTime(), 150);
    EXPECT_EQ(ProtocolProbe(*control).receiveBuffer(), QString());
}

TEST_F(SondexSimulated, SilenceEndsWithTimeOutAfterTheTimeOut) {
    start();
    control->setTimeOut(1000);
    aksim::Fault silent;
    silent.noReply = true;
    fault(1, silent);
    EXPECT_EQ(control->AREG(12), "Time Out");
    EXPECT_GE(control->ResponseTime(), 1000);
}

TEST_F(SondexSimulated, AReplyOfAnotherStationOrCommandIsIgnoredAndTheSilenceCountsFromIt) {
    start();
    control->setTimeOut(1000);
    aksim::Fault otherCommand;
    otherCommand.commandWord = "EREG";
    otherCommand.delayMs = 500;
    fault(1, otherCommand);
    EXPECT_EQ(control->AREG(12), "Time Out");
    EXPECT_GE(control->ResponseTime(), 1500);

    aksim::Fault otherStation;
    otherStation.station = 5;
    fault(2, otherStation);
    EXPECT_EQ(control->AKID(), "Time Out");
    EXPECT_EQ(control->AKID(), "OK");
}

TEST_F(SondexSimulated, SyntaxErrorAndUnreadableReplies) {
    start();
    aksim::Fault se;
    se.syntaxError = true;
    fault(1, se);
    EXPECT_EQ(control->AREG(12), "SE");
    aksim::Fault badStatus;
    badStatus.status = "x";
    fault(2, badStatus);
    EXPECT_EQ(control->AREG(12), "Error");
    EXPECT_EQ(control->LastError().number, errTypeMismatch);
    aksim::Fault garbage;
    garbage.garbageBefore = "\x03\r\nnoise";
    fault(3, garbage);
    EXPECT_EQ(control->AREG(12), "Error");
    EXPECT_EQ(control->AREG(12), "OK");
}

TEST_F(SondexSimulated, ACommandFromAnEventDuringAWaitIsRefusedAndTheOuterGetsItsReply) {
    start();
    aksim::Fault slow;
    slow.delayMs = 400;
    fault(1, slow);
    QString inner;
    QTimer::singleShot(100, control.get(), [&] { inner = control->AREG(38); });
    EXPECT_EQ(control->AREG(12), "OK");
    EXPECT_EQ(inner, "Error");
    EXPECT_EQ(control->LastError().number, errCommandPending);
    EXPECT_EQ(control->PRCValue().toString(), "21.5");
    EXPECT_EQ(sim->requests().size(), 1);
}

#ifdef AKCLI_PATH
// akcli as an operator runs it: one command per process, alone on the line.
TEST_F(SondexSimulated, CommandLineToolPrintsTheReplyAndTheResults) {
    startSimulator();
    auto run = [&](const QStringList& command, QByteArray* out) {
        QProcess process;
        process.setProgram(QStringLiteral(AKCLI_PATH));
        process.setArguments(QStringList{"--port", device} + command);
        process.start();
        EXPECT_TRUE(process.waitForFinished(30000));
        *out = process.readAllStandardOutput();
        if (process.exitCode() != 0)
            out->append(process.readAllStandardError());
        return process.exitCode();
    };
    QByteArray out;
    EXPECT_EQ(run({"AREG", "12"}, &out), 0);
    EXPECT_TRUE(out.startsWith("OK\nPRC=12\nPRCValue=21.5\nResponseTime=")) << out.toStdString();
    EXPECT_EQ(run({"ASTO", "2"}, &out), 0);
    EXPECT_TRUE(out.startsWith("OK\nRecordCount=2\nRecords=r0,1.5,2.5|r1,1.5,2.5\n")) << out.toStdString();
    EXPECT_EQ(run({"AREG", "99"}, &out), 1);
    EXPECT_TRUE(out.startsWith("SE\n")) << out.toStdString();
    EXPECT_EQ(run({"--station", "5", "--timeout", "1000", "AKID"}, &out), 1);
    EXPECT_TRUE(out.startsWith("Time Out\n")) << out.toStdString();
    EXPECT_EQ(run({"AREG", "abc"}, &out), 1);
    EXPECT_EQ(run({"NOPE"}, &out), 1);
}
#endif

} // namespace
