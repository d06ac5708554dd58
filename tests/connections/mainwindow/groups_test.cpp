#include "app/programstate.h"
#include "dbtestutil.h"
#include "mainwindowfixture.h"
#include "support/testenv.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace talvex;
using namespace talvex::testing;
using platform::MsgResult;

namespace {

// The stored rows of a group, in stored order, as "text|key|icon|small|model|status".
QStringList storedRows(const QString& group) {
    auto rows = app::settingsDb().database().OpenRecordset("Group", "GroupName", group,
                                                           platform::RecordsetAccess::ReadOnly);
    QStringList out;
    if (rows->RecordCount() == 0)
        return out;
    for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext())
        out << QStringList({rows->value("Text").toString(), rows->value("Key").toString(),
                            rows->value("Icon").toString(), rows->value("SmallIcon").toString(),
                            rows->value("SubItem1").toString(), rows->value("SubItem2").toString()})
                   .join('|');
    return out;
}

QStringList listed(connections::MainWindow& window) {
    QStringList names;
    for (const app::GroupRow& row : window.items())
        names << row.text;
    return names;
}

} // namespace

using GroupsTest = MainWindowTest;

TEST_F(GroupsTest, SaveReplacesTheRowsAndAnEmptyListRemovesTheGroup) {
    addItem("Site A", "k1", "5125", "Active").setIcon(1);
    connections::ListItem b = addItem("Site B", "k2", "6650", "Display Only");
    b.setIcon(6);
    b.setSmallIcon(6);
    b.setSubItem(connections::ModemStatusColumn, "Not Used"); // not stored
    app::SaveGroup(*window, "Roof");
    window->clearItems();
    addItem("Other", "k9", "5110", "Inactive");
    app::SaveGroup(*window, "Other group");
    EXPECT_EQ(storedRows("Roof"),
              QStringList({"Site A|k1|1|1|5125|Active", "Site B|k2|6|6|6650|Display Only"}));

    // Loading brings the stored status back although no window is open.
    app::LoadGroup(*window, "Roof");
    EXPECT_EQ(listed(*window), QStringList({"Site A", "Site B"}));
    EXPECT_EQ(window->ListView1().item(1).subItem(connections::StatusColumn), "Display Only");
    EXPECT_EQ(window->ListView1().item(1).subItem(connections::ModemStatusColumn), "");
    EXPECT_EQ(window->ListView1().item(1).icon(), 6);

    window->ListView1().remove(window->ListView1().item(0));
    app::SaveGroup(*window, "Roof");
    EXPECT_EQ(storedRows("Roof"), QStringList({"Site B|k2|6|6|6650|Display Only"}));
    window->clearItems();
    app::SaveGroup(*window, "Roof");
    EXPECT_EQ(storedRows("Roof"), QStringList());
    EXPECT_EQ(app::GroupNames(), QStringList({"Other group"}));
    EXPECT_EQ(storedRows("Other group").size(), 1);

    // A name without rows empties the list.
    app::LoadGroup(*window, "Roof");
    EXPECT_EQ(window->ListView1().count(), 0);
}

TEST_F(GroupsTest, ATickDuringALoadSeesTheWholeGroupNeverTheEmptiedList) {
    addItem("Site A", "k1", "5125", "Inactive");
    addItem("Site B", "k2", "6650", "Inactive");
    app::SaveGroup(*window, "Roof");
    window->clearItems();
    addItem("Old", "k9", "5110", "Inactive");
    QStringList seenByTick{"not run"};
    QTimer::singleShot(0, window.get(), [&] { seenByTick = listed(*window); });
    app::LoadGroup(*window, "Roof");
    EXPECT_EQ(seenByTick, QStringList{"not run"});
    ASSERT_TRUE(waitUntil([&] { return seenByTick != QStringList{"not run"}; }, 30000));
    EXPECT_EQ(seenByTick, QStringList({"Site A", "Site B"}));
}

TEST_F(GroupsTest, NamesWithQuotesAndBlanksAreStoredAsTyped) {
    addItem("Site A", "k1", "5125", "Inactive");
    const QString names[] = {"O'Brien's", "x' OR '1'='1", "Roof ", "Roof", "\"quoted\"; DROP TABLE Font"};
    for (const QString& name : names)
        app::SaveGroup(*window, name);
    EXPECT_EQ(app::GroupNames(), QStringList(std::begin(names), std::end(names)));
    for (const QString& name : names) {
        window->clearItems();
        app::LoadGroup(*window, name);
        EXPECT_EQ(listed(*window), QStringList({"Site A"})) << name.toStdString();
    }
    EXPECT_TRUE(app::settingsDb().database().hasTable("Font"));
}

TEST_F(GroupsTest, OpenAfterChangesSavesUnderTheCurrentGroupWithoutADialog) {
    addItem("Site A", "k1", "5125", "Inactive");
    app::CurrentGroup = "Roof";
    app::GroupChanged = true;
    boxes.answer(MsgResult::Yes);
    QString caption;
    // The one dialog shown is the open dialog; leaving it keeps the list and the flag.
    groupDialogs.then([&caption](app::GroupNameDialog& dialog) {
        caption = dialog.windowTitle();
        dialog.Command1_Click(1);
    });
    press("ID_OpenGroup");
    EXPECT_EQ(shownTexts(), QStringList({"Save changes ?"}));
    EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(caption, "Open connection group");
    EXPECT_EQ(storedRows("Roof").size(), 1);
    EXPECT_EQ(listed(*window), QStringList({"Site A"}));
    EXPECT_TRUE(app::GroupChanged);
    EXPECT_EQ(window->windowTitle(), app::groupCaption("Roof"));

    // Opening another group: the list, the name, the caption and the flags follow it.
    window->clearItems();
    addItem("Other", "k2", "6650", "Inactive");
    app::SaveGroup(*window, "Valley");
    app::GroupChanged = false;
    app::ScheduleChanged = false;
    groupDialogs.answer("Roof");
    press("ID_OpenGroup");
    EXPECT_EQ(listed(*window), QStringList({"Site A"}));
    EXPECT_EQ(app::CurrentGroup, "Roof");
    EXPECT_FALSE(app::GroupChanged);
    EXPECT_TRUE(app::ScheduleChanged);
}

TEST_F(GroupsTest, OpenAfterChangesWithoutAGroupNameAsksForOne) {
    addItem("Site A", "k1", "5125", "Inactive");
    app::GroupChanged = true;
    boxes.answer(MsgResult::Yes);
    groupDialogs.answer("Fresh");
    groupDialogs.cancel();
    press("ID_OpenGroup");
    EXPECT_EQ(storedRows("Fresh").size(), 1);
    EXPECT_EQ(app::CurrentGroup, "Fresh");
    EXPECT_EQ(window->windowTitle(), app::groupCaption("Fresh"));
}

TEST_F(GroupsTest, NewGroupAndSaveGroupFlags) {
    addItem("Site A", "k1", "5125", "Inactive");
    app::CurrentGroup = "Roof";
    app::GroupChanged = true;

    // Yes, then Cancel in the name dialog: nothing saved, the list stays.
    boxes.answer(MsgResult::Yes);
    groupDialogs.cancel();
    press("ID_NewGroup");
    EXPECT_EQ(app::GroupNames(), QStringList());
    EXPECT_EQ(window->ListView1().count(), 1);
    EXPECT_TRUE(app::GroupChanged);

    // Save: the name becomes the group's; ScheduleChanged is left as it is.
    app::ScheduleChanged = false;
    groupDialogs.answer("Hill");
    press("ID_SaveGroup");
    EXPECT_EQ(storedRows("Hill").size(), 1);
    EXPECT_EQ(app::CurrentGroup, "Hill");
    EXPECT_FALSE(app::GroupChanged);
    EXPECT_FALSE(app::ScheduleChanged);

    // New: an empty list without a name.
    press("ID_NewGroup");
    EXPECT_EQ(window->ListView1().count(), 0);
    EXPECT_EQ(app::CurrentGroup, "");
    EXPECT_EQ(window->windowTitle(), "Talvex     Connection List    Group ");
    EXPECT_TRUE(app::ScheduleChanged);
    EXPECT_TRUE(shownTexts().size() == 1); // only the first "Save changes ?"
}

TEST_F(GroupsTest, RecentGroupItems) {
    addItem("Site A", "k1", "5125", "Inactive");
    app::SaveGroup(*window, "Roof");
    window->clearItems();
    app::GroupChanged = true;
    tool("ID_3").setName("&3 ");
    tool("ID_2").setName("&2 Roof");
    tool("ID_4").setName("&4 Gone");

    press("ID_3");
    EXPECT_EQ(app::CurrentGroup, "");
    EXPECT_FALSE(app::ScheduleChanged);

    press("ID_2");
    EXPECT_EQ(listed(*window), QStringList({"Site A"}));
    EXPECT_EQ(app::CurrentGroup, "Roof");
    EXPECT_TRUE(app::GroupChanged); // kept, and no question asked
    EXPECT_TRUE(app::ScheduleChanged);
    EXPECT_TRUE(boxes.shown().isEmpty());

    press("ID_4");
    EXPECT_EQ(window->ListView1().count(), 0);
    EXPECT_EQ(app::CurrentGroup, "Gone");
    EXPECT_EQ(window->windowTitle(), app::groupCaption("Gone"));
}

TEST_F(GroupsTest, GroupLoadFailureIsReportedByTheErrorRoutine) {
    app::settingsDb().Close();
    tool("ID_1").setName("&1 Roof");
    press("ID_1");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, "Talvex");
    EXPECT_EQ(app::CurrentGroup, ""); // the command ended at the load
}

TEST_F(GroupsTest, NameDialogPresetsBlankNamesAndListClicks) {
    app::GroupNameDialog& dialog = app::groupNameDialog(window.get());
    EXPECT_EQ(&app::groupNameDialog(window.get()), &dialog); // kept once made

    // Nothing stored, no group: the text of the previous use stays.
    dialog.Text1()->setText("typed before");
    dialog.ShowSave();
    EXPECT_EQ(dialog.windowTitle(), "Save connection group");
    EXPECT_EQ(dialog.Text1()->text(), "typed before");
    EXPECT_EQ(dialog.List1()->count(), 0);

    addItem("Site A", "k1", "5125", "Inactive");
    app::SaveGroup(*window, "Beta");
    app::SaveGroup(*window, "Alpha");
    dialog.ShowOpen();
    EXPECT_EQ(dialog.windowTitle(), "Open connection group");
    EXPECT_EQ(dialog.List1()->count(), 2);
    EXPECT_EQ(dialog.Text1()->text(), "Beta"); // the first listed
    app::CurrentGroup = "Current";
    dialog.ShowOpen();
    EXPECT_EQ(dialog.Text1()->text(), "Current");
    dialog.List1()->setCurrentRow(1);
    dialog.List1_Click();
    EXPECT_EQ(dialog.Text1()->text(), "Alpha");

    // OK with a blank name does nothing; Esc and Enter press nothing.
    groupDialogs.then([](app::GroupNameDialog& shown) {
        shown.Text1()->setText("   ");
        shown.Command1_Click(0);
        EXPECT_TRUE(shown.isVisible());
        QTest::keyClick(&shown, Qt::Key_Escape);
        QTest::keyClick(shown.Text1(), Qt::Key_Return);
        EXPECT_TRUE(shown.isVisible());
        shown.Text1()->setText(" Roof ");
        shown.Command1_Click(0);
    });
    QString name;
    EXPECT_TRUE(app::askGroupName(window.get(), true, &name));
    EXPECT_EQ(name, " Roof ");
    EXPECT_TRUE(app::DialogOK);
    EXPECT_FALSE(dialog.Command1(0)->isDefault());
}

TEST_F(GroupsTest, AFailingRowHalfWayThroughASaveLeavesTheOldRows) {
    addItem("Site A", "k1", "5125", "Active");
    addItem("Site B", "k2", "6650", "Inactive");
    app::SaveGroup(*window, "Roof");
    const QStringList old = storedRows("Roof");

    // 2,000 rows, the 1,376th with a key longer than the column holds: the save is one
    // transaction, so none of the new rows is stored and the old ones stay.
    window->clearItems();
    for (int i = 0; i < 2000; ++i)
        addItem(QString("Site %1").arg(i), i == 1375 ? QString(300, u'k') : QString("key %1").arg(i), "5110",
                "Inactive");
    int failure = 0;
    try {
        app::SaveGroup(*window, "Roof");
    } catch (const platform::DbError& error) {
        failure = error.number();
    }
    EXPECT_EQ(failure, platform::dberr::ValueTooLong);
    EXPECT_EQ(storedRows("Roof"), old);

    // Without the bad row the group is replaced whole, and the program's cursor on the table
    // covers each row once although the undone rows' row ids were taken again.
    window->ListView1().remove(window->ListView1().item(1375));
    app::SaveGroup(*window, "Roof");
    EXPECT_EQ(app::settingsDb().GroupCursor().RecordCount(), 1999);
    const auto names = app::settingsDb().database().OpenQuery(
        R"(SELECT "Text" FROM "Group" WHERE "GroupName" = ? ORDER BY rowid)", {QString("Roof")});
    EXPECT_EQ(names->RecordCount(), 1999);
    names->MoveFirst();
    EXPECT_EQ(names->value("Text").toString(), "Site 0");
}

// Another program holds the settings database when a group is to be saved: the operator is
// told, and Cancel leaves the list, its name and flags as they were, with the command's next
// step (clearing the list, opening another group) not taken; Retry saves it once the lock has
// gone.
TEST_F(GroupsTest, ASaveUnderAnotherProgramsLockKeepsTheListUntilItIsSaved) {
    const QString lockBox =
        "The database " + QDir::toNativeSeparators(app::settingsDatabasePath()) +
        " is locked by another program.\n\nThe group \"Roof\" could not be saved: press Retry "
        "once the other program lets the database go, or Cancel to keep the list as it is, "
        "unsaved.";
    const struct {
        const char* command;
        QString currentGroup;
        bool asksName;
        QList<MsgResult> before; // the answers before the lock is met
    } cases[] = {
        {"ID_SaveGroup", "", true, {}},
        {"ID_NewGroup", "", true, {MsgResult::Yes}},
        {"ID_OpenGroup", "Roof", false, {MsgResult::Yes}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Each case's own list, so that a save shows.
        const QString site = QString("Site %1 ").arg(&c - cases);
        window->clearItems();
        addItem(site + "A", "k1", "5125", "Inactive");
        addItem(site + "B", "k2", "6650", "Inactive");
        const QStringList storedBefore = storedRows("Roof");
        app::CurrentGroup = c.currentGroup;
        app::GroupChanged = true;
        HeldLock lock(app::settingsDatabasePath(), HeldLock::Write);
        ASSERT_TRUE(lock.held());
        MessageBoxSteps steps;
        platform::MessageBoxSeam::Override useSteps(steps);
        for (const MsgResult answer : c.before)
            steps.then(answer);
        steps.then(MsgResult::Cancel);
        if (c.asksName)
            groupDialogs.answer("Roof");
        press(c.command);
        ASSERT_EQ(steps.shown().size(), c.before.size() + 1);
        EXPECT_EQ(steps.unexpected(), 0);
        EXPECT_EQ(steps.shown().last().text, lockBox);
        EXPECT_EQ(steps.shown().last().buttons, platform::MsgButtons::RetryCancel);
        EXPECT_EQ(listed(*window), QStringList({site + "A", site + "B"}));
        EXPECT_EQ(app::CurrentGroup, c.currentGroup);
        EXPECT_TRUE(app::GroupChanged);
        EXPECT_EQ(storedRows("Roof"), storedBefore);

        if (QString(c.command) != "ID_SaveGroup")
            continue;
        steps.then(MsgResult::Retry); // still locked: offered again
        steps.then([&](const platform::MessageRequest&) {
            lock.release();
            return MsgResult::Retry;
        });
        groupDialogs.answer("Roof");
        press(c.command);
        EXPECT_EQ(steps.shown().size(), 3);
        EXPECT_EQ(steps.unexpected(), 0);
        EXPECT_EQ(storedRows("Roof"),
                  QStringList({site + "A|k1|1|1|5125|Inactive", site + "B|k2|1|1|6650|Inactive"}));
        EXPECT_EQ(app::CurrentGroup, "Roof");
        EXPECT_FALSE(app::GroupChanged);
    }
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().size();
}
