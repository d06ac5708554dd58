// The PRC search over a folder listing and the choice of a file by firmware version.
#include "windows/framework/identify/prcchoice.h"

#include "platform/programfolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>

using namespace talvex::windows;

namespace {

// Matching ignores case, so "vq51252.000" is kept, and results come in listing order. Each "?"
// stands for exactly one character, so "VQ5125 2.000" and "VQ51251.0001" are one character too
// long and are not found.
TEST(PrcSearch, MatchesLikeAFileSearchAndKeepsTheListingOrder) {
    const QStringList listing = {"VQ5125 2.000", "vq51252.000", "VQ5125/1.000", "VQ51251.000",
                                 "VQ51251.0001", "VQ5125A.B0C", "VQ5125.1.000", "VQ5125",
                                 "VQ5130 1.000", "VQ5125 1.000"};
    // "?" is one character: names with the version in the wrong place are not found.
    EXPECT_EQ(prcSearch(listing, "VQ5125?.???"), (QStringList{"vq51252.000", "VQ51251.000", "VQ5125A.B0C"}));
    // "*" may match no characters ("VQ3350.000") or several ("VQ335010.000"). "VQ33509.5" fails on
    // the three "?" after the dot.
    EXPECT_EQ(prcSearch({"vq33501.000", "VQ335010.000", "VQ3350.000", "VQ33509.5"}, "VQ3350*.???"),
              (QStringList{"vq33501.000", "VQ335010.000", "VQ3350.000"}));
}

// The test creates the files in the program folder. "VQ51253.0000" is too long and "VQ5130 1.000"
// has another prefix. The result is sorted because the order of the folder listing is not fixed
// here.
TEST(PrcSearch, ListsThePlainFilesOfTheProgramFolder) {
    const QDir folder(talvex::platform::programFolder());
    for (const char* name : {"VQ51251.000", "vq51252.000", "VQ51253.0000", "VQ5130 1.000"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(folder.mkpath("VQ51254.000")); // a folder is no PRC file
    QStringList found = listPrcFiles("VQ5125?.???");
    found.sort();
    EXPECT_EQ(found, (QStringList{"VQ51251.000", "vq51252.000"}));
    EXPECT_TRUE(listPrcFiles("VQ6650N?.???").isEmpty());
}

// An empty name matches "*" but not "?". "aaaab" against "*a*ab" needs the star to give back
// characters it has taken. "ÄB" against "äb" shows that case folding reaches beyond ASCII.
TEST(PrcSearch, PatternCases) {
    struct Row {
        const char* name;
        const char* pattern;
        bool match;
    };
    const Row rows[] = {
        {"VQ33101.000", "vq3310?.???", true},
        {"VQ33101.000", "VQ3310?.??", false},
        {"VQ33101.000", "VQ3310*", true},
        {"", "*", true},
        {"", "?", false},
        {"abc", "a*b*c", true},
        {"abxc", "a*b*c", true},
        {"acb", "a*b*c", false},
        {"aaaab", "*a*ab", true},
        {"ÄB", "äb", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(matchesNamePattern(QString::fromUtf8(row.name), QString::fromUtf8(row.pattern)), row.match)
            << row.name << " ~ " << row.pattern;
}

// Two plain numbers compare by value, so 10.000 is above 9.500. Equal values fall back to their
// text, so "1.000" and "01.000" still differ. Any other pair compares by character code: 'a' (97)
// is above '9' (57), and '9' is above '1' in "1e.000".
TEST(PrcVersionOrder, NumbersByValueTextsByCharacterCodes) {
    EXPECT_GT(comparePrcVersions("10.000", "9.500"), 0);
    EXPECT_LT(comparePrcVersions("9.500", "10.000"), 0);
    EXPECT_GT(comparePrcVersions("1.010", "1.009"), 0);
    EXPECT_EQ(comparePrcVersions("1.000", "1.000"), 0);
    // Equal values of different texts are still told apart, so no two names tie.
    EXPECT_NE(comparePrcVersions("1.000", "01.000"), 0);
    // Anything that is no plain number compares as text.
    EXPECT_GT(comparePrcVersions("1.0a0", "1.000"), 0);
    EXPECT_GT(comparePrcVersions("a.000", "9.000"), 0);
    EXPECT_GT(comparePrcVersions("9.000", "1e.000"), 0);
}

// The version is the file name with the prefix cut off. An empty list gives NoValidPrc with no
// version. A case-sensitive exact text match gives Exact. Otherwise the result is Mismatch with
// the greatest version: "1.00A" beats "1.000" because 'A' (65) is above '0' (48).
TEST(PrcChoiceRule, Outcomes) {
    const QString prefix = "VQ5125";
    struct Row {
        QStringList found;
        const char* firmware;
        PrcChoice::Outcome outcome;
        const char* version;
    };
    using O = PrcChoice::Outcome;
    const Row rows[] = {
        {{}, "1.000", O::NoValidPrc, ""},
        {{"VQ51252.000", "VQ51251.000", "VQ51253.000"}, "1.000", O::Exact, "1.000"},
        {{"VQ51252.000", "VQ51253.000"}, "1.000", O::Mismatch, "3.000"},
        // The exact match counts letter case; the other spelling can still be the greatest.
        {{"VQ51251.00A", "VQ51251.000"}, "1.00a", O::Mismatch, "1.00A"},
        {{"VQ51251.00a", "VQ51251.00A"}, "1.00a", O::Exact, "1.00a"},
        // The number order, not the text order: 10 is above 9.
        {{"VQ51259.500", "VQ512510.000", "VQ51259.000"}, "8.000", O::Mismatch, "10.000"},
    };
    for (const Row& row : rows) {
        const PrcChoice choice = PrcChoiceRule(row.found, prefix, row.firmware);
        EXPECT_EQ(choice.outcome, row.outcome) << row.found.join(',').toStdString();
        EXPECT_EQ(choice.version, QString::fromLatin1(row.version)) << row.found.join(',').toStdString();
        EXPECT_EQ(choice.firmwareVersion, QString::fromLatin1(row.firmware));
        if (row.outcome != O::NoValidPrc) {
            EXPECT_EQ(choice.fileName, prefix + choice.version);
        }
    }
}

// Five names have 5! = 120 orders, and every one must yield the same version.
TEST(PrcChoiceRule, GreatestDoesNotDependOnTheListingOrder) {
    // Number and text order disagree among these, which could make a running maximum
    // depend on which name comes first.
    QStringList found = {"VQ33509.000", "VQ335010.000", "VQ335010.0x0", "VQ33502.500", "VQ3350x.000"};
    std::sort(found.begin(), found.end());
    const QString first = PrcChoiceRule(found, "VQ3350", "1.000").version;
    int orders = 0;
    do {
        EXPECT_EQ(PrcChoiceRule(found, "VQ3350", "1.000").version, first) << found.join(',').toStdString();
        ++orders;
    } while (std::next_permutation(found.begin(), found.end()));
    EXPECT_EQ(orders, 120);

    // All five are plain numbers, so 11.250 must win in every order.
    QStringList numbers = {"VQ33509.000", "VQ335010.000", "VQ33502.500", "VQ335011.250", "VQ33501.000"};
    std::sort(numbers.begin(), numbers.end());
    do {
        EXPECT_EQ(PrcChoiceRule(numbers, "VQ3350", "3.000").version, "11.250");
    } while (std::next_permutation(numbers.begin(), numbers.end()));
}

// Only the chosen file of the form prefix plus version reaches a program-folder path. Paths,
// wildcards, bare text and, for VQ5125 with false, "12.000" all give an empty path.
TEST(PrcChoiceRule, OnlyAVersionFormReachesThePath) {
    const PrcChoice good = PrcChoiceRule({"VQ51251.000"}, "VQ5125", "1.000");
    EXPECT_EQ(chosenPrcPath("VQ5125", good, false),
              QDir(talvex::platform::programFolder()).filePath("VQ51251.000"));

    PrcChoice bad = good;
    for (const char* version : {"../1.000", "1.0*0", "x", "12.000"}) {
        bad.version = QString::fromLatin1(version);
        EXPECT_TRUE(chosenPrcPath("VQ5125", bad, false).isEmpty()) << version;
    }
    bad.version = "12.000";
    // The same "12.000" is accepted for VQ3350 when the third argument is true.
    EXPECT_FALSE(chosenPrcPath("VQ3350", bad, true).isEmpty());
    EXPECT_TRUE(chosenPrcPath("VQ5125", PrcChoiceRule({}, "VQ5125", "1.000"), false).isEmpty());
}

} // namespace
