// The reply parse fed directly through the receive path, and the conversions it relies on.
#include "protocol/akconvert.h"
#include "protocol/vqsondex.h"
#include "protocolprobe.h"
#include "protocoltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace sondex;
using sondex::testing::reply;

namespace {

const QString kTimeOut = QStringLiteral("Time Out");

// One table row: the command set as waiting, the raw text fed to the receive path, and what the
// waiting command and the receive buffer should show afterwards.
struct ReplyCase {
    const char* name;
    // Kept as a plain int so a row can set a number outside the command enumeration, such as 99.
    int command;
    QString buffer;
    // What the waiting command would see: "OK", "SE", "Error", or "Time Out" for a reply
    // that did not complete it.
    QString word;
    // The receive buffer afterwards.
    QString bufferAfter;
    // Runs before the row's command and the cleared Complete flag are set, so it can change the
    // station, function code, header index or reply ending, or feed an earlier reply of its own.
    std::function<void(VQSondex&, ProtocolProbe&)> prepare = {};
    // Runs after the checks every row shares, on the control as the parse left it.
    std::function<void(const VQSondex&)> check = {};
};

class SondexReplyTable : public ::testing::Test {
protected:
    // Each table row replaces this control with a fresh one, so what a row stores (records,
    // headers, station) never reaches the next row.
    void SetUp() override { control.reset(VQSondex::create({})); }
    std::unique_ptr<VQSondex> control;
};

TEST_F(SondexReplyTable, EachReplyCompletesWaitsOrFailsAsItShould) {
    // The body "a\r\nb" ends only the first of the two announced records, so this text alone keeps
    // ASTO waiting; one more "\r\n" completes it.
    const QString records2 = reply("4ASTO 0 2", "a\r\nb");
    // Framed by hand with STX (2), ETX (3) and CR LF; the 40000 filler characters push the frame
    // past the 32767-character limit that the matching row expects to fail with errOverflow.
    const QString bigFrame =
        QChar(2) + QStringLiteral("4AREG 0 12 ") + QString(40000, u'x') + QChar(3) + "\r\n";
    const ReplyCase cases[] = {
        {"AKID of the configured station",
         akAKID,
         reply("4AKID 0 T1 V2"),
         "OK",
         "",
         {},
         [](const VQSondex& c) {
             // The two fields after the status are stored as instrument type and software version.
             EXPECT_EQ(c.InstrumentType(), "T1");
             EXPECT_EQ(c.SoftwareVersion(), "V2");
         }},
        {"AKID of another station is dropped", akAKID, reply("4AKID 0 T1 V2"), kTimeOut, "",
         [](VQSondex& c, ProtocolProbe&) { c.setStationNumber(5); },
         [](const VQSondex& c) {
             // A reply from another station stores nothing and leaves AKID waiting.
             EXPECT_EQ(c.InstrumentType(), "");
             EXPECT_EQ(c.CurrentCommand(), akAKID);
         }},
        {"AKID reply of another command is dropped", akAKID, reply("4AREG 0 12 5"), kTimeOut, ""},
        {"AKID without the version field",
         akAKID,
         reply("4AKID 0 T1"),
         "Error",
         "",
         {},
         [](const VQSondex& c) {
             EXPECT_EQ(c.InstrumentType(), "T1"); // stored before the failure
             // The missing version field fails as a subscript error, so the command completes with
             // "Error" rather than waiting.
             EXPECT_EQ(c.LastError().number, errSubscriptOutOfRange);
         }},
        {"syntax error keeps the text after the reply", akAREG, reply("4AREG 0 SE", "rest"), "SE", "rest"},
        {"syntax error while nothing waits",
         AKNone,
         reply("4EREG 7 SE"),
         "SE",
         "",
         {},
         [](const VQSondex& c) { EXPECT_EQ(c.CurrentCommand(), AKNone); }},
        {"syntax error is not checked for command word", akAKID, reply("4XXXX 0 SE"), "SE", ""},
        // Another station's syntax error is not this instrument's refusal.
        {"syntax error of another station is dropped",
         akASTO,
         reply("7XXXX 0 SE"),
         kTimeOut,
         "",
         {},
         [](const VQSondex& c) { EXPECT_EQ(c.CurrentCommand(), akASTO); }},
        {"syntax error of another station, then the reply",
         akASTO,
         reply("7XXXX 0 SE") + reply("4ASTO 0 1", "r\r\n"),
         "OK",
         "",
         {},
         [](const VQSondex& c) { EXPECT_EQ(c.Records().toString(), "r\r\n"); }},
        {"syntax error of another station while nothing waits is kept", AKNone, reply("7XXXX 0 SE"), kTimeOut,
         reply("7XXXX 0 SE")},
        {"AREG value keeps inner and leading blanks",
         akAREG,
         reply("4AREG 0 12  5.3"),
         "OK",
         "",
         {},
         [](const VQSondex& c) {
             // Only the one blank after the register field is consumed: "12  5.3" leaves " 5.3" as
             // the value.
             EXPECT_EQ(c.PRCValue().toString(), " 5.3");
             // The register field before the value is read as a number.
             EXPECT_EQ(c.PRC().toInt(), 12);
         }},
        {"AREG value loses trailing blanks",
         akAREG,
         reply("4AREG 0 12 a b  "),
         "OK",
         "",
         {},
         [](const VQSondex& c) { EXPECT_EQ(c.PRCValue().toString(), "a b"); }},
        {"AREG without a value",
         akAREG,
         reply("4AREG 0 12"),
         "OK",
         "",
         {},
         [](const VQSondex& c) { EXPECT_EQ(c.PRCValue().toString(), ""); }},
        {"AREG register as a leading number",
         akAREG,
         reply("4AREG 0 x7 1"),
         "OK",
         "",
         {},
         [](const VQSondex& c) { EXPECT_EQ(c.PRC().toInt(), 0); }},
        {"AREG with a status that is not a number",
         akAREG,
         reply("4AREG x 12 5"),
         "Error",
         "",
         {},
         [](const VQSondex& c) {
             // The status field "x" fails the number conversion; the failed command is still
             // cleared to AKNone.
             EXPECT_EQ(c.LastError().number, errTypeMismatch);
             EXPECT_EQ(c.CurrentCommand(), AKNone);
         }},
        {"AREG of an empty frame", akAREG, reply(""), "Error", ""},
        {"EREG echoes the register",
         akEREG,
         reply("4EREG 0 38"),
         "OK",
         "",
         {},
         [](const VQSondex& c) { EXPECT_EQ(c.PRC().toInt(), 38); }},
        {"EREG register that is not a number", akEREG, reply("4EREG 0 x7"), "Error", ""},
        {"EREG register beyond 16 bits",
         akEREG,
         reply("4EREG 0 32768"),
         "Error",
         "",
         {},
         [](const VQSondex& c) { EXPECT_EQ(c.LastError().number, errOverflow); }},
        {"KEYB", akKEYB, reply("4KEYB 0"), "OK", ""},
        {"LCFG",
         akLCFG,
         reply("4LCFG 0 5"),
         "OK",
         "",
         {},
         [](const VQSondex& c) { EXPECT_EQ(c.InstrumentConfiguration().toInt(), 5); }},
        {"SFXX matches the formatted function code", akSFXX, reply("4SF07 0 any thing"), "OK", "",
         [](VQSondex&, ProtocolProbe& p) { p.setFunctionCode("07"); }},
        {"SFXX of another function code is dropped", akSFXX, reply("4SF7 0"), kTimeOut, "",
         [](VQSondex&, ProtocolProbe& p) { p.setFunctionCode("07"); }},
        {"SSTO", akSSTO, reply("4SSTO 0 B E"), "OK", ""},
        {"ASTO waits for its records", akASTO, records2, kTimeOut, records2},
        {"ASTO complete once every record is ended",
         akASTO,
         records2 + "\r\n",
         "OK",
         "",
         {},
         [](const VQSondex& c) {
             // The count is taken from the announcement, while splitting the text on CR LF leaves
             // a trailing empty element after the last ending.
             EXPECT_EQ(c.RecordCount(), 2);
             EXPECT_EQ(c.Records(vqStringArray).toStringList(), QStringList({"a", "b", ""}));
             EXPECT_EQ(c.Records().toString(), "a\r\nb\r\n");
         }},
        {"ASTO announcing no records",
         akASTO,
         reply("4ASTO 0 0"),
         "OK",
         "",
         {},
         [](const VQSondex& c) { EXPECT_TRUE(c.Records(vqStringArray).toStringList().isEmpty()); }},
        {"ASTO continue appends", akASTO, reply("4ASTO 0 1", "y\r\n"), "OK", "",
         [](VQSondex& c, ProtocolProbe& p) {
             // The first reply is fed here, before the loop sets the row's own command, so Records
             // holds "x\r\n" when continue mode makes the row's reply append.
             p.setCurrentCommand(akASTO);
             p.receive(reply("4ASTO 0 1", "x\r\n"));
             p.setASTOType(vqContinue);
             EXPECT_EQ(c.Records().toString(), "x\r\n");
         },
         [](const VQSondex& c) { EXPECT_EQ(c.Records().toString(), "x\r\ny\r\n"); }},
        {"ASTO count beyond 16 bits", akASTO, reply("4ASTO 0 99999"), "Error", ""},
        {"LPRC list of the announced length",
         akLPRC,
         reply("4LPRC 0 3", "1,2,3"),
         "OK",
         "",
         {},
         [](const VQSondex& c) {
             // The announced length 3 matches the three comma-separated items, so the list
             // completes.
             EXPECT_EQ(c.PRCList(vqStringArray).toStringList(), QStringList({"1", "2", "3"}));
         }},
        {"LPRC list ending with a comma", akLPRC, reply("4LPRC 0 3", "1,2,3,"), "OK", ""},
        {"LPRC list too short",
         akLPRC,
         reply("4LPRC 0 3", "1,2"),
         kTimeOut,
         reply("4LPRC 0 3", "1,2"),
         {},
         [](const VQSondex& c) { EXPECT_EQ(c.PRCList().toString(), ""); }},
        {"LDAT pairs",
         akLDAT,
         reply("4LDAT 0 31 a,b,c,d"),
         "OK",
         "",
         {},
         [](const VQSondex& c) {
             // The field after the status is the storage register; the rest is read as name,value
             // pairs.
             EXPECT_EQ(c.StoragePRC().toInt(), 31);
             // Only every second item is kept: "a,b,c,d" gives "b,d".
             EXPECT_EQ(c.StorageDefs().toString(), "b,d");
             EXPECT_EQ(c.StorageDefs(vqStringArray).toStringList(), QStringList({"b", "d"}));
         }},
        {"LDAT pairs run across blanks",
         akLDAT,
         reply("4LDAT 0 31 a,b c,d,e"),
         "OK",
         "",
         {},
         [](const VQSondex& c) { EXPECT_EQ(c.StorageDefs().toString(), "b c,e"); }},
        {"LDAT odd list",
         akLDAT,
         reply("4LDAT 0 31 a,b,c"),
         "Error",
         "",
         {},
         [](const VQSondex& c) { EXPECT_EQ(c.StoragePRC().toInt(), 31); }},
        {"LDAT without a list", akLDAT, reply("4LDAT 0 31"), "Error", ""},
        {"LDHD files the header at its index", akLDHD, reply("4LDHD 0 a,b,c more"), "OK", "",
         [](VQSondex&, ProtocolProbe& p) { p.setHeaderIndex(3); },
         [](const VQSondex& c) {
             // The header text is filed under the index set in prepare; the text after the first
             // blank is not part of it.
             EXPECT_EQ(c.Headers(3).toString(), "a,b,c");
             EXPECT_EQ(c.Headers(3, vqStringArray).toStringList(), QStringList({"a", "b", "c"}));
         }},
        {"LDHD with index 11", akLDHD, reply("4LDHD 0 a,b"), "Error", "",
         [](VQSondex&, ProtocolProbe& p) { p.setHeaderIndex(11); },
         [](const VQSondex& c) { EXPECT_EQ(c.LastError().number, errSubscriptOutOfRange); }},
        {"LSAV", akLSAV, reply("4LSAV 0 1,2"), "OK", ""},
        {"a text screen update goes to the text screen",
         akSCUP,
         reply("4SCUP 0 1 \"x\""),
         "OK",
         "",
         {},
         [](const VQSondex& c) { EXPECT_EQ(c.TextScreen(vqStringArray).toStringList().value(1), "x"); }},
        {"nothing waits", AKNone, reply("4AREG 0 12 5"), kTimeOut, reply("4AREG 0 12 5")},
        {"a command number outside the enumeration", 99, reply("4AREG 0 12 5"), kTimeOut,
         reply("4AREG 0 12 5")},
        {"text before the reply is skipped", akLSAV, "noise" + reply("4LSAV 0 1"), "OK", ""},
        {"a reply without STX starts at the first character", akLSAV,
         "4LSAV 0 1" + QString(QChar(3)) + "\r\n", "OK", ""},
        {"the ending before the start", akLSAV, "x" + QString(QChar(3)) + "\r\n" + QChar(2) + "4LSAV 0 1",
         "Error", ""},
        {"a reply longer than 32767 characters",
         akAREG,
         bigFrame,
         "Error",
         "",
         {},
         [](const VQSondex& c) { EXPECT_EQ(c.LastError().number, errOverflow); }},
        {"a reply ending set to LF alone", akLSAV, QChar(2) + QStringLiteral("4LSAV 0 9") + QChar(3) + "\n",
         "OK", "",
         [](VQSondex& c, ProtocolProbe& p) {
             // Assigning End1 alone does not change the ending in use, so the probe rebuilds it;
             // with End2 still 10 the ending becomes "\n".
             c.setEnd1(-1);
             p.rebuildReplyEnding();
         }},
        {"an empty reply ending completes at the ETX", akLSAV,
         QChar(2) + QStringLiteral("4LSAV 0 9") + QChar(3), "OK", "",
         [](VQSondex& c, ProtocolProbe& p) {
             // With End1 and End2 cleared and End3 at its default of -1 the ending is empty, so
             // the ETX alone ends the frame.
             c.setEnd1(-1);
             c.setEnd2(-1);
             p.rebuildReplyEnding();
         }},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh control per row; SCOPED_TRACE names the failing row.
        control.reset(VQSondex::create({}));
        ProtocolProbe probe(*control);
        // prepare comes first because the ASTO continue row sets a command and feeds a reply
        // itself; the row's command and the cleared Complete flag are set after it.
        if (c.prepare)
            c.prepare(*control, probe);
        probe.setCurrentCommand(c.command);
        probe.setComplete(false);
        probe.receive(c.buffer);
        // Any row that leaves Complete false is compared as "Time Out", whatever response() holds.
        const QString word = control->Complete() ? control->response().toString() : kTimeOut;
        EXPECT_EQ(word, c.word);
        // Consumed replies empty the buffer; a reply that waits for more, or a reply left
        // unconsumed while nothing waits, stays in it.
        EXPECT_EQ(probe.receiveBuffer(), c.bufferAfter);
        // Every completion, including one that fails, clears the current command.
        if (control->Complete()) {
            EXPECT_EQ(control->CurrentCommand(), AKNone);
        }
        if (c.check)
            c.check(*control);
    }
}

TEST_F(SondexReplyTable, AReplyArrivingInChunksIsParsedOnceWhenComplete) {
    ProtocolProbe probe(*control);
    probe.setCurrentCommand(akAREG);
    const QString whole = reply("4AREG 0 12 21.5");
    // The first 4 and then 10 characters are only gathered, not parsed, so the buffer holds
    // exactly the first 14.
    probe.receive(whole.left(4));
    EXPECT_FALSE(control->Complete());
    probe.receive(whole.mid(4, 10));
    EXPECT_FALSE(control->Complete());
    EXPECT_EQ(probe.receiveBuffer(), whole.left(14));
    probe.receive(whole.mid(14));
    EXPECT_TRUE(control->Complete());
    EXPECT_EQ(control->PRCValue().toString(), "21.5");

    // Two replies in one chunk: the first completes the command and the rest is dropped.
    probe.setCurrentCommand(akAREG);
    // The first reply completes the command; the second, same command but another register, is
    // discarded with the buffer.
    probe.setComplete(false);
    probe.receive(reply("4AREG 0 1 first") + reply("4AREG 0 2 second"));
    EXPECT_EQ(control->PRCValue().toString(), "first");
    EXPECT_EQ(probe.receiveBuffer(), QString());

    // An ETX and ending split across chunks still completes.
    probe.setCurrentCommand(akAREG);
    probe.setComplete(false);
    // The "\r" matches only the first character of the CR LF ending, so the command keeps waiting
    // until "\n" arrives.
    probe.receive(QChar(2) + QStringLiteral("4AREG 0 3 x") + QChar(3) + "\r");
    EXPECT_FALSE(control->Complete());
    probe.receive("\n");
    EXPECT_EQ(control->PRCValue().toString(), "x");
}

// A foreign reply is dropped without what follows it in the same arrival: the awaited reply
// behind it completes the request.
TEST_F(SondexReplyTable, AForeignReplyAndTheAwaitedOneInOneChunk) {
    struct Case {
        const char* name;
        QString chunk;
    };
    const Case cases[] = {
        {"another station first", reply("5AREG 0 1 x") + reply("4AREG 0 1 7")},
        {"another register first", reply("4AREG 0 2 x") + reply("4AREG 0 1 7")},
        {"another command first, with text after it", reply("4AKID 0 T V") + "junk" + reply("4AREG 0 1 7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control.reset(VQSondex::create({}));
        ProtocolProbe probe(*control);
        QStringList words;
        // Collects each word requestFinished reports; exactly one "OK" shows the foreign reply
        // finished nothing.
        QObject::connect(control.get(), &VQSondex::requestFinished, control.get(),
                         [&words](int, const QString& word) { words << word; });
        // Starts an AREG request; the register 1 here is what makes a register-2 reply foreign and
        // what PRC reads back below.
        ASSERT_TRUE(control->start({akAREG, 1, {}}));
        probe.receive(c.chunk);
        EXPECT_EQ(words, QStringList{"OK"});
        EXPECT_EQ(control->PRCValue().toString(), "7");
        EXPECT_EQ(control->PRC().toInt(), 1);
        // The foreign reply, any text after it and the awaited reply are all consumed.
        EXPECT_EQ(probe.receiveBuffer(), QString());
    }
}

// The control keeps where the parse got to between arrivals: a stored-record reply fed one
// character at a time completes with its last record end and files every record.
TEST_F(SondexReplyTable, StoredRecordsArrivingACharacterAtATimeCompleteWithTheLastRecordEnd) {
    ProtocolProbe probe(*control);
    probe.setCurrentCommand(akASTO);
    const QString records = QStringLiteral("a,1\r\nb,2\r\nc,3\r\n");
    const QString whole = reply("4ASTO 0 3", records);
    // Stops one character short, so every character but the last must leave the command
    // incomplete.
    for (qsizetype at = 0; at + 1 < whole.size(); ++at) {
        probe.receive(whole.mid(at, 1));
        ASSERT_FALSE(control->Complete()) << "at " << at;
    }
    // The last character completes the final record ending and with it the command.
    probe.receive(whole.right(1));
    EXPECT_EQ(control->response().toString(), "OK");
    EXPECT_EQ(control->RecordCount(), 3);
    EXPECT_EQ(control->Records().toString(), records);

    // Another station's records are not taken, however they arrive.
    probe.setCurrentCommand(akASTO);
    probe.setComplete(false);
    // Station 5 differs from the default station 4, so even complete, these records are not filed
    // and the earlier ones stay.
    for (QChar c : reply("5ASTO 0 1", "x\r\n"))
        probe.receive(QString(c));
    EXPECT_FALSE(control->Complete());
    EXPECT_EQ(control->Records().toString(), records);
}

TEST_F(SondexReplyTable, AHostParseWithoutACompleteReplyFails) {
    ProtocolProbe probe(*control);
    probe.setCurrentCommand(akAREG);
    // Set directly rather than through receive, so no parse runs before ParseResponse is called;
    // the frame has no ETX and no ending.
    probe.setReceiveBuffer(QChar(2) + QStringLiteral("4AREG 0 12"));
    control->ParseResponse();
    // A direct parse of an incomplete frame completes the command with "Error" and empties the
    // buffer instead of waiting.
    EXPECT_TRUE(control->Complete());
    EXPECT_EQ(control->response().toString(), "Error");
    EXPECT_EQ(control->LastError().number, errNoCompleteReply);
    EXPECT_EQ(probe.receiveBuffer(), QString());
}

TEST_F(SondexReplyTable, AReceiveBufferPastItsLimitEndsTheCommandWithError) {
    ProtocolProbe probe(*control);
    probe.setCurrentCommand(akASTO);
    // Five records are announced but none arrive, so ASTO is still waiting when the filler pushes
    // the buffer past MaxReceive.
    probe.receive(reply("4ASTO 0 5"));
    probe.receive(QString(VQSondex::MaxReceive, u'r'));
    EXPECT_TRUE(control->Complete());
    EXPECT_EQ(control->response().toString(), "Error");
    EXPECT_EQ(control->LastError().number, errReceiveOverflow);
    EXPECT_EQ(probe.receiveBuffer(), QString());

    // With nothing waiting the buffer is emptied all the same.
    probe.setComplete(false);
    // The earlier completion already cleared the current command; the response is cleared too, so
    // nothing is left over from that failure.
    probe.setResponse(QString());
    // One character past the limit with nothing waiting still empties the buffer but completes
    // nothing.
    probe.receive(QString(VQSondex::MaxReceive + 1, u'r'));
    EXPECT_EQ(probe.receiveBuffer(), QString());
    EXPECT_FALSE(control->Complete());
}

TEST(SondexConversions, NumberRuleAndFieldNumbers) {
    struct Rule {
        QVariant value;
        QString text; // empty: a type mismatch
    };
    // Numbers and numeric text give their shortest text form (" 12.0 " gives "12", "1e2" gives
    // "100"); empty, non-numeric, blank-split, &H-prefixed, null and boolean values fail.
    const Rule rules[] = {
        {12, "12"},
        {QStringLiteral("12"), "12"},
        {QStringLiteral(" 12.0 "), "12"},
        {-1, "-1"},
        {1.5, "1.5"},
        {QStringLiteral("-5"), "-5"},
        {0.25, "0.25"},
        {QStringLiteral("1e2"), "100"},
        {qint64(123456789012), "123456789012"},
        {QStringLiteral("abc"), ""},
        {QStringLiteral(""), ""},
        {QStringLiteral("1 2"), ""},
        {QStringLiteral("&H10"), ""},
        {QVariant(), ""},
        {true, ""},
    };
    for (const Rule& r : rules) {
        if (r.text.isEmpty()) {
            // Rows with empty expected text must throw a SondexError.
            EXPECT_THROW(convert::numberRule(r.value), SondexError) << r.value.toString().toStdString();
        } else {
            EXPECT_EQ(convert::numberRule(r.value), r.text);
        }
    }
    // Function codes are padded to two digits: 7 gives "07", while 123 is left as it is.
    EXPECT_EQ(convert::functionCodeText(7), "07");
    EXPECT_EQ(convert::functionCodeText(123), "123");
    EXPECT_EQ(convert::functionCodeText(QStringLiteral("7")), "07");
    // Text holding the control character 3 is refused.
    EXPECT_THROW(convert::functionCodeText(QStringLiteral("7\x03")), SondexError);

    // Fields: rounded half to even, checked against their width.
    EXPECT_EQ(convert::toInt16(" 2.5"), 2);
    // 3.5 rounds to the even 4, while 2.5 above rounds down to the even 2.
    EXPECT_EQ(convert::toInt16("3.5"), 4);
    EXPECT_EQ(convert::toInt16("-32768"), -32768);
    // 32767.5 rounds to the even 32768, one past the largest 16-bit value.
    EXPECT_THROW(convert::toInt16("32767.5"), SondexError);
    EXPECT_THROW(convert::toInt16(""), SondexError);
    EXPECT_EQ(convert::toInt32("2147483647"), 2147483647);
    EXPECT_THROW(convert::toInt32("2147483648"), SondexError);
    // 1e999 lies outside the double range, so it fails before any width check.
    EXPECT_THROW(convert::toInt32("1e999"), SondexError);
    // Only the leading digits are read; text without any gives 0, but a leading number too wide
    // for 16 bits still fails.
    EXPECT_EQ(convert::leadingInt16("12abc"), 12);
    EXPECT_EQ(convert::leadingInt16("abc"), 0);
    EXPECT_THROW(convert::leadingInt16("40000"), SondexError);

    // Empty text splits into no items at all; each separator counts, so a double blank yields an
    // empty item, and a limit of 3 leaves the rest unsplit.
    EXPECT_EQ(convert::split("", " "), QStringList());
    EXPECT_EQ(convert::split("a  b", " "), QStringList({"a", "", "b"}));
    EXPECT_EQ(convert::split("a b c d", " ", 3), QStringList({"a", "b", "c d"}));
}

} // namespace
