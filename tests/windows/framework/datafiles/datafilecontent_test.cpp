// The bytes of a saved data file, and what a window takes from the bytes of a loaded one.

#include "windows/framework/datafiles/datafilecontent.h"
#include "windows/framework/datafiles/testprofiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace talvex::windows;
using talvex::app::PrcHeaderTable;

namespace {

QString lineOneOf(const char* model, int k, const QString& version) {
    return dataFileLineOne(profileOf(model), *findKind(profileOf(model), k), version);
}

TEST(DataFileBytes, LinesOfTheFormat) {
    struct Case {
        const char* model;
        int k;
        QString version;
        QStringList names;
        QList<QStringList> rows;
        QByteArray bytes;
    };
    // Two empty names with no rows give the single line ",": one comma, and nothing after the
    // names line.
    const std::vector<Case> cases = {
        {"3310",
         0,
         "1.2",
         {"Date", "Time", "", "", "Mass Concentration", ""},
         {{"12/1/2026", "10:00", "0", "0", "18.42", "0"}},
         "3310 1.200 S D\r\nDate,Time,,,Mass Concentration,\r\n12/1/2026,10:00,0,0,18.42,0\r\n"},
        {"5120FRM",
         0,
         "1.3",
         {"A", "B"},
         {{"1", "2"}, {"3", "4"}},
         "5120FRM 1.300 F D\r\nA,B\r\n1,2\r\n3,4\r\n"},
        // A grid that never received names and holds no records.
        {"5125", 2, "1.04", {"", ""}, {}, "5125 1.040 P D\r\n,\r\n"},
        // The version of the 6610 is its PRC name, written as it is but for control characters.
        {"6610", 0, "VQ66101.100\r\n", {"T"}, {{"x"}}, "6610 VQ66101.100 C D\r\nT\r\nx\r\n"},
        // Windows-1252, one byte a character.
        {"5130",
         1,
         "1.02",
         {QStringLiteral("\u00b0C")},
         {{QStringLiteral("\u20ac5")}},
         "5130 1.020 I D\r\n\xb0"
         "C\r\n\x80"
         "5\r\n"},
    };
    // The model is streamed into a failure message so the failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(dataFileBytes(lineOneOf(c.model, c.k, c.version), c.names, c.rows), c.bytes) << c.model;
}

// What parseDataFile must return for the bytes under the model's profile. Every refused case
// expects kind -1, no names and no rows, and version is the expected prcVersion.
struct LoadCase {
    const char* what;
    const char* model;
    QByteArray bytes;
    DataFileLoad result;
    int kind;
    bool olderFile;
    std::optional<QString> version;
    bool hasNamesLine;
    QStringList names;
    QList<QStringList> rows;
};

TEST(DataFileLoad, KindNamesAndRows) {
    const std::vector<LoadCase> cases = {
        {"present layout",
         "5120FRM",
         "5120FRM 1.300 F D\r\nA,B\r\n1,2\r\n3\t4,5\r\n",
         DataFileLoad::Loaded,
         0,
         false,
         std::nullopt,
         true,
         {"A", "B"},
         {{"1", "2"}, {"3", "4", "5"}}},
        {"names line split at Tab too",
         "6630",
         "6630 1.050 C D\r\nA\tB,C\r\n",
         DataFileLoad::Loaded,
         1,
         false,
         std::nullopt,
         true,
         {"A", "B", "C"},
         {}},
        {"header-only file",
         "5125",
         "5125 1.040 I D\r\nA,B\r\n",
         DataFileLoad::Loaded,
         1,
         false,
         std::nullopt,
         true,
         {"A", "B"},
         {}},
        {"line 1 only",
         "5125",
         "5125 1.040 I D\r\n",
         DataFileLoad::Loaded,
         1,
         false,
         std::nullopt,
         false,
         {},
         {}},
        {"older file with a version",
         "5120FRM",
         "5120 1.300 F\r\n1,2\r\n",
         DataFileLoad::Loaded,
         0,
         true,
         QString("1.300"),
         false,
         {},
         {{"1", "2"}}},
        {"older file whose characters 5 to 10 are no version",
         "5125",
         "5125 1.04  F\r\n1\r\n",
         DataFileLoad::Loaded,
         0,
         true,
         std::nullopt,
         false,
         {},
         {{"1"}}},
        {"older file naming a path",
         "5125",
         "5125 ../x F\r\n1\r\n",
         DataFileLoad::Loaded,
         0,
         true,
         std::nullopt,
         false,
         {},
         {{"1"}}},
        // The samplers take each other's files by the kind mark; a title line holds " D", so
        // line 2 is its names line.
        {"a 5125 file on the 5130",
         "5130",
         "5125 1.230 I D\r\nA,B\r\n1,2\r\n",
         DataFileLoad::Loaded,
         1,
         false,
         std::nullopt,
         true,
         {"A", "B"},
         {{"1", "2"}}},
        {"sampler title line",
         "5130",
         "Interval Data\r\nDate,Time,Flow\r\n1,2,3\r\n",
         DataFileLoad::Loaded,
         1,
         false,
         std::nullopt,
         true,
         {"Date", "Time", "Flow"},
         {{"1", "2", "3"}}},
        {"5120 title line",
         "5120FRM",
         "Filter Data\r\nA,B\r\n1,2\r\n",
         DataFileLoad::Loaded,
         0,
         false,
         std::nullopt,
         true,
         {"A", "B"},
         {{"1", "2"}}},
        {"continuous monitor title line",
         "6650",
         "Cycle Data\r\nA\r\n1\r\n",
         DataFileLoad::Loaded,
         0,
         false,
         std::nullopt,
         true,
         {"A"},
         {{"1"}}},
        // The continuous monitors take nothing from an older file's line 1.
        {"older file of a continuous monitor",
         "6650",
         "6650 1.200 C\r\n1,2\r\n",
         DataFileLoad::Loaded,
         0,
         true,
         std::nullopt,
         false,
         {},
         {{"1", "2"}}},
        {"older sampler file",
         "5125",
         "5125 1.230 P\r\n7,8\r\n",
         DataFileLoad::Loaded,
         2,
         true,
         QString("1.230"),
         false,
         {},
         {{"7", "8"}}},
        // The 6630 takes its title lines for older files: the " D" inside "Filter Data" does
        // not make its first record a names line.
        {"title line of the 6630",
         "6630",
         "Filter Data\r\n1,2\r\n3,4\r\n",
         DataFileLoad::Loaded,
         0,
         true,
         std::nullopt,
         false,
         {},
         {{"1", "2"}, {"3", "4"}}},
        {"title line holding another kind's tag",
         "6610",
         "System Log\r\nL1\r\n",
         DataFileLoad::Loaded,
         3,
         true,
         std::nullopt,
         false,
         {},
         {{"L1"}}},
        // The mass monitors know no older files: line 2 is always their names line.
        {"mass monitor",
         "3310",
         "3310 1.200 S D\r\nDate,Time,\r\n1,2,3\r\n",
         DataFileLoad::Loaded,
         0,
         false,
         std::nullopt,
         true,
         {"Date", "Time", ""},
         {{"1", "2", "3"}}},
        {"mass monitor, title line",
         "3350",
         "Storage Data\r\nA\r\n1\r\n",
         DataFileLoad::Loaded,
         0,
         false,
         std::nullopt,
         true,
         {"A"},
         {{"1"}}},
        {"every name of line 2",
         "3315",
         "3315 1.234 S D\r\na,b,c,\r\n",
         DataFileLoad::Loaded,
         0,
         false,
         std::nullopt,
         true,
         {"a", "b", "c", ""},
         {}},
        {"lone CR ends a line, last line unended",
         "5125",
         "5125 1.040 F D\rA\r1,2",
         DataFileLoad::Loaded,
         0,
         false,
         std::nullopt,
         true,
         {"A"},
         {{"1", "2"}}},
        {"an empty line is a row of one empty cell",
         "5125",
         "5125 1.040 F D\r\nA\r\n\r\n1\r\n",
         DataFileLoad::Loaded,
         0,
         false,
         std::nullopt,
         true,
         {"A"},
         {{""}, {"1"}}},
        {"kind without a grid",
         "5120D",
         "5120D 1.300 P D\r\nA\r\n1\r\n",
         DataFileLoad::KindWithoutGrid,
         -1,
         false,
         std::nullopt,
         false,
         {},
         {}},
        {"foreign file",
         "5125",
         "6630 1.050 S D\r\nA\r\n",
         DataFileLoad::NotThisWindow,
         -1,
         false,
         std::nullopt,
         false,
         {},
         {}},
        {"empty file", "6650", "", DataFileLoad::NotThisWindow, -1, false, std::nullopt, false, {}, {}},
        {"tag only at the first character",
         "3310",
         " S 1.200\r\n",
         DataFileLoad::NotThisWindow,
         -1,
         false,
         std::nullopt,
         false,
         {},
         {}},
    };
    // Failures inside the loop are tagged with the case's what text.
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowProfile& profile = profileOf(c.model);
        const DataFileContents contents = parseDataFile(profile, c.bytes);
        EXPECT_EQ(contents.result, c.result);
        // The message is empty only for a loaded file. Every other result, KindWithoutGrid
        // included, carries the profile's refusalText.
        EXPECT_EQ(contents.message, c.result == DataFileLoad::Loaded ? QString() : profile.refusalText);
        EXPECT_EQ(contents.kind, c.kind);
        EXPECT_EQ(contents.olderFile, c.olderFile);
        // Compared as an optional, so an empty version and no version differ.
        EXPECT_EQ(contents.prcVersion, c.version);
        EXPECT_EQ(contents.hasNamesLine, c.hasNamesLine);
        EXPECT_EQ(contents.names, c.names);
        EXPECT_EQ(contents.rows, c.rows);
    }
    // A P-kind line under the 5120FRM window is refused, and its refusal text is pinned here with
    // its trailing space.
    EXPECT_EQ(parseDataFile(profileOf("5120FRM"), "5120FRM 1.300 P D\r\n").message, "Not a 5120 data file ");
}

// Round trip: for every profile and every kind it saves, the written bytes parse back to the same
// kind, names and rows, and never as an older file. The names hold a degree sign (one Windows-1252
// byte) and an empty last name, and the rows hold an empty cell.
TEST(DataFileLoad, EverySavedKindComesBack) {
    const QStringList names = {"Date", "Time", QStringLiteral("\u00b0C"), ""};
    const QList<QStringList> rows = {{"1/2/2026", "10:00", "5.5", ""}, {"1/3/2026", "11:00", "-1", "x"}};
    for (const WindowProfile& profile : windowProfiles()) {
        for (int k : profile.coverage.save) {
            const QString lineOne = dataFileLineOne(profile, *findKind(profile, k), "1.234");
            const DataFileContents contents = parseDataFile(profile, dataFileBytes(lineOne, names, rows));
            SCOPED_TRACE(lineOne.toStdString());
            EXPECT_TRUE(contents.loaded());
            EXPECT_EQ(contents.kind, k);
            EXPECT_FALSE(contents.olderFile);
            EXPECT_EQ(contents.names, names);
            EXPECT_EQ(contents.rows, rows);
        }
    }
}

// A regular file is loaded from disk. A FIFO and a missing path both come back Unreadable instead
// of loading.
TEST(DataFileLoad, ReadsOnlyRegularFilesThroughTheBoundedReader) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("20411F1.TXT"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("5120FRM 1.300 F D\r\nA\r\n1\r\n");
    file.close();
    const DataFileContents contents = readDataFile(profileOf("5120FRM"), file.fileName());
    EXPECT_TRUE(contents.loaded());
    EXPECT_EQ(contents.rows, (QList<QStringList>{{"1"}}));

    // A pipe in a file's place would block the reader: refused unopened.
    const QString pipe = dir.filePath("pipe.TXT");
    // mkfifo is the POSIX call from sys/stat.h; 0600 gives the owner read and write.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const DataFileContents fromPipe = readDataFile(profileOf("5120FRM"), pipe);
    // The call must return at all, and not wait for a writer on the pipe, for this expectation to
    // be reached.
    EXPECT_EQ(fromPipe.result, DataFileLoad::Unreadable);
    EXPECT_FALSE(fromPipe.message.isEmpty());
    // A path that does not exist is refused in the same way as the pipe.
    EXPECT_EQ(readDataFile(profileOf("5120FRM"), dir.filePath("missing.TXT")).result,
              DataFileLoad::Unreadable);
}

TEST(DataFileLoad, NamesRowAfterTheRowsWentIn) {
    PrcHeaderTable headers(3), headers1060(3);
    // The 6630 case below expects column 100 to be the last filled one and column 101 to be empty.
    for (int c = 0; c < PrcHeaderTable::kColumns; ++c) {
        headers.set(0, c, QStringLiteral("f%1").arg(c));
        headers.set(1, c, QStringLiteral("i%1").arg(c));
        headers1060.set(0, c, QStringLiteral("F%1").arg(c));
        headers1060.set(1, c, QStringLiteral("I%1").arg(c));
    }
    // The sources point at the local tables, which outlive every call in this test.
    const HeadingSources sources{.prcHeaders = &headers, .prcHeaders1060 = &headers1060};
    // Parses the bytes under the model's profile and asks loadedHeadings for the columns and
    // names. The result is tested for presence and then dereferenced.
    const auto headingsOf = [&](const char* model, const QByteArray& bytes) {
        return loadedHeadings(profileOf(model), parseDataFile(profileOf(model), bytes), sources);
    };
    // fields(n) is one record n cells wide: fields(3) gives "0,1,2" as Latin-1 bytes.
    const auto fields = [](int count) {
        QStringList cells;
        for (int i = 0; i < count; ++i)
            cells << QString::number(i);
        return cells.join(u',').toLatin1();
    };

    // Records: the kind's table row replaces the file's names, as wide as the first record.
    auto headings = headingsOf("5125", "5125 1.040 I D\r\nA,B\r\n1,2,3\r\n1\r\n");
    ASSERT_TRUE(headings);
    EXPECT_EQ(headings->columns, 3);
    EXPECT_EQ(headings->names, (QStringList{"i0", "i1", "i2"}));
    // No records: the names line.
    headings = headingsOf("5125", "5125 1.040 I D\r\nA,B\r\n");
    ASSERT_TRUE(headings);
    EXPECT_EQ(headings->columns, 2);
    EXPECT_EQ(headings->names, (QStringList{"A", "B"}));
    // Wider than the table: empty names past its last column.
    headings = headingsOf("6630", "Filter Data\r\n" + fields(120) + "\r\n");
    // "Filter Data" is read as an older 6630 file of kind 0, so row 0 of prcHeaders names the
    // first 101 columns. Columns 101 to 119 get empty names.
    ASSERT_TRUE(headings);
    ASSERT_EQ(headings->names.size(), 120);
    EXPECT_EQ(headings->names[100], "f100");
    EXPECT_EQ(headings->names[101], "");
    EXPECT_EQ(headings->names[119], "");
    // Windows named by the instrument keep the file's names, cut to the records' width.
    headings = headingsOf("3310", "3310 1.200 S D\r\nDate,Time,,Mass\r\n1,2\r\n");
    // The names line has 4 names and the record has 2 cells, so the headings keep "Date" and
    // "Time" only.
    ASSERT_TRUE(headings);
    EXPECT_EQ(headings->columns, 2);
    EXPECT_EQ(headings->names, (QStringList{"Date", "Time"}));
    // Nothing to name.
    EXPECT_FALSE(headingsOf("5125", "5125 1.040 I D\r\n"));
    EXPECT_FALSE(headingsOf("5125", "nonsense\r\n"));

    // The 5110: the table the first record's width picks, else the names line.
    struct Case {
        int kind;
        int width;
        // Per the cases below: width 10 takes prcHeaders, width 13 for kind 0 and width 11 for
        // kind 1 take prcHeaders1060, and every other width falls back to the names line, whose
        // first name is "N".
        const char* first; // expected name of column 0
    };
    const std::vector<Case> cases = {{0, 10, "f0"}, {1, 10, "i0"}, {0, 13, "F0"}, {1, 11, "I0"}, {1, 13, "N"},
                                     {0, 11, "N"},  {0, 12, "N"},  {0, 1, "N"},   {1, 12, "N"},  {1, 1, "N"}};
    for (const Case& c : cases) {
        const char* tag = c.kind == 0 ? "F" : "P";
        // The column count follows the record's width even when the names come from the two-name
        // line "N,M".
        headings =
            headingsOf("5110", QByteArray("5110 1.060 ") + tag + " D\r\nN,M\r\n" + fields(c.width) + "\r\n");
        ASSERT_TRUE(headings) << c.kind << " " << c.width;
        EXPECT_EQ(headings->columns, c.width);
        EXPECT_EQ(headings->names.value(0), c.first) << c.kind << " " << c.width;
    }
}

} // namespace
