/*
 * Tests ToolBarHost, which makes tools from a ToolSpec, keeps them by ID and places one tool on
 * several tool bars, menu bars and menus, so state, text, enabling and visibility show in every
 * place. setState(1) and an operator's trigger both raise toolClick before returning, nested
 * presses included. State buttons sharing a group are exclusive, and a combo tool keeps items,
 * data and selection alike in each of its widgets, raising toolChange and comboCloseUp.
 */
#include "platform/toolbar/toolbarhost.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace talvex::platform;

namespace {

// Holds a main window with a host and records every toolClick as ID:state, so a test can check
// both the order of clicks and the state a listener saw.
struct Window {
    QMainWindow main;
    ToolBarHost host{&main};
    QStringList clicks; // IDs in the order their clicks arrived, with the state seen

    Window() {
        // The state is read inside the signal, so a recorded 1 shows it was set before the click
        // went out.
        QObject::connect(&host, &ToolBarHost::toolClick, &main, [this](Tool* tool) {
            clicks.append(tool->id() + ":" + QString::number(tool->state()));
        });
        host.addToolBar("ToolBar1");
    }
    Tool* add(const QString& id, ToolKind kind, const QString& group = QString()) {
        // The ID is also the name; group is the seventh field, left empty for a lone tool.
        Tool* tool = host.addTool(ToolSpec{id, id, kind, {}, {}, {}, group, {}});
        host.placeTool("ToolBar1", id);
        return tool;
    }
};

} // namespace

TEST(ToolBarHost, SettingStateToOneClicksEveryTimeBeforeItReturns) {
    Window w;
    Tool* connect = w.add("ID_Connect", ToolKind::Button);
    Tool* kind = w.add("ID_FilterData", ToolKind::StateButton);
    Tool* option = w.add("ID_Details", ToolKind::StateButton, "List");

    // The scheduler's press of a main-window tool: 0, then 1, twice.
    for (int i = 0; i < 2; ++i) {
        // Each pass sets 0 then 1 and yields one click; the 0 raises none.
        connect->setState(0);
        connect->setState(1);
    }
    EXPECT_EQ(w.clicks, QStringList({"ID_Connect:1", "ID_Connect:1"}));

    // A state button pressed before is pressed again: each assignment clicks, it stays down.
    w.clicks.clear();
    // A tool already down clicks again on each setState(1), so these four assignments give four
    // clicks.
    kind->setState(1);
    kind->setState(1);
    option->setState(1);
    option->setState(1);
    EXPECT_EQ(w.clicks, QStringList({"ID_FilterData:1", "ID_FilterData:1", "ID_Details:1", "ID_Details:1"}));
    EXPECT_EQ(kind->state(), 1);

    // Releasing from code clicks nothing.
    w.clicks.clear();
    kind->setState(0);
    EXPECT_TRUE(w.clicks.isEmpty());
    EXPECT_EQ(kind->state(), 0);
    EXPECT_FALSE(kind->action()->isChecked());
}

TEST(ToolBarHost, ClickHandlerMayPressAnotherToolNested) {
    Window w;
    Tool* connect = w.add("ID_Connect", ToolKind::Button);
    Tool* disconnect = w.add("ID_Disconnect", ToolKind::Button);
    // Connected after the Window's recorder, and Qt calls slots in connection order, so
    // ID_Connect:1 is recorded before this handler runs.
    QObject::connect(&w.host, &ToolBarHost::toolClick, &w.main, [&](Tool* tool) {
        if (tool == connect) {
            disconnect->setState(0);
            disconnect->setState(1);
            w.clicks.append("after nested");
        }
    });
    // The inner click is delivered whole before the outer handler goes on, so it lands between the
    // two entries.
    connect->setState(1);
    EXPECT_EQ(w.clicks, QStringList({"ID_Connect:1", "ID_Disconnect:1", "after nested"}));
}

TEST(ToolBarHost, ExclusiveGroupsAndLoneStateButtons) {
    Window w;
    Tool* large = w.add("ID_LargeIcons", ToolKind::StateButton, "List");
    Tool* list = w.add("ID_List", ToolKind::StateButton, "List");
    Tool* details = w.add("ID_Details", ToolKind::StateButton, "List");
    Tool* zoom = w.add("ID_DLZoomX", ToolKind::StateButton, "Zoom");
    Tool* lone = w.add("ID_All", ToolKind::StateButton);

    details->setState(1);
    zoom->setState(1);
    lone->setState(1);
    // An operator's click on another option releases the rest of its group only.
    list->action()->trigger();
    EXPECT_EQ(list->state(), 1);
    EXPECT_EQ(details->state(), 0);
    EXPECT_EQ(large->state(), 0);
    EXPECT_EQ(zoom->state(), 1);
    EXPECT_EQ(lone->state(), 1);
    EXPECT_TRUE(list->action()->isChecked());
    EXPECT_FALSE(details->action()->isChecked());

    // A click on the option that is down leaves it down; a lone state button toggles.
    list->action()->trigger();
    EXPECT_EQ(list->state(), 1);
    EXPECT_TRUE(list->action()->isChecked());
    // Its release by trigger, unlike a release from code, does raise a click, recorded as
    // ID_All:0.
    lone->action()->trigger();
    EXPECT_EQ(lone->state(), 0);
    lone->action()->trigger();
    EXPECT_EQ(lone->state(), 1);

    // Pressing from code releases the others as well.
    large->setState(1);
    EXPECT_EQ(list->state(), 0);
    EXPECT_EQ(w.clicks.last(), "ID_LargeIcons:1");
    EXPECT_EQ(w.clicks.count("ID_List:1"), 2);
    EXPECT_TRUE(w.clicks.contains("ID_All:0"));
}

TEST(ToolBarHost, ComboItemsCarryDataAndTheSelectionFollowsInsertions) {
    Window w;
    Tool* sched = w.host.addTool(ToolSpec{
        "ID_SchedList", "SchedList", ToolKind::ComboBox, "Schedule", "Scheduled downloads", {}, {}, {}});
    w.host.addToolBar("ToolBar2");
    // One tool placed on two bars gets one combo widget on each.
    w.host.placeTool("ToolBar1", "ID_SchedList");
    w.host.placeTool("ToolBar2", "ID_SchedList");
    ASSERT_EQ(sched->comboWidgets().size(), 2);

    EXPECT_EQ(sched->addItem(" 12/11/2026 08:30 Site A", "12-09-2026 17:07:04"), 0);
    EXPECT_EQ(sched->addItem(" 12/11/2026 09:00 Site B", "12-09-2026 17:08:00"), 1);
    EXPECT_EQ(sched->newIndex(), 1);
    EXPECT_EQ(sched->listCount(), 2);
    EXPECT_EQ(sched->itemData(1).toString(), "12-09-2026 17:08:00");
    EXPECT_EQ(sched->text(), ""); // nothing selected yet
    sched->setListIndex(0);
    EXPECT_EQ(sched->text(), " 12/11/2026 08:30 Site A");

    // Inserting on top keeps the same item selected (the message-list pattern).
    sched->addItem("newest", 7, 0);
    EXPECT_EQ(sched->listIndex(), 1);
    EXPECT_EQ(sched->itemData(0).toInt(), 7);
    for (QWidget* widget : sched->comboWidgets()) {
        auto* combo = static_cast<QComboBox*>(widget);
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->currentText(), " 12/11/2026 08:30 Site A");
    }
    // Removing the selected item leaves no selection: index -1 and empty text.
    sched->removeItem(1);
    EXPECT_EQ(sched->listIndex(), -1);
    EXPECT_EQ(sched->text(), "");
    sched->setItemData(0, "changed");
    EXPECT_EQ(sched->itemData(0).toString(), "changed");
    EXPECT_FALSE(sched->itemData(5).isValid());
    sched->clearList();
    EXPECT_EQ(sched->listCount(), 0);
    EXPECT_EQ(sched->newIndex(), -1);
    EXPECT_TRUE(w.clicks.isEmpty());
}

TEST(ToolBarHost, OperatorChoiceInOneComboWidgetRaisesChangeAndCloseUp) {
    Window w;
    Tool* divisions =
        w.host.addTool(ToolSpec{"ID_DLXDivisions", "DLXDivisions", ToolKind::ComboBox, {}, {}, {}, {}, {}});
    w.host.addToolBar("Graph");
    w.host.placeTool("ToolBar1", "ID_DLXDivisions");
    w.host.placeTool("Graph", "ID_DLXDivisions");
    for (const char* item : {"5", "10", "15", "20"})
        divisions->addItem(item);
    divisions->setText("5");
    EXPECT_EQ(divisions->listIndex(), 0);

    QSignalSpy changes(&w.host, &ToolBarHost::toolChange);
    QSignalSpy closeUps(&w.host, &ToolBarHost::comboCloseUp);
    auto* first = static_cast<QComboBox*>(divisions->comboWidgets().first());
    auto* second = static_cast<QComboBox*>(divisions->comboWidgets().last());
    // Emitting activated stands in for the operator's choice in one widget: the tool takes the
    // item at index 2, the other widget follows, and one toolChange is raised.
    Q_EMIT first->activated(2);
    EXPECT_EQ(divisions->text(), "15");
    EXPECT_EQ(second->currentText(), "15");
    EXPECT_EQ(changes.count(), 1);
    first->hidePopup();
    QCoreApplication::processEvents();
    ASSERT_EQ(closeUps.count(), 1);
    EXPECT_EQ(closeUps.first().first().value<Tool*>(), divisions);

    // An editable combo takes typed text, and the other widgets show it too.
    divisions->setEditable(true);
    first = static_cast<QComboBox*>(divisions->comboWidgets().first());
    // Typing 0 after 15 gives 150, which matches no item, so the selection goes to -1 and a second
    // toolChange is raised.
    QTest::keyClicks(first->lineEdit(), "0");
    EXPECT_EQ(divisions->text(), "150");
    EXPECT_EQ(divisions->listIndex(), -1);
    EXPECT_EQ(static_cast<QComboBox*>(divisions->comboWidgets().last())->currentText(), "150");
    EXPECT_EQ(changes.count(), 2);
}

TEST(ToolBarHost, OneToolInSeveralPlacesMenusCaptionsEnabledAndVisible) {
    QMainWindow main;
    ToolBarHost host(&main);
    QStringList clicks;
    QObject::connect(&host, &ToolBarHost::toolClick, &main, [&](Tool* tool) { clicks.append(tool->id()); });
    host.addToolBar("ToolBar1");
    QMenuBar* menuBar = host.addMenuBar("ToolBar2");
    EXPECT_EQ(menuBar, main.menuBar());
    host.addTool(ToolSpec{"ID_File", "&File", ToolKind::Menu, {}, {}, {}, {}, {}});
    Tool* recent = host.addTool(ToolSpec{"ID_1", "&1", ToolKind::Button, "File", {}, {}, {}, {}});
    Tool* exit = host.addTool(ToolSpec{"ID_Exit", "E&xit", ToolKind::Button, "File", {}, {}, {}, {}});
    host.placeTool("ToolBar2", "ID_File");
    // A menu tool gets its items by ID; the separator lands between the two, so the menu has three
    // actions.
    host.placeInMenu("ID_File", "ID_1");
    host.addMenuSeparator("ID_File");
    host.placeInMenu("ID_File", "ID_Exit");
    host.placeTool("ToolBar1", "ID_Exit");

    QMenu* file = host.tools("ID_File").menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->title(), "&File");
    ASSERT_EQ(file->actions().size(), 3);
    EXPECT_TRUE(file->actions()[1]->isSeparator());
    // Renaming the tool renames its menu item, accelerator marker included.
    recent->setName("&1 Site A");
    EXPECT_EQ(file->actions()[0]->text(), "&1 Site A");
    EXPECT_EQ(recent->name(), "&1 Site A");

    // The menu item and the button are one tool.
    file->actions()[2]->trigger();
    host.toolBar("ToolBar1")->actions().first()->trigger();
    EXPECT_EQ(clicks, QStringList({"ID_Exit", "ID_Exit"}));
    // Enabling and visibility set on the tool reach both the menu item and the button.
    exit->setEnabled(false);
    EXPECT_FALSE(file->actions()[2]->isEnabled());
    exit->setVisible(false);
    EXPECT_FALSE(host.toolBar("ToolBar1")->actions().first()->isVisible());

    host.setBarVisible("ToolBar1", false);
    EXPECT_FALSE(host.barVisible("ToolBar1"));
    host.setBarVisible("ToolBar1", true);
    EXPECT_TRUE(host.barVisible("ToolBar1"));
    EXPECT_EQ(host.barNames(), QStringList({"ToolBar1", "ToolBar2"}));

    // An unknown ID is no tool; reaching it anyway does not crash and clicks nothing.
    EXPECT_EQ(host.tool("ID_exit"), nullptr);
    // tools() on an unknown ID still returns something setState can be called on; the click count
    // stays at two.
    host.tools("ID_Nothing").setState(1);
    EXPECT_EQ(clicks.size(), 2);
}
