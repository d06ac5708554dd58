#include "app/programstate.h"
// The scheduler's unattended runs: what it connects, presses, saves and disconnects, with a
// recording instrument window standing in for the model windows.
#include "connections/scheduler/schedulerfixture.h"

namespace talvex::testing {
namespace {

const QDate kWednesday(2026, 12, 9);
const QString kKey = QStringLiteral("12-01-2026 09:00:00");
const QString kOther = QStringLiteral("12-01-2026 09:00:01");
const QString kThird = QStringLiteral("12-01-2026 09:00:02");

class RunTest : public SchedulerTest {
protected:
    // Lists a slot at 12:00 at 11:59:59, then ticks at 12:00:03 when it is due.
    void runDueAtNoon() {
        setNow(kWednesday, QTime(11, 59, 59));
        tick();
        setNow(kWednesday, QTime(12, 0, 3));
        tick();
    }
    // Connect opens a recording window whose download (ID_Start) goes on until `ended` is
    // called with the window, `ms` after the press on the clock.
    void holdDownloads(int ms, std::function<void(RecordingWindow&)> ended) {
        commands->onConnect = [this, ms, ended](connections::MainWindow& main) {
            RecordingWindow* opened = openWindow(main.ListView1().selectedItem().key());
            opened->holdWork = "ID_Start";
            opened->duringPress = [ms, ended, opened](const QString& id) {
                if (id == "ID_Start")
                    platform::currentClock().callAfter(ms, opened, [ended, opened] { ended(*opened); });
            };
        };
    }
};

TEST_F(RunTest, DueDownloadConnectsPressesTheModelsToolsSavesAndDisconnects) {
    struct Case {
        const char* model;
        std::array<int, 6> complete;
        bool storage;
        QStringList presses; // before ID_Save
    };
    const std::array<int, 6> all{1, 1, 1, 1, 1, 1};
    const Case cases[] = {
        {"3310", all, true, {"ID_Start"}},
        {"3315", all, true, {"ID_Clear 0", "ID_Start"}},
        {"3350", all, false, {"ID_Clear 0", "ID_Continue"}},
        {"5120FRM", all, true, {"ID_Clear 0", "ID_Clear 1", "ID_FilterData", "ID_IntervalData", "ID_Start"}},
        {"5120D", {0, 1, 0, 0, 0, 0}, true, {"ID_Clear 0", "ID_Clear 1", "ID_IntervalData", "ID_Start"}},
        {"5120HUB", {1, 0, 0, 0, 0, 0}, false, {"ID_Clear 0", "ID_Clear 1", "ID_FilterData", "ID_Continue"}},
        {"5110", all, true, {"ID_Clear 0", "ID_Clear 1", "ID_FilterData", "ID_InputData", "ID_Start"}},
        {"5125",
         {1, 0, 1, 0, 0, 0},
         true,
         {"ID_Clear 0", "ID_Clear 1", "ID_Clear 2", "ID_FilterData", "ID_InputData", "ID_Start"}},
        {"5130",
         all,
         true,
         {"ID_Clear 0", "ID_Clear 1", "ID_Clear 2", "ID_FilterData", "ID_IntervalData", "ID_InputData",
          "ID_Start"}},
        {"6630",
         all,
         true,
         {"ID_Clear 0", "ID_Clear 1", "ID_Clear 2", "ID_SetPoint", "ID_DataScreen", "ID_Calibration",
          "ID_Start"}},
        {"6610",
         all,
         true,
         {"ID_Clear 0", "ID_Clear 1", "ID_CycleData", "ID_DataLogger", "ID_SystemLog", "ID_Start"}},
        {"6650",
         all,
         false,
         {"ID_Clear 0", "ID_Clear 1", "ID_Clear 2", "ID_CycleData", "ID_DataLogger", "ID_FlashData",
          "ID_AuditData", "ID_AqueousData", "ID_Continue"}},
        {"9999", all, true, {"ID_Start"}}, // no row in the table: only the download and the save
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const QString key = QString("12-01-2026 10:00:%1").arg(&c - cases, 2, 10, QChar('0'));
        window->ListView1().clear();
        app::settingsDb().database().Execute(R"(DELETE FROM "Schedule")");
        commands->calls.clear();
        log.clear();
        folder = "/data/" + QString(c.model);
        scheduleConnection(QString("Site ") + c.model, key, c.model, dayFraction(12, 0), kEveryDay,
                           c.complete, c.storage);
        runDueAtNoon();

        QStringList expected = c.presses;
        expected << "ID_Save " + folder + ' ' + folder;
        EXPECT_EQ(log, expected);
        EXPECT_EQ(commands->calls, QStringList({"connect " + key, "disconnect " + key}));
        EXPECT_TRUE(windows.value(key).isNull()); // closed again
        EXPECT_EQ(status(key), "Inactive");
        EXPECT_FALSE(app::ScheduledDownload);
        EXPECT_EQ(app::ScheduledSaveFolder, folder);
        EXPECT_EQ(pending(), QStringList{" 12/10/2026 12:00 Site " + QString(c.model) + " | " + key});
    }
}

TEST_F(RunTest, EveryPressIsUnattendedOnTheDownloadTab) {
    scheduleConnection("Roof", kKey, "5125", dayFraction(12, 0), kEveryDay, {1, 1, 1, 0, 0, 0});
    bool checked = false;
    commands->onConnect = [&](connections::MainWindow& main) {
        EXPECT_TRUE(app::ScheduledDownload); // set before Connect is pressed
        RecordingWindow* opened = openWindow(main.ListView1().selectedItem().key());
        QObject::connect(opened, &QObject::destroyed, [&checked, opened] {
            EXPECT_TRUE(opened->allUnattended);
            checked = true;
        });
    };
    const QDateTime before = QDateTime(kWednesday, QTime(12, 0, 3));
    runDueAtNoon();
    EXPECT_TRUE(checked);
    EXPECT_GE(clock.now().toSecsSinceEpoch(), before.toSecsSinceEpoch() + 1); // waited for the next second
}

// The run awaits the end of its Connect however late it comes (a line that takes its time, a
// long identification), and a Connect that never ends for as long as the bound; then the
// clock's next second. A Connect that ends without a window ends the run, its item dropped.
TEST_F(RunTest, TheRunAwaitsTheEndOfItsConnect) {
    constexpr int kBoundMs = 10 * 60 * 1000;
    struct Case {
        const char* name;
        bool opens;      // the Connect leaves a window open
        bool endsLate;   // else it never ends: the bound lets the run go on
        int heldMs;      // how long the clock moves while it is under way
        QStringList log; // the presses of the run
    };
    const QStringList presses{"ID_Clear 0", "ID_Clear 1", "ID_Clear 2", "ID_Start",
                              "ID_Save /data/scheduled /data/scheduled"};
    const std::vector<Case> cases{
        {"ends late with its window", true, true, 7300, presses},
        {"fails late: the line did not open", false, true, 7300, {}},
        {"never ends", true, false, kBoundMs - 100, presses},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->ListView1().clear();
        app::settingsDb().database().Execute(R"(DELETE FROM "Schedule")");
        commands->calls.clear();
        log.clear();
        scheduleConnection("Roof", kKey, "5125", dayFraction(12, 0));
        commands->holdOpenings = true;
        QDateTime firstPress;
        commands->onConnect = [&](connections::MainWindow& main) {
            if (!c.opens)
                return;
            openWindow(main.ListView1().selectedItem().key())->duringPress = [&](const QString&) {
                if (!firstPress.isValid())
                    firstPress = clock.now();
            };
        };
        setNow(kWednesday, QTime(11, 59, 59));
        tick();
        setNow(kWednesday, QTime(12, 0, 3));
        connections::SchedulerTick(*window); // the run starts; the test moves the clock itself

        for (int moved = 0; moved < c.heldMs; moved += 100) {
            clock.advanceMs(100);
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(scheduler().runInProgress());
        EXPECT_TRUE(log.isEmpty()) << "nothing pressed while Connect is under way";
        EXPECT_EQ(commands->calls, QStringList{"connect " + kKey});
        const QDateTime ended = clock.now();
        if (c.endsLate)
            commands->endOpenings();
        ASSERT_TRUE(finishRun());

        EXPECT_EQ(log, c.log);
        if (c.opens) {
            EXPECT_GT(firstPress.toSecsSinceEpoch(), ended.toSecsSinceEpoch()) << "after the next second";
            EXPECT_EQ(commands->calls, QStringList({"connect " + kKey, "disconnect " + kKey}));
        } else {
            EXPECT_EQ(commands->calls, QStringList{"connect " + kKey});
        }
        EXPECT_FALSE(app::ScheduledDownload);
        EXPECT_EQ(pending(), QStringList{" 12/10/2026 12:00 Roof | " + kKey});
        commands->endOpenings();
        delete windows.value(kKey).data();
    }
}

TEST_F(RunTest, EntryForTheNextMinuteRunsAtTheTickAfterItIsDue) {
    scheduleConnection("Roof", kKey, "5125", dayFraction(17, 7));
    setNow(kWednesday, QTime(17, 6, 59)); // one second before
    tick();
    EXPECT_EQ(pending(), QStringList{" 12/09/2026 17:07 Roof | " + kKey});
    clock.advanceMs(1000); // 17:07:00: the minute has begun, but not yet passed
    tick();
    EXPECT_TRUE(commands->calls.isEmpty());
    clock.advanceMs(5000);
    tick();
    EXPECT_EQ(commands->calls, QStringList({"connect " + kKey, "disconnect " + kKey}));
    EXPECT_EQ(pending(), QStringList{" 12/10/2026 17:07 Roof | " + kKey});
}

TEST_F(RunTest, MidnightSlotRunsJustAfterMidnight) {
    scheduleConnection("Night", kKey, "5125", 0.0);
    setNow(QDate(2026, 12, 12), QTime(23, 59, 58));
    tick();
    EXPECT_TRUE(commands->calls.isEmpty());
    clock.advanceMs(5000);
    tick();
    EXPECT_EQ(commands->calls, QStringList({"connect " + kKey, "disconnect " + kKey}));
    EXPECT_EQ(pending(), QStringList{" 12/14/2026 00:00 Night | " + kKey});
}

TEST_F(RunTest, SlotWithSecondsRunsAgainWhenTheRunEndsBeforeItsSecond) {
    scheduleConnection("Roof", kKey, "5125", dayFraction(12, 0, 30));
    setNow(kWednesday, QTime(12, 0, 3)); // listed and due at once: its minute has begun
    tick();
    EXPECT_EQ(commands->calls.size(), 2);
    clock.advanceMs(5000);
    tick();
    EXPECT_EQ(commands->calls.size(), 4);
}

TEST_F(RunTest, OpenConnectionIsUsedAndStaysOpen) {
    scheduleConnection("Roof", kKey, "6610", dayFraction(12, 0), kEveryDay, {0, 1, 0, 0, 0, 0});
    RecordingWindow* open = openWindow(kKey);
    open->presses << "ID_SystemLog"; // chosen by the operator earlier
    runDueAtNoon();
    EXPECT_TRUE(commands->calls.isEmpty());
    ASSERT_FALSE(windows.value(kKey).isNull());
    EXPECT_EQ(status(kKey), "Active");
    EXPECT_EQ(log, QStringList({"ID_Clear 0", "ID_Clear 1", "ID_DataLogger", "ID_Start",
                                "ID_Save /data/scheduled /data/scheduled"}));
    EXPECT_EQ(open->initDir(), "/data/scheduled");
}

TEST_F(RunTest, ItemOfADeletedConnectionIsDroppedAndTheNextEntryRuns) {
    scheduleConnection("Gone", kKey, "5125", dayFraction(12, 0));
    scheduleConnection("Next", kOther, "5125", dayFraction(12, 1));
    setNow(kWednesday, QTime(11, 59, 0));
    tick();
    ASSERT_EQ(pending().size(), 2);
    window->ListView1().remove(window->ListView1().findItem(kKey)); // deleted, no rebuild yet

    setNow(kWednesday, QTime(12, 2, 0));
    tick();
    EXPECT_TRUE(commands->calls.isEmpty());
    EXPECT_FALSE(app::ScheduledDownload);
    // (Its entry stays until the next rebuild, so it is listed for tomorrow again.)
    EXPECT_EQ(pending(),
              QStringList({" 12/09/2026 12:01 Next | " + kOther, " 12/10/2026 12:00 Gone | " + kKey,
                           " 12/10/2026 12:01 Next | " + kOther}));
    clock.advanceMs(5000);
    tick();
    EXPECT_EQ(commands->calls, QStringList({"connect " + kOther, "disconnect " + kOther}));
}

TEST_F(RunTest, FailedConnectPressesNothingAndDropsTheItem) {
    scheduleConnection("Roof", kKey, "5125", dayFraction(12, 0));
    failConnect = true;
    runDueAtNoon();
    EXPECT_EQ(commands->calls, QStringList{"connect " + kKey}); // no Disconnect
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(app::ScheduledDownload);
    EXPECT_EQ(pending(), QStringList{" 12/10/2026 12:00 Roof | " + kKey});
}

TEST_F(RunTest, OnlyTheFirstItemIsExaminedForBeingDue) {
    // A later slot listed first (today's 12:30 before tomorrow's 11:00) holds the due one back.
    addConnection("Roof", kKey, "5125");
    writeScheduleRow(ScheduleRow{"Roof",
                                 kKey,
                                 kEveryDay,
                                 {dayFraction(12, 30), dayFraction(11, 0), 0, 0},
                                 {1, 1, 0, 0},
                                 {},
                                 true,
                                 folder});
    app::ScheduleChanged = true;
    setNow(kWednesday, QTime(12, 0));
    tick();
    ASSERT_EQ(pending(),
              QStringList({" 12/09/2026 12:30 Roof | " + kKey, " 12/10/2026 11:00 Roof | " + kKey}));
    setNow(QDate(2026, 12, 10), QTime(11, 5)); // both have passed
    tick();
    EXPECT_EQ(commands->calls.size(), 2);
    EXPECT_EQ(pending().first(), " 12/10/2026 11:00 Roof | " + kKey);
    clock.advanceMs(5000);
    tick();
    EXPECT_EQ(commands->calls.size(), 4);
}

TEST_F(RunTest, RunDisconnectsItsOwnConnectionWhateverTheOperatorSelected) {
    scheduleConnection("Roof", kKey, "5125", dayFraction(12, 0));
    addConnection("Operator's", kOther, "5125");
    RecordingWindow* operators = openWindow(kOther);
    commands->onConnect = [&](connections::MainWindow& main) {
        RecordingWindow* opened = openWindow(main.ListView1().selectedItem().key());
        opened->duringPress = [&](const QString& id) {
            if (id == "ID_Start")
                select(kOther); // the operator clicks another connection during the download
        };
    };
    runDueAtNoon();
    EXPECT_EQ(commands->calls, QStringList({"connect " + kKey, "disconnect " + kKey}));
    EXPECT_TRUE(windows.value(kKey).isNull());
    EXPECT_FALSE(windows.value(kOther).isNull());
    EXPECT_EQ(windows.value(kOther), operators);
}

TEST_F(RunTest, NestedTickDuringARunListsButRunsNothingAndTheRunRemovesOnlyItsOwnItem) {
    scheduleConnection("Roof", kKey, "5125", dayFraction(12, 0));
    scheduleConnection("Yard", kOther, "5125", dayFraction(12, 0));
    scheduleConnection("Barn", kThird, "5125", dayFraction(12, 30));
    QStringList duringRun;
    commands->onConnect = [&](connections::MainWindow& main) {
        RecordingWindow* opened = openWindow(main.ListView1().selectedItem().key());
        opened->duringPress = [&](const QString& id) {
            if (id != "ID_Start")
                return;
            // The timer ticks while the download waits; the operator saved a schedule.
            app::ScheduleChanged = true;
            tick();
            duringRun = pending();
            EXPECT_TRUE(app::ScheduledDownload);
        };
    };
    runDueAtNoon();
    EXPECT_EQ(commands->calls, QStringList({"connect " + kKey, "disconnect " + kKey}));
    // The nested tick rebuilt the list (dropping the run's own item); the run took nothing else.
    EXPECT_EQ(duringRun,
              QStringList({" 12/10/2026 12:00 Roof | " + kKey, " 12/10/2026 12:00 Yard | " + kOther,
                           " 12/09/2026 12:30 Barn | " + kThird}));
    EXPECT_EQ(pending(), duringRun);
    EXPECT_FALSE(app::ScheduledDownload);
}

TEST_F(RunTest, PauseDuringARunStopsNestedTicksButNotTheRun) {
    scheduleConnection("Roof", kKey, "5125", dayFraction(12, 0));
    commands->onConnect = [&](connections::MainWindow& main) {
        RecordingWindow* opened = openWindow(main.ListView1().selectedItem().key());
        opened->duringPress = [&](const QString& id) {
            if (id != "ID_Start")
                return;
            select(kKey);
            press("ID_Sched"); // the operator opens the schedule dialog meanwhile
            app::ScheduleChanged = true;
            tick();
            EXPECT_TRUE(app::ScheduleChanged);
        };
    };
    runDueAtNoon();
    EXPECT_EQ(commands->calls, QStringList({"connect " + kKey, "disconnect " + kKey}));
    EXPECT_TRUE(app::SchedulerPaused);
    // The run took its own item; the paused tick neither rebuilt nor listed.
    EXPECT_EQ(pending(), QStringList{" 12/10/2026 12:00 Roof | " + kKey});
}

// The work a press starts ends later than the press (a download on the line): the next tool
// waits for it.
TEST_F(RunTest, EachPressWaitsForTheWorkOfThePressBefore) {
    scheduleConnection("Roof", kKey, "5125", dayFraction(12, 0), kEveryDay, {1, 0, 0, 0, 0, 0});
    QStringList whileDownloading;
    holdDownloads(2000, [&](RecordingWindow& downloading) {
        whileDownloading = log;
        downloading.endWork();
    });
    runDueAtNoon();
    EXPECT_EQ(whileDownloading,
              QStringList({"ID_Clear 0", "ID_Clear 1", "ID_Clear 2", "ID_FilterData", "ID_Start"}));
    EXPECT_EQ(log.last(), "ID_Save /data/scheduled /data/scheduled");
    EXPECT_EQ(commands->calls, QStringList({"connect " + kKey, "disconnect " + kKey}));
}

// A window that closes while its download runs ends the run: nothing more is pressed on it,
// unattended mode ends and the item is taken off the list.
TEST_F(RunTest, WindowClosedDuringTheDownloadEndsTheRun) {
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "window deleted" : "window closing, its key given up");
        window->ListView1().clear();
        app::settingsDb().database().Execute(R"(DELETE FROM "Schedule")");
        commands->calls.clear();
        log.clear();
        scheduleConnection("Roof", kKey, "5125", dayFraction(12, 0));
        holdDownloads(1000, [deleted](RecordingWindow& closing) {
            if (deleted) {
                delete &closing;
                return;
            }
            closing.setTag(QString());
            closing.endWork();
        });
        runDueAtNoon();
        EXPECT_FALSE(scheduler().runInProgress());
        EXPECT_EQ(log.filter("ID_Save").size(), 0);
        EXPECT_FALSE(app::ScheduledDownload);
        EXPECT_EQ(pending(), QStringList{" 12/10/2026 12:00 Roof | " + kKey});
        EXPECT_EQ(commands->calls, QStringList({"connect " + kKey, "disconnect " + kKey}));
        delete windows.value(kKey).data();
    }
}

// A second download falling due while a run goes on stays first in the list and runs once the
// run has ended.
TEST_F(RunTest, SecondDueDownloadWaitsForTheRunInProgress) {
    scheduleConnection("Roof", kKey, "5125", dayFraction(12, 0));
    scheduleConnection("Yard", kOther, "5125", dayFraction(12, 0));
    QStringList callsDuringRun;
    QStringList pendingDuringRun;
    holdDownloads(5000, [&](RecordingWindow& downloading) {
        tick(); // the timer's tick during the download
        callsDuringRun = commands->calls;
        pendingDuringRun = pending();
        downloading.endWork();
    });
    runDueAtNoon();
    EXPECT_EQ(callsDuringRun, QStringList{"connect " + kKey});
    EXPECT_EQ(pendingDuringRun.value(1), " 12/09/2026 12:00 Yard | " + kOther);
    EXPECT_EQ(pending().first(), " 12/09/2026 12:00 Yard | " + kOther);
    commands->onConnect = [this](connections::MainWindow& main) {
        openWindow(main.ListView1().selectedItem().key());
    };
    clock.advanceMs(5000);
    tick();
    EXPECT_EQ(commands->calls, QStringList({"connect " + kKey, "disconnect " + kKey, "connect " + kOther,
                                            "disconnect " + kOther}));
}

} // namespace
} // namespace talvex::testing
