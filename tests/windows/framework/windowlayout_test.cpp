// Every model's window as the factory builds it: its tabs, tool bars, tools, timers and
// screen, checked against the design's tables written out here (not read from the profile).
#include "windows/framework/windowfactory.h"

#include "app/models/modelprofile.h"
#include "platform/grid/recordgrid.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/vqsondex.h"
#include "windows/framework/profile/windowprofile.h"

#include <QAction>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>

using namespace talvex;
using namespace talvex::windows;

namespace {

// The captions in tab order, the indexes of the hidden tabs in ascending order (expectTabs
// collects them that way, so each list here must be sorted), and the index current once the window
// is shown.
struct Tabs {
    QStringList captions;
    QList<int> hidden;
    int opening;
};

// A row for one model. Two fields steer checks beyond their own: filterList also decides whether
// gFilter exists (except for 5110), and keys == 45 decides whether the keypad mode label exists.
struct Expected {
    const char* model;
    Tabs main;
    Tabs sub;
    QStringList downLoadKinds; // kind tools at the head of "Down Load"
    QStringList storageKinds;  // at the head of "Storage"
    QStringList onNoBar;
    bool filterList; // "Filter List" bar, ID_Print and the filter tools
    int screenPollMs;
    bool lineWatch; // Timer3
    int rows, cols; // the text screen; 0: a graphic screen
    const char* changeFont;
    int keys;  // keypad buttons
    int grids; // record grids G1
};

// Keeps the first count captions. For example, mainTabs("Down Load Data", 4) gives Down Load Data,
// Registers, Real time Graph and Key Pad, dropping Filter List and Upload Software. A count above
// six returns all six.
QStringList mainTabs(const char* first, int count = 6) {
    QStringList all = {QString::fromLatin1(first), "Registers", "Real time Graph", "Key Pad", "Filter List",
                       "Upload Software"};
    return all.mid(0, count);
}

// The lists differ only in "Down load Graph" against "Download Graph". Captions are compared
// exactly, so that spelling and the leading blank both count.
const QStringList kMass = {"Storage Data", "Interval Data", "Input Data", "Down load Graph",
                           " Storage Pointers"};
const QStringList kMass3350 = {"Storage Data", "Interval Data", "Input Data", "Download Graph",
                               " Storage Pointers"};
// The samplers' caption begins with a blank.
const QStringList k5120 = {"Filter Data", "Interval Data", "Input Data", "Down load Graph",
                           " Storage Pointers"};
const QStringList k5120D = {"Filter Data", "Interval Data", "Input Data", "Download Graph",
                            " Storage Pointers"};
const QStringList kSequential = {"Filter Data", "Interval Data", "Input Data", "Download Graph",
                                 " Storage Pointers"};
// The kind tools that open the Down Load and Storage bars. withSeparator puts a separator after
// them.
const QStringList k5120Kinds = {"ID_All", "ID_FilterData", "ID_IntervalData"};
const QStringList kSequentialKinds = {"ID_All", "ID_FilterData", "ID_IntervalData", "ID_InputData"};
const QStringList k6650Kinds = {"ID_All",       "ID_CycleData", "ID_DataLogger",
                                "ID_FlashData", "ID_AuditData", "ID_AqueousData"};

// One row per model: main and sub tabs, kind tools, tools on no bar, the Filter List bar,
// Timer2, Timer3, screen rows and columns (0: graphic), "Change Font", keys, grids.
// clang-format off
const Expected kModels[] = {
    {"3310", {mainTabs("Down Load Data"), {4, 5}, 2}, {kMass, {1, 2}, 4}, {}, {}, {},
     false, 500, true, 4, 20, "Command1", 45, 1},
    {"3315", {mainTabs("Down Load Data"), {3, 4, 5}, 0}, {kMass, {1, 2, 3}, 0}, {}, {}, {"ID_Graph"},
     false, 500, true, 4, 20, "Command1", 45, 1},
    {"3350", {mainTabs("Down Load Data"), {4, 5}, 2}, {kMass3350, {1, 2}, 0}, {}, {}, {},
     false, 1000, false, 4, 20, "Command1", 45, 1},
    {"5120FRM", {mainTabs("Down Load Data", 4), {}, 3}, {k5120, {2}, 0}, k5120Kinds, k5120Kinds, {"ID_InputData"},
     false, 1000, false, 8, 40, "Command1", 23, 2},
    {"5120D", {mainTabs("Down Load Data", 4), {}, 3}, {k5120D, {2}, 4}, k5120Kinds, k5120Kinds, {"ID_InputData"},
     false, 1000, false, 8, 40, "Command1", 23, 2},
    // Its layout's opening page is the hidden Key Pad tab; it opens on the first instead.
    {"5120HUB", {mainTabs("Down Load Data", 4), {3}, 0}, {k5120, {2}, 0}, k5120Kinds, k5120Kinds, {"ID_InputData"},
     false, 1000, false, 8, 40, "Command1", 23, 2},
    {"5110", {mainTabs("Down load Data"), {3, 4, 5}, 0},
     {{"Filter Data", "Input Data", "Not Used", "Down load Graph", " Storage Pointers"}, {2}, 0},
     {"ID_All", "ID_FilterData", "ID_InputData"}, {"ID_All", "ID_FilterData", "ID_InputData"}, {"ID_IntervalData"},
     true, 1000, false, 8, 40, "Command1", 0, 3},
    {"5125", {mainTabs("Download Data"), {5}, 0}, {kSequential, {}, 0}, kSequentialKinds, kSequentialKinds, {},
     true, 1000, false, 8, 40, "Command2", 25, 3},
    {"5130", {mainTabs("Download Data"), {5}, 0}, {kSequential, {}, 0}, kSequentialKinds, kSequentialKinds, {},
     true, 1000, false, 8, 40, "Command2", 25, 3},
    {"6630", {mainTabs("Download Data"), {4, 5}, 0},
     {{"Set Point", "Carbon Concentration", "Calibration Audit", "Download Graph", "Storage Pointers"}, {}, 0},
     {"ID_All", "ID_SetPoint", "ID_DataScreen", "ID_Calibration"},
     {"ID_All", "ID_SetPoint", "ID_DataScreen", "ID_Calibration"}, {},
     true, 500, false, 8, 40, "Command2", 25, 3},
    {"6610", {mainTabs("Down load Data"), {4, 5}, 0},
     {{"Cycle Data", "Data Logger", "Flash Data", "System Log", "Aqueous Standards", "Graph", "Storage Pointers",
       "Analyzer Audit"}, {2, 4, 7}, 0},
     {"ID_All", "ID_CycleData", "ID_DataLogger", "ID_SystemLog"}, {"ID_All", "ID_CycleData", "ID_DataLogger"},
     {"ID_FlashData", "ID_AuditData", "ID_AqueousData"},
     true, 1000, false, 0, 0, "", 31, 6},
    {"6650", {mainTabs("Download Data"), {4, 5}, 0},
     {{"Cycle Data", "Data Logger", "Flash Data", "Analyzer Audit", "Aqueous Standards", "Graph",
       "Storage Pointers"}, {}, 0},
     k6650Kinds, k6650Kinds, {"ID_CREATE_UI_FROM_PRC"},
     true, 1000, false, 0, 0, "", 31, 5},
};
// clang-format on

QStringList withSeparator(const QStringList& kinds) {
    // An empty list gets no separator, so a model without kind tools starts its Down Load bar at
    // ID_Start. k5120Kinds becomes four items, the last one "|".
    return kinds.isEmpty() ? kinds : kinds + QStringList{"|"};
}

// The bar's items as it shows them: tool IDs, "|" for a separator.
QStringList barItems(platform::ToolBarHost& host, const QString& name) {
    // Each action is mapped back to a tool ID by searching every tool of the host. If several
    // tools match, the last match wins, and an action with no match stays "<unknown>". A missing
    // bar yields the single item "<no bar>", so the comparison fails visibly instead of
    // dereferencing null.
    QStringList items;
    QToolBar* bar = host.toolBar(name);
    if (!bar)
        return {"<no bar>"};
    for (QAction* action : bar->actions()) {
        if (action->isSeparator()) {
            items << "|";
            continue;
        }
        QString id = "<unknown>";
        for (platform::Tool* tool : host.allTools()) {
            // A combo tool sits on the bar as a widget action, so the action is not the tool's
            // own. widgetForAction recovers the widget, which is then matched against the tool's
            // combo widgets.
            if (tool->action() == action || tool->comboWidgets().contains(bar->widgetForAction(action)))
                id = tool->id();
        }
        items << id;
    }
    return items;
}

// The ASSERT returns from this helper only, so the calling loop goes on to the remaining checks
// for the same model.
void expectTabs(QTabWidget* tabs, const Tabs& expected) {
    ASSERT_NE(tabs, nullptr);
    QStringList captions;
    QList<int> hidden;
    for (int i = 0; i < tabs->count(); ++i) {
        captions << tabs->tabText(i);
        // Tab visibility is read after the window is shown, and hidden indexes are gathered in
        // index order.
        if (!tabs->isTabVisible(i))
            hidden << i;
    }
    EXPECT_EQ(captions, expected.captions);
    EXPECT_EQ(hidden, expected.hidden);
    // 5120HUB's row expects index 0 here, although its layout names the hidden Key Pad tab as the
    // opening page.
    EXPECT_EQ(tabs->currentIndex(), expected.opening);
}

} // namespace

// Each model builds its own window, checks it, and drops it at the end of its iteration. The trace
// tags every failure with the model's name.
TEST(WindowLayout, EveryModelsWindowHasTheTabsToolBarsTimersAndScreenOfItsModel) {
    for (const Expected& e : kModels) {
        const QString model = QString::fromLatin1(e.model);
        SCOPED_TRACE(e.model);
        // The window is built from the model name alone. unique_ptr destroys it before the next
        // model is built.
        std::unique_ptr<InstrumentWindow> window(createInstrumentWindow(model));
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->profile(), nullptr);
        window->show(); // laid out as the operator sees it

        expectTabs(window->SSTab1(), e.main);
        expectTabs(window->SSTab2(), e.sub);

        platform::ToolBarHost& host = *window->ATB1();
        // The bar order is fixed. Filter List appears between Blank and Storage only when the row
        // sets filterList.
        QStringList bars = {"Down Load", "Registers", "Down Load Graph", "Active Graph", "Blank"};
        if (e.filterList)
            bars << "Filter List";
        bars << "Storage";
        EXPECT_EQ(host.barNames(), bars);

        // The Down Load bar is the kind tools and their separator, followed by the fixed run of
        // tools. A model with no kind tools starts directly at ID_Start.
        QStringList downLoad =
            withSeparator(e.downLoadKinds) + QStringList{"ID_Start", "ID_Continue", "ID_Abort",    "|",
                                                         "ID_Copy",  "ID_Graph",    "ID_Save",     "ID_Load",
                                                         "ID_Clear", "|",           "ID_ErrorList"};
        // In the 3315 row ID_Graph is on no bar, so it is taken out here; its existence as a tool
        // is still checked further down.
        if (e.onNoBar.contains("ID_Graph"))
            downLoad.removeAll("ID_Graph");
        EXPECT_EQ(barItems(host, "Down Load"), downLoad);
        EXPECT_EQ(barItems(host, "Registers"),
                  (QStringList{"ID_UpdateRegisters", "ID_RSelectAll", "ID_RSave", "ID_ErrorList"}));
        QStringList graph = {"ID_DLClear",   "|",        "ID_DLZoomX-Y",  "ID_DLZoomX",
                             "ID_DLZoomY",   "ID_DLPan", "ID_DLUndoZoom", "ID_DLShowAll",
                             "ID_DLShowTime"};
        // ID_Print goes between ID_DLShowTime and the division combos only for Filter List models.
        if (e.filterList)
            graph << "ID_Print";
        graph << "ID_DLXDivisions"
              << "ID_DLYDivisions"
              << "ID_ErrorList";
        EXPECT_EQ(barItems(host, "Down Load Graph"), graph);
        EXPECT_EQ(barItems(host, "Active Graph"),
                  (QStringList{"ID_AGClear", "|", "ID_AGZoomX-Y", "ID_AGZoomX", "ID_AGZoomY", "ID_AGPan",
                               "ID_AGUndoZoom", "ID_AGShowAll", "ID_AGShowTime", "ID_AGXDivisions",
                               "ID_AGYDivisions", "ID_ErrorList"}));
        EXPECT_EQ(barItems(host, "Blank"), QStringList{"ID_ErrorList"});
        if (e.filterList) {
            EXPECT_EQ(barItems(host, "Filter List"),
                      (QStringList{"ID_FilterRetrieve", "ID_FilterSend", "|", "ID_FilterSave",
                                   "ID_FilterLoad", "|", "ID_16/32", "ID_ErrorList"}));
        }
        // Storage holds the kind tools and then the record navigation. Unlike the other bars, it
        // ends without ID_ErrorList.
        EXPECT_EQ(
            barItems(host, "Storage"),
            withSeparator(e.storageKinds) +
                QStringList({"ID_MoveFirst", "ID_MoveLast", "ID_StepBackward", "ID_StepForward", "ID_Step"}));

        // The tools on no bar exist all the same.
        EXPECT_EQ(toolsOnNoToolBar(*window->profile()), e.onNoBar);
        // Every tool listed as on no bar must still resolve through the host.
        for (const QString& id : e.onNoBar)
            EXPECT_NE(host.tool(id), nullptr) << id.toStdString();
        // One bar shows at a time: the one of the pages on show.
        int shown = 0;
        // After show, exactly one bar of all the bars the host names is visible.
        for (const QString& bar : host.barNames())
            shown += host.barVisible(bar) ? 1 : 0;
        EXPECT_EQ(shown, 1);

        ASSERT_NE(window->Timer1(), nullptr);
        ASSERT_NE(window->Timer2(), nullptr);
        // Timer1 is 1000 ms in every row, while Timer2 follows the row's poll period. Neither
        // timer is running at creation.
        EXPECT_EQ(window->Timer1()->interval(), 1000);
        EXPECT_EQ(window->Timer2()->interval(), e.screenPollMs);
        EXPECT_FALSE(window->Timer1()->isActive());
        EXPECT_FALSE(window->Timer2()->isActive());
        // Timer3 exists exactly where lineWatch is set, which is the 3310 and 3315 rows only.
        EXPECT_EQ(window->Timer3() != nullptr, e.lineWatch);
        if (window->Timer3()) {
            EXPECT_EQ(window->Timer3()->interval(), 2000);
            EXPECT_TRUE(window->Timer3()->isActive()); // the line watch runs from creation on
        }

        // The screen: Rows by Cols characters of its font, plus half a character across.
        sondex::VQSondex& screen = *window->VQSondex1();
        // The width uses the fractional advance of 'W', while the height uses the integer line
        // spacing. For example, with w = 8 and cols = 20 the width is ceil(160 + 4) = 164, and
        // with a line spacing of 16 and rows = 4 the height is 64.
        if (e.rows) {
            EXPECT_EQ(screen.ScreenType(), 0);
            const QFontMetricsF metrics(screen.font());
            const double w = metrics.horizontalAdvance(QLatin1Char('W'));
            EXPECT_EQ(screen.size(),
                      QSize(qCeil(e.cols * w + w / 2), e.rows * QFontMetrics(screen.font()).lineSpacing()));
        } else {
            EXPECT_EQ(screen.ScreenType(), 1);
        }
        // The screen is placed on main tab 3, the Key Pad page. Visibility is judged relative to
        // that page, not the whole window.
        EXPECT_TRUE(screen.isVisibleTo(window->SSTab1()->widget(3)));

        const WindowControls& c = window->controls();
        // A missing changeFont compares as an empty string, which matches the "" given for the
        // graphic-screen rows 6610 and 6650.
        EXPECT_EQ(c.changeFont ? c.changeFont->objectName() : QString(), QString::fromLatin1(e.changeFont));
        int keys = 0;
        // Command7 may hold null slots, and only the buttons actually built are counted. The 5110
        // row expects none.
        for (QPushButton* key : c.Command7)
            keys += key ? 1 : 0;
        EXPECT_EQ(keys, e.keys);
        // Only the keypads with Shift and CTRL modes have the label that names the mode.
        EXPECT_EQ(c.keypadModeLabel != nullptr, e.keys == 45);
        // When the label exists, it is named Label2, starts empty, and lives on the Key Pad page.
        if (c.keypadModeLabel) {
            EXPECT_EQ(c.keypadModeLabel->objectName(), "Label2");
            EXPECT_TRUE(c.keypadModeLabel->text().isEmpty());
            EXPECT_TRUE(c.keypadModeLabel->isVisibleTo(window->SSTab1()->widget(3)));
        }
        EXPECT_EQ(c.G1.size(), e.grids);
        // Each grid must be findable by the object name "G1(g)" and must be the same pointer held
        // at that index, for example G1(0) and G1(1) for a two-grid model.
        for (int g = 0; g < c.G1.size(); ++g)
            EXPECT_EQ(window->findChild<platform::RecordGrid*>(QStringLiteral("G1(%1)").arg(g)), c.G1[g]);
        EXPECT_NE(c.Grid1, nullptr);
        EXPECT_NE(c.List1, nullptr);
        EXPECT_NE(c.List4, nullptr);
        EXPECT_NE(c.CWGraph1, nullptr);
        EXPECT_NE(c.CWGraph2, nullptr);
        // 5110 has the Filter List bar but no gFilter; every other Filter List model has one.
        EXPECT_EQ(c.gFilter != nullptr, e.filterList && QLatin1String(e.model) != "5110");
    }
}

// The tools every window shares: kinds, groups, combo lists, their state at creation.
TEST(WindowLayout, ToolsHaveTheirKindsGroupsAndListsAtCreation) {
    const QStringList divisions = {"5", "10", "15", "20"};
    // This test walks the registered profiles, not the table above, so it covers whatever models
    // are registered.
    for (const app::ModelProfile& registered : app::modelProfiles()) {
        SCOPED_TRACE(registered.model.data());
        std::unique_ptr<InstrumentWindow> window(createInstrumentWindow(registered));
        platform::ToolBarHost& host = *window->ATB1();
        const WindowProfile& profile = *window->profile();
        // The counts must be equal, so the host holds no tool beyond those the profile defines.
        EXPECT_EQ(host.allTools().size(), profile.tools.size());
        for (const ToolDefinition& definition : profile.tools) {
            platform::Tool* tool = host.tool(definition.id);
            ASSERT_NE(tool, nullptr) << definition.id.toStdString();
            EXPECT_EQ(tool->name(), definition.caption);
            EXPECT_EQ(tool->toolTipText(), definition.toolTip);
            EXPECT_EQ(tool->group(), definition.exclusiveGroup);
        }
        // All four division combos list 5, 10, 15 and 20 and show 5 at creation.
        for (const char* id : {"ID_DLXDivisions", "ID_DLYDivisions", "ID_AGXDivisions", "ID_AGYDivisions"}) {
            platform::Tool& combo = host.tools(id);
            QStringList items;
            for (int i = 0; i < combo.listCount(); ++i)
                items << combo.listItem(i);
            EXPECT_EQ(items, divisions) << id;
            EXPECT_EQ(combo.text(), "5") << id;
        }
        // ID_Step holds six entries with an empty last one, shows "1", and accepts typed text. The
        // division combos do not accept typed text.
        platform::Tool& step = host.tools("ID_Step");
        EXPECT_EQ(step.listCount(), 6);
        EXPECT_EQ(step.listItem(5), "");
        EXPECT_EQ(step.text(), "1");
        EXPECT_TRUE(step.editable()); // a step may be typed
        EXPECT_FALSE(host.tools("ID_DLXDivisions").editable());
        EXPECT_EQ(host.tools("ID_ErrorList").listCount(), 0);
        // The error list is empty at creation and is 275 wide.
        EXPECT_EQ(host.tools("ID_ErrorList").comboWidth(), 275);
        EXPECT_FALSE(host.tools("ID_Abort").enabled());
        // host.tool returns null for an absent ID, so this block runs only for models that have
        // the ID_All kind tool. host.tools returns a reference and is used only for IDs every
        // window has.
        if (platform::Tool* all = host.tool("ID_All")) {
            EXPECT_EQ(all->state(), 1);
            // A zoom of the download graph releases the other zoom tools, never ID_All.
            host.tools("ID_DLZoomX-Y").setState(1);
            host.tools("ID_DLPan").setState(1);
            EXPECT_EQ(host.tools("ID_DLZoomX-Y").state(), 0);
            EXPECT_EQ(host.tools("ID_DLPan").state(), 1);
            EXPECT_EQ(all->state(), 1);
        }
    }
}
