/*
 * Each test writes Schedule rows and connections through the fixture, then sets ScheduleChanged to
 * ask for a rebuild, puts the fake clock at a moment and calls tick(). It then checks pending(),
 * the listed strings of date, time, name and key. A slot whose time has not yet come today is
 * listed for today; any other slot is listed for tomorrow, and a slot exactly at the present
 * second is not listed at that tick. Every slot stays in the future, so an empty commands->calls
 * shows that no download started.
 */
#include "app/programstate.h"
// The scheduler's listing of pending downloads, its shown text, its rebuild and its pause, on
// a fake wall clock. 9 December 2026 is a Wednesday, the 12th a Saturday, the 13th a Sunday.
#include "connections/scheduler/schedulerfixture.h"

namespace talvex::testing {
namespace {

const QDate kWednesday(2026, 12, 9);
const QDate kSaturday(2026, 12, 12);
const QDate kSunday(2026, 12, 13);
// Connection keys, which each listed string ends with after " | ". kOther is one second later, so
// it names a second connection.
const QString kKey = QStringLiteral("12-01-2026 09:00:00");
const QString kOther = QStringLiteral("12-01-2026 09:00:01");

using ListingTest = SchedulerTest;

// Each case holds one slot in the first of the row's four time columns and checks the single item
// it lists, or that nothing is listed.
TEST_F(ListingTest, SlotsAreListedForTodayOrTomorrowByDayAndTime) {
    struct Case {
        const char* what;
        QDate date;
        QTime now;
        std::array<int, 7> days;
        double time;
        int timesC;
        QStringList expected;
    };
    // Days index 0 is Sunday and index 6 is Saturday, as the Saturday and Sunday cases show.
    const std::array<int, 7> sundayOnly{1, 0, 0, 0, 0, 0, 0};
    const std::array<int, 7> saturdayOnly{0, 0, 0, 0, 0, 0, 1};
    // Only 1 enables a day, so a 2 on every day lists nothing.
    const std::array<int, 7> allTwo{2, 2, 2, 2, 2, 2, 2};
    const QString k = " | " + kKey;
    const Case cases[] = {
        {"one second ahead",
         kWednesday,
         QTime(17, 6, 59),
         kEveryDay,
         dayFraction(17, 7),
         1,
         {" 12/09/2026 17:07 Roof" + k}},
        {"at the present second", kWednesday, QTime(17, 7, 4), kEveryDay, dayFraction(17, 7, 4), 1, {}},
        {"one second past",
         kWednesday,
         QTime(17, 7, 4),
         kEveryDay,
         dayFraction(17, 7, 3),
         1,
         {" 12/10/2026 17:07 Roof" + k}},
        {"Saturday is Days7",
         kSaturday,
         QTime(12, 0),
         saturdayOnly,
         dayFraction(13, 0),
         1,
         {" 12/12/2026 13:00 Roof" + k}},
        {"Sunday is not enabled", kSaturday, QTime(12, 0), saturdayOnly, dayFraction(11, 0), 1, {}},
        {"Saturday is followed by Sunday, Days1",
         kSaturday,
         QTime(12, 0),
         sundayOnly,
         dayFraction(11, 0),
         1,
         {" 12/13/2026 11:00 Roof" + k}},
        {"Saturday is not enabled", kSaturday, QTime(12, 0), sundayOnly, dayFraction(13, 0), 1, {}},
        {"00:00 is never today", kSunday, QTime(0, 0, 3), kEveryDay, 0.0, 1, {" 12/14/2026 00:00 Roof" + k}},
        {"Days value 2 enables nothing", kWednesday, QTime(12, 0), allTwo, dayFraction(13, 0), 1, {}},
        {"any TimesC but 0 enables the slot",
         kWednesday,
         QTime(12, 0),
         kEveryDay,
         dayFraction(13, 0),
         2,
         {" 12/09/2026 13:00 Roof" + k}},
        {"TimesC 0", kWednesday, QTime(12, 0), kEveryDay, dayFraction(13, 0), 0, {}},
        {"seconds are dropped",
         kWednesday,
         QTime(12, 0),
         kEveryDay,
         dayFraction(23, 59, 30),
         1,
         {" 12/09/2026 23:59 Roof" + k}},
        {"rounded to the second",
         kWednesday,
         QTime(12, 0),
         kEveryDay,
         dayFraction(8, 59, 59) + 0.6 / 86400,
         1,
         {" 12/10/2026 09:00 Roof" + k}},
        {"a time past one day counts by its time of day",
         kWednesday,
         QTime(12, 0),
         kEveryDay,
         1.25,
         1,
         {" 12/10/2026 06:00 Roof" + k}},
    };
    addConnection("Roof", kKey, "5125");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty table, so its single row is the only schedule.
        app::settingsDb().database().Execute(R"(DELETE FROM "Schedule")");
        writeScheduleRow(
            ScheduleRow{"Roof", kKey, c.days, {c.time, 0, 0, 0}, {c.timesC, 0, 0, 0}, {}, true, ""});
        // Without this flag the tick would keep the previous case's list.
        app::ScheduleChanged = true;
        setNow(c.date, c.now);
        tick();
        EXPECT_EQ(pending(), c.expected);
        // The cases near midnight need this too: each listed slot is still ahead of now.
        EXPECT_TRUE(commands->calls.isEmpty()); // nothing was due
    }
}

// At 17:07:04 the slot equals now, so nothing is listed. Five seconds later it has passed, and the
// next tick lists it for 12/10.
TEST_F(ListingTest, PresentSlotIsListedForTomorrowAtALaterTick) {
    scheduleConnection("Roof", kKey, "5125", dayFraction(17, 7, 4));
    setNow(kWednesday, QTime(17, 7, 4));
    tick();
    EXPECT_TRUE(pending().isEmpty());
    clock.advanceMs(5000);
    tick();
    EXPECT_EQ(pending(), QStringList{" 12/10/2026 17:07 Roof | " + kKey});
}

// At Saturday 23:59:58 the 00:01 slot is listed for Sunday. After midnight, Sunday's today-slot is
// that same item, so it is neither doubled nor replaced.
TEST_F(ListingTest, ItemListedForTomorrowIsNotListedAgainAfterMidnight) {
    scheduleConnection("Night", kKey, "5125", dayFraction(0, 1));
    setNow(kSaturday, QTime(23, 59, 58));
    tick();
    const QStringList before = pending();
    EXPECT_EQ(before, QStringList{" 12/13/2026 00:01 Night | " + kKey});
    clock.advanceMs(5000); // Sunday 00:00:03: the today-test makes the same item
    tick();
    EXPECT_EQ(pending(), before);
}

// Three 0.75 (18:00) columns in one row make one item, and the other connection's row at 18:00
// makes a second. The second tick adds no duplicates.
TEST_F(ListingTest, SameTimeTwiceInOneEntryGivesOneItemInTwoEntriesTwo) {
    addConnection("Site", kKey, "5125");
    addConnection("Site", kOther, "6610");
    writeScheduleRow(ScheduleRow{"Site", kKey, kEveryDay, {0.75, 0.75, 0.75, 0}, {1, 1, 1, 0}, {}, true, ""});
    writeScheduleRow(ScheduleRow{"Site", kOther, kEveryDay, {0.75, 0, 0, 0}, {1, 0, 0, 0}, {}, true, ""});
    app::ScheduleChanged = true;
    setNow(kWednesday, QTime(12, 0));
    tick();
    tick();
    EXPECT_EQ(pending(),
              QStringList({" 12/09/2026 18:00 Site | " + kKey, " 12/09/2026 18:00 Site | " + kOther}));
}

// The rebuild keeps only rows whose key has a connection, so "Gone" is dropped and "No row" is
// never listed. The name comes from the connection list rather than the row. Complete
// {0,1,0,0,0,2} becomes {false,true,false,false,false,true}: any non-zero column is true.
// ScheduleChanged is cleared after the rebuild.
TEST_F(ListingTest, RebuildTakesNamesFromTheListAndSkipsUnscheduledConnections) {
    addConnection("Listed name", kKey, "5125");
    addConnection("No row", kOther, "5125");
    writeScheduleRow(ScheduleRow{
        "Stored name", kKey, kEveryDay, {0.75, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0, 0, 2}, false, "/x"});
    writeScheduleRow(
        ScheduleRow{"Gone", "11-11-2026 11:11:11", kEveryDay, {0.75, 0, 0, 0}, {1, 0, 0, 0}, {}, true, ""});
    app::ScheduleChanged = true;
    setNow(kWednesday, QTime(12, 0));
    tick();
    EXPECT_FALSE(app::ScheduleChanged);
    ASSERT_EQ(scheduler().ScheduleEntryCount(), 1);
    const connections::ScheduleEntry& entry = scheduler().ScheduleEntries().first();
    EXPECT_EQ(entry.Name, "Listed name");
    EXPECT_EQ(entry.Key, kKey);
    EXPECT_EQ(entry.Complete, (std::array<bool, 6>{false, true, false, false, false, true}));
    EXPECT_FALSE(entry.Storage);
    EXPECT_EQ(entry.Path, "/x");
    EXPECT_EQ(pending(), QStringList{" 12/09/2026 18:00 Listed name | " + kKey});
}

// Today's 12:00:30 item is listed at 11:59:00. The rebuild at 12:00:40 drops it before it can run,
// so no command is sent, and it lists the slot for 12/10 instead.
TEST_F(ListingTest, RebuildDropsPendingItemsEvenADueOne) {
    scheduleConnection("Roof", kKey, "5125", dayFraction(12, 0, 30));
    setNow(kWednesday, QTime(11, 59, 0));
    tick();
    ASSERT_EQ(pending().size(), 1);
    app::ScheduleChanged = true;
    setNow(kWednesday, QTime(12, 0, 40));
    tick();
    EXPECT_EQ(pending(), QStringList{" 12/10/2026 12:00 Roof | " + kKey});
    EXPECT_TRUE(commands->calls.isEmpty());
}

// The two slots are 18:00 (0.75) and 19:12 (0.8). The shown text follows item 0 whatever index the
// list has selected. Emptying the table and rebuilding clears both the items and the text.
TEST_F(ListingTest, ShownTextStaysOnTheFirstItemAndIsClearedWithTheList) {
    addConnection("Roof", kKey, "5125");
    writeScheduleRow(ScheduleRow{"Roof", kKey, kEveryDay, {0.75, 0.8, 0, 0}, {1, 1, 0, 0}, {}, true, ""});
    app::ScheduleChanged = true;
    setNow(kWednesday, QTime(12, 0));
    platform::Tool& list = tool("ID_SchedList");
    tick();
    EXPECT_EQ(list.text(), " 12/09/2026 18:00 Roof");
    list.setListIndex(1); // the operator looks at the second
    tick();
    EXPECT_EQ(list.text(), " 12/09/2026 18:00 Roof");

    app::settingsDb().database().Execute(R"(DELETE FROM "Schedule")");
    app::ScheduleChanged = true;
    tick();
    EXPECT_EQ(list.listCount(), 0);
    EXPECT_EQ(list.text(), "");
}

// While the dialog is open a tick neither runs the due 12:00 item nor rebuilds, and
// ScheduleChanged stays set. After Command1_Click(0), the next tick rebuilds at 12:05, and the
// passed slot moves to 12/10.
TEST_F(ListingTest, OpenScheduleDialogPausesEveryTick) {
    scheduleConnection("Roof", kKey, "5125", dayFraction(12, 0));
    setNow(kWednesday, QTime(11, 0));
    tick();
    ASSERT_EQ(pending().size(), 1);
    select(kKey);
    press("ID_Sched");
    ASSERT_NE(connections::ScheduleDialog::openDialog(), nullptr);

    app::ScheduleChanged = true;
    setNow(kWednesday, QTime(12, 5)); // due, and a rebuild asked for: neither happens
    tick();
    EXPECT_EQ(pending().size(), 1);
    EXPECT_TRUE(app::ScheduleChanged);
    EXPECT_TRUE(commands->calls.isEmpty());

    connections::ScheduleDialog::openDialog()->Command1_Click(0);
    tick(); // rebuilt: the passed slot is next listed for tomorrow
    EXPECT_EQ(pending(), QStringList{" 12/10/2026 12:00 Roof | " + kKey});
    EXPECT_TRUE(commands->calls.isEmpty());
}

} // namespace
} // namespace talvex::testing
