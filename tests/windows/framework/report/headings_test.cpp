// Column names of a downloaded kind from each source, read through the tables' bounds.

#include "windows/framework/datafiles/testprofiles.h"
#include "windows/framework/report/headings.h"

#include <gtest/gtest.h>

using namespace talvex::windows;
using talvex::app::PrcHeaderTable;

namespace {

QStringList registerList(int count) {
    QStringList names;
    for (int r = 1; r <= count; ++r)
        names << QStringLiteral("Reg%1").arg(r);
    return names;
}

TEST(Headings, RegisterNameOfValue) {
    const QStringList list = registerList(20);
    EXPECT_EQ(registerNameOfValue(list, "5"), "Reg5");
    EXPECT_EQ(registerNameOfValue(list, " 20 "), "Reg20");
    for (const char* value : {"0", "21", "-1", "", "abc", "5.5", "99999999999999999999"})
        EXPECT_EQ(registerNameOfValue(list, value), "") << value;
}

TEST(Headings, PrepareHeadingsFromTheStoredVariables) {
    PrcHeaderTable headers(3);
    headers.set(0, 50, "old");
    headers.set(1, 0, "kept");
    // Register 79 holds 5: column 8 is named after the fifth register.
    const QList<std::optional<QString>> stored = {"17", "3", "5", std::nullopt, "99", "x", "1", "20"};
    PrepareHeadings(headers, profileOf("3310"), registerList(20), stored);
    const QStringList expected = {"Date", "Time", "", "", "Reg17", "", "Reg3", "", "Reg5",  "",
                                  "",     "",     "", "", "",      "", "Reg1", "", "Reg20", ""};
    for (int c = 0; c < expected.size(); ++c)
        EXPECT_EQ(headers.at(0, c), expected[c]) << c;
    EXPECT_EQ(headers.at(0, 50), "");
    EXPECT_EQ(headers.at(1, 0), "kept");

    // The 3315 names its columns from its header line: Date and Time only.
    PrcHeaderTable headers3315(3);
    headers3315.set(0, 4, "old");
    PrepareHeadings(headers3315, profileOf("3315"), registerList(20), stored);
    EXPECT_EQ(headers3315.at(0, 0), "Date");
    EXPECT_EQ(headers3315.at(0, 1), "Time");
    EXPECT_EQ(headers3315.at(0, 4), "");

    // A window named by its PRC file keeps its table.
    PrcHeaderTable headers6630(3);
    headers6630.set(0, 0, "Set Point");
    PrepareHeadings(headers6630, profileOf("6630"), registerList(20), stored);
    EXPECT_EQ(headers6630.at(0, 0), "Set Point");
}

TEST(Headings, DownloadedFromTheTableBeyondItsLastColumn) {
    PrcHeaderTable headers(3);
    for (int c = 0; c < PrcHeaderTable::kColumns; ++c)
        headers.set(1, c, QStringLiteral("n%1").arg(c));
    const HeadingSources sources{.prcHeaders = &headers};
    // Records of 120 fields: names for the first 101 columns, empty names after them.
    const auto headings =
        downloadedHeadings(profileOf("5120FRM"), *findKind(profileOf("5120FRM"), 1), 120, sources);
    ASSERT_TRUE(headings);
    EXPECT_EQ(headings->columns, 120);
    ASSERT_EQ(headings->names.size(), 120);
    EXPECT_EQ(headings->names[0], "n0");
    EXPECT_EQ(headings->names[100], "n100");
    EXPECT_EQ(headings->names[101], "");
    EXPECT_EQ(headings->names[119], "");
    // A kind without a row of the table gets empty names.
    const auto audit = downloadedHeadings(profileOf("6610"), *findKind(profileOf("6610"), 5), 3, sources);
    ASSERT_TRUE(audit);
    EXPECT_EQ(audit->names, (QStringList{"", "", ""}));
}

TEST(Headings, DownloadedFromThePreparedRow) {
    PrcHeaderTable headers(3);
    PrepareHeadings(headers, profileOf("3310"), registerList(20),
                    {"17", "3", "5", "7", "9", "11", "13", "18"});
    const auto headings = downloadedHeadings(profileOf("3310"), *findKind(profileOf("3310"), 0), 20,
                                             HeadingSources{.prcHeaders = &headers});
    ASSERT_TRUE(headings);
    EXPECT_EQ(headings->names.join(u','), "Date,Time,,,Reg17,,Reg3,,Reg5,,Reg7,,Reg9,,Reg11,,Reg13,,Reg18,");
}

TEST(Headings, DownloadedFromTheInstrumentsHeaderLine) {
    const RecordKind& kind = *findKind(profileOf("3315"), 0);
    HeadingSources sources;
    sources.storeHeaderLine = QStringList{"Date", "Time", "Mass\r\nConc", "Flow\nRate", "Temp"};
    // More names than columns: the grid is widened; names end at their line end.
    auto headings = downloadedHeadings(profileOf("3315"), kind, 2, sources);
    ASSERT_TRUE(headings);
    EXPECT_EQ(headings->columns, 5);
    EXPECT_EQ(headings->names, (QStringList{"Date", "Time", "Mass", "Flow", "Temp"}));
    // Fewer names: the grid keeps its width, the other columns their names.
    headings = downloadedHeadings(profileOf("3315"), kind, 20, sources);
    ASSERT_TRUE(headings);
    EXPECT_EQ(headings->columns, 20);
    EXPECT_EQ(headings->names.size(), 5);
    // Not answered "OK": the names row stays.
    EXPECT_FALSE(downloadedHeadings(profileOf("3315"), kind, 20, HeadingSources{}));
}

TEST(Headings, DownloadedByFieldCount) {
    PrcHeaderTable headers(3), headers1060(3);
    for (int k = 0; k < 2; ++k) {
        headers.set(k, 0, QStringLiteral("old%1").arg(k));
        headers1060.set(k, 0, QStringLiteral("new%1").arg(k));
    }
    struct Case {
        int kind;
        int fieldCount;
        const char* first; // nullptr: the names row stays
    };
    const std::vector<Case> cases = {{0, 10, "old0"},  {1, 10, "old1"},  {0, 13, "new0"},  {1, 11, "new1"},
                                     {1, 13, nullptr}, {0, 11, nullptr}, {0, 12, nullptr}, {0, 9, nullptr},
                                     {0, 1, nullptr},  {1, 12, nullptr}, {1, 1, nullptr}};
    for (const Case& c : cases) {
        HeadingSources sources{
            .prcHeaders = &headers, .prcHeaders1060 = &headers1060, .fieldCount = c.fieldCount};
        const auto headings = downloadedHeadings(profileOf("5110"), *findKind(profileOf("5110"), c.kind),
                                                 c.fieldCount, sources);
        if (!c.first) {
            EXPECT_FALSE(headings) << c.kind << " " << c.fieldCount;
            continue;
        }
        ASSERT_TRUE(headings) << c.kind << " " << c.fieldCount;
        EXPECT_EQ(headings->names.value(0), c.first) << c.kind << " " << c.fieldCount;
    }
}

} // namespace
