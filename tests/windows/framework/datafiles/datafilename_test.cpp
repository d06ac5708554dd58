// Saved data files' names: the serial as it may stand in a name, the folder join, and the
// numbering that never proposes the name of an earlier file.

#include "windows/framework/datafiles/datafilename.h"
#include "windows/framework/datafiles/testprofiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace talvex::windows;

namespace {

// Whole numbers are trimmed and written with at least five digits: "4512" becomes "04512", "0"
// becomes "00000", and "0012345" drops to "12345". Other serials keep their text, with separators,
// colons, wildcards and control characters (C1 included) each written as "_". For example "a\\b/c"
// becomes "a_b_c" and "../x" becomes "__x". "-12" and "1.5" are kept, since they are no whole
// numbers.
TEST(DataFileSerial, WholeNumbersFormattedOtherTextsMadeHarmless) {
    struct Case {
        QString serial;
        QString name;
    };
    const std::vector<Case> cases = {
        {"12345", "12345"},
        {"4512", "04512"},
        {" 4512 ", "04512"},
        {"0012345", "12345"},
        {"123456", "123456"},
        {"0", "00000"},
        {"", ""}, // the 5110 window has none
        {"AB12", "AB12"},
        {"-12", "-12"},
        {"1.5", "1.5"},
        {"../x", "__x"},
        {"../..", "___"},
        {"a\\b/c", "a_b_c"},
        {"C:x", "C_x"},
        {"*?", "__"},
        {QStringLiteral("a\x01") + QChar(0x9d) + "b\r\n", "a__b__"},
    };
    for (const Case& c : cases) {
        // Applying the function to its own output must change nothing, so a saved name's serial
        // can be passed through again.
        EXPECT_EQ(sanitisedSerial(c.serial), c.name) << qPrintable(c.serial);
        // What is already safe stays as it is.
        EXPECT_EQ(sanitisedSerial(sanitisedSerial(c.serial)), c.name) << qPrintable(c.serial);
    }
}

// The serial is sanitised before use ("4512" becomes "04512"), then the letter, the decimal number
// and ".TXT" follow. The number is 64-bit: 10000000000 does not fit in 32 bits.
TEST(DataFileName, FromSanitisedSerialLetterAndNumber) {
    EXPECT_EQ(dataFileName("04512", u'S', 1), "04512S1.TXT");
    EXPECT_EQ(dataFileName("4512", u'S', 1), "04512S1.TXT");
    EXPECT_EQ(dataFileName("20411", u'F', 1), "20411F1.TXT");
    EXPECT_EQ(dataFileName("../..", u'F', 2), "___F2.TXT");
    EXPECT_EQ(dataFileName("12345", u'I', 10000000000LL), "12345I10000000000.TXT");
}

// A separator is added only when the folder does not already end in one, and a backslash counts as
// one. An empty folder gives the bare name.
TEST(DataFilePath, FolderWithOrWithoutSeparator) {
    EXPECT_EQ(dataFilePath("/data/saves", "12345F7.TXT"), "/data/saves/12345F7.TXT");
    EXPECT_EQ(dataFilePath("/data/saves/", "12345F7.TXT"), "/data/saves/12345F7.TXT");
    EXPECT_EQ(dataFilePath("C:\\Data\\", "12345F7.TXT"), "C:\\Data\\12345F7.TXT");
    EXPECT_EQ(dataFilePath("", "12345F7.TXT"), "12345F7.TXT");
}

// The next number is one above the greatest number read from names that are exactly the serial,
// then one letter, then digits, with an optional "_Converted", and ".TXT" in any case. Names
// matching none of this count for nothing, as does a number too large to have been written. For
// example, "12345F7.TXT" and "12345I7.TXT" give 8, and an empty listing gives 1.
TEST(DataFileNumbering, NextNumberAboveTheSerialsOwnFiles) {
    struct Case {
        const char* what;
        QString serial;
        QStringList entries;
        qint64 next;
    };
    const std::vector<Case> cases = {
        {"five-character serial",
         "12345",
         {"12345F7.TXT", "12345I7.TXT", "12345F7_Converted.TXT", "12345notes.TXT", "54321F9.TXT"},
         8},
        {"empty folder", "12345", {}, 1},
        {"a converted copy alone counts", "12345", {"12345F7_Converted.TXT"}, 8},
        {"the listing's case does not matter", "12345", {"12345f11.txt"}, 12},
        {"another serial starting with ours", "12345", {"123456F40.TXT", "1234F30.TXT"}, 1},
        {"no number after the letter", "12345", {"12345F.TXT", "12345FF3.TXT", "12345F7.DAT"}, 1},
        {"leading zeros", "12345", {"12345F007.TXT"}, 8},
        {"a number no save wrote", "12345", {"12345F99999999999999999999.TXT", "12345I3.TXT"}, 4},
        {"greatest of several, any letter", "66301", {"66301S3.TXT", "66301C9.TXT"}, 10},
        // Serials of other lengths, where the fixed seventh character found nothing.
        {"four-character serial", "AB12", {"AB12S3.TXT", "AB12S10_Converted.TXT", "AB123S50.TXT"}, 11},
        {"six-character serial", "123456", {"123456F4.TXT", "12345F9.TXT", "1234567F9.TXT"}, 5},
        {"no serial", "", {"F7.TXT", "P7.TXT", "04512S9.TXT", "Notes.TXT"}, 8},
        {"formatted serial", "4512", {"04512S2.TXT", "4512S9.TXT"}, 3},
        {"wildcards of the serial match themselves", "1?3*", {"1_3_S4.TXT", "1x3yS9.TXT"}, 5},
    };
    // Under AfterSerialAndLetter the number starts right after the serial and one letter.
    for (const Case& c : cases)
        EXPECT_EQ(nextDataFileNumber(c.entries, c.serial, FileNumbering::AfterSerialAndLetter), c.next)
            << c.what;
}

// Under AfterFirstCapitalS the digits after the first capital S are read: "03315S20b.TXT" gives
// 20, so the next number is 21. "04512S30.TXT" belongs to another serial and does not count.
// Without a capital S, reading starts at the first character and stops at the first non-digit, so
// "03315s20.TXT" reads as 3315.
TEST(DataFileNumbering, AfterTheFirstCapitalS) {
    const QStringList entries = {"03315S4.TXT", "03315xS9.TXT", "03315S20b.TXT", "04512S30.TXT"};
    EXPECT_EQ(nextDataFileNumber(entries, "03315", FileNumbering::AfterFirstCapitalS), 21);
    EXPECT_EQ(dataFileNumberOf("03315S4_Converted.TXT", "03315", FileNumbering::AfterFirstCapitalS), 4);
    // No capital "S": the number is read from the first character, the serial's digits on.
    EXPECT_EQ(dataFileNumberOf("00123x.TXT", "00123", FileNumbering::AfterFirstCapitalS), 123);
    EXPECT_EQ(dataFileNumberOf("03315s20.TXT", "03315", FileNumbering::AfterFirstCapitalS), 3315);
    EXPECT_EQ(dataFileNumberOf("00123S7.TXT", "00123", FileNumbering::AfterFirstCapitalS), 7);
}

TEST(DataFileNumbering, UnattendedNumberIsFreeForEveryKind) {
    // With an "S" in the serial the capital-S rule reads the serial's digits; the name it
    // would propose exists.
    EXPECT_EQ(nextDataFileNumber({"S1S5.TXT", "S1S2.TXT"}, "S1", FileNumbering::AfterFirstCapitalS), 2);
    // nextFreeDataFileNumber skips numbers whose name already exists for any given letter, in any
    // case. "S1S2.txt" exists, so it moves on to 3.
    EXPECT_EQ(
        nextFreeDataFileNumber({"S1S5.TXT", "S1S2.txt"}, "S1", {u'S'}, FileNumbering::AfterFirstCapitalS), 3);
    // One number for all kinds of the press: free for each of their letters.
    EXPECT_EQ(nextFreeDataFileNumber({"12345F7.TXT", "12345I7.TXT"}, "12345", {u'F', u'I', u'P'},
                                     FileNumbering::AfterSerialAndLetter),
              8);
    // No serial, no entries: the first number is 1.
    EXPECT_EQ(nextFreeDataFileNumber({}, "", {u'F', u'P'}, FileNumbering::AfterSerialAndLetter), 1);
}

// Only regular files are listed. The directory "12345F99.TXT" would otherwise make the next number
// 100 instead of 8.
TEST(DataFileNumbering, FolderListingHoldsOnlyFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"12345F7.TXT", "12345I2.TXT", "notes.txt"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder with a data file's name is no file of ours.
    ASSERT_TRUE(QDir(dir.path()).mkdir("12345F99.TXT"));
    const QStringList entries = dataFolderEntries(dir.path());
    EXPECT_EQ(entries, (QStringList{"12345F7.TXT", "12345I2.TXT", "notes.txt"}));
    EXPECT_EQ(nextDataFileNumber(entries, "12345", FileNumbering::AfterSerialAndLetter), 8);
}

TEST(DataFileSave, OnePressOneNumberForEveryKind) {
    struct Case {
        const char* model;
        QString serial;
        QString version;
        QStringList entries;
        bool unattended;
        QStringList paths;
        QStringList linesOne;
        QStringList titles;
    };
    const std::vector<Case> cases = {
        {"3310", "4512", "1.2", {}, false, {"/s/04512S1.TXT"}, {"3310 1.200 S D"}, {"Save Storage data"}},
        {"5120FRM",
         "20411",
         "1.3",
         {"20411F1.TXT"},
         true,
         {"/s/20411F2.TXT", "/s/20411I2.TXT"},
         {"5120FRM 1.300 F D", "5120FRM 1.300 I D"},
         {"Save filter data", "Save interval data"}},
        {"5110",
         "",
         "1.060",
         {"F7.TXT", "P7.TXT", "04512S9.TXT", "Notes.TXT"},
         true,
         {"/s/F8.TXT", "/s/P8.TXT"},
         {"5110 1.060 F D", "5110 1.060 P D"},
         {"Save filter data", "Save input data"}},
        {"6630",
         "66301",
         "1.05",
         {"66301S3.TXT", "66301C9.TXT"},
         false,
         {"/s/66301S10.TXT", "/s/66301C10.TXT", "/s/66301A10.TXT"},
         {"6630 1.050 S D", "6630 1.050 C D", "6630 1.050 A D"},
         {"Save filter data", "Save interval data", "Save input data"}},
        // No file for the 6610's Flash Data kind.
        {"6610",
         "66102",
         "VQ66101.100",
         {},
         false,
         {"/s/66102C1.TXT", "/s/66102L1.TXT", "/s/66102S1.TXT"},
         {"6610 VQ66101.100 C D", "6610 VQ66101.100 L D", "6610 VQ66101.100 S D"},
         {"Save cycle data", "Save data logger", "Save system log"}},
        // A small "s" is no capital S: the 3315 reads the number from the name's first character.
        {"3315",
         "3315",
         "1.234",
         {"03315s1.TXT"},
         true,
         {"/s/03315S3316.TXT"},
         {"3315 1.234 S D"},
         {"Save Storage data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // The plan is flattened into three parallel lists so that order and content are compared
        // at once.
        QStringList paths, linesOne, titles;
        for (const PlannedDataFile& file :
             planDataFileSave(profileOf(c.model), "/s/", c.entries, c.serial, c.version, c.unattended)) {
            paths << file.path;
            linesOne << file.lineOne;
            titles << file.dialogTitle;
        }
        EXPECT_EQ(paths, c.paths);
        EXPECT_EQ(linesOne, c.linesOne);
        EXPECT_EQ(titles, c.titles);
    }
}

} // namespace
