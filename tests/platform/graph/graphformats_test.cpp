/*
 * Tests the graph's text conversions: date-time serials counted in days from a fixed day zero,
 * labels written from format codes, and numbers read from text. serialOf builds a local date-time
 * from calendar parts and turns it into a serial, so the cases can be written as dates. Each test
 * runs a table of inputs through one function and names the input in any failure.
 */
#include "platform/graph/graphformats.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace talvex::platform;

namespace {

// Seconds default to 0 because most cases need only hours and minutes.
double serialOf(int y, int m, int d, int h, int n, int s = 0) {
    return dateTimeSerial(QDateTime(QDate(y, m, d), QTime(h, n, s)));
}

} // namespace

TEST(GraphFormats, DateTimeSerialsCountDaysFromTheEndOf1899BothWays) {
    EXPECT_DOUBLE_EQ(serialOf(1899, 12, 30, 0, 0), 0.0);
    // Noon adds half a day, so noon on day 36526 gives 36526.5.
    EXPECT_DOUBLE_EQ(serialOf(2000, 1, 1, 12, 0), 36526.5);
    EXPECT_DOUBLE_EQ(serialOf(1899, 12, 29, 6, 0), -1.25); // the fraction counts forward
    // Each serial must survive a round trip to a time and back within one millisecond, which is
    // 1/86,400,000 of a day. The last value lies just under midnight.
    for (double serial : {0.0, 36526.5, -1.25, 46365.7131944444, 46365.999999}) {
        const QDateTime time = dateTimeFromSerial(serial);
        ASSERT_TRUE(time.isValid()) << serial;
        EXPECT_NEAR(dateTimeSerial(time), serial, 1.0 / 86'400'000) << serial;
    }
    // A serial less than a millisecond before the next day rounds up to that day's midnight.
    EXPECT_EQ(dateTimeFromSerial(36526.9999999999), QDateTime(QDate(2000, 1, 2), QTime(0, 0)));
    // NaN and a value far outside the date range give an invalid time instead of some wrapped
    // date.
    EXPECT_FALSE(dateTimeFromSerial(std::nan("")).isValid());
    EXPECT_FALSE(dateTimeFromSerial(1e300).isValid());
}

TEST(GraphFormats, DateTimeLabelsFollowTheClassicCodes) {
    struct Case {
        const char* codes;
        double serial;
        const char* label;
    };
    const double afternoon = serialOf(2026, 12, 9, 17, 7, 42);
    const double morning = serialOf(2026, 3, 4, 5, 3);
    // A single h, m or d drops the leading zero (5:03, 3/4), and a doubled one keeps it (05:03,
    // 03/04). nn stands for minutes, so mm is always the month.
    const Case cases[] = {
        {"h:nn", afternoon, "17:07"},
        {"h:nn", morning, "5:03"},
        {"hh:nn", morning, "05:03"},
        {"mm/dd/yy hh:nn", afternoon, "12/09/26 17:07"},
        {"mm/dd/yy hh:nn", morning, "03/04/26 05:03"},
        {"m/d/yyyy h:nn:ss", morning, "3/4/2026 5:03:00"},
        {"hh:nn:ss", afternoon, "17:07:42"},
        {"mm/dd/yy hh:nn", 0.0, "12/30/99 00:00"},
        {"mm/dd/yy hh:nn", -1.25, "12/29/99 06:00"},
        {"'at' h", morning, "'at' 5"}, // letters that are no codes stand for themselves
        {"", afternoon, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDateTimeLabel(c.serial, c.codes), QString(c.label)) << c.codes << " " << c.serial;
    // Separators become quoted literals, hh becomes Qt's 24-hour HH, and nn becomes Qt's minute
    // code mm.
    EXPECT_EQ(qtDateTimeFormat("mm/dd/yy hh:nn"), "MM'/'dd'/'yy' 'HH':'mm");
}

TEST(GraphFormats, NumberLabelsWriteSignificantDecimalsOnly) {
    struct Case {
        const char* codes;
        double value;
        double step;
        const char* label;
    };
    // A # writes a digit only when it is significant, and a 0 always writes one. '.######' keeps
    // at most six decimals (1.23456789 gives 1.234568), '000' pads 7 to 007, and '#' rounds 7.6 to
    // 8. A value that rounds to zero prints as 0 without a sign. With empty codes, the step sets
    // the decimals: a step of 0.05 needs two.
    const Case cases[] = {
        {".######", 0.5, 1, "0.5"},
        {".######", 2, 1, "2"},
        {".######", 1.23456789, 1, "1.234568"},
        {".######", -0.25, 1, "-0.25"},
        {".######", -1e-7, 1, "0"},
        {".######", 16.67, 1, "16.67"},
        {"0.00", 3.14159, 1, "3.14"},
        {"0.00", 2, 1, "2.00"},
        {"0.0#", 2.5, 1, "2.5"},
        {"0.0#", 2.125, 1, "2.13"},
        {"000", 7, 1, "007"},
        {"#", 7.6, 1, "8"},
        // The graph's own choice: enough decimals to tell two labels apart.
        {"", 0.4, 0.2, "0.4"},
        {"", 0.45, 0.05, "0.45"},
        {"", 1234, 200, "1234"},
        {"", -0.0000001, 0.2, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatNumberLabel(c.value, c.codes, c.step), QString(c.label)) << c.codes << " " << c.value;
}

TEST(GraphFormats, GraphNumbersAreReadInTheCLocaleAfterTrimming) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Spaces, tabs and line ends around the number are trimmed. Commas, trailing letters, empty
    // text, nan and inf are all refused.
    const Case cases[] = {
        {" 16.67 ", true, 16.67}, {"-3", true, -3},    {"1e3", true, 1000}, {"\t0.5\r\n", true, 0.5},
        {"1,5", false, 0},        {"1,000", false, 0}, {"", false, 0},      {"  ", false, 0},
        {"abc", false, 0},        {"12abc", false, 0}, {"nan", false, 0},   {"inf", false, 0},
    };
    for (const Case& c : cases) {
        // The -99 start value shows that a refused text leaves the output untouched.
        double value = -99;
        EXPECT_EQ(graphNumber(c.text, &value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -99) << c.text;
    }
}
