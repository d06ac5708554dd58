#include "app/connectionsettings.h"
#include "app/groups.h"
#include "app/help.h"
#include "app/programstate.h"
#include "app/settingsdb.h"
#include "app/startup.h"
#include "connections/mainwindow/mainwindow.h"
#include "connections/scheduler.h"
#include "dbtestutil.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/line/serialline.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "platform/toolbar/toolbarhost.h"
#include "support/testenv.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace talvex;

namespace {

// With no arguments the command line names no group; each call builds a new MainWindow.
app::StartupResult start(const QStringList& arguments = {}) {
    return app::Main(arguments, [] { return std::make_unique<connections::MainWindow>(); });
}

connections::MainWindow& windowOf(const app::StartupResult& result) {
    // The cast holds only because start() always builds a connections::MainWindow.
    return static_cast<connections::MainWindow&>(result.mainWindow->window());
}

// Collects the captions of the four recent-group tools; an empty slot reads as its accelerator
// plus a trailing space, for example "&1 ".
QStringList recentCaptions(const app::StartupResult& result) {
    QStringList captions;
    for (const char* id : {"ID_1", "ID_2", "ID_3", "ID_4"})
        captions << windowOf(result).SSActiveToolBars1().tools(id).name();
    return captions;
}

// Each test starts the program in a program folder and a runtime folder of its own.
class StartupTest : public ::testing::Test {
protected:
    // A failed ASSERT here stops the test before any start touches the shared program folder.
    void SetUp() override {
        ASSERT_TRUE(home.isValid() && runtime.isValid());
        // Both folders are fresh per test, so nothing a start leaves in either one is seen by the
        // next test.
        qputenv("TALVEX_HOME", home.path().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        // The database is closed first so the next start opens the file in the new program folder,
        // not one left open by an earlier test.
        app::settingsDb().Close();
        app::CurrentGroup.clear();
        app::GroupChanged = false;
        app::ScheduleChanged = false;
        // Recent groups are cleared too, because the captions tests compare against exact lists.
        app::clearRecentGroups();
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the database is closed while its
        // temporary folder still exists.
        app::settingsDb().Close();
        // Restores the shared program folder of the test environment for tests outside this
        // fixture.
        qputenv("TALVEX_HOME", talvex::testing::TestEnvironment::programFolder().toLocal8Bit());
    }
    QString file(const QString& name) const { return QDir(home.path()).filePath(name); }

    QTemporaryDir home;
    QTemporaryDir runtime;
    // Records every box the program asks for; tests read shown(), lastText(), results() and
    // asked() from it.
    platform::ScriptedMessageBoxes boxes;
    // Declared after boxes, so it is destroyed first and the seam never refers to a destroyed
    // recorder.
    platform::MessageBoxSeam::Override useBoxes{boxes};
};

} // namespace

TEST_F(StartupTest, EmptyProgramFolderGetsTheDatabaseAndThePortDefaults) {
    app::StartupResult result = start();
    ASSERT_TRUE(result.started());
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
    // A start in an empty folder creates the settings database.
    EXPECT_TRUE(QFile::exists(file("VQdb.mdb")));
    EXPECT_TRUE(app::settingsDb().isOpen());

    // 255 slots of 128 bytes; record n carries port number n.
    const QByteArray bytes = talvex::testing::readFileBytes(file("Testcom.stg"));
    // 255 slots of 128 bytes make 32640 bytes.
    ASSERT_EQ(bytes.size(), 255 * 128);
    // The expected encoding of record 1, compared byte for byte; the rest of each slot is not
    // checked here.
    const QByteArray first = QByteArray::fromHex("0100"
                                                 "0400"
                                                 "39363030"
                                                 "0100"
                                                 "38"
                                                 "0400"
                                                 "4e6f6e65"
                                                 "0100"
                                                 "31"
                                                 "0300"
                                                 "525453"
                                                 "0a00"
                                                 "393630302c6e2c382c31"
                                                 "0100"
                                                 "0600"
                                                 "0100"
                                                 "0000"
                                                 "0000"
                                                 "0200"
                                                 "ffff"
                                                 "0000");
    // Ties the literal to the record size, so the 53 compared bytes are the whole record.
    ASSERT_EQ(first.size(), app::PortRecordSize);
    EXPECT_EQ(bytes.left(53), first);
    for (int n = 1; n <= 255; ++n) {
        // Slot n starts at (n - 1) * 128; slot 5, for example, starts at byte 512.
        const QByteArray slot = bytes.mid((n - 1) * 128, 128);
        app::PortSettingsRecord record;
        ASSERT_TRUE(app::decodePortRecord(slot, &record)) << n;
        app::PortSettingsRecord expected = app::defaultPortRecord();
        expected.portNumber = static_cast<qint16>(n);
        EXPECT_EQ(record, expected) << n;
        // PortTable is indexed by port number, so entries 1 to 255 match the file.
        EXPECT_EQ(app::PortTable[static_cast<size_t>(n)], expected) << n;
    }
    // Entry 0 is not read from a slot, yet after a fresh start it is expected to carry port number
    // 255.
    EXPECT_EQ(app::PortTable[0].portNumber, 255);

    // The window as start-up leaves it without a group.
    connections::MainWindow& window = windowOf(result);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Talvex");
    EXPECT_EQ(recentCaptions(result), QStringList({"&1 ", "&2 ", "&3 ", "&4 "}));
    EXPECT_EQ(window.ListView1().count(), 0);
    EXPECT_EQ(app::CurrentGroup, "");
    EXPECT_FALSE(app::GroupChanged);
    EXPECT_FALSE(app::ScheduleChanged);
    EXPECT_FALSE(app::IsBeta);
    EXPECT_EQ(app::PlotColors[7], QColor(128, 128, 128));
    EXPECT_TRUE(app::ConnectionSlots()[-1].Modem);
    EXPECT_FALSE(app::ConnectionSlots()[100].Active);
    // value(0) gives an empty name when no serial device is present, so the check holds on
    // machines without ports.
    EXPECT_EQ(app::ConnectionSlots()[100].ModemName, platform::SerialLine::deviceNames().value(0));
}

TEST_F(StartupTest, RecentGroupsAreClearedOnlyWhenTheDatabaseIsNew) {
    // Recent groups written to the user settings before the first start, when no database exists
    // yet.
    auto settings = platform::userSettings();
    settings->setValue("Active Groups/Group 1", "Roof");
    settings->setValue("Active Groups/Group 3", "Valley");
    settings->sync();
    {
        app::StartupResult result = start();
        // The new database makes the start drop them, so all four slots are empty.
        EXPECT_EQ(recentCaptions(result), QStringList({"&1 ", "&2 ", "&3 ", "&4 "}));
    }
    // Closing lets the next start reopen the now existing database instead of creating it.
    app::settingsDb().Close();
    app::updateRecentGroups("Valley");
    // The last update goes first, so "Roof" ends in slot 1 and "Valley" in slot 2.
    app::updateRecentGroups("Roof");
    app::StartupResult again = start();
    EXPECT_EQ(recentCaptions(again), QStringList({"&1 Roof", "&2 Valley", "&3 ", "&4 "}));
}

TEST_F(StartupTest, AnExistingPortFileIsReadAndNeverRewritten) {
    { start(); }
    app::settingsDb().Close();
    // Record 5 as another program left it, with a slot tail of its own.
    QByteArray bytes = talvex::testing::readFileBytes(file("Testcom.stg"));
    app::PortSettingsRecord changed = app::defaultPortRecord();
    changed.portNumber = 5;
    changed.baudRate = "19200";
    const QByteArray record = app::encodePortRecord(changed);
    // Record 5 sits at 4 * 128 = 512 and is padded with 'x' to fill its 128-byte slot.
    bytes.replace(4 * 128, 128, record + QByteArray(128 - record.size(), 'x'));
    // Removing 100 bytes leaves the last slot 28 bytes long, too short for a 53-byte record, so
    // port 255 cannot be decoded.
    bytes.chop(100); // the last record's slot cut short
    QFile out(file("Testcom.stg"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    // Cleared so the values checked below can only come from reading the file.
    app::PortTable = {};

    app::StartupResult result = start();
    ASSERT_TRUE(result.started());
    // Byte-for-byte equality shows the start keeps the foreign slot tail and the short slot
    // instead of writing defaults back.
    EXPECT_EQ(talvex::testing::readFileBytes(file("Testcom.stg")), bytes);
    EXPECT_EQ(app::PortTable[5], changed);
    EXPECT_EQ(app::PortTable[254].portNumber, 254);
    EXPECT_EQ(app::PortTable[255], app::PortSettingsRecord()); // unreadable: stays empty
    // Unlike a fresh start, entry 0 stays empty when the table is read from an existing file.
    EXPECT_EQ(app::PortTable[0], app::PortSettingsRecord());
}

TEST_F(StartupTest, APortFileThatIsNoRegularFileIsNotWaitedOnAndIsReported) {
    // A pipe would hold the start for a writer that never comes; a device never ends.
    const struct {
        const char* what;
        // Creates the non-regular file at the given path and reports whether that worked.
        std::function<bool(const QString&)> make;
        // A word the box text must contain to name the kind of file found.
        const char* says;
    } cases[] = {
        {"named pipe",
         [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         "named pipe"},
        {"link to /dev/zero", [](const QString& path) { return QFile::link("/dev/zero", path); },
         "character device"},
        {"folder", [](const QString& path) { return QDir().mkdir(path); }, "folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own start, so the database from the previous case is closed first.
        app::settingsDb().Close();
        const QString path = file("Testcom.stg");
        QFile::remove(path);
        // The previous case left either a file or a folder at the path, so both are removed;
        // whichever is absent, that call simply fails.
        QDir().rmdir(path);
        ASSERT_TRUE(c.make(path));
        app::PortTable = {};
        boxes.clear();
        app::StartupResult result = start();
        ASSERT_TRUE(result.started());
        // Exactly one box: the start reports the path and kind of file and goes on without
        // blocking.
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.lastText().contains(path)) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains(c.says)) << boxes.lastText().toStdString();
        EXPECT_EQ(boxes.shown()[0].title, "TALVEX");
        // Nothing was read, so port 1 keeps an empty record.
        EXPECT_EQ(app::PortTable[1], app::PortSettingsRecord());
        EXPECT_FALSE(QFileInfo(path).isFile()) << "never replaced by a file of defaults";
    }
}

TEST_F(StartupTest, TheHelpPageIsLookedForBesideTheProgramWhateverTheProgramFolder) {
    app::StartupResult result = start();
    ASSERT_TRUE(result.started());
    // The help page is taken from the folder of the running executable.
    EXPECT_EQ(app::helpFile(), QDir(QCoreApplication::applicationDirPath()).filePath("Talvex.html"));
    // It is not in the temporary program folder, so TALVEX_HOME does not affect it.
    EXPECT_NE(QFileInfo(app::helpFile()).absolutePath(), QFileInfo(file("x")).absolutePath());
}

TEST_F(StartupTest, ASecondInstanceIsRefusedBeforeTouchingAnyFile) {
    app::StartupResult first = start();
    ASSERT_TRUE(first.started());
    QTemporaryDir otherHome;
    // The second start is pointed at another, empty program folder so any file it wrote would
    // show.
    qputenv("TALVEX_HOME", otherHome.path().toLocal8Bit());
    // The two arguments would name the group "Site A" if the start went through.
    app::StartupResult second = start({"Site", "A"});
    EXPECT_FALSE(second.started());
    // A refused start still ends with exit code 0.
    EXPECT_EQ(second.exitCode, 0);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, "Only One Instance of TALVEX allowed at a time");
    EXPECT_EQ(boxes.shown()[0].title, "TALVEX");
    EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::OK);
    // The empty folder shows the refusal comes before the database or port file is created.
    EXPECT_TRUE(QDir(otherHome.path()).isEmpty());
    EXPECT_EQ(app::CurrentGroup, "");

    // Once the first has ended, a start goes through again.
    first = {};
    app::StartupResult third = start();
    EXPECT_TRUE(third.started());
}

TEST_F(StartupTest, TheGroupNamedOnTheCommandLineIsLoaded) {
    {
        app::StartupResult result = start();
        connections::MainWindow& window = windowOf(result);
        // Two rows saved under two group names, one of them with a space and one with an
        // apostrophe.
        window.addItem(app::GroupRow{"Inlet", "12-09-2026 17:07:04", 1, 1, "5125", "Inactive"});
        window.addItem(app::GroupRow{"Stack", "12-09-2026 17:08:00", 6, 6, "6650", "Active"});
        app::SaveGroup(window, "Site A");
        app::SaveGroup(window, "O'Brien's");
    }
    // Closed so each case below opens the saved database again.
    app::settingsDb().Close();

    const struct {
        QStringList arguments;
        QString group;
        int items;
    } cases[] = {{{"Site", "A"}, "Site A", 2}, {{"O'Brien's"}, "O'Brien's", 2}, {{"Nowhere"}, "Nowhere", 0}};
    for (const auto& c : cases) {
        // Set to the opposite of what the start should leave, so the checks below show the start
        // changed them.
        app::GroupChanged = true;
        app::ScheduleChanged = false;
        app::StartupResult result = start(c.arguments);
        ASSERT_TRUE(result.started());
        connections::MainWindow& window = windowOf(result);
        EXPECT_EQ(window.ListView1().count(), c.items) << c.group.toStdString();
        EXPECT_EQ(app::CurrentGroup, c.group);
        EXPECT_EQ(window.windowTitle(), "Talvex     Connection List    Group " + c.group);
        EXPECT_FALSE(app::GroupChanged);
        EXPECT_TRUE(app::ScheduleChanged);
        if (c.items == 2) {
            // Row 1 is "Stack", saved with status "Active" and icon 6.
            EXPECT_EQ(window.ListView1().item(1).subItem(connections::StatusColumn), "Active");
            EXPECT_EQ(window.ListView1().item(1).icon(), 6);
        }
        // Ends this instance; otherwise the next start would be refused as a second one.
        result = {};
        app::settingsDb().Close();
    }
}

namespace {

using talvex::testing::HeldLock;

// Another program holds the settings database as the program starts: the group "Roof" with
// two connections, one with a schedule, saved by an earlier run.
class LockedAtStartTest : public StartupTest {
protected:
    // Shared by the "Inlet" row and its schedule row, which links the two.
    const QString key = "12-09-2026 17:07:04";

    void SetUp() override {
        StartupTest::SetUp();
        {
            // A normal start creates the database, then the group "Roof" is saved through the
            // window.
            app::StartupResult result = start();
            connections::MainWindow& window = windowOf(result);
            window.addItem(app::GroupRow{"Inlet", key, 1, 1, "5125", "Inactive"});
            window.addItem(app::GroupRow{"Stack", "12-09-2026 17:08:00", 6, 6, "6650", "Inactive"});
            app::SaveGroup(window, "Roof");
            // A schedule for "Inlet" on all seven days with one time, written straight through the
            // database cursor.
            platform::Recordset& schedule = app::settingsDb().ScheduleCursor();
            schedule.AddNew();
            schedule.setValue("Text", "Inlet");
            schedule.setValue("Key", key);
            for (int day = 1; day <= 7; ++day)
                schedule.setValue(QString("Days%1").arg(day), 1);
            schedule.setValue("Times1", 0.75);
            schedule.setValue("TimesC1", 1);
            schedule.Update();
        }
        // Closed so the tests can take their lock on the file.
        app::settingsDb().Close();
    }

    QString path() const { return file("VQdb.mdb"); }

    // One the start must upgrade, so write.
    void makeOlder() {
        platform::Database older = platform::OpenDatabase(path());
        // Dropping a column makes the file look older, so the start must run upgrade step 3 and
        // needs to write.
        older.Execute(R"(ALTER TABLE "AKSettings" DROP COLUMN "Location")");
    }

    QString lockBox() const {
        // The exact text expected in the lock box, with the path in native separators.
        return "Error 3260: The database " + QDir::toNativeSeparators(path()) +
               " is locked by another program.\n\nIts connections, groups and schedules are read once "
               "the other program lets it go, and the start goes on by itself; Retry tries again at once. "
               "Cancel goes on without saved settings until the next start; the file is left as it is.";
    }

    void expectLockBoxes(const QList<platform::MessageRequest>& shown, int count) {
        // Every box shown must be the lock box; its title differs in case from the single-instance
        // box.
        ASSERT_EQ(shown.size(), count);
        for (const platform::MessageRequest& box : shown) {
            EXPECT_EQ(box.text, lockBox());
            EXPECT_EQ(box.buttons, platform::MsgButtons::RetryCancel);
            EXPECT_EQ(box.title, "Talvex");
        }
    }

    // The start went on as any other: the database open (upgraded when it was older), the
    // group of the command line and its schedule.
    void expectNormalStart(const app::StartupResult& result, bool olderFile) {
        ASSERT_TRUE(result.started());
        ASSERT_TRUE(app::settingsDb().isOpen());
        if (olderFile)
            EXPECT_EQ(app::settingsDb().upgradeStepsRun(), QList<int>{3});
        else
            EXPECT_TRUE(app::settingsDb().upgradeStepsRun().isEmpty());
        connections::MainWindow& window = windowOf(result);
        EXPECT_EQ(app::CurrentGroup, "Roof");
        EXPECT_TRUE(app::ScheduleChanged);
        ASSERT_EQ(window.ListView1().count(), 2);
        EXPECT_EQ(window.ListView1().item(0).key(), key);
        // The scheduler lists the connection's schedule at its first tick.
        connections::SchedulerTick(window);
        EXPECT_EQ(window.SSActiveToolBars1().tools("ID_SchedList").listCount(), 1);
    }
};

// An exclusive lock blocks any open; a write lock is enough when the start must upgrade the file.
const struct LockCase {
    const char* name;
    HeldLock::Kind lock;
    bool olderFile;
} lockCases[] = {
    {"exclusive lock", HeldLock::Exclusive, false},
    {"write lock on a file to upgrade", HeldLock::Write, true},
};

} // namespace

// The start names the lock (never advising the file away) and, tried again once it has gone,
// is a start like any other, with the group of the command line and the schedules; Cancel
// goes on without them and leaves the file as it was.
TEST_F(LockedAtStartTest, ALockedDatabaseIsNamedAndOpenedWithItsGroupAndScheduleOnceLetGo) {
    for (const LockCase& c : lockCases) {
        SCOPED_TRACE(c.name);
        // Runs once per case before both answers; Cancel leaves the file as it was, so the Retry
        // pass still finds the older file.
        if (c.olderFile)
            makeOlder();
        // The file as it was before any start, compared after Cancel.
        const QByteArray before = talvex::testing::readFileBytes(path());
        for (const bool retry : {false, true}) {
            SCOPED_TRACE(retry ? "Retry" : "Cancel");
            // A new lock for each answer, released by hand or when it goes out of scope.
            HeldLock lock(path(), c.lock);
            ASSERT_TRUE(lock.held());
            talvex::testing::MessageBoxSteps steps;
            // Answers boxes from the steps for this pass, in place of the fixture's recorder.
            platform::MessageBoxSeam::Override useSteps(steps);
            if (retry) {
                steps.then(platform::MsgResult::Retry); // still locked: named again
                // The second box lets the lock go before answering Retry, so the next try opens
                // the file.
                steps.then([&](const platform::MessageRequest&) {
                    lock.release();
                    return platform::MsgResult::Retry;
                });
            } else {
                steps.then(platform::MsgResult::Cancel);
            }
            app::ScheduleChanged = false;
            app::StartupResult result = start({"Roof"});
            ASSERT_TRUE(result.started());
            // No box was asked beyond the scripted answers.
            EXPECT_EQ(steps.unexpected(), 0);
            expectLockBoxes(steps.shown(), retry ? 2 : 1);
            if (!retry) {
                // After Cancel the group name and schedule flag are still set, but nothing is read
                // from the file.
                EXPECT_EQ(app::CurrentGroup, "Roof");
                EXPECT_TRUE(app::ScheduleChanged);
                EXPECT_FALSE(app::settingsDb().isOpen());
                EXPECT_EQ(windowOf(result).ListView1().count(), 0);
                // The instance is ended and the lock let go before the file is compared.
                result = {};
                lock.release();
                EXPECT_EQ(talvex::testing::readFileBytes(path()), before);
                continue;
            }
            expectNormalStart(result, c.olderFile);
            // The fixture's recorder saw no box, so every box went through the scripted steps.
            EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
            result = {};
            app::settingsDb().Close();
        }
    }
}

// Nobody answers: the box keeps trying the file while it shows, and once the other program
// lets it go the start goes on by itself as after Retry.
TEST_F(LockedAtStartTest, ALockLetGoWhileItsMessageShowsEndsInANormalStartWithoutAnAnswer) {
    for (const LockCase& c : lockCases) {
        SCOPED_TRACE(c.name);
        if (c.olderFile)
            makeOlder();
        HeldLock lock(path(), c.lock);
        ASSERT_TRUE(lock.held());
        boxes.clear();
        bool setWhileLocked = false;
        // The callback runs at each poll of the shown box with its number; the lock goes at the
        // third.
        boxes.poll(10, [&](int poll) {
            // A try that met the lock holds nothing of the file.
            setWhileLocked = setWhileLocked || app::settingsDb().database().isSet();
            if (poll == 3)
                lock.release();
        });
        app::ScheduleChanged = false;
        app::StartupResult result = start({"Roof"});
        expectLockBoxes(boxes.shown(), 1);
        EXPECT_EQ(boxes.results(), QList<platform::MsgResult>{platform::MsgResult::Settled});
        // The try at the poll that let the lock go succeeds, so three polls were made.
        EXPECT_EQ(boxes.asked(), 3);
        EXPECT_FALSE(setWhileLocked);
        expectNormalStart(result, c.olderFile);
        result = {};
        app::settingsDb().Close();
    }
}

// The program's own box, a real one shown modal, on a clock the test moves: a try while the
// lock is held keeps it open; the next one after the lock has gone closes it.
TEST_F(LockedAtStartTest, TheProgramsBoxClosesByItselfOnceTheLockIsLetGo) {
    HeldLock lock(path(), HeldLock::Exclusive);
    ASSERT_TRUE(lock.held());
    // The fake clock lets each poll interval pass without real waiting.
    platform::FakeClock clock;
    platform::ClockSeam::Override useClock(clock);
    // Real modal boxes, so the box's own event loop is what gets tested.
    platform::MessageBoxSeam::Override useQt(platform::MessageBoxes::production());
    QObject steps;
    QString shownText;
    int turn = 0;
    // Each turn of the box's loop moves the clock an interval: one try while the lock is held,
    // then the lock is let go.
    std::function<void()> step = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no modal box the step does not post itself again, which ends the chain.
        if (!box)
            return;
        switch (++turn) {
        case 1:
            shownText = box->text();
            break;
        case 2:
            lock.release();
            break; // the box outlived a try under the lock
        // A guard so a box that never closes cannot hang the run.
        case 10:   // ends a hung run
            ADD_FAILURE() << "the box is still open";
            box->done(0);
            return;
        }
        // One poll interval per turn, so each turn gives the box one try at the file.
        clock.advanceMs(platform::SettledPollMs);
        QMetaObject::invokeMethod(&steps, step, Qt::QueuedConnection);
    };
    // Posted before the start; nothing before the box lets events run, so it runs in its loop.
    QMetaObject::invokeMethod(&steps, step, Qt::QueuedConnection);
    app::StartupResult result = start({"Roof"});
    EXPECT_EQ(shownText, lockBox());
    // The try after the lock was let go closed the box before a third turn could run.
    EXPECT_EQ(turn, 2); // and closed at the first try after
    expectNormalStart(result, false);
}

TEST_F(StartupTest, BetaRuleAndPlotColours) {
    // A rule value of 0 sets no beta flag and shows no box.
    app::applyBetaRule(0);
    EXPECT_FALSE(app::IsBeta);
    EXPECT_TRUE(boxes.shown().isEmpty());
    app::applyBetaRule(3);
    EXPECT_TRUE(app::IsBeta);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, "Warning: This is a Beta version of Talvex!");
    EXPECT_EQ(boxes.shown()[0].title, "TALVEX");
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Exclamation);
    // IsBeta is global, so it is reset for later tests.
    app::IsBeta = false;

    app::InitPlotColors();
    const QColor expected[] = {{0, 0, 0},     {0, 0, 128},   {0, 128, 0},     {0, 128, 128}, {128, 0, 0},
                               {128, 0, 128}, {128, 128, 0}, {128, 128, 128}, {0, 0, 255},   {0, 255, 0},
                               {0, 255, 255}, {255, 0, 0},   {255, 0, 255},   {255, 255, 0}};
    // Fourteen colours; entry 7 is the grey the first test also checks.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(app::PlotColors[static_cast<size_t>(i)], expected[i]) << i;
}
