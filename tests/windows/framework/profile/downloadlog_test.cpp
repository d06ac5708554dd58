// The bytes of one download log block.

#include "windows/framework/profile/downloadlog.h"

#include <gtest/gtest.h>

using namespace talvex::windows;

namespace {

// A fixed clock keeps the stamp reproducible: hour 17 must print as 5 PM, and the month and day
// take no leading zero, while minutes and seconds keep two digits.
const QDateTime kNow(QDate(2026, 12, 9), QTime(17, 7, 4));

// A block is a bracketed header with the stamp and the caption, then each report line, then a
// bracketed end line with the caption but no stamp, then an empty line. Every line ends in CRLF,
// and the runs of blanks inside the caption are kept as given.
TEST(DownloadLog, OneErrorBlock) {
    const QString caption = QStringLiteral("North 5120FRM    Version 0.000    Instrument Serial 0000");
    EXPECT_EQ(
        downloadLogBlock(kNow, caption, {"No Valid PRC Found!!"}),
        QByteArray("[12/9/2026 5:07:04 PM Download Report for North 5120FRM    Version 0.000    Instrument "
                   "Serial 0000]\r\n"
                   "No Valid PRC Found!!\r\n"
                   "[End Download Report for North 5120FRM    Version 0.000    Instrument Serial 0000]\r\n"
                   "\r\n"));
}

// An empty report line still gets its own CRLF, so a block with one entry always has four lines:
// header, text, end and blank.
TEST(DownloadLog, EmptyTextStillMakesFourLines) {
    EXPECT_EQ(downloadLogBlock(kNow, "AK Protocol Control Unit", {""}),
              QByteArray("[12/9/2026 5:07:04 PM Download Report for AK Protocol Control Unit]\r\n"
                         "\r\n"
                         "[End Download Report for AK Protocol Control Unit]\r\n"
                         "\r\n"));
}

// Report lines come out in list order. Hour 9 prints as "9:05:00 AM", with no leading zero on the
// hour.
TEST(DownloadLog, ReportLinesInOrderAndMorningTime) {
    const QDateTime morning(QDate(2027, 1, 31), QTime(9, 5, 0));
    EXPECT_EQ(downloadLogBlock(morning, "W", {"Downloaded 36 records", "Download completed", "Date,Time,"}),
              QByteArray("[1/31/2027 9:05:00 AM Download Report for W]\r\n"
                         "Downloaded 36 records\r\n"
                         "Download completed\r\n"
                         "Date,Time,\r\n"
                         "[End Download Report for W]\r\n"
                         "\r\n"));
}

TEST(DownloadLog, WrittenInWindows1252) {
    // A caption from a connection name with characters outside ASCII: one byte each.
    const QByteArray block =
        downloadLogBlock(kNow, QStringLiteral("Halle \u00c4 \u20ac"), {QStringLiteral("5 \u00b0C")});
    // Each non-ASCII character must come out as exactly one byte, directly before the closing
    // bracket of the header.
    EXPECT_TRUE(block.contains(QByteArray("Halle \xc4 \x80]\r\n")));
    EXPECT_TRUE(block.contains(QByteArray("\r\n5 \xb0"
                                          "C\r\n")));
    // A UTF-8 encoding of the A with diaeresis would start with byte 0xC3, so its absence shows
    // the text was not written as UTF-8.
    EXPECT_FALSE(block.contains(QByteArray("\xc3")));
}

} // namespace
