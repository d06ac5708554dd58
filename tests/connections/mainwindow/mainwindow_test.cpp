/*
 * Tests the connections main window through the shared MainWindowTest fixture: its window, its
 * recorder of command calls, its scripted message boxes, and its addItem, press and tool helpers.
 * The tests cover the tool bar, menus, list columns and status panel at start-up, and check that
 * each tool id reaches its command and that view tools switch the list. They also check how the
 * error routine turns error numbers into boxes, and how an in-place rename reaches the registered
 * instrument window with the item's key. List-item handles, key uniqueness, firmware flags, the
 * caption and the model picture table are covered last.
 */
#include "app/programstate.h"
#include "connections/mainwindow/commanderror.h"
#include "connections/mainwindow/modelicons.h"
#include "mainwindowfixture.h"
#include "platform/db/dberror.h"
#include "platform/line/qtprint.h"
#include "windows/framework/drivablewindow.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

using namespace talvex;
using namespace talvex::testing;
using connections::ListItem;
using connections::ListViewMode;
using platform::ToolKind;

namespace {

// Separators come out as "-", so a menu's whole layout compares as one list.
QStringList captionsOf(const QList<QAction*>& actions) {
    QStringList captions;
    for (QAction* action : actions)
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

// The label editor now open in a view (closed editors linger until deleted later).
QLineEdit* openEditor(QWidget* view) {
    // findChildren also returns closed editors that are waiting for deletion. Only a visible one
    // counts as open, and null means no editor is open.
    for (QLineEdit* editor : view->findChildren<QLineEdit*>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

// Collects the warnings Qt prints while it lives.
class WarningLog {
public:
    // Qt takes a plain function as its handler, so the previous handler and the target list are
    // static. A second live log would take over s_log from the first.
    WarningLog() {
        s_previous = qInstallMessageHandler(&WarningLog::handle);
        s_log = &m_lines;
    }
    // Puts the previous handler back, and clears s_log so that later messages are not written into
    // this destroyed list.
    ~WarningLog() {
        qInstallMessageHandler(s_previous);
        s_log = nullptr;
    }
    const QStringList& lines() const { return m_lines; }

private:
    // Records the message only while a log is active. Every message is still passed on to the
    // previous handler, so it is printed as usual.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type >= QtWarningMsg && s_log)
            s_log->append(text);
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList* s_log = nullptr;
    QStringList m_lines;
};

} // namespace

// The start-up state is checked first. Then seven connections are added, to check that each is
// drawn whole with its picture in the report view and again as large icons.
TEST_F(MainWindowTest, LayoutToolBarMenusColumnsAndItems) {
    EXPECT_EQ(window->windowTitle(), "Talvex");
    EXPECT_EQ(window->size(), QSize(601, 403));

    // The tool bar, left to right, with its separators.
    QToolBar* bar = window->SSActiveToolBars1().toolBar("ToolBar1");
    ASSERT_NE(bar, nullptr);
    QStringList placed;
    for (QAction* action : bar->actions())
        placed << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    // Separators are listed as "-" between the four view tools, the connection tools, the connect
    // tools and the schedule tools.
    EXPECT_EQ(placed,
              QStringList({"ID_LargeIcons", "ID_SmallIcons", "ID_List", "ID_Details", "-", "ID_NewConn",
                           "ID_EditConnection", "ID_DeleteConnection", "ID_Font", "-", "ID_Connect",
                           "ID_Disconnect", "ID_Properties", "-", "ID_Sched", "ID_SchedList"}));
    EXPECT_EQ(tool("ID_SchedList").kind(), ToolKind::ComboBox);
    EXPECT_EQ(tool("ID_SchedList").comboWidgets().size(), 1);
    EXPECT_EQ(tool("ID_Disconnect").toolTipText(), "Disconnect from selected instument");
    EXPECT_EQ(tool("ID_Font").toolTipText(), "Set Font for all text based instruments");
    EXPECT_EQ(tool("ID_SmallIcons").toolTipText(), "");
    EXPECT_EQ(tool("ID_SmallIcons").description(), "Small Icons");
    EXPECT_EQ(tool("ID_NewConn").name(), "New Connection");
    EXPECT_EQ(tool("ID_Display").toolTipText(), "Show instrument form");
    EXPECT_EQ(tool("ID_Details").state(), 1);
    EXPECT_EQ(tool("ID_List").group(), "List");
    for (const char* id : {"ID_LargeIcons", "ID_Connect", "ID_Sched", "ID_Font"})
        EXPECT_FALSE(tool(id).icon().isNull()) << id;

    // The menu bar.
    QMenuBar* menus = window->SSActiveToolBars1().menuBar("ToolBar2");
    ASSERT_NE(menus, nullptr);
    EXPECT_EQ(captionsOf(menus->actions()), QStringList({"&File", "&Help"}));
    EXPECT_EQ(captionsOf(tool("ID_File").menu()->actions()),
              QStringList({"&New Group", "&Open Group", "&Save Group", "-", "New Connection", "-", "&1", "&2",
                           "&3", "&4", "-", "E&xit"}));
    EXPECT_EQ(captionsOf(tool("ID_Help").menu()->actions()),
              QStringList({"&Show Help", "-", "System &Info", "&About Talvex", "Con&vert Data File"}));

    // The list's columns and widths, the status panel.
    QTreeView* report = window->ListView1().reportView();
    QStringList titles;
    // The report view has four columns: name, model, status and modem status.
    for (int c = 0; c < 4; ++c)
        titles << report->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"Connection Name", "Instrument Type", "Status", "Modem Status"}));
    EXPECT_EQ(report->columnWidth(0), 167);
    EXPECT_EQ(report->columnWidth(1), 100);
    EXPECT_EQ(report->columnWidth(2), 67);
    EXPECT_EQ(report->columnWidth(3), 133);
    EXPECT_EQ(window->ListView1().view(), ListViewMode::Report);
    EXPECT_EQ(window->statusText(), "Not Connected");
    EXPECT_EQ(window->statusPanel()->toolTip(), "Communications Status");
    EXPECT_TRUE(window->Schedule().isActive());
    // The scheduler timer runs from start-up with a 5000 ms period.
    EXPECT_EQ(window->Schedule().interval(), 5000);

    // A few connections: each shown whole with its model's picture, in the report and as
    // large icons.
    const char* models[] = {"5125", "3350", "5120D", "5130", "6630", "6650", "5110"};
    // Only the second connection, the 3350, is Active. The others are Inactive.
    for (int i = 0; i < 7; ++i) {
        ListItem item = addItem(QStringLiteral("Site %1").arg(i + 1), QStringLiteral("key %1").arg(i),
                                models[i], i == 1 ? "Active" : "Inactive");
        item.setIcon(connections::iconIndexForModel(models[i], 1));
        item.setSmallIcon(item.icon());
    }
    // Showing the window and processing events lays the views out, so visualRect gives real
    // positions.
    window->show();
    QCoreApplication::processEvents();
    // The picture of column 0 in a row, rendered at 16 pixels, so pictures of different rows can
    // be compared as images.
    auto picture = [&](int row) {
        return report->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
    };
    for (int i = 0; i < 7; ++i) {
        // A row's rectangle lying inside the viewport means the row is shown whole, not clipped.
        EXPECT_TRUE(report->viewport()->rect().contains(report->visualRect(report->model()->index(i, 0))))
            << i;
        EXPECT_FALSE(picture(i).isNull()) << i;
    }
    EXPECT_NE(picture(0), picture(1)); // a 5125 and a 3350 look different
    press("ID_LargeIcons");
    QCoreApplication::processEvents();
    QListView* icons = window->ListView1().iconView();
    ASSERT_TRUE(icons->isVisible());
    QList<QRect> iconPlaces;
    for (int i = 0; i < 7; ++i) {
        // Each large icon must lie inside the viewport and overlap none of the icons placed before
        // it.
        const QRect at = icons->visualRect(icons->model()->index(i, 0));
        EXPECT_TRUE(icons->viewport()->rect().contains(at)) << i;
        for (const QRect& other : iconPlaces)
            EXPECT_FALSE(at.intersects(other)) << i;
        iconPlaces << at;
    }
}

TEST_F(MainWindowTest, EveryToolReachesItsCommandAndUnknownIdsDoNothing) {
    // Both ID_NewConn and ID_NewConnection lead to the "new" command.
    for (const char* id : {"ID_NewConn", "ID_NewConnection", "ID_EditConnection", "ID_DeleteConnection",
                           "ID_Properties", "ID_Connect", "ID_Disconnect", "ID_Display", "ID_Sched"})
        press(id);
    EXPECT_EQ(commands->calls, QStringList({"new", "new", "edit", "delete", "properties", "connect",
                                            "disconnect", "display", "schedule"}));
    commands->calls.clear();
    // Menu headers and the schedule combo trigger no command.
    for (const char* id : {"ID_File", "ID_Help", "ID_SchedList"})
        press(id);
    // Changing the state of the tool looked up as "id_connect" reaches no command and shows no
    // box.
    window->SSActiveToolBars1().tools("id_connect").setState(1);
    EXPECT_TRUE(commands->calls.isEmpty());
    EXPECT_TRUE(boxes.shown().isEmpty());

    // The scheduler's timer reaches the tick.
    window->Schedule().start(1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return commands->calls.contains("tick"); }, 30000));
}

// Each view tool switches the list to its mode and leaves only its own state at 1. Large icons use
// 48-pixel pictures, and small icons and list use 16-pixel ones.
TEST_F(MainWindowTest, ViewToolsSwitchTheListAndReleaseEachOther) {
    addItem("Site A", "k1", "5125", "Inactive");
    const struct {
        const char* id;
        ListViewMode mode;
        QSize iconSize;
    } cases[] = {{"ID_LargeIcons", ListViewMode::LargeIcons, QSize(48, 48)},
                 {"ID_SmallIcons", ListViewMode::SmallIcons, QSize(16, 16)},
                 {"ID_List", ListViewMode::List, QSize(16, 16)},
                 {"ID_Details", ListViewMode::Report, QSize(16, 16)}};
    for (const auto& c : cases) {
        tool(c.id).action()->trigger(); // as the operator's click
        EXPECT_EQ(window->ListView1().view(), c.mode) << c.id;
        for (const auto& other : cases)
            EXPECT_EQ(tool(other.id).state(), other.mode == c.mode ? 1 : 0) << c.id << " " << other.id;
        // In report mode the icon view is not used, so its picture size is not checked.
        if (c.mode != ListViewMode::Report) {
            EXPECT_EQ(window->ListView1().iconView()->iconSize(), c.iconSize);
        }
    }
}

// Number 2075 is replaced by a fixed restart message, and 32755 shows "Cancel" with an empty
// title. Other numbers, including a database error's, show their own text. The boxes that carry a
// title take the window's current caption, and each box has only OK.
TEST_F(MainWindowTest, ErrorRoutineTellsTheNumbersApart) {
    // A known caption lets the box titles be checked against it.
    window->setWindowTitle(app::groupCaption("Site A"));
    const struct {
        std::function<void()> fail;
        const char* text;
        const char* title;
    } cases[] = {
        {[] { throw connections::CommandError(2075, "line gone"); }, "TAPI Error, please restart Talvex",
         "Talvex     Connection List    Group Site A"},
        {[] { throw connections::CommandError(32755, "dialog"); }, "Cancel", ""},
        {[] { throw connections::CommandError(35602, "Key is not unique in collection"); },
         "Key is not unique in collection", "Talvex     Connection List    Group Site A"},
        {[] { throw platform::DbError(91, "Object variable not set"); }, "Object variable not set",
         "Talvex     Connection List    Group Site A"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        // The recorded connect command throws this case's error when ID_Connect is pressed.
        commands->onConnect = c.fail;
        press("ID_Connect");
        ASSERT_EQ(boxes.shown().size(), 1) << c.text;
        EXPECT_EQ(boxes.shown()[0].text, c.text);
        EXPECT_EQ(boxes.shown()[0].title, c.title);
        EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::OK);
    }
}

TEST_F(MainWindowTest, RenameInPlaceRenamesTheOpenWindowOfTheConnection) {
    addItem("Other", "12-09-2026 17:00:00", "5125", "Inactive");
    ListItem item = addItem("Site A", "12-09-2026 17:07:04", "5125", "Active");
    // Two windows start with the old name; only the one with the item's key is renamed. A
    // widget that is no instrument window is passed over, whatever its properties say.
    struct TaggedWindow : QWidget, windows::DrivableWindow {
        // Only Tag matters here. The other overrides are stubs that let the type be registered as
        // an instrument window.
        explicit TaggedWindow(const QString& key) : key(key) {}
        QString Tag() const override { return key; }
        bool isDownloadIdle() const override { return true; }
        bool pressTool(const QString&) override { return false; }
        bool selectTab(windows::TabControl, int) override { return false; }
        void setSaveFolder(const QString&) override {}
        QString key;
    };
    // The key of an item is what a window's Tag is matched against.
    TaggedWindow stranger("12-09-2026 17:00:00"), instrument("12-09-2026 17:07:04");
    QWidget untyped;
    // A plain widget carrying a matching "Tag" property is skipped, because it is no
    // DrivableWindow.
    untyped.setProperty("Tag", "12-09-2026 17:07:04");
    untyped.setWindowTitle("Site A 5125");
    stranger.setWindowTitle("Site A 5125 Version 1.000");
    instrument.setWindowTitle("Site A 5125 Version 1.000 Serial 00042");
    connections::registerLoadedWindow(&untyped);
    connections::registerLoadedWindow(&stranger);
    connections::registerLoadedWindow(&instrument);

    window->show();
    // Installed before editing, so any Qt warning raised while the editor opens or commits is
    // caught.
    WarningLog warnings;
    window->ListView1().editLabel(item);
    auto* editor = openEditor(window->ListView1().reportView());
    ASSERT_NE(editor, nullptr);
    editor->setText("Roof site");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the edit is committed from the event loop

    EXPECT_EQ(warnings.lines(), QStringList());
    EXPECT_EQ(item.text(), "Roof site");
    // Only the leading old name in the caption is replaced. The rest of the caption is kept.
    EXPECT_EQ(instrument.windowTitle(), "Roof site 5125 Version 1.000 Serial 00042");
    EXPECT_EQ(stranger.windowTitle(), "Site A 5125 Version 1.000");
    EXPECT_EQ(untyped.windowTitle(), "Site A 5125");
    EXPECT_TRUE(app::GroupChanged);
    EXPECT_TRUE(app::ScheduleChanged);

    // A connection without a window: only the flags change; a caption that does not begin
    // with the old name is left alone.
    app::GroupChanged = app::ScheduleChanged = false;
    // After the first rename the old name is "Roof site". This caption does not start with it, so
    // it must stay as it is.
    instrument.setWindowTitle("Unknown instrument");
    window->ListView1().editLabel(item);
    editor = openEditor(window->ListView1().reportView());
    ASSERT_NE(editor, nullptr);
    editor->setText("Roof");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the edit is committed from the event loop
    EXPECT_EQ(instrument.windowTitle(), "Unknown instrument");
    EXPECT_TRUE(app::GroupChanged);

    // An empty or blank name, in either view, keeps the old one and is no rename.
    for (const ListViewMode view : {ListViewMode::Report, ListViewMode::LargeIcons}) {
        window->ListView1().setView(view);
        QWidget* shown = view == ListViewMode::Report
                             ? static_cast<QWidget*>(window->ListView1().reportView())
                             : static_cast<QWidget*>(window->ListView1().iconView());
        for (const char* blank : {"", "   "}) {
            app::GroupChanged = app::ScheduleChanged = false;
            window->ListView1().editLabel(item);
            editor = openEditor(shown);
            ASSERT_NE(editor, nullptr);
            editor->setText(blank);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            // The item keeps "Roof", the name from the previous rename.
            EXPECT_EQ(item.text(), "Roof");
            EXPECT_FALSE(app::GroupChanged);
            EXPECT_FALSE(app::ScheduleChanged);
        }
    }
    EXPECT_EQ(warnings.lines(), QStringList());
}

TEST_F(MainWindowTest, ListItemsKeysSelectionAndRemovedHandles) {
    connections::ConnectionListView& list = window->ListView1();
    // An empty list has no selected item. Once items exist and none is chosen, the first is
    // reported as selected.
    EXPECT_FALSE(list.selectedItem().isValid());
    ListItem first = addItem("A", "k1", "5125", "Inactive");
    ListItem second = addItem("B", "k2", "6650", "Inactive");
    EXPECT_EQ(list.selectedItem(), first); // none chosen: the first
    list.setSelectedItem(second);
    EXPECT_EQ(list.selectedItem(), second);
    EXPECT_EQ(list.findItem("k2"), second);
    // Key lookup is case-sensitive: "K2" does not find "k2".
    EXPECT_FALSE(list.findItem("K2").isValid());

    // A key the list holds is refused, both when adding and when setting it.
    EXPECT_THROW(list.add("C", "k1"), connections::CommandError);
    // The refused add leaves the list at two items.
    EXPECT_EQ(list.count(), 2);
    // An empty key is accepted for a new item.
    ListItem third = list.add("New Connection", QString(), 1, 1);
    try {
        list.setKey(third, "k2");
        ADD_FAILURE() << "a taken key was accepted";
    } catch (const connections::CommandError& e) {
        EXPECT_EQ(e.number(), connections::CommandError::KeyNotUnique);
    }
    // The refused setKey leaves the key empty.
    EXPECT_EQ(third.key(), "");

    // A removed item's handle reads empty and takes writes without effect.
    list.remove(first);
    // After removal the handle is invalid. Writes through it are ignored and reads come back
    // empty.
    EXPECT_FALSE(first.isValid());
    first.setSubItem(connections::StatusColumn, "Inactive");
    EXPECT_EQ(first.subItem(connections::StatusColumn), "");
    // The remaining item moves up to index 0, and its handle keeps working.
    EXPECT_EQ(second.index(), 0);
    second.setIcon(6);
    EXPECT_EQ(second.icon(), 6);
}

TEST_F(MainWindowTest, StatusPanelFlagsAndCaption) {
    window->setStatusText("Attempting to Connect!");
    EXPECT_EQ(window->statusText(), "Attempting to Connect!");
    // One flag per model whose profile names one; the 3315 and 5110 have none.
    for (const char* model : {"5125", "3350", "5130", "6650"}) {
        window->setFirmwareVersionMismatch(model, -1);
        EXPECT_EQ(window->firmwareVersionMismatch(model), -1) << model;
    }
    for (const char* model : {"3315", "5110", "3245", ""}) {
        window->setFirmwareVersionMismatch(model, -1);
        EXPECT_EQ(window->firmwareVersionMismatch(model), 0) << model;
    }
    // Display() clears the stored flags again.
    window->Display();
    EXPECT_EQ(window->firmwareVersionMismatch("5125"), 0);
    EXPECT_EQ(window->firmwareVersionMismatch("3350"), 0);
    EXPECT_EQ(connections::mainWindow(), window.get());
    app::CurrentGroup = "";
    window->showGroupCaption();
    // With an empty group name the caption ends in "Group " with nothing after it.
    EXPECT_EQ(window->windowTitle(), "Talvex     Connection List    Group ");
}

TEST(ModelIcons, SevenPicturesInTwoSizesAndTheModelTable) {
    // Every picture index has a 48-pixel and a 16-pixel form, and no two indexes share an image.
    for (int i = 1; i <= connections::ModelIconCount; ++i) {
        EXPECT_EQ(connections::modelIcon(i, 48).size(), QSize(48, 48));
        EXPECT_EQ(connections::modelIcon(i, 16).size(), QSize(16, 16));
        // Each picture is its own.
        for (int j = 1; j < i; ++j)
            EXPECT_NE(connections::modelIcon(i, 48).toImage(), connections::modelIcon(j, 48).toImage());
    }
    // Indexes 0 and 8 give null pixmaps.
    EXPECT_TRUE(connections::modelIcon(0, 48).isNull());
    EXPECT_TRUE(connections::modelIcon(8, 16).isNull());
    const struct {
        const char* model;
        int index;
    } table[] = {{"5125", 1}, {"3315", 2}, {"3350", 2}, {"5120D", 3}, {"5130", 4},    {"6630", 5},
                 {"6650", 6}, {"6610", 6}, {"5110", 7}, {"3310", 4},  {"5120FRM", 4}, {"5120HUB", 4}};
    for (const auto& row : table)
        EXPECT_EQ(connections::iconIndexForModel(row.model, 4), row.index) << row.model;
}
