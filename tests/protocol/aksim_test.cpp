// The control against the instrument simulator on a pseudo-terminal, in real time.
#include "platform/text.h"
#include "protocol/vqsondex.h"
#include "protocolprobe.h"
#include "simulatedcontrol.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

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
    // Seven chunks with gaps of silence below the time-out, 180 ms from the first to the
    // last: the reply was awaited across the gaps. The first chunk may leave before the
    // control notes the time of its write, so the bound keeps half the span in hand.
    EXPECT_GE(control->ResponseTime(), 90);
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
    // The silence counts from the foreign reply (about 1500 ms after the write), not from the
    // write (1000 ms). The write's time stamp and the reply's arrival drift by a few
    // milliseconds, so the bound lies halfway between the two.
    EXPECT_GE(control->ResponseTime(), 1250);

    aksim::Fault otherStation;
    otherStation.station = 5;
    fault(2, otherStation);
    EXPECT_EQ(control->AKID(), "Time Out");
    EXPECT_EQ(control->AKID(), "OK");
}

// Every reply that names a station and a command word is checked, the lists and stored
// records as much as the identification: another instrument's reply on a shared line is not
// taken as this one's.
TEST_F(SondexSimulated, ListAndRecordRepliesOfAnotherStationOrCommandEndInTimeOut) {
    start();
    control->setTimeOut(1000);
    const std::vector<std::pair<const char*, std::function<QString()>>> commands{
        {"ASTO", [&] { return control->ASTO(2); }},
        {"LDAT", [&] { return control->LDAT(); }},
        {"LDHD", [&] { return control->LDHD(1); }},
        {"LSAV", [&] { return control->LSAV(); }},
    };
    int request = 0;
    for (const auto& [word, run] : commands) {
        SCOPED_TRACE(word);
        aksim::Fault otherStation;
        otherStation.station = 5;
        fault(++request, otherStation);
        EXPECT_EQ(run(), "Time Out");
        aksim::Fault otherWord;
        otherWord.commandWord = "AKID";
        fault(++request, otherWord);
        EXPECT_EQ(run(), "Time Out");
        ++request;
        EXPECT_EQ(run(), "OK");
    }
    // Nothing of the foreign replies was filed.
    EXPECT_EQ(control->Records().toString(), "r4,1.5,2.5\r\n");
    EXPECT_EQ(control->RecordCount(), 1);
}

// Another station's reply, or a reply for another register, ahead of the awaited reply in one
// write of the instrument: the foreign reply is dropped and the awaited one behind it taken.
TEST_F(SondexSimulated, AForeignReplyAndTheAwaitedOneInOneChunk) {
    start();
    const std::pair<const char*, QByteArray> foreign[] = {
        {"another station", QByteArray("\x02") + "5AREG 0 12 x" + "\x03\r\n"},
        {"another register", QByteArray("\x02") + "4AREG 0 13 x" + "\x03\r\n"},
    };
    int request = 0;
    for (const auto& [name, bytes] : foreign) {
        SCOPED_TRACE(name);
        aksim::Fault ahead;
        ahead.garbageBefore = bytes;
        fault(++request, ahead);
        EXPECT_EQ(control->AREG(12), "OK");
        EXPECT_EQ(control->PRC().toInt(), 12);
        EXPECT_EQ(control->PRCValue().toString(), "21.5");
    }
}

// A syntax error naming another station on the line is not this instrument's refusal: the
// stored-record read waits on and ends "Time Out", or takes its own reply when that follows in
// the same write. Only this instrument's syntax error ends it "SE".
TEST_F(SondexSimulated, AnotherStationsSyntaxErrorToAStoredRecordReadIsNotARefusal) {
    start();
    control->setTimeOut(1000);
    struct Case {
        const char* name;
        int station; // of the syntax error; -1: this instrument's
        QByteArray after;
        QString word;
        QString records;
    };
    const Case cases[] = {
        {"another station's, alone", 7, {}, "Time Out", ""},
        {"another station's, then the reply", 7, QByteArray("\x02") + "4ASTO 0 2" + "\x03\r\na,1\r\nb,2\r\n",
         "OK", "a,1\r\nb,2\r\n"},
        {"this instrument's", -1, {}, "SE", ""},
    };
    int request = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        aksim::Fault se;
        se.syntaxError = true;
        se.station = c.station;
        se.textAfter = c.after;
        fault(++request, se);
        EXPECT_EQ(control->ASTO(2), c.word);
        EXPECT_EQ(control->Records().toString(), c.records);
        if (c.word == "Time Out") {
            EXPECT_GE(control->ResponseTime(), 1000);
        }
    }
    EXPECT_EQ(sim->requests().size(), 3);
}

// The frame has no escape, so an argument holding STX or ETX would end the request early and
// make the instrument run the rest as a request of its own: it is refused before anything
// goes out. Unframed output sends its bytes as they are.
TEST_F(SondexSimulated, AnArgumentHoldingStxOrEtxSendsNothing) {
    start();
    const QString smuggled = QStringLiteral("2") + QChar(3) + QChar(2) + QStringLiteral("4EREG K0 2 99 ");
    const std::vector<std::pair<const char*, std::function<void()>>> calls{
        {"EREG value", [&] { control->EREG(38, smuggled); }},
        {"EREG register", [&] { control->EREG(smuggled, QStringLiteral("1")); }},
        {"SSTO", [&] { control->SSTO(QStringLiteral("B") + QChar(3)); }},
        {"KEYB", [&] { control->KEYB(QString(QChar(2)) + QChar(akENTER)); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        try {
            call();
            ADD_FAILURE() << "not refused";
        } catch (const SondexError& error) {
            EXPECT_EQ(error.number(), errInvalidArgument);
        }
        EXPECT_EQ(control->CurrentCommand(), AKNone);
    }
    // A request that goes out afterwards is the first the instrument saw.
    EXPECT_EQ(control->AREG(38), "OK");
    ASSERT_EQ(sim->requests().size(), 1);
    EXPECT_EQ(sim->requests().first().command, "AREG");
    EXPECT_EQ(sim->registerValue(38), "1");

    const QByteArray raw = QByteArray("\x02") + "4AREG K0 12" + "\x03";
    control->RawOutput(talvex::platform::fromAnsi(raw), false);
    ASSERT_TRUE(sim->waitForRequests(2, 5000));
    EXPECT_EQ(sim->requests().at(1).bytes, raw);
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
    // As on a machine without a user session: no runtime folder, and still nothing but the
    // reply and the results on the output.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QByteArray errors;
    auto run = [&](const QStringList& command, QByteArray* out) {
        QProcess process;
        process.setProgram(QStringLiteral(AKCLI_PATH));
        process.setArguments(QStringList{"--port", device} + command);
        process.setProcessEnvironment(environment);
        process.start();
        EXPECT_TRUE(process.waitForFinished(30000));
        *out = process.readAllStandardOutput();
        errors = process.readAllStandardError();
        if (process.exitCode() != 0)
            out->append(errors);
        return process.exitCode();
    };
    QByteArray out;
    EXPECT_EQ(run({"AREG", "12"}, &out), 0);
    EXPECT_TRUE(out.startsWith("OK\nPRC=12\nPRCValue=21.5\nResponseTime=")) << out.toStdString();
    EXPECT_EQ(errors, QByteArray());
    // Unframed text goes out as it is; without waiting the tool returns at once.
    const QByteArray raw = QByteArray("\x02") + "4AREG K0 12" + "\x03";
    EXPECT_EQ(run({"RawOutput", QString::fromLatin1(raw)}, &out), 0) << out.toStdString();
    EXPECT_EQ(errors, QByteArray());
    ASSERT_TRUE(sim->waitForRequests(2, 5000));
    EXPECT_EQ(sim->requests().at(1).bytes, raw);
    EXPECT_EQ(run({"--timeout", "1000", "RawOutput", "ATH\r", "1"}, &out), 0) << out.toStdString();
    EXPECT_TRUE(out.startsWith("Time Out\n")) << out.toStdString();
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
