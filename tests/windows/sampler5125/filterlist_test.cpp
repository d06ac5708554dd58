// The sequential sampler's filter list against a scripted instrument: which registers a read
// and a send use and in what order, the cell conversions, the attempt budgets; and the
// filter list file's bytes and its reader's rules.
#include "platform/grid/recordgrid.h"
#include "support/scriptedlink.h"
#include "support/taskrun.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/sampler5125/filterlist.h"
#include "windows/sampler5125/filterpasses.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

using namespace talvex;
using namespace talvex::windows::sampler5125;
using talvex::testing::ScriptedLink;
using talvex::windows::RequestQueue;

namespace {

// A read or send of `positions` positions awaited through a queue over `link`, to its end.
FilterOutcome readOver(ScriptedLink& link, platform::RecordGrid& grid, int positions) {
    // Each call builds its own RequestQueue over the link, so no queued state carries from one
    // read or send into the next. finishTask runs the returned task until it ends and hands back
    // its FilterOutcome.
    RequestQueue queue(link);
    return talvex::testing::finishTask(readSequentialFilterList(queue, grid, positions));
}
FilterOutcome sendOver(ScriptedLink& link, platform::RecordGrid& grid, int positions) {
    RequestQueue queue(link);
    return talvex::testing::finishTask(sendSequentialFilterList(queue, grid, positions));
}

// Both ends are included. For example, range("AREG", 187, 190) gives "AREG 187" to "AREG 190",
// four strings. It gives an empty list when last is below first.
QStringList range(const QString& word, int first, int last) {
    QStringList out;
    for (int prc = first; prc <= last; ++prc)
        out << QStringLiteral("%1 %2").arg(word).arg(prc);
    return out;
}

// Every register of a read answered "OK" with the value `valueOf` gives it.
void scriptReads(
    ScriptedLink& link, const QStringList& requests,
    const std::function<QVariant(int prc)>& valueOf = [](int) { return QVariant("1"); }) {
    for (const QString& request : requests) {
        ScriptedLink::Step step;
        step.request = request;
        // The register is taken from the request's second space-separated word. "AREG 221" gives
        // 221, and an "EREG 187 1" would still give 187.
        step.prcValue = valueOf(request.section(' ', 1, 1).toInt());
        link.then(step);
    }
}

// Sets five columns before layOutSequentialGrid runs, so every test starts from the same default
// cells: "A", "0000000", "000000" and "No", as the file tests below read them.
struct Grid {
    Grid() {
        grid.setCols(5);
        layOutSequentialGrid(grid);
    }
    QString at(int row, int col) const { return grid.TextMatrix(row, col); }
    platform::RecordGrid grid;
};

// The first three blocks grow with the position count, but the flag block is always 283 to 298,
// because rows i and i + 16 share one flag. That makes 64 requests for 16 positions and 3 * 32 +
// 16 = 112 for 32.
QStringList sequentialRead(int positions) {
    return range("AREG", 187, 186 + positions) + range("AREG", 219, 218 + positions) +
           range("AREG", 251, 250 + positions) + range("AREG", 283, 298);
}

TEST(SequentialFilterList, ReadAsksTheFourBlocksInOrderAndConvertsTheValues) {
    for (const int positions : {16, 32}) {
        SCOPED_TRACE(positions);
        Grid g;
        ScriptedLink link;
        // Register 189 is position 3 of the type block (186 + 3), so "3" shows as "C". Register
        // 221 = 218 + 3 feeds row 3 of the second column, 253 feeds the third column, and 285 =
        // 282 + 3 feeds row 3's flag. The default branch answers "1" for types, "9" for the second
        // and third blocks and "1" for flags.
        scriptReads(link, sequentialRead(positions), [](int prc) -> QVariant {
            switch (prc) {
            case 189:
                return "3";
            case 190:
                return "x"; // not a number: the cell stays
            case 221:
                return "  12";
            case 253:
                return "000777";
            case 285:
                return "5";
            case 286:
                return "0";
            default:
                return prc < 219 ? "1" : prc < 283 ? "9" : "1";
            }
        });
        const FilterOutcome outcome = readOver(link, g.grid, positions);
        EXPECT_EQ(link.requests, sequentialRead(positions));
        EXPECT_TRUE(link.unexpected.isEmpty());
        EXPECT_EQ(outcome.message, "Filter list retrieved ");
        EXPECT_TRUE(outcome.announced);
        EXPECT_EQ(g.at(3, 1), "C");
        EXPECT_EQ(g.at(4, 1), "A");
        EXPECT_EQ(g.at(3, 2), "12"); // no zeros put in front
        EXPECT_EQ(g.at(3, 3), "000777");
        // One flag for rows i and i + 16.
        EXPECT_EQ(g.at(3, 4), "Yes");
        // Register 285's "5" shows "Yes" in both row 3 and row 19, while register 286's "0" shows
        // "No" in rows 4 and 20.
        EXPECT_EQ(g.at(19, 4), "Yes");
        EXPECT_EQ(g.at(4, 4), "No");
        EXPECT_EQ(g.at(20, 4), "No");
        // Rows 17 to 32 of the other columns only with 32 positions.
        EXPECT_EQ(g.at(17, 2), positions == 32 ? "9" : "0000000");
    }
}

TEST(SequentialFilterList, AttemptBudgetsOfReadAndSend) {
    const QString timeOut = QStringLiteral("Time Out");
    struct Case {
        const char* name;
        bool send;
        std::function<void(ScriptedLink&)> script;
        int requests;
        QString message;
    };
    const auto ok = [](ScriptedLink& link, const QStringList& requests) { scriptReads(link, requests); };
    const auto all = [](ScriptedLink& link, const QStringList& requests, const QString& reply) {
        for (const QString& r : requests) {
            ScriptedLink::Step step;
            step.request = r;
            step.reply = reply;
            link.then(step);
        }
    };
    // Every case runs with 16 positions. A read pass that times out is sent 65 times before
    // failing, while the send's flag pass stops after 64 without sending a 65th.
    const QList<Case> cases{
        {"one Time Out at position 5 is asked again", false,
         [&](ScriptedLink& link) {
             // Positions 1 to 4 answer, position 5 (AREG 191) times out once, and AREG 191 is
             // asked again. That gives 4 + 1 + 12 + 48 = 65 requests, and the read still succeeds.
             ok(link, range("AREG", 187, 190));
             all(link, {"AREG 191"}, timeOut);
             ok(link, range("AREG", 191, 202) + range("AREG", 219, 234) + range("AREG", 251, 266) +
                          range("AREG", 283, 298));
         },
         65, "Filter list retrieved "},
        {"a read pass of Time Outs sends one over its budget", false,
         [&](ScriptedLink& link) { all(link, QStringList(65, "AREG 187"), timeOut); }, 65,
         "Error receiving filter list "},
        {"a send pass of Time Outs likewise", true,
         [&](ScriptedLink& link) { all(link, QStringList(65, "EREG 187 1"), timeOut); }, 65,
         "Error send filter list "},
        {"the send's Blank pass never sends over its budget", true,
         [&](ScriptedLink& link) {
             // Anchoring the pattern at "$" appends the value to each request, so "EREG 187"
             // becomes "EREG 187 1", the encoding of the default type "A".
             all(link, range("EREG", 187, 202).replaceInStrings(QRegularExpression("$"), " 1"), "OK");
             all(link, range("EREG", 219, 234).replaceInStrings(QRegularExpression("$"), " 0000000"), "OK");
             all(link, range("EREG", 251, 266).replaceInStrings(QRegularExpression("$"), " 000000"), "OK");
             // These are 64 copies of the first flag request, each answered "Time Out". The pass
             // gives up after the 64th, so the total is 48 + 64.
             all(link, QStringList(64, "EREG 283 0"), timeOut);
         },
         48 + 64, "Error send filter list "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g;
        ScriptedLink link;
        c.script(link);
        const FilterOutcome outcome = c.send ? sendOver(link, g.grid, 16) : readOver(link, g.grid, 16);
        EXPECT_EQ(link.requests.size(), c.requests);
        // The streamed text joins any requests the script did not expect, so a failure shows what
        // was sent.
        EXPECT_TRUE(link.unexpected.isEmpty()) << link.unexpected.join('|').toStdString();
        EXPECT_EQ(outcome.message, c.message);
        // announced is expected true only for the success messages; each "Error..." outcome leaves
        // it false.
        EXPECT_EQ(outcome.announced, !c.message.startsWith("Error"));
    }
}

// The request that takes a pass over its budget fails the pass before its reply is looked at:
// an "OK" then shows nothing.
TEST(SequentialFilterList, TheAttemptOverTheBudgetShowsNothing) {
    Grid g;
    ScriptedLink link;
    // The 49 Time Outs on the first register plus the 16 answered reads make 65 sends in one pass.
    // The 65th, AREG 202 for row 16, goes past the budget.
    for (int n = 0; n < 49; ++n)
        link.then("AREG 187", "Time Out");
    scriptReads(link, range("AREG", 187, 202), [](int prc) { return prc == 187 ? "2" : "3"; });
    const FilterOutcome outcome = readOver(link, g.grid, 16);
    EXPECT_EQ(link.requests.size(), 65);
    EXPECT_EQ(outcome.message, "Error receiving filter list ");
    // Register 187 was answered "2", shown as "B", and rows 2 to 15 got "3", shown as "C".
    EXPECT_EQ(g.at(1, 1), "B");
    EXPECT_EQ(g.at(15, 1), "C");
    EXPECT_EQ(g.at(16, 1), "A"); // answered "OK" with 3, over the budget
}

TEST(SequentialFilterList, SendConvertsCellsSkipsAnEmptyTypeAndNeverSendsAControlCharacter) {
    Grid g;
    g.grid.setTextMatrix(1, 1, "");  // passed over: no request
    g.grid.setTextMatrix(3, 1, "C"); // 67 - 64
    g.grid.setTextMatrix(3, 2, "0000012");
    g.grid.setTextMatrix(3, 4, "Yes");
    g.grid.setTextMatrix(4, 4, "x");
    g.grid.setTextMatrix(19, 4, "Yes"); // rows 17 to 32 share the flags and are not sent
    ScriptedLink link;
    QStringList expected;
    // Row 1's empty type sends nothing, so the type block starts at register 188. Row 3's "C" goes
    // out as 3, and every other row's default "A" goes out as 1.
    for (int i = 2; i <= 16; ++i)
        expected << QStringLiteral("EREG %1 %2").arg(186 + i).arg(i == 3 ? 3 : 1);
    for (int i = 1; i <= 16; ++i)
        expected << QStringLiteral("EREG %1 %2").arg(218 + i).arg(i == 3 ? "0000012" : "0000000");
    for (int i = 1; i <= 16; ++i)
        expected << QStringLiteral("EREG %1 000000").arg(250 + i);
    // A flag cell other than the default "No" goes out as 1, as row 4's "x" does alongside row 3's
    // "Yes". Only rows 1 to 16 are sent.
    for (int i = 1; i <= 16; ++i)
        expected << QStringLiteral("EREG %1 %2").arg(282 + i).arg(i == 3 || i == 4 ? 1 : 0);
    for (const QString& r : expected)
        link.then(r);
    const FilterOutcome sent = sendOver(link, g.grid, 16);
    EXPECT_EQ(link.requests, expected);
    EXPECT_EQ(sent.message, "Filter list sent ");

    // An STX in a cell (a loaded file could hold one) ends the send before that request.
    for (const int column : {1, 2, 3}) {
        SCOPED_TRACE(column);
        Grid bad;
        // The literal is split so that the hex escape \x02 does not swallow the following "1" as
        // another hex digit.
        bad.grid.setTextMatrix(2, column,
                               column == 1 ? QString(QChar(2))
                                           : QStringLiteral("00\x02"
                                                            "1"));
        const QStringList defaults{"1", "0000000", "000000"};
        QStringList before;
        // Register of row i in column c is 186 + 32 * (c - 1) + i. Every earlier column is sent in
        // full with its defaults, then row 1 of the bad column; row 2 holds the STX and is never
        // requested. For column 2 that is 16 types plus "EREG 219 0000000", 17 requests.
        for (int c = 1; c < column; ++c)
            for (int i = 1; i <= 16; ++i)
                before << QStringLiteral("EREG %1 %2").arg(186 + 32 * (c - 1) + i).arg(defaults.at(c - 1));
        before << QStringLiteral("EREG %1 %2").arg(187 + 32 * (column - 1)).arg(defaults.at(column - 1));
        ScriptedLink open;
        for (const QString& r : before)
            open.then(r);
        const FilterOutcome outcome = sendOver(open, bad.grid, 16);
        EXPECT_EQ(outcome.message, "Error send filter list ");
        EXPECT_FALSE(outcome.announced);
        EXPECT_EQ(open.requests, before);
    }
}

TEST(FilterListFile, DefaultsOfSixteenPositionsGiveSeventeenLines) {
    Grid g;
    // The file is a title line, then one line per position with each of the four fields followed
    // by a comma, all ending in CRLF. Thirty-two positions therefore give 33 line ends.
    const QByteArray bytes = writeFilterListFile(filterGridRows(g.grid, 16));
    QByteArray expected = "Filter List\r\n";
    for (int i = 0; i < 16; ++i)
        expected += "A,0000000,000000,No,\r\n";
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(writeFilterListFile(filterGridRows(g.grid, 32)).count("\r\n"), 33);

    // What was written loads back equal, into a grid of other contents.
    g.grid.setTextMatrix(3, 2, "0000012");
    g.grid.setTextMatrix(3, 4, "Yes");
    Grid other;
    other.grid.setTextMatrix(5, 1, "Q");
    const FilterListParse parse = parseFilterListFile(writeFilterListFile(filterGridRows(g.grid, 16)));
    ASSERT_TRUE(parse.accepted);
    applyFilterList(other.grid, parse);
    // Comparing all 32 rows also checks that rows 17 to 32, which a 16-position file does not
    // hold, are equal in both grids, and that the loaded rows replaced other's "Q".
    EXPECT_EQ(filterGridRows(other.grid, 32), filterGridRows(g.grid, 32));
}

TEST(FilterListFile, ReaderRules) {
    using Row = std::array<QString, 4>;
    const Row before{"A", "0000000", "000000", "No"};
    struct Case {
        const char* name;
        QByteArray bytes;
        bool accepted;
        Row row1; // row 1 after the load
    };
    const QList<Case> cases{
        {"four fields", "Filter List\r\nB,1,2,Yes,\r\n", true, {"B", "1", "2", "Yes"}},
        {"letter case counts", "Filter list\r\nB,1,2,Yes,\r\n", false, before},
        {"a trailing blank counts", "Filter List \r\nB,1,2,Yes,\r\n", false, before},
        {"only the title", "Filter List\r\n", true, before},
        {"empty", "", false, before},
        {"fourth field without comma stays", "Filter List\r\nB,1,2,Yes\r\n", true, {"B", "1", "2", "No"}},
        {"short line restarts at its start", "Filter List\r\nx,y\r\n", true, {"x", "0000000", "x", "No"}},
        {"empty fields", "Filter List\r\n,,,,\r\n", true, {"", "", "", ""}},
        {"extra fields ignored", "Filter List\r\nB,1,2,Yes,9,9,\r\n", true, {"B", "1", "2", "Yes"}},
        {"an empty line changes nothing", "Filter List\r\n\r\nC,,,,\r\n", true, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g;
        const FilterListParse parse = parseFilterListFile(c.bytes);
        EXPECT_EQ(parse.accepted, c.accepted);
        applyFilterList(g.grid, parse);
        // filterGridRows with a count of 1 gives row 1 alone as its four cell texts.
        EXPECT_EQ(filterGridRows(g.grid, 1).value(0), c.row1);
    }

    // More lines than the grid has rows: the rows it has are filled, hidden ones included.
    QByteArray longFile = "Filter List\r\n";
    for (int i = 1; i <= 40; ++i)
        longFile += QByteArray::number(i % 10) + ",,,Yes,\r\n";
    Grid g;
    applyFilterList(g.grid, parseFilterListFile(longFile));
    EXPECT_EQ(g.at(32, 1), "2");
    EXPECT_EQ(g.at(32, 4), "Yes");
    // Lines past the grid's last row are not used to add rows; the row count stays at kGridRows.
    EXPECT_EQ(g.grid.Rows(), kGridRows);
}

} // namespace
