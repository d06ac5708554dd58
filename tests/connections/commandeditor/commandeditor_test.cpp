/*
 * Drives the command editor's character map and command grid through real widget events and checks
 * what they show. Each test builds a fresh Editor, with the grid and the map side by side and the
 * map attached to the grid, and then types keys, clicks map entries or calls the grid's insert,
 * delete and conversion methods. A cell holds either a printable character or a backslash with
 * three decimal digits. GridToString and StringtoGrid convert between those cells and the stored
 * command text, so most checks read both the cells and the resulting string.
 */
#include "connections/commandeditor.h"

#include "platform/text.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace talvex::connections;
using talvex::platform::ansiChar;

namespace {

// A dialog-like host: the grid and the map side by side, shown so that clicks, keys,
// focus and scrolling behave as on screen.
struct Editor {
    QWidget host;
    CommandGrid* grid = new CommandGrid(&host);
    CharacterMap* map = new CharacterMap(&host);
    Editor() {
        auto* layout = new QHBoxLayout(&host);
        layout->addWidget(grid);
        layout->addWidget(map);
        // Fixed sizes keep the number of grid columns in view the same on every run, which the
        // scrolling checks depend on.
        grid->setFixedSize(297, 40);
        map->setFixedSize(105, 186);
        // The map is filled before it is attached, so all 256 entries exist by the time clicks on
        // it reach the grid.
        map->fill();
        map->attach(grid);
        host.show();
        host.activateWindow();
        grid->setFocus();
        // Showing, activating and focusing the host and then running pending events means key
        // clicks and focus checks act on a laid-out, focused grid.
        QApplication::processEvents();
    }
    // Cells 0..n-1 from a text, one character per cell, as typed or inserted.
    void setCells(const QString& text) {
        // Writes cells directly, without key handling or the backslash form: "a b" gives the cells
        // "a", " " and "b".
        for (int i = 0; i < text.size(); ++i)
            grid->setTextMatrix(i, QString(text[i]));
    }
    // Both bounds are inclusive, so cells(0, 2) returns three cell texts.
    QStringList cells(int from, int to) const {
        QStringList out;
        for (int c = from; c <= to; ++c)
            out << grid->TextMatrix(c);
        return out;
    }
};

} // namespace

TEST(CommandCharacterMap, EntriesInCodeOrderWithExactNames) {
    const QStringList names = {" Nul", " Sch", " STX", " ETX", " EOI", " ENQ", " ACK", " BEL", " BS ",
                               " TAB", " LF ", " VI ", " FF ", " CR ", " SO ", " SI ", " SLE", " CSI",
                               " DC2", " DC3", " DC4", " NAK", " SYN", " EIB", " CAN", " EM ", " SIB",
                               " ESC", " FS ", " GS ", " RS ", " US ", " SPC"};
    Editor e;
    ASSERT_EQ(e.map->count(), 256);
    for (int code = 0; code <= 32; ++code)
        EXPECT_EQ(e.map->item(code)->text(), QStringLiteral(" %1").arg(code) + names[code]) << code;
    const struct {
        int code;
        QString text;
    } printable[] = {{33, " 33   !"},
                     {65, " 65   A"},
                     {92, " 92   \\"},
                     {126, " 126   ~"},
                     {128, QStringLiteral(" 128   ") + QChar(0x20AC)},
                     {255, QStringLiteral(" 255   ") + QChar(0xFF)}};
    for (const auto& c : printable)
        EXPECT_EQ(e.map->item(c.code)->text(), c.text) << c.code;
    // For 128 and 255 the expected entry holds the Unicode character from the table, not the raw
    // code value.
    EXPECT_EQ(e.map->toolTip(), "Connection command charactor map");
    EXPECT_EQ(e.grid->toolTip(), "Additional connection command");
}

TEST(CommandGrid, ShownAndHiddenColumns) {
    Editor e;
    ASSERT_EQ(e.grid->columnCount(), 200);
    ASSERT_EQ(e.grid->rowCount(), 1);
    // Visible columns are as wide as "WWW" in the grid's font; columns 100 to 199 have zero width,
    // so they can hold text that is never seen.
    const int www = QFontMetrics(e.grid->font()).horizontalAdvance("WWW");
    EXPECT_EQ(e.grid->columnWidth(0), www);
    EXPECT_EQ(e.grid->columnWidth(99), www);
    EXPECT_EQ(e.grid->columnWidth(100), 0);
    EXPECT_EQ(e.grid->columnWidth(199), 0);
}

TEST(CommandGrid, TypingOverwritesAndStopsAtCell99) {
    const struct {
        const char* name;
        int start;
        QString keys;
        int checkFrom;
        QStringList expected;
        int current;
    } cases[] = {
        {"two letters", 0, "AB", 0, {"A", "B", "x", ""}, 2},
        {"blank is one cell", 0, "a b", 0, {"a", " ", "b"}, 3},
        {"backslash is itself", 4, "\\", 4, {"\\"}, 5},
        {"overwrite", 1, "Z", 0, {"x", "Z", "x"}, 2},
        {"past cell 99", 97, "abcd", 97, {"a", "b", "d", ""}, 99},
    };
    // Every case starts from the cells "xxx". In "past cell 99", typing from 97 puts a in 97 and b
    // in 98, then c in 99, and d replaces c, so the column stops at 99 and cell 100 stays empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.setCells("xxx");
        e.grid->setCurrentCol(c.start);
        QTest::keyClicks(e.grid, c.keys);
        EXPECT_EQ(e.cells(c.checkFrom, c.checkFrom + static_cast<int>(c.expected.size()) - 1), c.expected);
        EXPECT_EQ(e.grid->currentCol(), c.current);
    }
}

TEST(CommandGrid, KeysThatGiveNoPrintableCharacterChangeNothing) {
    Editor e;
    e.setCells("ABC");
    e.grid->setCurrentCol(1);
    // Backspace, Return and Ctrl+A produce no typable character, so the cells and the column stay
    // as they were.
    QTest::keyClick(e.grid, Qt::Key_Backspace);
    EXPECT_EQ(e.grid->currentCol(), 1);
    QTest::keyClick(e.grid, Qt::Key_Return);
    EXPECT_EQ(e.grid->currentCol(), 1);
    QTest::keyClick(e.grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(e.grid->currentCol(), 1);
    // The event is built by hand so that the key carries exactly this one character as its text.
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)));
    QApplication::sendEvent(e.grid, &accented); // outside the typable range
    EXPECT_EQ(e.grid->GridToString(), "ABC");
    EXPECT_EQ(e.grid->currentCol(), 1);
    // Arrows are the grid's own moves.
    QTest::keyClick(e.grid, Qt::Key_Right);
    EXPECT_EQ(e.grid->currentCol(), 2);
}

TEST(CommandGrid, InsertFromMapShiftsRightAndReachesHiddenCells) {
    {
        SCOPED_TRACE("insert in the middle");
        Editor e;
        e.setCells("ABCD");
        e.grid->setCurrentCol(1);
        // Code 13 is not printable, so the new cell holds "\013". The old cells 1 to 3 move one
        // place right and the column moves past the new cell.
        e.grid->insertFromMap(13);
        EXPECT_EQ(e.cells(0, 5), QStringList({"A", "\\013", "B", "C", "D", ""}));
        EXPECT_EQ(e.grid->currentCol(), 2);
        EXPECT_EQ(e.grid->GridToString(), QStringLiteral("A\rBCD"));
    }
    {
        SCOPED_TRACE("the map moves on into the hidden cells, typing comes back to 99");
        Editor e;
        // Map insertion goes on past 99 to 100 and then 101, unlike typing. A key typed at 101
        // fills that cell, and then the column is set back to 99.
        e.grid->setCurrentCol(99);
        e.grid->insertFromMap('x');
        EXPECT_EQ(e.grid->currentCol(), 100);
        e.grid->insertFromMap('y');
        EXPECT_EQ(e.grid->TextMatrix(100), "y");
        QTest::keyClicks(e.grid, "z");
        EXPECT_EQ(e.grid->TextMatrix(101), "z");
        EXPECT_EQ(e.grid->currentCol(), 99);
    }
    {
        SCOPED_TRACE("at cell 199 later entries keep replacing it");
        Editor e;
        // Cell 198 is preset to show that insertion at 199 shifts nothing to its left. Each new
        // entry replaces cell 199, the column stays there, and code 200 is stored as "\200".
        e.grid->setTextMatrix(198, "p");
        e.grid->setCurrentCol(199);
        e.grid->insertFromMap('a');
        EXPECT_EQ(e.grid->currentCol(), 199);
        e.grid->insertFromMap(200);
        EXPECT_EQ(e.cells(198, 199), QStringList({"p", "\\200"}));
        EXPECT_EQ(e.grid->currentCol(), 199);
    }
    {
        SCOPED_TRACE("the last cell of a full row is lost");
        Editor e;
        // With all 200 cells filled, inserting at 0 shifts every cell right, and the "L" in cell
        // 199 drops off the end.
        for (int c = 0; c < 200; ++c)
            e.grid->setTextMatrix(c, c == 199 ? "L" : "k");
        e.grid->setCurrentCol(0);
        e.grid->insertFromMap('F');
        EXPECT_EQ(e.grid->GridToString(), "F" + QString(199, u'k'));
    }
}

TEST(CommandGrid, MapClickInsertsAndGivesTheGridTheFocus) {
    Editor e;
    e.grid->setCurrentCol(0);
    QListWidgetItem* a = e.map->item(65);
    e.map->scrollToItem(a);
    // The click is made at the item's centre on the viewport, after the item is scrolled into
    // view. It inserts at column 0, and the grid ends up with the focus.
    QTest::mouseClick(e.map->viewport(), Qt::LeftButton, {}, e.map->visualItemRect(a).center());
    EXPECT_EQ(e.grid->TextMatrix(0), "A");
    EXPECT_EQ(e.grid->currentCol(), 1);
    EXPECT_TRUE(e.grid->hasFocus());
    // A double click is a click and a double click: two insertions.
    QListWidgetItem* cr = e.map->item(13);
    e.map->scrollToItem(cr);
    const QPoint at = e.map->visualItemRect(cr).center();
    QTest::mouseClick(e.map->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(e.map->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(e.grid->GridToString(), QStringLiteral("A\r\r"));
}

TEST(CommandGrid, DeleteRemovesTheSelectedCellsAndClosesTheGap) {
    const struct {
        const char* name;
        QString before;
        int current, end;
        QString after;
    } cases[] = {
        {"one cell, no selection", "ABCDE", 1, 1, "ACDE"},
        {"selection 3 to 6", "0123456789", 3, 6, "012789"},
        {"selection made leftwards", "0123456789", 6, 3, "012789"},
        {"first cell", "ABC", 0, 0, "BC"},
        {"empty cell", "AB", 5, 5, "AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.setCells(c.before);
        // selectCols(current, end) sets the column and the selection end. Delete removes every
        // cell between them inclusive, whichever way the selection runs, closes the gap, and
        // leaves the column at current with the selection collapsed onto it. For example,
        // "0123456789" selected from 6 to 3 becomes "012789", and the column stays at 6.
        e.grid->selectCols(c.current, c.end);
        EXPECT_EQ(e.grid->selectionEndCol(), c.end);
        QTest::keyClick(e.grid, Qt::Key_Delete);
        EXPECT_EQ(e.grid->GridToString(), c.after);
        EXPECT_EQ(e.grid->currentCol(), c.current);
        EXPECT_EQ(e.grid->selectionEndCol(), c.current);
    }
}

TEST(CommandGrid, DeleteInALongCommandDuplicatesNothing) {
    Editor e;
    QString command;
    // These 200 letters fill every cell. The check on cells 197 to 199 shows the cells freed at
    // the end come out empty rather than as copies of the old tail.
    for (int i = 0; i < 200; ++i)
        command += QChar(u'A' + i % 26);
    e.grid->StringtoGrid(command);
    e.grid->selectCols(10, 12);
    QTest::keyClick(e.grid, Qt::Key_Delete);
    EXPECT_EQ(e.grid->GridToString(), command.left(10) + command.mid(13));
    EXPECT_EQ(e.cells(197, 199), QStringList({"", "", ""}));
}

TEST(CommandGrid, GridToStringAndStringtoGrid) {
    {
        SCOPED_TRACE("empty cells leave no gap");
        Editor e;
        e.grid->setTextMatrix(0, "a");
        // Cell 5 holds code 9 in backslash form and cells 1 to 4 are empty, so the string is "a"
        // followed directly by a tab.
        e.grid->setTextMatrix(5, "\\009");
        EXPECT_EQ(e.grid->GridToString(), QStringLiteral("a\t"));
    }
    {
        SCOPED_TRACE("empty grid");
        Editor e;
        EXPECT_EQ(e.grid->GridToString(), "");
    }
    {
        SCOPED_TRACE("a typed blank reads back in the backslash form");
        Editor e;
        // A typed blank is stored as " ", while StringtoGrid writes code 32 as "\032". Both forms
        // read back as the same string.
        QTest::keyClicks(e.grid, "A B");
        const QString saved = e.grid->GridToString();
        EXPECT_EQ(saved, "A B");
        Editor again;
        again.grid->StringtoGrid(saved);
        EXPECT_EQ(again.cells(0, 2), QStringList({"A", "\\032", "B"}));
        EXPECT_EQ(again.grid->GridToString(), saved);
    }
    {
        SCOPED_TRACE("longer than 200: the rest is dropped");
        Editor e;
        // 250 characters fill the 200 cells, and the last 50 are dropped.
        e.grid->StringtoGrid(QString(250, u'q'));
        EXPECT_EQ(e.grid->GridToString(), QString(200, u'q'));
    }
    {
        SCOPED_TRACE("written over the first cells, the cells behind stay");
        Editor e;
        e.setCells("abcdef");
        // StringtoGrid writes only as many cells as the text has and leaves the rest alone, so
        // "XY" over "abcdef" gives "XYcdef".
        e.grid->StringtoGrid("XY");
        EXPECT_EQ(e.grid->GridToString(), "XYcdef");
    }
}

TEST(CommandGrid, EveryCodeRoundTrips) {
    Editor e;
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const QString ch(ansiChar(code));
        // Codes 33 to 126 appear as themselves and every other code as a backslash with three
        // zero-padded digits: 9 becomes "\009" and 200 becomes "\200".
        const QString cell =
            (code >= 33 && code <= 126) ? ch : QStringLiteral("\\%1").arg(code, 3, 10, QChar(u'0'));
        EXPECT_EQ(command::cellForCode(code), cell);
        // Stored text into the grid and back.
        e.grid->setTextMatrix(0, QString());
        e.grid->StringtoGrid(ch);
        EXPECT_EQ(e.grid->TextMatrix(0), cell);
        EXPECT_EQ(e.grid->GridToString(), ch);
        // Inserted from the map.
        e.grid->setTextMatrix(0, QString());
        e.grid->setCurrentCol(0);
        e.grid->insertFromMap(code);
        EXPECT_EQ(e.grid->TextMatrix(0), cell);
        EXPECT_EQ(e.grid->GridToString(), ch);
        // Clears both cells the insertion touched, so the next code starts from an empty row.
        e.grid->setTextMatrix(0, QString());
        e.grid->setTextMatrix(1, QString());
    }
    // All 256 codes in two stored commands give the same bytes back.
    for (int from : {0, 128}) {
        QString text;
        for (int code = from; code < from + 128; ++code)
            text += ansiChar(code);
        Editor fresh;
        fresh.grid->StringtoGrid(text);
        EXPECT_EQ(fresh.grid->GridToString(), text);
    }
}

TEST(CommandGrid, ScrollsSoTheColumnBeforeTheCurrentIsFirst) {
    Editor e;
    e.grid->setCurrentCol(50);
    QApplication::processEvents();
    // columnAt(1) is the column under the viewport's first pixels. A result of 49 means the grid
    // scrolled so that the column before 50 sits at the left edge.
    EXPECT_EQ(e.grid->columnAt(1), 49);
    // A visible current cell does not scroll.
    const int first = e.grid->columnAt(1);
    e.grid->setCurrentCol(50);
    EXPECT_EQ(e.grid->columnAt(1), first);
    e.grid->setCurrentCol(52);
    EXPECT_EQ(e.grid->columnAt(1), first);
}
