/*
 * Tests RegisterReport, which turns rows of register cells into text lines and whole report files
 * in one of two layouts. FixedColumns pads each cell with blanks up to a column end at 20, 40 or
 * 60 characters. A cell already past its end is written whole, and the next cell follows at once.
 * TabAfterCell writes each cell followed by a tab. A file joins the lines with CRLF, encoded as
 * Windows-1252, and forModel picks the tab layout only for the 3315.
 */
#include "windows/framework/registers/registerreport.h"

#include <gtest/gtest.h>

using namespace talvex::windows;

namespace {

// Blank runs of a given length, for building expected fixed lines.
QString blanks(int n) {
    return QString(n, u' ');
}

// One report per layout, shared by all tests, since a report is used only through its const
// members.
const RegisterReport fixed{RegisterReportLayout::FixedColumns};
const RegisterReport tabbed{RegisterReportLayout::TabAfterCell};

struct LineCase {
    const char* what;
    QStringList cells;
    QString fixedLine;
    QString tabbedLine;
};

TEST(RegisterReportTest, LinesInBothLayouts) {
    const QString longName = QStringLiteral("Ambient Temperature Avg"); // 23 characters
    const QString veryLong = QString(45, u'A');
    // The two "read" cases give the same fixed line: 18 blanks padded to 20 look like an empty
    // cell padded to 20. Only the tab layout keeps the 18 blanks apart from an empty cell.
    const QList<LineCase> cases = {
        {"header",
         {"PRC", "Name", "Value"},
         "PRC" + blanks(17) + "Name" + blanks(16) + "Value" + blanks(15),
         "PRC\tName\tValue\t"},
        {"register 7, a nine-character name",
         {"7", "Flow Rate", "16.67"},
         "7" + blanks(19) + "Flow Rate" + blanks(11) + "16.67" + blanks(15),
         "7\tFlow Rate\t16.67\t"},
        {"mass concentration",
         {"8", "Mass Concentration", "18.42"},
         "8" + blanks(19) + "Mass Concentration" + blanks(2) + "18.42" + blanks(15),
         "8\tMass Concentration\t18.42\t"},
        {"never read: the 18 blanks of the cell",
         {"3", "Flow", blanks(18)},
         "3" + blanks(19) + "Flow" + blanks(16) + blanks(20),
         "3\tFlow\t" + blanks(18) + "\t"},
        {"read as empty",
         {"4", "Flow", ""},
         "4" + blanks(19) + "Flow" + blanks(16) + blanks(20),
         "4\tFlow\t\t"},
        {"a cell of exactly 20 characters",
         {"5", QString(20, u'N'), "1"},
         "5" + blanks(19) + QString(20, u'N') + "1" + blanks(19),
         "5\t" + QString(20, u'N') + "\t1\t"},
        // The long cell is written whole, the next follows at once and pads to its own end.
        {"a name past its column",
         {"9", longName, "1.5"},
         "9" + blanks(19) + longName + "1.5" + blanks(60 - 43 - 3),
         "9\t" + longName + "\t1.5\t"},
        {"a first cell past two column ends",
         {veryLong, "ab", "x"},
         veryLong + "ab" + "x" + blanks(12),
         veryLong + "\tab\tx\t"},
        {"a value past the line's end",
         {"10", "Flow", QString(25, u'9')},
         "10" + blanks(18) + "Flow" + blanks(16) + QString(25, u'9'),
         "10\tFlow\t" + QString(25, u'9') + "\t"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fixed.line(c.cells), c.fixedLine);
        EXPECT_EQ(tabbed.line(c.cells), c.tabbedLine);
    }
}

// When no cell overruns its column, the padding always reaches the third column end, so every line
// is exactly 60 characters.
TEST(RegisterReportTest, FixedLinesAreSixtyCharactersWhenEveryCellFits) {
    for (const QStringList& cells : {QStringList{"1", "", ""}, QStringList{QString(20, u'x'), "b", "c"},
                                     QStringList{"12", QString(19, u'n'), QString(20, u'v')}})
        EXPECT_EQ(fixed.line(cells).size(), 60) << cells.join('|').toStdString();
}

// A name given as UTF-8 bytes must come out as one byte per character in Windows-1252. That keeps
// the fixed line at 61 bytes and the name starting at byte 20.
TEST(RegisterReportTest, FileIsWindows1252WithCrLf) {
    const QList<QStringList> rows = {{"PRC", "Name", "Value"},
                                     {"5", "Mass Concentration", "21.07"},
                                     {"6", QString::fromUtf8("\xC2\xB5g/m\xC2\xB3"), "3"}};
    const QByteArray expectedTabbed = "PRC\tName\tValue\t\r\n"
                                      "5\tMass Concentration\t21.07\t\r\n"
                                      "6\t\xB5g/m\xB3\t3\t\r\n";
    EXPECT_EQ(tabbed.RegisterReportFile(rows), expectedTabbed);

    const QByteArray fixedFile = fixed.RegisterReportFile(rows);
    const QList<QByteArray> lines = fixedFile.split('\n');
    // Splitting on '\n' leaves an empty last piece, because every line, the last included, ends in
    // CRLF.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[3].isEmpty());
    for (int i = 0; i < 3; ++i) {
        // 60 characters of the fixed line plus the '\r' of its CRLF.
        EXPECT_EQ(lines[i].size(), 61) << i;
        EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    }
    EXPECT_EQ(lines[2].mid(20, 5), QByteArray("\xB5g/m\xB3"));
}

// A file with only the header row is still a full, CRLF-terminated fixed line.
TEST(RegisterReportTest, HeaderOnlyFile) {
    EXPECT_EQ(fixed.RegisterReportFile({{"PRC", "Name", "Value"}}),
              QByteArray("PRC" + QByteArray(17, ' ') + "Name" + QByteArray(16, ' ') + "Value" +
                         QByteArray(15, ' ') + "\r\n"));
}

TEST(RegisterReportTest, OnlyThe3315WritesTabs) {
    EXPECT_EQ(RegisterReport::forModel("3315").layout, RegisterReportLayout::TabAfterCell);
    for (const char* model :
         {"3310", "3350", "5120FRM", "5120D", "5120HUB", "5110", "5125", "5130", "6610", "6630", "6650"})
        EXPECT_EQ(RegisterReport::forModel(model).layout, RegisterReportLayout::FixedColumns) << model;
}

} // namespace
