// The pure reply parse: which replies a command takes, and reading a growing buffer where the
// last arrival left off.
#include "protocol/replyparse.h"
#include "protocoltest.h"

#include <gtest/gtest.h>

using namespace sondex;
using sondex::replyparse::Expectation;
using sondex::replyparse::Outcome;
using sondex::testing::reply;

namespace {

Expectation expect(int command, int station = 4) {
    Expectation e;
    e.command = command;
    e.station = station;
    e.functionCode = QStringLiteral("07");
    e.replyEnding = QStringLiteral("\r\n");
    return e;
}

// Every reply that names a station and a command word must name the configured station and
// the awaited command; the text screen's full screen and update are read whatever they name.
TEST(ReplyParse, TheFirstFieldMustNameTheStationAndTheAwaitedCommand) {
    struct Case {
        int command;
        QString reply; // as the configured station 4 sends it
        QString word;
        bool graphic = false;
    };
    const Case cases[] = {
        {akASTO, reply("4ASTO 0 1", "r\r\n"), "ASTO"},
        {akLDAT, reply("4LDAT 0 31 a,b"), "LDAT"},
        {akLDHD, reply("4LDHD 0 a,b"), "LDHD"},
        {akLSAV, reply("4LSAV 0 1,2"), "LSAV"},
        {akLPRC, reply("4LPRC 0 2", "1,2"), "LPRC"},
        {akAKID, reply("4AKID 0 T V"), "AKID"},
        {akSFXX, reply("4SF07 0"), "SF07"},
        {akSSTO, reply("4SSTO 0 3"), "SSTO"},
        {akSCUP, reply("4SCUP 0") + "data", "SCUP", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        Expectation e = expect(c.command);
        e.graphicScreen = c.graphic;
        const Outcome own = replyparse::parse(c.reply, e);
        EXPECT_NE(own.kind, Outcome::Kind::Foreign);
        EXPECT_NE(own.kind, Outcome::Kind::Failed);
        e.station = 5;
        const Outcome otherStation = replyparse::parse(c.reply, e);
        EXPECT_EQ(otherStation.kind, Outcome::Kind::Foreign);
        EXPECT_EQ(otherStation.results, replyparse::Results());
        e.station = 4;
        QString otherWord = c.reply;
        otherWord.replace(c.word, QStringLiteral("AREG"));
        EXPECT_EQ(replyparse::parse(otherWord, e).kind, Outcome::Kind::Foreign);
    }
    // Text screens: any reply with row records is the screen.
    EXPECT_EQ(replyparse::parse(reply("5SCUP 0 1 \"x\""), expect(akSCUP)).kind, Outcome::Kind::Screen);
    EXPECT_EQ(replyparse::parse(reply("5SCRF 0 0 \"x\""), expect(akSCRF)).kind, Outcome::Kind::Screen);
    // The instrument's syntax error completes whatever waits.
    EXPECT_EQ(replyparse::parse(reply("5LSAV 0 SE"), expect(akLSAV)).kind, Outcome::Kind::SyntaxError);
}

// Reading a buffer as it grows, resuming with the last scan, comes to what reading it whole
// comes to, at every length and for every way of cutting it into arrivals.
TEST(ReplyParse, ResumingWhereTheLastArrivalLeftOffReadsWhatAWholeReadReads) {
    struct Case {
        const char* name;
        int command;
        QString text;
        Outcome::Kind last;
    };
    const Case cases[] = {
        {"records", akASTO, "noise" + reply("4ASTO 0 3", "a,1\r\nb,2\r\n\r\n"), Outcome::Kind::Complete},
        {"records with a bare CR and LF", akASTO, reply("4ASTO 0 2", "a\rb\n\r\nc\r\n"),
         Outcome::Kind::Complete},
        {"too few records", akASTO, reply("4ASTO 0 3", "a\r\nb\r\n"), Outcome::Kind::Waiting},
        {"a register list", akLPRC, reply("4LPRC 0 3", "1,2,3"), Outcome::Kind::Complete},
        {"an STX only after the reply ending", akASTO,
         QStringLiteral("4ASTO 0 2") + QChar(3) + "\r\na\r\n" + QChar(2) + "b\r\n", Outcome::Kind::Failed},
        {"a register value", akAREG, reply("4AREG 0 12 5.5"), Outcome::Kind::Complete},
        {"an ending split in two", akLSAV, QChar(2) + QStringLiteral("4LSAV 0 1") + QChar(3) + "\r\r\n",
         Outcome::Kind::NoReply},
    };
    for (const Case& c : cases) {
        for (qsizetype chunk : {1, 2, 3, 5, 16}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", chunks of " << chunk);
            const Expectation e = expect(c.command);
            replyparse::Scan scan;
            QString buffer;
            Outcome resumed;
            for (qsizetype at = 0; at < c.text.size(); at += chunk) {
                buffer += c.text.mid(at, chunk);
                resumed = replyparse::parse(buffer, e, scan);
                scan = resumed.scan;
                const Outcome whole = replyparse::parse(buffer, e);
                ASSERT_EQ(resumed.kind, whole.kind) << "at " << buffer.size();
                ASSERT_EQ(resumed.results, whole.results);
                if (resumed.kind != Outcome::Kind::NoReply && resumed.kind != Outcome::Kind::Waiting)
                    break;
            }
            EXPECT_EQ(resumed.kind, c.last);
        }
    }
}

TEST(ReplyParse, StoredRecordsCompleteWithTheLastRecordEndAndKeepWhatFollows) {
    const Expectation e = expect(akASTO);
    const QString head = reply("4ASTO 0 2", "a\r\nb\r");
    replyparse::Scan scan;
    Outcome outcome = replyparse::parse(head, e, scan);
    EXPECT_EQ(outcome.kind, Outcome::Kind::Waiting);
    outcome = replyparse::parse(head + "\nextra", e, outcome.scan);
    ASSERT_EQ(outcome.kind, Outcome::Kind::Complete);
    EXPECT_EQ(outcome.results.recordCount, 2);
    EXPECT_EQ(outcome.results.records, QStringLiteral("a\r\nb\r\nextra"));
}

} // namespace
