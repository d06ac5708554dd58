// The pure reply parse: which replies a command takes, and reading a growing buffer where the
// last arrival left off.
#include "protocol/replyparse.h"
#include "protocoltest.h"

#include <gtest/gtest.h>

#include <optional>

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
    EXPECT_EQ(replyparse::parse(reply("5LSAV 0 SE"), expect(akLSAV, 5)).kind, Outcome::Kind::SyntaxError);
}

// A syntax error is this instrument's refusal only when its first field begins with this
// station's digit, whatever command waits and whatever command word it names. Any other first
// field (another digit, a letter, a blank) makes it foreign: nothing is taken, it is dropped
// up to its end and the awaited reply behind it is read on.
TEST(ReplyParse, OnlyThisStationsSyntaxErrorIsARefusal) {
    struct Case {
        const char* name;
        int command;
        QString frame; // the syntax error, as station 4 reads it
        Outcome::Kind kind;
        bool graphic = false;
    };
    const Case cases[] = {
        {"own, stored records", akASTO, "4ASTO 0 SE", Outcome::Kind::SyntaxError},
        {"own, another command word", akASTO, "4XXXX 0 SE", Outcome::Kind::SyntaxError},
        {"own, register read", akAREG, "4AREG 0 SE", Outcome::Kind::SyntaxError},
        {"own, pointer", akSSTO, "4SSTO 0 SE", Outcome::Kind::SyntaxError},
        {"own, cursor (its field is not checked otherwise)", akCRSR, "4XXXX 0 SE",
         Outcome::Kind::SyntaxError},
        {"own, text screen", akSCRF, "4SCRF 0 SE", Outcome::Kind::SyntaxError},
        {"own, with further digits", akASTO, "45XXX 0 SE", Outcome::Kind::SyntaxError},
        {"other station, stored records", akASTO, "7XXXX 0 SE", Outcome::Kind::Foreign},
        {"other station, stored records' word", akASTO, "7ASTO 0 SE", Outcome::Kind::Foreign},
        {"other station, register read", akAREG, "7AREG 0 SE", Outcome::Kind::Foreign},
        {"other station, register write", akEREG, "7EREG 0 SE", Outcome::Kind::Foreign},
        {"other station, pointer", akSSTO, "7SSTO 0 SE", Outcome::Kind::Foreign},
        {"other station, function", akSFXX, "7SF07 0 SE", Outcome::Kind::Foreign},
        {"other station, keys", akKEYB, "7KEYB 0 SE", Outcome::Kind::Foreign},
        {"other station, identification", akAKID, "9XXXX 0 SE", Outcome::Kind::Foreign},
        {"other station, register list", akLPRC, "7LPRC 0 SE", Outcome::Kind::Foreign},
        {"other station, cursor", akCRSR, "7CRSR 0 SE", Outcome::Kind::Foreign},
        {"other station, text screen", akSCUP, "7SCUP 0 SE", Outcome::Kind::Foreign},
        {"other station, graphic screen", akSCRF, "7SCRF 0 SE", Outcome::Kind::Foreign, true},
        {"no station digit", akASTO, "XXXXX 0 SE", Outcome::Kind::Foreign},
        {"an empty first field", akASTO, " 4XXX 0 SE", Outcome::Kind::Foreign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Expectation e = expect(c.command);
        e.graphicScreen = c.graphic;
        if (c.command == akAREG)
            e.prc = 12;
        const QString se = reply(c.frame);
        const Outcome alone = replyparse::parse(se, e);
        ASSERT_EQ(alone.kind, c.kind);
        EXPECT_EQ(alone.keepFrom, se.size());
        if (c.kind == Outcome::Kind::SyntaxError) {
            EXPECT_EQ(alone.results.status, 0);
            continue;
        }
        EXPECT_EQ(alone.results, replyparse::Results());
        // Nothing whole is left after it: the command waits on.
        EXPECT_EQ(replyparse::parse(QStringView(se).mid(alone.keepFrom), e).kind, Outcome::Kind::NoReply);
    }
    // With nothing waiting another station's syntax error is kept, as any reply is.
    EXPECT_EQ(replyparse::parse(reply("7XXXX 0 SE"), expect(AKNone)).kind, Outcome::Kind::Ignored);
    EXPECT_EQ(replyparse::parse(reply("4XXXX 0 SE"), expect(AKNone)).kind, Outcome::Kind::SyntaxError);

    // Another station's syntax error ahead of the awaited reply in one arrival: the reply
    // behind it is read on and completes the command, as it arrives.
    struct Then {
        int command;
        QString awaited;
    };
    const Then thens[] = {
        {akASTO, reply("4ASTO 0 1", "r\r\n")},
        {akAREG, reply("4AREG 0 12 5")},
        {akSSTO, reply("4SSTO 0 0")},
    };
    for (const Then& t : thens) {
        for (qsizetype chunk : {1, 5, 64}) {
            SCOPED_TRACE(::testing::Message() << t.awaited.toStdString() << ", chunks of " << chunk);
            const Expectation e = expect(t.command);
            const QString text = reply("7XXXX 0 SE") + t.awaited;
            QString buffer;
            replyparse::Scan scan;
            Outcome outcome;
            QList<Outcome::Kind> kinds;
            for (qsizetype at = 0; at < text.size() && outcome.kind != Outcome::Kind::Complete; at += chunk) {
                buffer += text.mid(at, chunk);
                for (;;) {
                    outcome = replyparse::parse(buffer, e, scan);
                    scan = outcome.scan;
                    if (outcome.kind != Outcome::Kind::Foreign)
                        break;
                    kinds << outcome.kind;
                    buffer = buffer.mid(outcome.keepFrom);
                    scan = {};
                }
            }
            EXPECT_EQ(kinds, QList<Outcome::Kind>{Outcome::Kind::Foreign});
            EXPECT_EQ(outcome.kind, Outcome::Kind::Complete);
        }
    }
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

TEST(ReplyParse, StoredRecordsCompleteWithTheLastRecordEndAndTakeNothingThatFollows) {
    const Expectation e = expect(akASTO);
    const QString head = reply("4ASTO 0 2", "a\r\nb\r");
    replyparse::Scan scan;
    Outcome outcome = replyparse::parse(head, e, scan);
    EXPECT_EQ(outcome.kind, Outcome::Kind::Waiting);
    outcome = replyparse::parse(head + "\nextra", e, outcome.scan);
    ASSERT_EQ(outcome.kind, Outcome::Kind::Complete);
    EXPECT_EQ(outcome.results.recordCount, 2);
    EXPECT_EQ(outcome.results.records, QStringLiteral("a\r\nb\r\n"));
}

// A reply takes its frame and the record lines or the list it announced, and never reads past
// them: what follows (a later reply's frame after a late reply) is not part of it, however
// the records arrive.
TEST(ReplyParse, AReplyTakesWhatItAnnouncedAndNothingThatFollows) {
    QString ten;
    for (int i = 0; i < 10; ++i)
        ten += QStringLiteral("r%1,1.5,2.5\r\n").arg(i);
    struct Case {
        const char* name;
        int command;
        QString text;
        QString taken; // the records or the list
    };
    const Case cases[] = {
        {"records, then the next reply's frame", akASTO,
         reply("4ASTO 0 2", "a\r\nb\r\n") + reply("4ASTO 0 10"), "a\r\nb\r\n"},
        {"a late reply's ten records, then the next reply with its own", akASTO,
         reply("4ASTO 0 10", ten) + reply("4ASTO 0 2", "r10\r\nr11\r\n"), ten},
        {"records, then stray text", akASTO, reply("4ASTO 0 1", "a\r\n") + "noise\r\n", "a\r\n"},
        {"a register list, then the next reply's frame", akLPRC,
         reply("4LPRC 0 2", "12,38\r\n") + reply("4AREG 0 1 5"), "12,38\r\n"},
        {"a list ending with a comma, then a list of another", akLPRC,
         reply("4LPRC 0 3", "1,2,3,\r\n") + reply("5LPRC 0 2", "4,5\r\n"), "1,2,3,\r\n"},
    };
    for (const Case& c : cases) {
        // The register list is read whole, once its listening time is over.
        const QList<qsizetype> chunks =
            c.command == akASTO ? QList<qsizetype>{1, 7, c.text.size()} : QList<qsizetype>{c.text.size()};
        for (qsizetype chunk : chunks) {
            SCOPED_TRACE(::testing::Message() << c.name << ", chunks of " << chunk);
            const Expectation e = expect(c.command);
            replyparse::Scan scan;
            QString buffer;
            Outcome outcome;
            for (qsizetype at = 0; at < c.text.size() && outcome.kind != Outcome::Kind::Complete;
                 at += chunk) {
                buffer += c.text.mid(at, chunk);
                outcome = replyparse::parse(buffer, e, scan);
                scan = outcome.scan;
            }
            ASSERT_EQ(outcome.kind, Outcome::Kind::Complete);
            EXPECT_EQ(c.command == akASTO ? outcome.results.records : outcome.results.prcList, c.taken);
        }
    }
}

// A reply of another station or command, or an AREG or EREG reply echoing another register
// than the one asked, is not the awaited one: nothing of it is taken, and the parse says
// where it ends, so that a reply following it in the same text is read on.
TEST(ReplyParse, AForeignReplyEndsWhereItsFrameEndsAndWhatFollowsIsReadOn) {
    struct Case {
        const char* name;
        int command;
        std::optional<qint16> asked;
        QString foreign;
        QString awaited;
        replyparse::Results results;
    };
    replyparse::Results areg;
    areg.status = 0;
    areg.prc = 1;
    areg.prcValue = QStringLiteral("7");
    replyparse::Results ereg;
    ereg.status = 0;
    ereg.prc = 38;
    replyparse::Results records;
    records.recordCount = 1;
    records.records = QStringLiteral("r\r\n");
    const Case cases[] = {
        {"AREG of another station", akAREG, 1, reply("5AREG 0 1 x"), reply("4AREG 0 1 7"), areg},
        {"AREG answered for another command", akAREG, 1, reply("4EREG 0 1"), reply("4AREG 0 1 7"), areg},
        {"AREG of another register", akAREG, 1, reply("4AREG 0 2 x"), reply("4AREG 0 1 7"), areg},
        {"AREG of another register, written otherwise", akAREG, 1, reply("4AREG 0 2.0 x"),
         reply("4AREG 0 1.0 7"), areg},
        {"EREG of another register", akEREG, 38, reply("4EREG 0 39"), reply("4EREG 0 38"), ereg},
        {"stored records of another station", akASTO, std::nullopt, reply("5ASTO 0 1", "x\r\n"),
         reply("4ASTO 0 1", "r\r\n"), records},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Expectation e = expect(c.command);
        e.prc = c.asked;
        const QString text = c.foreign + c.awaited;
        const Outcome first = replyparse::parse(text, e);
        ASSERT_EQ(first.kind, Outcome::Kind::Foreign);
        EXPECT_EQ(first.results, replyparse::Results());
        EXPECT_EQ(first.keepFrom, c.foreign.indexOf(QChar(3)) + 3);
        const Outcome then = replyparse::parse(QStringView(text).mid(first.keepFrom), e);
        ASSERT_EQ(then.kind, Outcome::Kind::Complete);
        EXPECT_EQ(then.results, c.results);
    }
    // Without a register asked (a host's own parse) any register is taken.
    Expectation e = expect(akAREG);
    EXPECT_EQ(replyparse::parse(reply("4AREG 0 2 x"), e).kind, Outcome::Kind::Complete);
    // The register asked is read as the reply reads its echo.
    EXPECT_EQ(replyparse::registerEcho(akAREG, QStringLiteral("12")), qint16(12));
    EXPECT_EQ(replyparse::registerEcho(akEREG, QStringLiteral("abc")), std::nullopt);
}

} // namespace
