// The pure text screen readers: which rows a reply sets, and what a failing reply keeps.
#include "protocol/screens/textreply.h"

#include <gtest/gtest.h>

using namespace sondex;

namespace {

QList<int> rowNumbers(const textreply::Rows& read) {
    QList<int> numbers;
    for (const textreply::Row& row : read.rows)
        numbers.append(row.row);
    return numbers;
}

TEST(TextReply, RowsOfFullScreensAndUpdates) {
    const textreply::Rows full =
        textreply::readFullScreen(QStringLiteral("4SCRF 0 0 \"ab\" 1 \"c\"\" 2 \"ef\""), 3);
    EXPECT_TRUE(full.outcome.isComplete());
    ASSERT_EQ(rowNumbers(full), QList<int>({0, 1, 2}));
    // The row length comes from the first two records, so a row may hold a double quote.
    EXPECT_EQ(full.rows[1].text, "c\"");

    // One row too many: the rows before it are read, and the reply fails.
    const textreply::Rows tooMany =
        textreply::readFullScreen(QStringLiteral(" 0 \"ab\" 1 \"cd\" 2 \"ef\""), 2);
    EXPECT_TRUE(tooMany.outcome.isFailed());
    EXPECT_EQ(rowNumbers(tooMany), QList<int>({0, 1}));

    const textreply::Rows update =
        textreply::readUpdate(QStringLiteral("4SCUP 0 3 \"x\" 1 \"y\" 9 \"z\""), 4);
    EXPECT_TRUE(update.outcome.isFailed());
    EXPECT_EQ(rowNumbers(update), QList<int>({3, 1}));
    EXPECT_EQ(textreply::readUpdate(QStringLiteral("4SCUP 0"), 4).outcome.errorNumber, errInvalidArgument);
}

TEST(TextReply, CursorValuesAreKeptAsFarAsTheyWereRead) {
    const textreply::Cursor cursor = textreply::readCursor(QStringLiteral("4CRSR 0  1 0 5  2"), 4);
    EXPECT_TRUE(cursor.outcome.isComplete());
    EXPECT_EQ(cursor.on, true);
    EXPECT_EQ(cursor.cx, 5);
    EXPECT_EQ(cursor.cy, 2);

    const textreply::Cursor bad = textreply::readCursor(QStringLiteral("4CRSR 0 1 1 x 2"), 4);
    EXPECT_TRUE(bad.outcome.isFailed());
    EXPECT_EQ(bad.edit, true);
    EXPECT_FALSE(bad.cx.has_value());

    EXPECT_EQ(textreply::readCursor(QStringLiteral("5CRSR 0 1 0 5 2"), 4).outcome.kind,
              ScreenOutcome::Kind::Foreign);
}

} // namespace
