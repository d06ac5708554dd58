// The message list rules: newest first, message directly followed by the date and time,
// cut back to the 20 newest when a command starts (the window's gate: dispatch_test).

#include "windows/framework/profile/messagelist.h"

#include <gtest/gtest.h>

using namespace talvex::windows;

namespace {

// kStamp is the form entryText() gives this fixed time: a 12-hour clock, with no leading zero on
// the month, day or hour.
const QDateTime kNow(QDate(2026, 12, 9), QTime(17, 7, 4));
const QString kStamp = QStringLiteral("12/9/2026 5:07:04 PM");

// Posts "m1 " up to "mN " with selection, so entry 0 is "mN " and is the selected one.
MessageList listOf(int count) {
    MessageList list;
    for (int i = 1; i <= count; ++i)
        list.post(QStringLiteral("m%1 ").arg(i), kNow);
    return list;
}

// No separator is inserted. A message without a trailing blank runs straight into the date, and an
// empty message gives the bare stamp.
TEST(MessageList, EntryIsTheMessageDirectlyFollowedByTheDateAndTime) {
    EXPECT_EQ(MessageList::entryText("Communication Error ", kNow), "Communication Error " + kStamp);
    EXPECT_EQ(MessageList::entryText("Communication Port has timed out", kNow),
              "Communication Port has timed out" + kStamp);
    EXPECT_EQ(MessageList::entryText("", kNow), kStamp);
}

TEST(MessageList, NewestFirstAndSelected) {
    MessageList list;
    list.post("first ", kNow);
    list.post("second ", kNow.addSecs(1));
    EXPECT_EQ(list.entries(), QStringList({"second 12/9/2026 5:07:05 PM", "first " + kStamp}));
    EXPECT_EQ(list.selectedIndex(), 0);
}

// When a quiet post goes on top, the selection index moves from 0 to 1, so it still points at
// "shown".
TEST(MessageList, PostingWithoutSelectionKeepsTheChosenEntry) {
    MessageList list;
    EXPECT_EQ(list.selectedIndex(), -1);
    list.post("quiet ", kNow, false);
    EXPECT_EQ(list.selectedIndex(), -1);
    list.post("shown ", kNow);
    list.post("quiet again ", kNow, false);
    EXPECT_EQ(list.selectedIndex(), 1);
    EXPECT_EQ(list.entries().at(list.selectedIndex()), "shown " + kStamp);
}

// Only trimForCommand() cuts the list; post() lets it grow past 20.
TEST(MessageList, PostingNeverTrims) {
    EXPECT_EQ(listOf(45).count(), 45);
}

// Of 25 entries, m25 down to m6 stay in newest-first order and m5 to m1 are dropped. A selection
// that survives keeps its index.
TEST(MessageList, TrimKeepsTheTwentyNewestInOrder) {
    MessageList list = listOf(25);
    list.trimForCommand();
    ASSERT_EQ(list.count(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(list.entries().at(i), QStringLiteral("m%1 ").arg(25 - i) + kStamp);
    EXPECT_EQ(list.selectedIndex(), 0); // untouched
}

// Lists of 20 entries or fewer, including an empty one, come back unchanged.
TEST(MessageList, TrimLeavesTwentyOrFewerAlone) {
    for (int count : {0, 1, 19, 20}) {
        MessageList list = listOf(count);
        const QStringList before = list.entries();
        list.trimForCommand();
        EXPECT_EQ(list.entries(), before) << count;
    }
}

// The 24 quiet posts push "old" down to index 24. The trim removes indices 20 and above, so the
// selection falls back to -1.
TEST(MessageList, TrimDropsASelectionOfARemovedEntry) {
    MessageList list;
    list.post("old ", kNow);
    for (int i = 0; i < 24; ++i)
        list.post("quiet ", kNow, false);
    ASSERT_EQ(list.selectedIndex(), 24);
    list.trimForCommand();
    EXPECT_EQ(list.selectedIndex(), -1);
}

} // namespace
