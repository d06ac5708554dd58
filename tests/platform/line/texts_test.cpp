// The texts the line reads: settings, modem replies, dial commands.
#include "platform/line/hayes.h"
#include "platform/line/linesettings.h"
#include "platform/line/modemconfig.h"
#include "qtprint.h"

#include <gtest/gtest.h>

using namespace talvex::platform;

// Each text must parse into these fields and format back canonically, with the parity letter
// lowercased and spaces trimmed: " 300 , o , 5 , 1.5 " comes back as "300,o,5,1.5".
TEST(LineSettingsText, ValidTextsParseAndFormatBack) {
    struct Case {
        const char* text;
        qint32 baud;
        QSerialPort::Parity parity;
        QSerialPort::DataBits data;
        QSerialPort::StopBits stop;
        const char* formatted;
    };
    const Case cases[] = {
        {"9600,n,8,1", 9600, QSerialPort::NoParity, QSerialPort::Data8, QSerialPort::OneStop, "9600,n,8,1"},
        {"19200,E,7,2", 19200, QSerialPort::EvenParity, QSerialPort::Data7, QSerialPort::TwoStop,
         "19200,e,7,2"},
        {" 300 , o , 5 , 1.5 ", 300, QSerialPort::OddParity, QSerialPort::Data5, QSerialPort::OneAndHalfStop,
         "300,o,5,1.5"},
        {"115200,m,6,1", 115200, QSerialPort::MarkParity, QSerialPort::Data6, QSerialPort::OneStop,
         "115200,m,6,1"},
        {"1200,S,8,1", 1200, QSerialPort::SpaceParity, QSerialPort::Data8, QSerialPort::OneStop,
         "1200,s,8,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<LineSettings> parsed = parseLineSettings(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->baudRate, c.baud);
        EXPECT_EQ(parsed->parity, c.parity);
        EXPECT_EQ(parsed->dataBits, c.data);
        EXPECT_EQ(parsed->stopBits, c.stop);
        EXPECT_EQ(formatLineSettings(*parsed), c.formatted);
    }
}

// Refused texts: a wrong number of fields, a parity that is not one known letter, data bits
// outside 5..8, stop bits other than 1, 1.5 or 2 ("1.0" too), a zero, negative, fractional,
// non-digit or oversized baud, and separators other than commas.
TEST(LineSettingsText, MalformedTextsAreRefused) {
    for (const char* text :
         {"", ",,,", "9600", "9600,n,8", "9600,n,8,1,1", "9600,x,8,1", "9600,no,8,1", "9600,n,9,1",
          "9600,n,4,1", "9600,n,8,3", "9600,n,8,1.0", "0,n,8,1", "-9600,n,8,1", "96OO,n,8,1", "9600.5,n,8,1",
          "99999999999,n,8,1", "9600;n;8;1"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseLineSettings(QString::fromLatin1(text)).has_value());
    }
}

// Handshaking 0..3 each map to a flow control, with 2 and 3 both hardware; numbers outside that
// range give no value.
TEST(LineSettingsText, HandshakingNumbers) {
    EXPECT_EQ(flowControlFor(0), QSerialPort::NoFlowControl);
    EXPECT_EQ(flowControlFor(1), QSerialPort::SoftwareControl);
    EXPECT_EQ(flowControlFor(2), QSerialPort::HardwareControl);
    EXPECT_EQ(flowControlFor(3), QSerialPort::HardwareControl);
    EXPECT_FALSE(flowControlFor(4).has_value());
    EXPECT_FALSE(flowControlFor(-1).has_value());
}

// Replies are matched case-insensitively by whole word. "CONNECT 9600/ARQ" counts as Connect, but
// "CONNECTED" does not, and an echoed dial command or an empty line is None.
TEST(ModemReplies, ClassifiedByWord) {
    const std::pair<const char*, ModemReply> cases[] = {
        {"OK", ModemReply::Ok},
        {"ok", ModemReply::Ok},
        {"CONNECT", ModemReply::Connect},
        {"CONNECT 9600/ARQ", ModemReply::Connect},
        {"CONNECTED", ModemReply::None},
        {"NO CARRIER", ModemReply::NoCarrier},
        {"BUSY", ModemReply::Busy},
        {"NO DIALTONE", ModemReply::NoDialtone},
        {"NO DIAL TONE", ModemReply::NoDialtone},
        {"NO ANSWER", ModemReply::NoAnswer},
        {"ERROR", ModemReply::Error},
        {"RING", ModemReply::Ring},
        {"ATDT5551234", ModemReply::None},
        {"", ModemReply::None},
    };
    for (const auto& [line, reply] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(classifyModemReply(line), reply);
    }
    // Only a failed dial is a refusal; Connect and Ok are not.
    EXPECT_TRUE(isDialRefusal(ModemReply::Busy));
    EXPECT_FALSE(isDialRefusal(ModemReply::Connect));
    EXPECT_FALSE(isDialRefusal(ModemReply::Ok));
    EXPECT_EQ(modemReplyText(ModemReply::NoDialtone), "NO DIALTONE");
}

// The reader splits lines on CR and LF across appended chunks and skips empty lines, so
// "ATZ\r\r\n" gives one line, and the blank line between OK and CONNECT gives none.
TEST(ModemReplies, LinesAcrossChunksAndTheDataAfterConnect) {
    ModemLineReader reader;
    reader.append("ATZ\r\r\nO");
    ASSERT_EQ(reader.nextLine(), QByteArray("ATZ"));
    EXPECT_FALSE(reader.nextLine().has_value()); // "O" is not complete yet
    reader.append("K\r\n\r\nCONNECT 9600\r\n\x02"
                  "4AREG");
    EXPECT_EQ(reader.nextLine(), QByteArray("OK"));
    EXPECT_EQ(reader.nextLine(), QByteArray("CONNECT 9600"));
    // Whatever follows the CONNECT line is the data stream, returned untouched by takeRest.
    EXPECT_EQ(reader.takeRest(), QByteArray("\x02"
                                            "4AREG"));
    // That CONNECT line ended with its full CR LF, so no LF is owed to the next chunk.
    EXPECT_FALSE(reader.lfPending());

    // CONNECT ended by CR at the end of a chunk: its LF belongs to the next one.
    reader.append("\r\nCONNECT\r");
    EXPECT_EQ(reader.nextLine(), QByteArray("CONNECT"));
    EXPECT_TRUE(reader.takeRest().isEmpty());
    // The reader remembers the trailing CR, so a leading LF in the next chunk is not taken as an
    // empty line or as data.
    EXPECT_TRUE(reader.lfPending());
}

// Spaces, brackets, dashes and the plus sign are dropped. The location's prefix, trimmed (" 0 "
// gives "0"), goes in front, and its tone flag chooses ATDT over ATDP. Star, hash and comma are
// kept.
TEST(DialCommands, LayoutDroppedAndLocationApplied) {
    const DialingLocation office{"Office", "9,", true};
    const DialingLocation oldExchange{"Old exchange", " 0 ", false};
    EXPECT_EQ(dialCommand("+1 (123) 456-7890", std::nullopt), "ATDT11234567890");
    EXPECT_EQ(dialCommand("555-1234", office), "ATDT9,5551234");
    EXPECT_EQ(dialCommand("555 1234", oldExchange), "ATDP05551234");
    EXPECT_EQ(dialCommand("*31#,5551234", std::nullopt), "ATDT*31#,5551234");
    // dialDigits yields the same digits as dialCommand, without the AT command around them.
    EXPECT_EQ(dialDigits("555-1234", office), "9,5551234");
    // Nothing to dial: no command, not even the outside-line prefix.
    EXPECT_EQ(dialCommand("", office), "");
    // Layout characters alone leave nothing to dial, so the result is empty.
    EXPECT_EQ(dialCommand("(  ) -", office), "");
    // Characters that could carry further commands never reach the modem.
    EXPECT_EQ(dialCommand("5551234;ATH\r+++", std::nullopt), "ATDT5551234");
}
