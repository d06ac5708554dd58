// The control's screens against the instrument simulator on a pseudo-terminal: what the
// instrument shows is what the control shows.
#include "protocol/screens/textscreen.h"
#include "protocol/vqsondex.h"
#include "screenssimulated.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace sondex;

namespace {

using aksim::MonoBitmap;
using screentest::rowsDifferingFrom;
using screentest::settings;
using ScreensSimulated = screentest::ScreensSimulated;

TEST_F(ScreensSimulated, GraphicFullScreenIsThePictureSent) {
    // One block, and several blocks with each end-code alignment.
    for (const char* json :
         {R"({"type": "graphic", "pattern": "panel", "seed": 3})",
          R"({"type": "graphic", "pattern": "panel", "seed": 4, "blocks": 4, "endCode": "first"})",
          R"({"type": "graphic", "pattern": "random", "seed": 5, "blocks": 3, "endCode": "second"})"}) {
        SCOPED_TRACE(json);
        const QJsonObject screen = settings(json);
        startGraphic(screen);
        MonoBitmap picture;
        ASSERT_TRUE(MonoBitmap::fromSettings(screen, &picture));

        // SCRF answers the number of bytes received, with a leading blank.
        EXPECT_EQ(control->SCRF(), QStringLiteral(" %1").arg(fullScreenBytes(screen)));
        EXPECT_TRUE(control->Complete());
        EXPECT_EQ(rowsDifferingFrom(*control, picture), QList<int>());
        EXPECT_TRUE(control->findChild<QTextEdit*>(QStringLiteral("Screen1"))->isHidden());
        TearDown();
    }
}

TEST_F(ScreensSimulated, GraphicUpdateRedrawsOnlyTheChangedRows) {
    const QJsonObject screen =
        settings(R"({"type": "graphic", "pattern": "panel", "keys": {"65": [10, 19], "66": [100, 119]}})");
    startGraphic(screen);
    MonoBitmap picture;
    ASSERT_TRUE(MonoBitmap::fromSettings(screen, &picture));
    ASSERT_TRUE(control->SCRF().startsWith(u' '));
    ASSERT_EQ(rowsDifferingFrom(*control, picture), QList<int>());

    // Two keys invert rows 10-19 and 100-119 on the instrument; the update brings exactly those.
    EXPECT_EQ(control->KEYB(QStringLiteral("AB")), "OK");
    EXPECT_EQ(control->SCUP(), "OK");
    QList<int> changed;
    for (int y = 10; y < 20; ++y)
        changed.append(y);
    for (int y = 100; y < 120; ++y)
        changed.append(y);
    EXPECT_EQ(rowsDifferingFrom(*control, picture), changed);

    picture.invertRows(10, 19);
    picture.invertRows(100, 119);
    EXPECT_EQ(rowsDifferingFrom(*control, picture), QList<int>());

    // Nothing changed since: the instrument resends row 0, which changes nothing.
    EXPECT_EQ(control->SCUP(), "OK");
    EXPECT_EQ(rowsDifferingFrom(*control, picture), QList<int>());
}

TEST_F(ScreensSimulated, TextScreenRepliesAndCursor) {
    startText(R"(["MAIN MENU", "1 \"Status\"", "2 Setup", "3 Data"])", "1 0 5 2");

    const QStringList rows{QStringLiteral("MAIN MENU           "), QStringLiteral("1 \"Status\"          "),
                           QStringLiteral("2 Setup             "), QStringLiteral("3 Data              ")};
    const QString frame = QStringLiteral("\x02"
                                         "4SCRF 0 0 \"") +
                          rows[0] + QStringLiteral("\" 1 \"") + rows[1] + QStringLiteral("\" 2 \"") +
                          rows[2] + QStringLiteral("\" 3 \"") + rows[3] + QStringLiteral("\"\x03\r\n");
    EXPECT_EQ(control->SCRF(), QStringLiteral(" %1").arg(frame.size()));
    EXPECT_EQ(control->TextScreen(vqStringArray).toStringList(), rows);
    EXPECT_EQ(control->Text(), rows.join(u'\n'));

    // A key changes the bottom row; the update brings only that row.
    EXPECT_EQ(control->KEYB(QStringLiteral("A")), "OK");
    EXPECT_EQ(control->SCUP(), "OK");
    QStringList after = rows;
    after[3] = QStringLiteral("KEY 65              ");
    EXPECT_EQ(control->TextScreen(vqStringArray).toStringList(), after);
    EXPECT_EQ(control->Text(), after.join(u'\n'));

    // The cursor at column 5, row 2: offset 21 x 2 + 5 = 47 is marked, nothing selected.
    EXPECT_EQ(control->CRSR(), "OK");
    EXPECT_TRUE(control->CursorOn());
    EXPECT_FALSE(control->CursorEdit());
    EXPECT_EQ(control->CursorCX(), 5);
    EXPECT_EQ(control->CursorCY(), 2);
    auto* screen1 = control->findChild<QTextEdit*>(QStringLiteral("Screen1"));
    QTextCursor cell(screen1->document());
    cell.setPosition(47);
    cell.setPosition(48, QTextCursor::KeepAnchor);
    EXPECT_TRUE(cell.charFormat().boolProperty(sondex::TextScreen::CursorMarkProperty));
    EXPECT_FALSE(screen1->textCursor().hasSelection());
}

// The instrument's cursor on the first cell of a row, then a whole screen and an update:
// the cursor's cell alone stays marked, the rows written after it are plain.
TEST_F(ScreensSimulated, TextScreenCursorMarkStaysOnItsCell) {
    startText(R"(["MAIN MENU", "1 Status", "2 Setup", "3 Data"])", "1 0 0 1");
    auto* screen1 = control->findChild<QTextEdit*>(QStringLiteral("Screen1"));
    ASSERT_NE(screen1, nullptr);
    auto markedCells = [screen1] {
        QList<int> cells;
        for (QTextBlock block = screen1->document()->begin(); block.isValid(); block = block.next())
            for (auto run = block.begin(); !run.atEnd(); ++run)
                if (run.fragment().charFormat().boolProperty(sondex::TextScreen::CursorMarkProperty))
                    for (int i = 0; i < run.fragment().length(); ++i)
                        cells << run.fragment().position() + i;
        return cells;
    };

    ASSERT_TRUE(control->SCRF().startsWith(u' '));
    EXPECT_EQ(control->CRSR(), "OK");
    EXPECT_EQ(markedCells(), QList<int>{21}); // column 0, row 1
    ASSERT_TRUE(control->SCRF().startsWith(u' '));
    EXPECT_EQ(markedCells(), QList<int>{21});
    EXPECT_EQ(control->KEYB(QStringLiteral("A")), "OK");
    EXPECT_EQ(control->SCUP(), "OK");
    EXPECT_EQ(control->TextScreen(vqStringArray).toStringList().value(3),
              QStringLiteral("KEY 65              "));
    EXPECT_EQ(markedCells(), QList<int>{21});
    EXPECT_EQ(control->CRSR(), "OK");
    EXPECT_EQ(markedCells(), QList<int>{21});
}

} // namespace
