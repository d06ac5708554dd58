#include "protocol/screens/textscreen.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtMath>

#include <gtest/gtest.h>

using sondex::ScreenOutcome;
using sondex::TextScreen;

namespace {

const QString Stx = QStringLiteral("\x02");
const QString EtxEnding = QStringLiteral("\x03\r\n");

QString rowRecord(int row, const QString& text) {
    return QStringLiteral(" %1 \"%2\"").arg(row).arg(text);
}

// A full-screen reply as received: STX, 4SCRF, status 0, the row records, ETX, CR LF.
QString scrf(const QStringList& rows) {
    QString reply = Stx + QStringLiteral("4SCRF 0");
    for (int r = 0; r < rows.size(); ++r)
        reply += rowRecord(r, rows[r]);
    return reply + EtxEnding;
}

QString scup(const QList<QPair<int, QString>>& rows) {
    QString reply = Stx + QStringLiteral("4SCUP 0");
    for (const auto& [row, text] : rows)
        reply += rowRecord(row, text);
    return reply + EtxEnding;
}

QString padded(const QString& text, int cols) {
    return text.leftJustified(cols, u' ', true);
}

// Whether the cell at `offset` of Screen1 carries the cursor mark.
bool marked(const TextScreen& screen, int offset) {
    QTextCursor cell(screen.screen1()->document());
    cell.setPosition(offset);
    cell.setPosition(offset + 1, QTextCursor::KeepAnchor);
    return cell.charFormat().boolProperty(TextScreen::CursorMarkProperty);
}

// The offsets of every character of Screen1 that carries the cursor mark or is drawn
// inverted, read from the document's runs of one format.
QList<int> markedCells(const TextScreen& screen) {
    QList<int> cells;
    for (QTextBlock block = screen.screen1()->document()->begin(); block.isValid(); block = block.next()) {
        for (auto run = block.begin(); !run.atEnd(); ++run) {
            const QTextFragment fragment = run.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.boolProperty(TextScreen::CursorMarkProperty) ||
                format.hasProperty(QTextFormat::BackgroundBrush))
                for (int i = 0; i < fragment.length(); ++i)
                    cells << fragment.position() + i;
        }
    }
    return cells;
}

QStringList fourRows() {
    return {padded(QStringLiteral("MAIN MENU"), 20), padded(QStringLiteral("1 Status"), 20),
            padded(QStringLiteral("2 Setup"), 20), padded(QStringLiteral("3 Data"), 20)};
}

} // namespace

TEST(TextScreen, StartsWithTheRulerAndEightEmptyRows) {
    TextScreen screen;
    EXPECT_EQ(screen.text(), QStringLiteral("1234567890123456789012345678901234567890"));
    EXPECT_EQ(screen.rows(), 8);
    EXPECT_EQ(screen.cols(), 40);
    EXPECT_EQ(screen.textLines(), QStringList(8, QString()));
    EXPECT_TRUE(QFontInfo(screen.font()).fixedPitch());
    EXPECT_TRUE(screen.screen1()->isReadOnly());
    EXPECT_EQ(screen.screen1()->objectName(), QStringLiteral("Screen1"));
}

TEST(TextScreen, FullScreenReplies) {
    const QString row0 = padded(QStringLiteral("Temp \"23.5\" C"), 20); // quotes inside a row
    const QString row1 = padded(QStringLiteral("Flow 16.7 l/min \xA0\xE9"), 20);
    struct Case {
        const char* name;
        QString reply;
        ScreenOutcome::Kind kind;
        QStringList lines; // TextLines afterwards
        bool shown;        // Screen1 shows the rows
    };
    const QList<Case> cases{
        {"two rows of 20", scrf({row0, row1}), ScreenOutcome::Kind::Complete, {row0, row1}, true},
        {"a single row", scrf({row0}), ScreenOutcome::Kind::Failed, {QString(), QString()}, false},
        {"more rows than the screen",
         scrf({row0, row1, row0}),
         ScreenOutcome::Kind::Failed,
         {row0, row1},
         false},
        {"no double quote",
         Stx + QStringLiteral("4SCRF 0 0 abc") + EtxEnding,
         ScreenOutcome::Kind::Failed,
         {QString(), QString()},
         false},
    };
    for (const Case& c : cases) {
        TextScreen screen;
        ASSERT_TRUE(screen.setRows(2));
        const ScreenOutcome outcome = screen.applyScrf(c.reply);
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        EXPECT_EQ(screen.textLines(), c.lines) << c.name;
        EXPECT_EQ(screen.text(), c.shown ? c.lines.join(u'\n') : TextScreen::designText()) << c.name;
        if (c.kind == ScreenOutcome::Kind::Failed) {
            EXPECT_NE(outcome.errorNumber, 0) << c.name;
        }
    }
}

TEST(TextScreen, FullScreenRowNumbersOfTwoDigits) {
    TextScreen screen;
    ASSERT_TRUE(screen.setRows(12));
    QStringList rows;
    for (int r = 0; r < 12; ++r)
        rows.append(padded(QStringLiteral("row %1").arg(r), 16));
    ASSERT_TRUE(screen.applyScrf(scrf(rows)).isComplete());
    EXPECT_EQ(screen.textLines(), rows);
}

TEST(TextScreen, UpdateRepliesChangeOnlyTheirRows) {
    TextScreen screen;
    ASSERT_TRUE(screen.setRows(4));
    ASSERT_TRUE(screen.setCols(20));
    const QStringList before = fourRows();
    ASSERT_TRUE(screen.applyScrf(scrf(before)).isComplete());

    const QString three = padded(QStringLiteral("3 Data  <"), 20);
    const QString one = padded(QStringLiteral("1 Status <"), 20);
    ASSERT_TRUE(screen.applyScup(scup({{3, three}, {1, one}})).isComplete());
    const QStringList after{before[0], one, before[2], three};
    EXPECT_EQ(screen.textLines(), after);
    EXPECT_EQ(screen.text(), after.join(u'\n'));

    // Row 9 of a 4-row screen fails and leaves Screen1; rows before it are already kept.
    const QString zero = padded(QStringLiteral("CHANGED"), 20);
    const ScreenOutcome outcome = screen.applyScup(scup({{0, zero}, {9, one}}));
    EXPECT_TRUE(outcome.isFailed());
    EXPECT_EQ(screen.textLines()[0], zero);
    EXPECT_EQ(screen.text(), after.join(u'\n'));

    EXPECT_TRUE(screen.applyScup(Stx + QStringLiteral("4SCUP 0") + EtxEnding).isFailed()); // no row at all
}

TEST(TextScreen, CursorInDisplayAndEditMode) {
    TextScreen screen;
    ASSERT_TRUE(screen.setRows(4));
    ASSERT_TRUE(screen.setCols(20));
    ASSERT_TRUE(screen.applyScrf(scrf(fourRows())).isComplete());

    // Column 5, row 2 with 20 columns: offset 21 x 2 + 5 = 47.
    ScreenOutcome outcome = screen.applyCrsr(QStringLiteral("4CRSR 0 1 0 5 2"), 4);
    ASSERT_TRUE(outcome.isComplete());
    EXPECT_EQ(outcome.replyStatus, 0);
    EXPECT_TRUE(screen.cursorOn());
    EXPECT_FALSE(screen.cursorEdit());
    EXPECT_EQ(screen.cursorCX(), 5);
    EXPECT_EQ(screen.cursorCY(), 2);
    EXPECT_TRUE(marked(screen, 47));
    EXPECT_FALSE(marked(screen, 46));
    EXPECT_FALSE(marked(screen, 48));
    EXPECT_FALSE(screen.screen1()->textCursor().hasSelection());
    EXPECT_EQ(screen.screen1()->textCursor().position(), 47);

    // Edit mode: the cell is selected, not marked; the earlier mark is gone.
    ASSERT_TRUE(screen.applyCrsr(QStringLiteral("4CRSR 0 1 1 5 2"), 4).isComplete());
    EXPECT_FALSE(marked(screen, 47));
    EXPECT_EQ(screen.screen1()->textCursor().selectionStart(), 47);
    EXPECT_EQ(screen.screen1()->textCursor().selectionEnd(), 48);

    // Display mode elsewhere, then cursor off: no mark and no selection stays.
    ASSERT_TRUE(screen.applyCrsr(QStringLiteral("4CRSR 0 1 0 0 1"), 4).isComplete());
    EXPECT_TRUE(marked(screen, 21));
    EXPECT_FALSE(screen.screen1()->textCursor().hasSelection());
    ASSERT_TRUE(screen.applyCrsr(QStringLiteral("4CRSR 3 0 0 0 1"), 4).isComplete());
    EXPECT_FALSE(marked(screen, 21));
    EXPECT_FALSE(screen.screen1()->textCursor().hasSelection());
    EXPECT_FALSE(screen.cursorOn());
}

// The mark belongs to the cursor's cell alone: the rows a later full screen or update
// writes never take it over, wherever the cursor stands (a row's first cell included), and
// the cursor stays shown until the next cursor reply moves it.
TEST(TextScreen, CursorMarkStaysOnTheCursorCellWhenRowsAreRewritten) {
    const struct {
        const char* crsr;
        int offset;
    } cases[] = {
        {"4CRSR 0 1 0 0 1", 21}, // first cell of row 1
        {"4CRSR 0 1 0 0 0", 0},  // first cell of the screen
        {"4CRSR 0 1 0 5 2", 47},
        {"4CRSR 0 1 0 19 3", 82}, // last cell of the screen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crsr);
        TextScreen screen;
        ASSERT_TRUE(screen.setRows(4));
        ASSERT_TRUE(screen.setCols(20));
        ASSERT_TRUE(screen.applyScrf(scrf(fourRows())).isComplete());
        EXPECT_EQ(markedCells(screen), QList<int>());
        ASSERT_TRUE(screen.applyCrsr(QString::fromLatin1(c.crsr), 4).isComplete());
        EXPECT_EQ(markedCells(screen), QList<int>{c.offset});

        QStringList rows = fourRows();
        rows[1] = padded(QStringLiteral("1 Status <"), 20);
        ASSERT_TRUE(screen.applyScrf(scrf(rows)).isComplete());
        EXPECT_EQ(screen.text(), rows.join(u'\n'));
        EXPECT_EQ(markedCells(screen), QList<int>{c.offset});
        EXPECT_FALSE(screen.screen1()->textCursor().hasSelection());

        ASSERT_TRUE(screen.applyScup(scup({{3, padded(QStringLiteral("3 Data <"), 20)}})).isComplete());
        EXPECT_EQ(markedCells(screen), QList<int>{c.offset});

        // The next cursor reply moves the one mark; an update after it keeps it there.
        ASSERT_TRUE(screen.applyCrsr(QStringLiteral("4CRSR 0 1 0 2 1"), 4).isComplete());
        EXPECT_EQ(markedCells(screen), QList<int>{23});
        ASSERT_TRUE(screen.applyScup(scup({{0, padded(QStringLiteral("MENU"), 20)}})).isComplete());
        EXPECT_EQ(markedCells(screen), QList<int>{23});

        // Edit mode: nothing marked, the cell selected again after an update; off: neither.
        ASSERT_TRUE(screen.applyCrsr(QStringLiteral("4CRSR 0 1 1 2 1"), 4).isComplete());
        ASSERT_TRUE(screen.applyScup(scup({{2, padded(QStringLiteral("2 Setup <"), 20)}})).isComplete());
        EXPECT_EQ(markedCells(screen), QList<int>());
        EXPECT_EQ(screen.screen1()->textCursor().selectionStart(), 23);
        EXPECT_EQ(screen.screen1()->textCursor().selectionEnd(), 24);
        ASSERT_TRUE(screen.applyCrsr(QStringLiteral("4CRSR 0 0 0 2 1"), 4).isComplete());
        ASSERT_TRUE(screen.applyScrf(scrf(fourRows())).isComplete());
        EXPECT_EQ(markedCells(screen), QList<int>());
        EXPECT_FALSE(screen.screen1()->textCursor().hasSelection());
    }
}

TEST(TextScreen, CursorReplyFields) {
    struct Case {
        const char* frame;
        ScreenOutcome::Kind kind;
        std::optional<qint32> status;
        bool on;
        qint16 cx;
    };
    const QList<Case> cases{
        {"4CRSR 0 1 0 5 2", ScreenOutcome::Kind::Complete, 0, true, 5},
        {"4CRSR  0  1  0  5  2", ScreenOutcome::Kind::Complete, 0, true, 5},   // double blanks
        {"4CRSR 0 True False 5 2", ScreenOutcome::Kind::Complete, 0, true, 5}, // truth words
        {"4CRSR 0 1   0 5 2", ScreenOutcome::Kind::Failed, 0, true, 0},        // three blanks: empty field
        {"4CRSR 0 1 0 5", ScreenOutcome::Kind::Failed, 0, true, 5},            // a field short
        {"4CRSR 0 x 0 5 2", ScreenOutcome::Kind::Failed, 0, false, 0},         // not a truth value
        {"4CRSR 0 1 0 40000 2", ScreenOutcome::Kind::Failed, 0, true, 0},      // column beyond 16 bits
        {"4CRSR 2.5 1 0 5 2", ScreenOutcome::Kind::Complete, 2, true, 5},      // rounded half to even
        {"5CRSR 0 1 0 5 2", ScreenOutcome::Kind::Foreign, std::nullopt, false, 0},
        {"4SCUP 0 1 0 5 2", ScreenOutcome::Kind::Foreign, std::nullopt, false, 0},
    };
    for (const Case& c : cases) {
        TextScreen screen;
        ASSERT_TRUE(screen.applyScrf(scrf(QStringList(8, QString(40, u'.')))).isComplete());
        const ScreenOutcome outcome = screen.applyCrsr(QString::fromLatin1(c.frame), 4);
        EXPECT_EQ(outcome.kind, c.kind) << c.frame;
        EXPECT_EQ(outcome.replyStatus, c.status) << c.frame;
        EXPECT_EQ(screen.cursorOn(), c.on) << c.frame;
        EXPECT_EQ(screen.cursorCX(), c.cx) << c.frame;
    }
}

TEST(TextScreen, CursorOffsetMustFitSixteenBits) {
    TextScreen screen;
    ASSERT_TRUE(screen.setCols(32767)); // (Cols + 1) alone overflows
    EXPECT_TRUE(screen.applyCrsr(QStringLiteral("4CRSR 0 1 0 0 0"), 4).isFailed());
    ASSERT_TRUE(screen.setCols(40));
    EXPECT_TRUE(screen.applyCrsr(QStringLiteral("4CRSR 0 1 0 0 800"), 4).isFailed());
    EXPECT_TRUE(screen.applyCrsr(QStringLiteral("4CRSR 0 1 0 -5 0"), 4).isFailed());
    // Past the end of the text but within 16 bits: shown at the end, no failure.
    EXPECT_TRUE(screen.applyCrsr(QStringLiteral("4CRSR 0 1 0 0 700"), 4).isComplete());
    // Off: the offset does not matter.
    EXPECT_TRUE(screen.applyCrsr(QStringLiteral("4CRSR 0 0 0 0 800"), 4).isComplete());
}

TEST(TextScreen, RowsAndColsAndTheScreenSize) {
    TextScreen screen;
    screen.setText(QStringLiteral("earlier"));
    EXPECT_FALSE(screen.setRows(0));
    EXPECT_FALSE(screen.setRows(-3));
    EXPECT_FALSE(screen.setCols(0));
    EXPECT_EQ(screen.rows(), 8);
    EXPECT_EQ(screen.cols(), 40);

    ASSERT_TRUE(screen.setRows(4));
    ASSERT_TRUE(screen.setCols(20));
    EXPECT_EQ(screen.textLines(), QStringList(4, QString()));
    EXPECT_EQ(screen.text(), QStringLiteral("earlier"));

    // Four character heights by twenty and a half widths of "W".
    const QFontMetricsF metrics(screen.font());
    const qreal w = metrics.horizontalAdvance(u'W');
    EXPECT_EQ(screen.screenHeight(), qCeil(4 * metrics.lineSpacing()));
    EXPECT_EQ(screen.screenWidth(), qCeil(20.5 * w));

    // A full screen of 4 x 20 fits that size in Screen1 without wrapping or scrolling.
    ASSERT_TRUE(screen.applyScrf(scrf(QStringList(4, QString(20, u'W')))).isComplete());
    screen.screen1()->resize(screen.screenWidth(), screen.screenHeight());
    const QSizeF used = screen.screen1()->document()->size();
    EXPECT_LE(used.height(), screen.screenHeight());
    EXPECT_LE(screen.screen1()->document()->idealWidth(), screen.screenWidth());
}

TEST(TextScreen, TextAndTextScreenForms) {
    TextScreen screen;
    ASSERT_TRUE(screen.setRows(3));
    const QStringList rows{QStringLiteral("ab "), QStringLiteral("c\"d"), QStringLiteral("ef ")};
    ASSERT_TRUE(screen.applyScrf(scrf(rows)).isComplete());
    EXPECT_EQ(screen.textScreen(), QStringLiteral("ab \nc\"d\nef "));
    EXPECT_EQ(screen.textScreen(QStringLiteral("|")), QStringLiteral("ab |c\"d|ef "));
    EXPECT_EQ(screen.textLines(), rows);

    // Text let changes only what Screen1 shows.
    screen.setText(QStringLiteral("line 1\nline 2"));
    EXPECT_EQ(screen.text(), QStringLiteral("line 1\nline 2"));
    EXPECT_EQ(screen.textLines(), rows);
}

TEST(TextScreen, FontLetSetAndScreenControl) {
    TextScreen screen;
    QFont big = screen.font();
    big.setPointSize(20);
    screen.setFont(big);
    EXPECT_EQ(screen.font().pointSize(), 20);
    EXPECT_EQ(screen.screen1()->font().pointSize(), 20);

    // The let form takes only the family.
    screen.setFontFamily(QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(screen.font().family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(screen.font().pointSize(), 20);

    // A rich-text box lends its font; anything else is ignored.
    QTextEdit box;
    QFont boxFont(QStringLiteral("DejaVu Sans Mono"), 11);
    box.setFont(boxFont);
    EXPECT_TRUE(screen.setScreenControl(&box));
    EXPECT_EQ(screen.screenControl(), &box);
    EXPECT_EQ(screen.font().pointSize(), 11);
    QLabel label;
    EXPECT_FALSE(screen.setScreenControl(&label));
    EXPECT_EQ(screen.screenControl(), &box);
    EXPECT_FALSE(screen.setScreenControl(nullptr));
}

TEST(TextScreen, Screen1BelongsToItsHost) {
    QWidget host;
    auto* screen = new TextScreen(&host);
    EXPECT_EQ(screen->screen1()->parentWidget(), &host);
    delete screen; // the host still owns Screen1
    EXPECT_EQ(host.findChildren<QTextEdit*>().size(), 1);
}
