/*
 * Tests ReadModelPrcFile and the PRC naming helpers against files written into the program folder
 * that all tests of the process share. Each test writes a file named from a model's prefix and a
 * version, then reads it into a MemoryList, MemoryGrid and PrcHeaderTable, and checks the register
 * list, the grid's cells, heights and widths, the header table of each record kind, and the global
 * PrcSectionCounts. Files with the same name are rewritten from case to case, so every case writes
 * its file before it reads. Several tests seed their targets with old values, so that a failed or
 * partial read shows exactly which parts it wrote.
 */
#include "prcfixture.h"

#include "app/models/modelprofile.h"
#include "app/prcfile.h"
#include "app/prcparse.h"
#include "app/prcreader.h"
#include "app/programstate.h"
#include "support/testenv.h"

#include <QDir>
#include <QTimer>

#include <sys/stat.h>

using namespace talvex::app;
using namespace talvex::testing;

namespace {

// Reads VQ5120FRM1.000 of the program folder (a model with two record sections).
PrcResult read5120(MemoryList& list, MemoryGrid& grid, PrcHeaderTable& headers,
                   const QString& version = "1.000") {
    // The version is appended to the model's prefix, so "1.000" reaches VQ5120FRM1.000; kind 0
    // takes Filter Data and kind 1 Interval Data.
    return ReadModelPrcFile(modelProfile(ModelId::Model5120FRM), list, grid, version, headers);
}

// Reads VQ3310<version> of the program folder (a model with no record section).
PrcResult read3310(PrcRegisterList& list, PrcRegisterGrid& grid, const QString& version,
                   PrcHeaderTable& headers) {
    return ReadModelPrcFile(modelProfile(ModelId::Model3310), list, grid, version, headers);
}

// Columns the reader never wrote read as "", which is how the expectations show where a section's
// entries end.
QStringList headerRow(const PrcHeaderTable& headers, int kind, int count) {
    QStringList out;
    for (int c = 0; c < count; ++c)
        out << headers.at(kind, c);
    return out;
}

// A grid and table that show whether a failed read touched them.
struct Untouched {
    MemoryList list;
    MemoryGrid grid;
    PrcHeaderTable headers{5};
    // The list's "old" entry shows whether the read cleared it; the grid cell, column width and
    // header cell must survive any failed read.
    Untouched() {
        list.items = {"old"};
        grid.cells[{1, 1}] = "old name";
        grid.widths[1] = 77;
        headers.set(0, 0, "old column");
    }
    // Only the grid and headers are checked, because every read clears the list before it can
    // fail.
    void expectGridAndHeadersUnchanged() const {
        EXPECT_EQ(grid.rowCount, 500);
        EXPECT_EQ(grid.textMatrix(1, 1), "old name");
        EXPECT_EQ(grid.colWidth(1), 77);
        EXPECT_EQ(headers.at(0, 0), "old column");
    }
};

} // namespace

TEST(PrcRegisterSection, OpensOnlyOnTheExactMarkerAndClosesOnAMarkerAnywhereInALine) {
    struct Case {
        const char* what;
        QStringList lines;
        bool ok;
        QStringList items;
    };
    // The opener has to be the whole line exactly, while the closer counts anywhere in a line; a
    // section that is never closed keeps all its lines as entries but fails the read.
    const Case cases[] = {
        {"plain", {"[PRC List]", "Mass", "Flow", "[End PRC List]"}, true, {"Mass", "Flow"}},
        {"entries are taken whole, empty lines count",
         {"junk", "[PRC List]", "  Flow rate ", "", "Temp\t", "[End PRC List]", "after"},
         true,
         {"  Flow rate ", "", "Temp\t"}},
        {"closer anywhere in a line", {"[PRC List]", "A", "x [End PRC List] y", "B"}, true, {"A"}},
        {"opener with a blank opens nothing", {"[PRC List] ", "A", "[End PRC List]"}, false, {}},
        {"opener in another case opens nothing", {"[PRC list]", "A", "[End PRC List]"}, false, {}},
        {"opener with text before opens nothing", {" [PRC List]", "A", "[End PRC List]"}, false, {}},
        {"closer in another case closes nothing",
         {"[PRC List]", "A", "[end PRC List]", "B"},
         false,
         {"A", "[end PRC List]", "B"}},
        {"not closed: every line to the end", {"[PRC List]", "A", "B"}, false, {"A", "B"}},
        {"the first section counts",
         {"[PRC List]", "A", "[End PRC List]", "[PRC List]", "B", "[End PRC List]"},
         true,
         {"A"}},
        {"an opener inside the section is an entry",
         {"[PRC List]", "[PRC List]", "[End PRC List]"},
         true,
         {"[PRC List]"}},
        {"empty section", {"[PRC List]", "[End PRC List]"}, true, {}},
        {"empty file", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeProgramFile("VQ33101.000", c.lines);
        MemoryList list;
        MemoryGrid grid;
        PrcHeaderTable headers;
        const PrcResult result = read3310(list, grid, "1.000", headers);
        EXPECT_EQ(result.ok, c.ok) << result.error.toStdString();
        EXPECT_EQ(list.items, c.items);
        // One clear per read, failed or not: the list is emptied before the file is parsed.
        EXPECT_EQ(list.clears, 1);
        if (!c.ok) {
            EXPECT_FALSE(result.error.isEmpty());
            // A failed read never reaches the grid, so it keeps the 500 rows of the fixture.
            EXPECT_EQ(grid.rowCount, 500) << "a failed read leaves the grid";
        }
    }
}

TEST(PrcRegisterSection, LinesEndAtCrOrCrLfButNotAtLfAlone) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList items;
    };
    // The bytes are written raw so the endings are exactly as given; the 8-bit bytes are decoded
    // as Windows-1252, so 0x80 becomes the euro sign.
    const Case cases[] = {
        {"CR LF", "[PRC List]\r\nA\r\nB\r\n[End PRC List]\r\n", {"A", "B"}},
        {"CR only", "[PRC List]\rA\rB\r[End PRC List]", {"A", "B"}},
        {"mixed, last line without an ending", "[PRC List]\rA\r\n\r\nB\r[End PRC List]", {"A", "", "B"}},
        {"LF alone stays in the line", "[PRC List]\r\nA\nB\r\n[End PRC List]\r\n", {"A\nB"}},
        {"LF-only file has one line: no opener", "[PRC List]\nA\n[End PRC List]\n", {}},
        {"8-bit names",
         "[PRC List]\r\n\xb5g/m\xb3\r\n\x80 rate\r\n[End PRC List]\r\n",
         {QStringLiteral("\u00b5g/m\u00b3"), QStringLiteral("\u20ac rate")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeProgramBytes("VQ33101.000", c.bytes);
        MemoryList list;
        MemoryGrid grid;
        PrcHeaderTable headers;
        // The result is ignored here: in the LF-only case the read fails, and only the list
        // contents are compared.
        read3310(list, grid, "1.000", headers);
        EXPECT_EQ(list.items, c.items);
    }
}

TEST(PrcRegisterGrid, HoldsAHeadingRowAndOneHiddenRowPerRegisterSizedToTheWidestText) {
    writeProgramFile("VQ33101.000", prcList({"Mass concentration", "", "  Flow  "}));
    MemoryList list;
    MemoryGrid grid;
    // A 5000 width on column 1 shows that widths are recomputed rather than kept; the fourth
    // column, preset to 999, shows that the columns beyond the three written ones are set to 0.
    grid.widths = {{0, 5}, {1, 5000}, {2, 5}, {3, 999}};
    grid.colCount = 4;
    PrcHeaderTable headers;
    // The read runs no events of its own: a tick due before it comes after it.
    bool ticked = false;
    // A zero-delay timer is queued before the read; if the reader processed events itself, ticked
    // would already be true when it returned.
    QTimer::singleShot(0, [&] { ticked = true; });
    ASSERT_TRUE(read3310(list, grid, "1.000", headers).ok);
    EXPECT_FALSE(ticked);
    ASSERT_TRUE(waitUntil([&] { return ticked; }, 30000));

    // One heading row plus three register rows: 1 + 3 = 4, the empty register included.
    ASSERT_EQ(grid.rowCount, 4);
    // Each register's value cell holds 18 blanks, which also sets the width of column 2.
    const QString blanks(18, u' ');
    const QStringList expected[] = {{"PRC", "Name", "Value"},
                                    {"1", "Mass concentration", blanks},
                                    {"2", "", blanks},
                                    {"3", "  Flow  ", blanks}};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ((QStringList{grid.textMatrix(r, 0), grid.textMatrix(r, 1), grid.textMatrix(r, 2)}),
                  expected[r]);
        if (r > 0) {
            EXPECT_EQ(grid.heights[static_cast<size_t>(r)], 0) << "row " << r << " hidden";
        }
    }
    EXPECT_EQ(grid.heights[0], 20) << "the heading row keeps its height";
    // Widths are recomputed from 0 (an earlier wider width does not survive), each column as
    // wide as its widest text plus "W"; other columns end at 0.
    EXPECT_EQ(grid.colWidth(0), grid.textWidth("PRCW"));
    // "Mass concentrationW" is 19 characters with one W, giving 7 × 19 + 4 = 137, which beats
    // "Name" and the other names.
    EXPECT_EQ(grid.colWidth(1), grid.textWidth("Mass concentrationW"));
    EXPECT_EQ(grid.colWidth(2), grid.textWidth(blanks + "W"));
    // Column 3 is zeroed even though it started at 999.
    EXPECT_EQ(grid.colWidth(3), 0);
}

TEST(PrcRegisterGrid, AnEmptyRegisterSectionLeavesOnlyTheHeadingRow) {
    writeProgramFile("VQ33101.000", prcList({}));
    MemoryList list;
    MemoryGrid grid;
    PrcHeaderTable headers;
    ASSERT_TRUE(read3310(list, grid, "1.000", headers).ok);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(grid.rowCount, 1);
    EXPECT_EQ(grid.textMatrix(0, 1), "Name");
    EXPECT_EQ(grid.colWidth(0), grid.textWidth("PRCW"));
    EXPECT_EQ(grid.colWidth(1), grid.textWidth("NameW"));
    EXPECT_EQ(grid.colWidth(2), grid.textWidth("ValueW"));
    // "ValueW" gives 7 × 6 + 4 = 46, the same as 7 × 5 + 11.
    EXPECT_EQ(grid.colWidth(2), 7 * 5 + 11) << "an empty list has no 18-blank value cells";
}

TEST(PrcRegisterGrid, AGridOfFewerThanThreeColumnsIsNotWritten) {
    // With only two columns the read fails after the list is filled, and no cell or row count of
    // the grid is changed.
    writeProgramFile("VQ33101.000", prcList({"A"}));
    MemoryList list;
    MemoryGrid grid;
    grid.colCount = 2;
    PrcHeaderTable headers;
    EXPECT_FALSE(read3310(list, grid, "1.000", headers).ok);
    EXPECT_EQ(list.items, QStringList{"A"});
    EXPECT_EQ(grid.rowCount, 500);
    EXPECT_TRUE(grid.cells.isEmpty());
}

TEST(PrcRecordSections, AreFoundAnywhereFirstOneWinsAndShorterReadsKeepLaterNames) {
    // Record sections can come before or after the register list, and only the first Filter Data
    // section counts.
    QStringList lines = section("Interval Data", {"Date", "Time"});
    lines += section("Filter Data", {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7"});
    lines += prcList({"Mass"});
    lines += section("Filter Data", {"second"});
    writeProgramFile("VQ5120FRM1.000", lines);
    MemoryList list;
    MemoryGrid grid;
    PrcHeaderTable headers;
    ASSERT_TRUE(read5120(list, grid, headers).ok);
    // Eight entries fill columns 0 to 7 of kind 0; column 8 was never written.
    EXPECT_EQ(headerRow(headers, 0, 9), (QStringList{"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", ""}));
    EXPECT_EQ(headerRow(headers, 1, 3), (QStringList{"Date", "Time", ""}));

    // Five entries now: entries 5 to 7 keep the names of the earlier read.
    writeProgramFile("VQ5120FRM1.000", prcList({"Mass"}) +
                                           section("Filter Data", {" a ", "", "c", "d", "e"}) +
                                           section("Interval Data", {"x [End Filter Data]"}));
    // The same table is reused, so this read overwrites columns 0 to 4 and leaves columns 5 to 7
    // from the first read.
    ASSERT_TRUE(read5120(list, grid, headers).ok);
    EXPECT_EQ(headerRow(headers, 0, 8), (QStringList{" a ", "", "c", "d", "e", "f5", "f6", "f7"}));
    // Only the section's own closer ends it, so another section's closer in the line is kept as an
    // entry.
    EXPECT_EQ(headerRow(headers, 1, 2), (QStringList{"x [End Filter Data]", "Time"}))
        << "another section's closer is an ordinary entry";
}

TEST(PrcRecordSections, ABrokenSectionEndsTheReadBeforeTheGridWithWhatWasReadStored) {
    struct Case {
        const char* what;
        QStringList lines;
        QStringList kind0; // first four names of each kind after the read
        QStringList kind1;
    };
    // The sections are looked for in kind order: a missing Filter Data ends the read before
    // Interval Data is tried, so kind 1 keeps h10; the columns a section does not reach keep their
    // values, such as h02.
    const QStringList filter = section("Filter Data", {"F1", "F2"});
    const QStringList registers = prcList({"A", "B"});
    const Case cases[] = {
        {"second section missing", registers + filter, {"F1", "F2", "h02", ""}, {"h10", "", "", ""}},
        {"first section missing",
         registers + section("Interval Data", {"I1"}),
         {"h00", "", "h02", ""},
         {"h10", "", "", ""}},
        {"second section not closed",
         registers + filter + QStringList{"[Interval Data]", "I1", "I2"},
         {"F1", "F2", "h02", ""},
         {"I1", "I2", "", ""}},
        {"opener with a blank",
         registers + filter + QStringList{"[Interval Data] ", "I1", "[End Interval Data]"},
         {"F1", "F2", "h02", ""},
         {"h10", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeProgramFile("VQ5120FRM1.000", c.lines);
        // A fresh target for each case, with seeded header cells that show which columns a partial
        // read overwrote.
        Untouched t;
        t.headers.set(0, 0, "h00");
        t.headers.set(0, 2, "h02");
        t.headers.set(1, 0, "h10");
        const PrcResult result = read5120(t.list, t.grid, t.headers);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(t.list.items, (QStringList{"A", "B"})) << "the register list is complete";
        EXPECT_EQ(t.grid.rowCount, 500);
        EXPECT_EQ(t.grid.textMatrix(1, 1), "old name");
        EXPECT_EQ(t.grid.colWidth(1), 77);
        EXPECT_EQ(headerRow(t.headers, 0, 4), c.kind0);
        EXPECT_EQ(headerRow(t.headers, 1, 4), c.kind1);
    }
}

// 101 entries are accepted; with 102 the read fails, yet the first 101 are already stored (c100 in
// column 100), Interval Data is never read, and the grid stays at 500 rows.
TEST(PrcRecordSections, HoldAtMost101Entries) {
    QStringList names;
    for (int i = 0; i < 102; ++i)
        names << QString("c%1").arg(i);
    for (int count : {101, 102}) {
        SCOPED_TRACE(count);
        writeProgramFile("VQ5120FRM1.000", prcList({"A"}) + section("Filter Data", names.mid(0, count)) +
                                               section("Interval Data", {"I"}));
        MemoryList list;
        MemoryGrid grid;
        PrcHeaderTable headers;
        const PrcResult result = read5120(list, grid, headers);
        EXPECT_EQ(result.ok, count == 101);
        EXPECT_EQ(headers.at(0, 100), "c100");
        EXPECT_EQ(headers.at(1, 0), count == 101 ? "I" : "");
        EXPECT_EQ(grid.rowCount, count == 101 ? 2 : 500);
    }
}

TEST(PrcRecordSections, EachModelReadsItsSectionsIntoItsKindsAndNoOthers) {
    // Every section name once, each entry naming its section; the kinds a model does not
    // read keep a marker.
    const QStringList all = {
        "Filter Data",         "Interval Data",         "Input Data",  "Single Filter Data",
        "Dichot Filter Data",  "Set Point Data Screen", "Data Screen", "Calibration Screen",
        "Cycle Data",          "Data Logger",           "System Log",  "Flash Data",
        "Analyzer Audit Data", "Aqueous Standards Data"};
    // All fourteen section names are written once, each with the entries "<name> 0" and "<name>
    // 1", so every header cell shows which section filled it.
    QStringList lines = prcList({"R1"});
    for (const QString& name : all)
        lines += section(name, {name + " 0", name + " 1"});

    struct Case {
        QString file;
        ModelId model;
        QStringList kinds; // section read into kind 0, 1, ... ("" = not written)
        bool dichotomous = false;
    };
    // The 5125 picks its filter section by the dichotomous flag; the 6610 leaves kinds 2 and 4
    // unwritten; the 3310, 3315 and 3350 read no record section at all.
    const Case cases[] = {
        {"VQ33101.000", ModelId::Model3310, {"", "", ""}},
        {"VQ33151.000", ModelId::Model3315, {"", "", ""}},
        {"VQ33501.000", ModelId::Model3350, {"", "", ""}},
        {"VQ5120FRM1.000", ModelId::Model5120FRM, {"Filter Data", "Interval Data", ""}},
        {"VQ5120D1.000", ModelId::Model5120D, {"Filter Data", "Interval Data", ""}},
        {"VQ5120HUB1.000", ModelId::Model5120HUB, {"Filter Data", "Interval Data", ""}},
        {"VQ51101.000", ModelId::Model5110, {"Filter Data", "Input Data", ""}},
        {"VQ51251.000", ModelId::Model5125, {"Single Filter Data", "Interval Data", "Input Data"}},
        {"VQ51251.000", ModelId::Model5125, {"Dichot Filter Data", "Interval Data", "Input Data"}, true},
        {"VQ51301.000", ModelId::Model5130, {"Filter Data", "Interval Data", "Input Data"}},
        {"VQ66301.000", ModelId::Model6630, {"Set Point Data Screen", "Data Screen", "Calibration Screen"}},
        {"VQ66101.000", ModelId::Model6610, {"Cycle Data", "Data Logger", "", "System Log", ""}},
        {"VQ6650S1.000",
         ModelId::Model6650,
         {"Cycle Data", "Data Logger", "Flash Data", "Analyzer Audit Data", "Aqueous Standards Data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        writeProgramFile(c.file, lines);
        MemoryList list;
        MemoryGrid grid;
        // The table has as many kinds as the case lists, all preset to "marker"; column 2 always
        // stays "marker", since each section has only two entries.
        PrcHeaderTable headers(static_cast<int>(c.kinds.size()));
        for (int k = 0; k < headers.kinds(); ++k)
            for (int col = 0; col < 3; ++col)
                headers.set(k, col, "marker");
        const ModelProfile& profile = modelProfile(c.model);
        // The models read by path are given the file; the others its version.
        const QString versionOrPath =
            profile.prc.readsByPath ? talvex::platform::programFile(c.file) : QStringLiteral("1.000");
        ASSERT_TRUE(ReadModelPrcFile(profile, list, grid, versionOrPath, headers, c.dichotomous).ok);
        EXPECT_EQ(list.items, QStringList{"R1"});
        for (int k = 0; k < headers.kinds(); ++k) {
            const QString name = c.kinds[k];
            const QStringList expected = name.isEmpty() ? QStringList{"marker", "marker", "marker"}
                                                        : QStringList{name + " 0", name + " 1", "marker"};
            EXPECT_EQ(headerRow(headers, k, 3), expected) << "kind " << k;
        }
    }
}

TEST(PrcRecordSections, TheDichotomousReaderNeedsItsOwnFilterSection) {
    // Only the single-filter section is present, so a dichotomous read finds no filter section for
    // kind 0.
    writeProgramFile("VQ51251.000", prcList({"A"}) + section("Single Filter Data", {"single"}) +
                                        section("Interval Data", {"interval"}) +
                                        section("Input Data", {"input"}));
    Untouched t;
    EXPECT_FALSE(
        ReadModelPrcFile(modelProfile(ModelId::Model5125), t.list, t.grid, "1.000", t.headers, true).ok);
    EXPECT_EQ(t.list.items, QStringList{"A"});
    t.expectGridAndHeadersUnchanged();
    // Kind 1, column 0 was never seeded and the read stopped before Interval Data, so it reads as
    // "".
    EXPECT_EQ(t.headers.at(1, 0), "") << "the reader ended before [Interval Data]";
}

TEST(PrcSectionCounts, The6650StoresEachSectionCountAsItReadsIt) {
    const QString path = writeProgramFile(
        "VQ6650N2.000", prcList({"A"}) + section("Cycle Data", {"a", "b", "c"}) + section("Data Logger", {}) +
                            section("Flash Data", {"x"}) + section("Analyzer Audit Data", {"1", "2"}) +
                            section("Aqueous Standards Data", {"", "", "", ""}));
    // -7 marks the slots the read did not set; the table has 11 slots, and a read of the 6650
    // fills one slot per section, in the order it reads them.
    PrcSectionCounts.fill(-7);
    MemoryList list;
    MemoryGrid grid;
    PrcHeaderTable headers(5);
    // Model6650 reads by path, so it is given the path that writeProgramFile returned.
    ASSERT_TRUE(ReadModelPrcFile(modelProfile(ModelId::Model6650), list, grid, path, headers).ok);
    EXPECT_EQ((std::vector<qint16>(PrcSectionCounts.begin(), PrcSectionCounts.end())),
              (std::vector<qint16>{3, 0, 1, 2, 4, -7, -7, -7, -7, -7, -7}));

    // A broken third section: the first two counts are set, the rest keep theirs.
    writeProgramFile("VQ6650N2.000", prcList({"A"}) + section("Cycle Data", {"a"}) +
                                         section("Data Logger", {"b"}) + QStringList{"[Flash Data]", "x"});
    PrcSectionCounts.fill(-7);
    EXPECT_FALSE(ReadModelPrcFile(modelProfile(ModelId::Model6650), list, grid, path, headers).ok);
    EXPECT_EQ((std::vector<qint16>(PrcSectionCounts.begin(), PrcSectionCounts.begin() + 5)),
              (std::vector<qint16>{1, 1, -7, -7, -7}));
    EXPECT_EQ(headers.at(2, 0), "x");

    // The 6610 keeps no counts.
    const QString path6610 =
        writeProgramFile("VQ66101.000", prcList({"A"}) + section("Cycle Data", {"a"}) +
                                            section("Data Logger", {"b"}) + section("System Log", {"c"}));
    PrcSectionCounts.fill(-7);
    ASSERT_TRUE(ReadModelPrcFile(modelProfile(ModelId::Model6610), list, grid, path6610, headers).ok);
    EXPECT_EQ(PrcSectionCounts[0], -7);
    // PrcSectionCounts is global to the process, so it is reset for the tests that come after.
    PrcSectionCounts.fill(0);
}

TEST(PrcVersions, BlanksAroundAreIgnoredAndOnlyTheVersionFormNamesAFile) {
    writeProgramFile("VQ33101.040", prcList({"v1040"}));
    writeProgramFile("VQ335012.345", prcList({"long"}));
    writeProgramFile("VQ3350.123", prcList({"none before the point"}));
    // Files that a version of the wrong form could otherwise reach.
    writeProgramFile("VQ3310x.0000", prcList({"wrong"}));
    QDir(talvex::platform::programFolder()).mkpath("VQ3310a");
    writeProgramFile("VQ3310a/b.123", prcList({"escaped"}));

    struct Case {
        const char* version;
        bool anyLength;
        QStringList items; // empty: treated as a missing file
    };
    // Blanks around the version are trimmed, but tabs are not. Wildcards, path separators, a
    // doubled point and the wrong number of characters are refused. Only Model3350 accepts any
    // number of characters before the point, none included.
    const Case cases[] = {
        {"1.040", false, {"v1040"}},
        {"  1.040   ", false, {"v1040"}},
        {"12.345", true, {"long"}},
        {" 12.345 ", true, {"long"}},
        {".123", true, {"none before the point"}},
        {"12.345", false, {}},
        {"1.04", false, {}},
        {"x.0000", false, {}},
        {"a/b.123", true, {}},
        {"a\\b.123", true, {}},
        {"?.040", false, {}},
        {"1.0*", false, {}},
        {"../VQ33101.040", true, {}},
        {"1..40", true, {}},
        {"\t1.040", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Untouched t;
        const ModelId model = c.anyLength ? ModelId::Model3350 : ModelId::Model3310;
        const PrcResult result = ReadModelPrcFile(modelProfile(model), t.list, t.grid, c.version, t.headers);
        EXPECT_EQ(result.ok, !c.items.isEmpty());
        EXPECT_EQ(t.list.items, c.items);
        // A refused version reads like a missing file: the list is cleared and nothing else is
        // touched.
        if (c.items.isEmpty())
            t.expectGridAndHeadersUnchanged();
    }
}

TEST(PrcFileNames, PatternsAndListingFollowTheNamingRule) {
    // Emptied first so that the listing below sees only the files written here.
    emptyProgramFolder();
    // "?" stands for exactly one character before the point and "*" for any number of them; the
    // extension is always three characters.
    EXPECT_EQ(prcNamePattern("VQ5110", false), "VQ5110?.???");
    EXPECT_EQ(prcNamePattern("VQ3350", true), "VQ3350*.???");
    for (const char* name : {"VQ51101.040", "vq51101.060", "VQ51101.0400", "VQ511012.040", "VQ51101.04"})
        writeProgramFile(name, {});
    QDir(talvex::platform::programFolder()).mkpath("VQ51109.999");
    // The listing ignores case and keeps only files. "VQ51101.0400" and "VQ51101.04" have the
    // wrong extension length, "VQ511012.040" has two characters before the point, and VQ51109.999
    // is a folder.
    EXPECT_EQ(findPrcFiles(prcNamePattern("VQ5110", false)), (QStringList{"VQ51101.040", "vq51101.060"}));

    const PrcModel* m6650 = findPrcModel(u"6650");
    ASSERT_NE(m6650, nullptr);
    EXPECT_EQ(m6650->prefix, u"VQ6650N");
    EXPECT_EQ(m6650->altPrefix, u"VQ6650S");
    EXPECT_TRUE(m6650->storesSectionCounts);
    EXPECT_TRUE(findPrcModel(u"3350")->anyLengthBeforePoint);
    EXPECT_EQ(findPrcModel(u"9999"), nullptr);
}

TEST(PrcBadInput, EndsWithADefinedResultAndNeverHangs) {
    const QString folder = talvex::platform::programFolder();
    QDir(folder).mkpath("VQ33102.000");
    const QString fifo = talvex::platform::programFile("VQ33103.000");
    QFile::remove(fifo);
    // A FIFO blocks a reader that opens it while no writer is present; the case expects a failure
    // without any wait.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    QByteArray binary;
    // 70000 bytes of non-text data that contain no "[PRC List]" line.
    for (int i = 0; i < 70000; ++i)
        binary += static_cast<char>((i * 7919) % 256);
    writeProgramBytes("VQ33104.000", binary);

    // 10 MB: many short lines outside any section, a register section, one long junk line.
    QByteArray big;
    // About 4 MB of CR-ended junk lines come before the section, then 20000 registers, then 'x'
    // padding that brings the file to 10,000,000 bytes.
    while (big.size() < 4'000'000)
        big += "junk line\r";
    big += "[PRC List]\r\n";
    for (int i = 0; i < 20000; ++i)
        big += "Register " + QByteArray::number(i) + "\r\n";
    big += "[End PRC List]\r\n";
    big += QByteArray(10'000'000 - big.size(), 'x');
    writeProgramBytes("VQ33105.000", big);

    const QByteArray megaLine(1 << 20, 'N');
    writeProgramBytes("VQ33106.000", "[PRC List]\r\n" + megaLine + "\r\nB\r\n[End PRC List]\r\n");
    // Line feeds alone do not end a line, so the 1 MiB of them after the opener is one entry of a
    // section that is never closed: one item, and the read fails.
    writeProgramBytes("VQ33107.000", QByteArray("[PRC List]\r\n") + QByteArray(1 << 20, '\n'));

    struct Case {
        const char* version;
        bool ok;
        int items;
    };
    const Case cases[] = {
        {"9.999", false, 0},                                             // missing
        {"2.000", false, 0},                                             // a folder
        {"3.000", false, 0},                                             // a pipe: not waited on
        {"4.000", false, 0},                                             // binary: no [PRC List] line
        {"5.000", true, 20000}, {"6.000", true, 2}, {"7.000", false, 1}, // one line of line feeds, not closed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        MemoryList list;
        MemoryGrid grid;
        PrcHeaderTable headers;
        const PrcResult result = read3310(list, grid, c.version, headers);
        EXPECT_EQ(result.ok, c.ok) << result.error.toStdString();
        if (c.items >= 0) {
            EXPECT_EQ(list.count(), c.items);
        }
        if (result.ok) {
            // A successful read always leaves one heading row plus one row per register.
            EXPECT_EQ(grid.rowCount, list.count() + 1);
        }
    }
    MemoryList list;
    MemoryGrid grid;
    PrcHeaderTable headers;
    // The 6.000 file is read again to check that column 1 is sized to the 1 MiB register: 7 ×
    // (1,048,576 + 1) + 4.
    ASSERT_TRUE(read3310(list, grid, "6.000", headers).ok);
    EXPECT_EQ(list.itemText(0).size(), 1 << 20);
    EXPECT_EQ(grid.colWidth(1), grid.textWidth(QString(1 << 20, u'N') + "W"));
}

TEST(PrcBadInput, AFileLargerThanAnyPrcFileIsRefusedUnreadWithAClearMessage) {
    QFile huge(talvex::platform::programFile("VQ33108.000"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // resize creates a sparse file one byte above the limit, so only its size can refuse it, never
    // its content.
    ASSERT_TRUE(huge.resize(PrcFileMaxBytes + 1)); // sparse: refused by its size
    huge.close();
    // A link to /dev/zero gives an endless character device, which has to be refused by its type
    // rather than read.
    ASSERT_TRUE(QFile::link("/dev/zero", talvex::platform::programFile("VQ33109.000")));
    const struct {
        const char* version;
        const char* says;
    } cases[] = {{"8.000", "larger than 16 MB"}, {"9.000", "character device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Untouched t;
        const PrcResult result = read3310(t.list, t.grid, c.version, t.headers);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(c.says)) << result.error.toStdString();
        // The list was cleared and nothing was added: the file is refused before any line is
        // parsed.
        EXPECT_TRUE(t.list.items.isEmpty());
        t.expectGridAndHeadersUnchanged();
    }
    // Removed so that later tests sharing the folder do not meet the oversized file or the device
    // link.
    QFile::remove(talvex::platform::programFile("VQ33108.000"));
    QFile::remove(talvex::platform::programFile("VQ33109.000"));
}
