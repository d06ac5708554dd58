/*
 * Tests the single-byte text helpers: conversion between QString and code-page bytes, CRLF line
 * files, writes that keep the old file on failure, and number and date text that ignores the
 * locale.
 */
#include "platform/text.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

using namespace talvex::platform;

TEST(AnsiText, EveryByteRoundTripsThroughFilesWithCrLf) {
    QByteArray all;
    // CR and LF are left out; a CR alone would end the line when the file is read back.
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            all += static_cast<char>(b);
    const QString text = fromAnsi(all);
    ASSERT_EQ(text.size(), all.size());
    // The index is 0x80 - 2 because 0x0A and 0x0D, both below 0x80, were skipped and shift the
    // byte down two places.
    EXPECT_EQ(text[0x80 - 2], QChar(0x20AC)); // the euro sign sits at 0x80
    EXPECT_EQ(toAnsi(text), all);

    const QString path = QDir(talvex::testing::TestEnvironment::programFolder()).filePath("roundtrip.txt");
    QString error;
    ASSERT_TRUE(safeWriteFile(path, joinAnsiLines({text, "second"}), &error)) << error.toStdString();
    const QByteArray onDisk = talvex::testing::readFileBytes(path);
    EXPECT_EQ(onDisk, all + "\r\nsecond\r\n");
    QStringList lines;
    ASSERT_TRUE(readAnsiLines(path, 1024, &lines));
    EXPECT_EQ(lines, QStringList({text, "second"}));
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(ansiCode(ansiChar(code)), code);
    // A character with no byte in the code page is written as a question mark.
    EXPECT_EQ(toAnsi(QString(QChar(0x4E2D))), QByteArray("?"));
}

// A lone CR ends a line as CRLF does, a trailing line end adds no empty line, and empty text gives
// no lines.
TEST(AnsiText, LineSplitting) {
    struct Case {
        QString text;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\nb\r", {"a\nb"}}, // a lone LF is no line end
        {"\r\n\r\n", {"", ""}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitAnsiLines(c.text), c.lines) << c.text.toStdString();
}

TEST(AnsiText, ReadingAMissingFileOrAFolderFails) {
    QStringList lines;
    QString error;
    EXPECT_FALSE(readAnsiLines("/nonexistent/file", 1024, &lines, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(readAnsiLines(talvex::testing::TestEnvironment::programFolder(), 1024, &lines, &error));
}

TEST(SafeWrite, FailedWriteKeepsTheOldFile) {
    const QString dir = QDir(talvex::testing::TestEnvironment::programFolder()).filePath("ro");
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath("keep.txt");
    ASSERT_TRUE(safeWriteFile(path, "old"));
    // With only read and execute rights on the folder, no entry can be created, removed or renamed
    // in it; if the write then fails, the old content must remain.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString error;
    const bool wrote = safeWriteFile(path, "new", &error);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!wrote) { // root may write anyway; then there is nothing to check
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(talvex::testing::readFileBytes(path), wrote ? QByteArray("new") : QByteArray("old"));
    EXPECT_FALSE(safeWriteFile("/nonexistent/dir/file.txt", "x", &error));
}

// Rounding is half away from zero (2.5 to 00003, -3.5 to -4), a zero result has no minus sign, and
// integer digits beyond the pattern are kept (123456).
TEST(NumberFormat, Patterns) {
    struct Case {
        double value;
        const char* pattern;
        const char* expected;
    } cases[] = {
        {1.5, "0.000", "1.500"},     {2.0005, "0.000", "2.001"}, {-0.0004, "0.000", "0.000"},
        {-1.25, "0.000", "-1.250"},  {1234.5678, "0.000", "1234.568"}, {42, "00000", "00042"},
        {123456, "00000", "123456"}, {2.5, "00000", "00003"},    {7, "0000000", "0000007"},
        {0.25, "0.0", "0.3"},        {-3.5, "0", "-4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.value, c.pattern), c.expected) << c.value << " " << c.pattern;
}

TEST(NumberFormat, DecimalCommaLocaleStillWritesAPoint) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // may be missing; Qt's default locale still changes
    EXPECT_EQ(formatNumber(1.5, "0.000"), "1.500");
    EXPECT_DOUBLE_EQ(leadingNumber("2.5"), 2.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
    QLocale::setDefault(before);
}

// Blanks are skipped, &H and &o read hex and octal, D is an exponent like E, and parsing stops
// where the number cannot go on: 1.2.3 gives 1.2, 3,5 gives 3, nothing gives 0.
TEST(LeadingNumber, ClassicParse) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"  12.5abc", 12.5}, {"1 2 3", 123},  {"-7", -7},   {"abc", 0},  {"", 0},
        {"1.2.3", 1.2},      {"&H1F", 31},    {"&o17", 15}, {"1E3", 1000}, {"2.5D-1", 0.25},
        {"\t+4", 4},         {".5", 0.5},     {"1e", 1},    {"3,5", 3},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
}

// Month and day have no leading zeros and hours run 12-hour with AM or PM, so 17:07:04 is 5:07:04
// PM and midnight is 12:00:00 AM.
TEST(GeneralDateTime, Format) {
    EXPECT_EQ(generalDateTime(QDateTime(QDate(2026, 12, 9), QTime(17, 7, 4))), "12/9/2026 5:07:04 PM");
    EXPECT_EQ(generalDateTime(QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0))), "1/2/2026 12:00:00 AM");
}
