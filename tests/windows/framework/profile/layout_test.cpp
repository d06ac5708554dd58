// The window layout of every model against the layout tables: tabs, tool bars, tools,
// timers, key pad, screen and window state.

#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/screen/keypadtable.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace talvex::windows;

namespace {

// The first test compares this list with windowProfiles() as a whole, so it also fixes the order
// the profiles must come in.
const QStringList kModels = {"3310", "3315", "3350", "5120FRM", "5120D", "5120HUB",
                             "5110", "5125", "5130", "6630",    "6610",  "6650"};

// Splits on blanks and drops empty pieces, so an empty text gives an empty list and doubled blanks
// never produce an empty tool id.
QStringList words(const char* text) {
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

// Throws instead of returning a null reference, so a model without a profile fails its test
// through the exception gtest reports, instead of dereferencing null.
const WindowProfile& profileOf(const QString& model) {
    const WindowProfile* profile = windowProfile(model);
    if (!profile)
        throw std::runtime_error("no profile for " + model.toStdString());
    return *profile;
}

// One expected window layout per model. Each field is checked against the model's WindowProfile in
// the tests below.
struct LayoutRow {
    const char* model;
    // Holds only the model's own first caption; mainCaptions() appends the captions all models
    // share.
    const char* mainCaptions; // separated by ";"
    // Indices of the main tabs that start hidden. TabsOfEveryModel also requires that mainInitial
    // is not one of them.
    QList<int> mainHidden;
    int mainInitial;
    // Compared verbatim after joining with ";", so the leading blank in "; Storage Pointers" is
    // part of the expected caption.
    const char* subCaptions;
    QList<int> subHidden;
    int subInitial;
    // Indices into the sub-tab captions. In every row they point at the graph and storage pointer
    // captions.
    int graphTab;
    int storageTab;
    // Only the model's kind tools; withKinds() adds a separator and the shared tail. An empty text
    // means the bar has no kind tools.
    const char* downLoadBar; // tool IDs and "|" separated by blanks
    const char* storageBar;
    // When set, the "Down Load Graph" bar also gets ID_Print, and a "Filter List" bar is inserted
    // before "Storage".
    bool printAndFilterBar; // ID_Print on "Down Load Graph" and a "Filter List" bar
    // Tools the model defines but puts on no bar, in the order toolsOnNoToolBar() must return
    // them. Listing ID_Graph here also removes it from the Down Load bar.
    const char* onNoToolBar;
    // screenPollMs is the Timer2 interval. lineWatch adds a third timer, Timer3.
    int screenPollMs;
    bool lineWatch;
    // The size of the key pad's screen in rows and columns. changeFont is the expected name of the
    // change-font button, which is empty for the graphic screens.
    int rows, cols;
    ScreenType screen;
    const char* changeFont;
};

// The five captions that follow the model's first caption. Together they make six main tabs; the
// 5120 models keep only the first four.
const char* kMainSix = "Registers;Real time Graph;Key Pad;Filter List;Upload Software";
// "|" is a token of its own. ToolBarsOfEveryModel lets it through only as kToolSeparator, since it
// is no defined tool.
const char* kDownLoadTail =
    "ID_Start ID_Continue ID_Abort | ID_Copy ID_Graph ID_Save ID_Load ID_Clear | ID_ErrorList";
// ID_StepBackward comes before ID_StepForward here, although the tool rows define them the other
// way round. Bar order is checked separately from tool definition order.
const char* kStorageTail = "ID_MoveFirst ID_MoveLast ID_StepBackward ID_StepForward ID_Step";

// Joins the model's first caption with the shared five, then cuts the list when needed. For
// example, "Down Load Data" with sixTabs false gives "Down Load Data;Registers;Real time Graph;Key
// Pad".
QString mainCaptions(const char* first, bool sixTabs) {
    QString all = QString::fromLatin1(first) + u';' + QString::fromLatin1(kMainSix);
    QStringList captions = all.split(u';');
    return (sixTabs ? captions : captions.mid(0, 4)).join(u';');
}

// For example, "ID_All ID_FilterData" gives "ID_All ID_FilterData | ID_Start ...". An empty kinds
// text gives the tail alone, without a leading separator.
QString withKinds(const char* kinds, const char* tail) {
    return *kinds ? QString::fromLatin1(kinds) + QStringLiteral(" | ") + QString::fromLatin1(tail)
                  : QString::fromLatin1(tail);
}

// Built once on the first call and shared by the three tests that walk it. It holds one row for
// each of the twelve models, in the kModels order.
const std::vector<LayoutRow>& layoutRows() {
    static const std::vector<LayoutRow> rows = {
        {"3310",
         "Down Load Data",
         {4, 5},
         2,
         "Storage Data;Interval Data;Input Data;Down load Graph; Storage Pointers",
         {1, 2},
         4,
         3,
         4,
         "",
         "",
         false,
         "",
         500,
         true,
         4,
         20,
         ScreenType::Text,
         "Command1"},
        {"3315",
         "Down Load Data",
         {3, 4, 5},
         0,
         "Storage Data;Interval Data;Input Data;Down load Graph; Storage Pointers",
         {1, 2, 3},
         0,
         3,
         4,
         "",
         "",
         false,
         "ID_Graph",
         500,
         true,
         4,
         20,
         ScreenType::Text,
         "Command1"},
        {"3350",
         "Down Load Data",
         {4, 5},
         2,
         "Storage Data;Interval Data;Input Data;Download Graph; Storage Pointers",
         {1, 2},
         0,
         3,
         4,
         "",
         "",
         false,
         "",
         1000,
         false,
         4,
         20,
         ScreenType::Text,
         "Command1"},
        {"5120FRM",
         "Down Load Data",
         {},
         3,
         "Filter Data;Interval Data;Input Data;Down load Graph; Storage Pointers",
         {2},
         0,
         3,
         4,
         "ID_All ID_FilterData ID_IntervalData",
         "ID_All ID_FilterData ID_IntervalData",
         false,
         "ID_InputData",
         1000,
         false,
         8,
         40,
         ScreenType::Text,
         "Command1"},
        {"5120D",
         "Down Load Data",
         {},
         3,
         "Filter Data;Interval Data;Input Data;Download Graph; Storage Pointers",
         {2},
         4,
         3,
         4,
         "ID_All ID_FilterData ID_IntervalData",
         "ID_All ID_FilterData ID_IntervalData",
         false,
         "ID_InputData",
         1000,
         false,
         8,
         40,
         ScreenType::Text,
         "Command1"},
        {"5120HUB",
         "Down Load Data",
         {3},
         0,
         "Filter Data;Interval Data;Input Data;Down load Graph; Storage Pointers",
         {2},
         0,
         3,
         4,
         "ID_All ID_FilterData ID_IntervalData",
         "ID_All ID_FilterData ID_IntervalData",
         false,
         "ID_InputData",
         1000,
         false,
         8,
         40,
         ScreenType::Text,
         "Command1"},
        {"5110",
         "Down load Data",
         {3, 4, 5},
         0,
         "Filter Data;Input Data;Not Used;Down load Graph; Storage Pointers",
         {2},
         0,
         3,
         4,
         "ID_All ID_FilterData ID_InputData",
         "ID_All ID_FilterData ID_InputData",
         true,
         "ID_IntervalData",
         1000,
         false,
         8,
         40,
         ScreenType::Text,
         "Command1"},
        {"5125",
         "Download Data",
         {5},
         0,
         "Filter Data;Interval Data;Input Data;Download Graph; Storage Pointers",
         {},
         0,
         3,
         4,
         "ID_All ID_FilterData ID_IntervalData ID_InputData",
         "ID_All ID_FilterData ID_IntervalData ID_InputData",
         true,
         "",
         1000,
         false,
         8,
         40,
         ScreenType::Text,
         "Command2"},
        {"5130",
         "Download Data",
         {5},
         0,
         "Filter Data;Interval Data;Input Data;Download Graph; Storage Pointers",
         {},
         0,
         3,
         4,
         "ID_All ID_FilterData ID_IntervalData ID_InputData",
         "ID_All ID_FilterData ID_IntervalData ID_InputData",
         true,
         "",
         1000,
         false,
         8,
         40,
         ScreenType::Text,
         "Command2"},
        {"6630",
         "Download Data",
         {4, 5},
         0,
         "Set Point;Carbon Concentration;Calibration Audit;Download Graph;Storage Pointers",
         {},
         0,
         3,
         4,
         "ID_All ID_SetPoint ID_DataScreen ID_Calibration",
         "ID_All ID_SetPoint ID_DataScreen ID_Calibration",
         true,
         "",
         500,
         false,
         8,
         40,
         ScreenType::Text,
         "Command2"},
        {"6610",
         "Down load Data",
         {4, 5},
         0,
         "Cycle Data;Data Logger;Flash Data;System Log;Aqueous Standards;Graph;Storage Pointers;Analyzer "
         "Audit",
         {2, 4, 7},
         0,
         5,
         6,
         "ID_All ID_CycleData ID_DataLogger ID_SystemLog",
         "ID_All ID_CycleData ID_DataLogger",
         true,
         "ID_FlashData ID_AuditData ID_AqueousData",
         1000,
         false,
         8,
         40,
         ScreenType::Graphic,
         ""},
        {"6650",
         "Download Data",
         {4, 5},
         0,
         "Cycle Data;Data Logger;Flash Data;Analyzer Audit;Aqueous Standards;Graph;Storage Pointers",
         {},
         0,
         5,
         6,
         "ID_All ID_CycleData ID_DataLogger ID_FlashData ID_AuditData ID_AqueousData",
         "ID_All ID_CycleData ID_DataLogger ID_FlashData ID_AuditData ID_AqueousData",
         true,
         "ID_CREATE_UI_FROM_PRC",
         1000,
         false,
         8,
         40,
         ScreenType::Graphic,
         ""},
    };
    return rows;
}

// Profile lookup is an exact match. "5120", a prefix of three models, and "3310 " with a trailing
// blank both return null, so there is neither prefix matching nor trimming.
TEST(WindowLayout, EveryModelHasOneProfileAndNoOtherModelHasOne) {
    QStringList models;
    for (const WindowProfile& profile : windowProfiles())
        models << profile.model;
    EXPECT_EQ(models, kModels);
    EXPECT_EQ(windowProfile("5120"), nullptr);
    EXPECT_EQ(windowProfile("3310 "), nullptr);
}

TEST(WindowLayout, TabsOfEveryModel) {
    for (const LayoutRow& row : layoutRows()) {
        SCOPED_TRACE(row.model);
        const WindowLayout& layout = profileOf(row.model).layout;
        // Only the models whose name starts with "5120" have four main tabs; all others have six.
        const bool sixTabs = !QString::fromLatin1(row.model).startsWith(QLatin1String("5120"));
        EXPECT_EQ(layout.mainTabs.captions.join(u';'), mainCaptions(row.mainCaptions, sixTabs));
        EXPECT_EQ(layout.mainTabs.hidden, row.mainHidden);
        EXPECT_EQ(layout.mainTabs.initial, row.mainInitial);
        EXPECT_FALSE(layout.mainTabs.hidden.contains(layout.mainTabs.initial)) << "opens on a hidden tab";
        EXPECT_EQ(layout.subTabs.captions.join(u';'), QString::fromLatin1(row.subCaptions));
        EXPECT_EQ(layout.subTabs.hidden, row.subHidden);
        EXPECT_EQ(layout.subTabs.initial, row.subInitial);
        EXPECT_EQ(layout.graphSubTab, row.graphTab);
        EXPECT_EQ(layout.storageSubTab, row.storageTab);
    }
}

// The bars must appear in exactly this order. "Filter List" exists only for rows with
// printAndFilterBar, and always sits just before "Storage".
TEST(WindowLayout, ToolBarsOfEveryModelInTheirToolOrder) {
    for (const LayoutRow& row : layoutRows()) {
        SCOPED_TRACE(row.model);
        const WindowProfile& profile = profileOf(row.model);
        QStringList names;
        for (const ToolBarLayout& bar : profile.toolBars)
            names << bar.name;
        QStringList expectedNames = {"Down Load", "Registers", "Down Load Graph", "Active Graph", "Blank"};
        if (row.printAndFilterBar)
            expectedNames << "Filter List";
        expectedNames << "Storage";
        EXPECT_EQ(names, expectedNames);

        QString downLoad = withKinds(row.downLoadBar, kDownLoadTail);
        // Removes the token together with its leading blank, so the split below gets no empty
        // item. For 3315 the bar becomes "ID_Start ... ID_Copy ID_Save ...".
        if (QString::fromLatin1(row.onNoToolBar).contains(QLatin1String("ID_Graph")))
            downLoad.replace(QLatin1String(" ID_Graph"), QString());
        // Splits on single blanks, so the expected text must not contain doubled blanks, or the
        // list would gain empty ids.
        EXPECT_EQ(findToolBar(profile, "Down Load")->items, downLoad.split(u' '));
        EXPECT_EQ(findToolBar(profile, "Registers")->items,
                  words("ID_UpdateRegisters ID_RSelectAll ID_RSave ID_ErrorList"));
        // The two variants differ only by ID_Print, placed after ID_DLShowTime.
        EXPECT_EQ(findToolBar(profile, "Down Load Graph")->items,
                  words(row.printAndFilterBar
                            ? "ID_DLClear | ID_DLZoomX-Y ID_DLZoomX ID_DLZoomY ID_DLPan ID_DLUndoZoom "
                              "ID_DLShowAll ID_DLShowTime ID_Print ID_DLXDivisions ID_DLYDivisions "
                              "ID_ErrorList"
                            : "ID_DLClear | ID_DLZoomX-Y ID_DLZoomX ID_DLZoomY ID_DLPan ID_DLUndoZoom "
                              "ID_DLShowAll ID_DLShowTime ID_DLXDivisions ID_DLYDivisions "
                              "ID_ErrorList"));
        EXPECT_EQ(findToolBar(profile, "Active Graph")->items,
                  words("ID_AGClear | ID_AGZoomX-Y ID_AGZoomX ID_AGZoomY ID_AGPan ID_AGUndoZoom ID_AGShowAll "
                        "ID_AGShowTime ID_AGXDivisions ID_AGYDivisions ID_ErrorList"));
        // The Blank bar carries nothing but the message list.
        EXPECT_EQ(findToolBar(profile, "Blank")->items, words("ID_ErrorList"));
        if (row.printAndFilterBar)
            EXPECT_EQ(
                findToolBar(profile, "Filter List")->items,
                words(
                    "ID_FilterRetrieve ID_FilterSend | ID_FilterSave ID_FilterLoad | ID_16/32 ID_ErrorList"));
        else
            EXPECT_EQ(findToolBar(profile, "Filter List"), nullptr);
        // The storage bar is the one bar without the message list.
        EXPECT_EQ(findToolBar(profile, "Storage")->items,
                  withKinds(row.storageBar, kStorageTail).split(u' '));

        // An empty onNoToolBar gives an empty list, so a model must not leave any defined tool off
        // its bars unless that tool is listed here.
        EXPECT_EQ(toolsOnNoToolBar(profile), words(row.onNoToolBar));
        // Every bar item must be either the separator or a tool that the same profile defines.
        for (const ToolBarLayout& bar : profile.toolBars) {
            for (const QString& id : bar.items)
                EXPECT_TRUE(id == kToolSeparator || findTool(profile, id))
                    << qPrintable(bar.name + ": " + id);
        }
    }
}

// One expected tool definition. Its position in toolRows() is also its position in every profile
// that has it.
struct ToolRow {
    const char* id;
    const char* caption;
    const char* tip;
    ToolType type;
    // The model names are separated by blanks and matched as whole words.
    const char* windows; // empty: every window
};

// Short aliases keep the tool rows on one line each.
constexpr auto B = ToolType::Button;
constexpr auto S = ToolType::StateButton;
constexpr auto C = ToolType::Combo;
// kKindWindows lists the models with the filter, interval and input kind tools. kFilterWindows
// lists the models with the filter list tools and ID_Print.
const char* kKindWindows = "5120FRM 5120D 5120HUB 5110 5125 5130";
const char* kFilterWindows = "5110 5125 5130 6630 6610 6650";

// Captions and tips are compared exactly, including trailing blanks such as the one in "Down load
// all selected data ".
const std::vector<ToolRow>& toolRows() {
    static const std::vector<ToolRow> rows = {
        {"ID_Start", "Start", "Down load all selected data ", B, ""},
        {"ID_Continue", "Continue", "Download selected data from storage pointer", B, ""},
        {"ID_Abort", "Abort", "Abort down load now in progress", B, ""},
        {"ID_Copy", "Copy", "Copy selected information to the clipboard", B, ""},
        {"ID_Graph", "Graph", "Send selected data to graph", B, ""},
        {"ID_Save", "Save", "Save all displayed data to a file", B, ""},
        {"ID_Load", "Load", "Load data from a file", B, ""},
        {"ID_Clear", "Clear", "Clear all data from displayed grid", B, ""},
        {"ID_ErrorList", "Error List", "Message list", C, ""},
        {"ID_UpdateRegisters", "Update Registers", "Read selected register values from the instrument", B,
         ""},
        {"ID_RSelectAll", "RSelectAll", "Select all registers", B, ""},
        {"ID_RSave", "RSave", "Save register data to a file", B, ""},
        {"ID_DLClear", "DLClear", "Clear graph", B, ""},
        {"ID_DLZoomX-Y", "DLZoom X-Y", "Enable X-Y zoom", S, ""},
        {"ID_DLZoomX", "ZoomX", "Enable X zoom", S, ""},
        {"ID_DLZoomY", "DLZoomY", "Enable Y zoom", S, ""},
        {"ID_DLPan", "DLPan", "Enable panning", S, ""},
        {"ID_DLUndoZoom", "DLUndoZoom", "Undo last zoom", B, ""},
        {"ID_DLShowAll", "DLShowAll", "Show all plots", B, ""},
        {"ID_DLShowTime", "DLShowTime", "Toggle X axis display between date - date/time", B, ""},
        {"ID_DLXDivisions", "DLXDivisions", "Change number of X divisions", C, ""},
        {"ID_DLYDivisions", "DLYDivisions", "Change number of Y divisions", C, ""},
        {"ID_AGClear", "AGClear", "Clear all data from graph", B, ""},
        {"ID_AGZoomX-Y", "AGZoomX-Y", "Enable X-Y zoom", S, ""},
        {"ID_AGZoomX", "AGZoomX", "Enable X axis zoom", S, ""},
        {"ID_AGZoomY", "AGZoomY", "Enable Y zoom", S, ""},
        {"ID_AGPan", "AGPan", "Enable panning of graph", S, ""},
        {"ID_AGUndoZoom", "AGUndoZoom", "Undo last zoom", B, ""},
        {"ID_AGShowAll", "AGShowAll", "Show all plots", B, ""},
        {"ID_AGShowTime", "AGShowTime", "Toggle X axis display between time and date-time", B, ""},
        {"ID_AGXDivisions", "AGXDivisions", "Set X scale divisions", C, ""},
        {"ID_AGYDivisions", "AGYDivisions", "Set Y scale divisions", C, ""},
        {"ID_MoveFirst", "Move First", "Move storage pointer to first record", B, ""},
        {"ID_MoveLast", "Move Last", "Move storage pointer to last record", B, ""},
        {"ID_StepForward", "Step Forward", "Step forward one record", B, ""},
        {"ID_StepBackward", "Step Backward", "Step backward one record", B, ""},
        {"ID_Step", "Step", "Change record step", C, ""},
        {"ID_All", "All", "Select all data", S, "5120FRM 5120D 5120HUB 5110 5125 5130 6630 6610 6650"},
        {"ID_FilterData", "FilterData", "Select filter data", S, kKindWindows},
        {"ID_IntervalData", "IntervalData", "Select interval data", S, kKindWindows},
        {"ID_InputData", "InputData", "Select input data", S, kKindWindows},
        {"ID_SetPoint", "SetPoint", "Setpoint information", S, "6630"},
        {"ID_DataScreen", "DataScreen", "Data Screen ", S, "6630"},
        {"ID_Calibration", "Calibration", "Calibration data", S, "6630"},
        {"ID_CycleData", "CycleData", "Select cycle data", S, "6610 6650"},
        {"ID_DataLogger", "Data Logger", "Select data logger", S, "6610 6650"},
        {"ID_FlashData", "FlashData", "Select flash data", S, "6610 6650"},
        {"ID_AuditData", "Audit Data", "Select Analyzer Audit Data", S, "6610 6650"},
        {"ID_AqueousData", "AqueousData", "Select aqueous data", S, "6610 6650"},
        {"ID_SystemLog", "System Log", "Select system log", S, "6610"},
        {"ID_FilterRetrieve", "FilterRetrieve", "Retrieve filter list from instrument", B, kFilterWindows},
        {"ID_FilterSend", "FilterSend", "Send filter list to equipment", B, kFilterWindows},
        {"ID_FilterSave", "FilterSave", "Save filter list to file", B, kFilterWindows},
        {"ID_FilterLoad", "Filter Load", "Load filter list from file", B, kFilterWindows},
        {"ID_16/32", "16/32", "16 or 32 filter system", S, kFilterWindows},
        {"ID_Print", "Print", "Print graph", B, kFilterWindows},
        {"ID_CREATE_UI_FROM_PRC", "Tool1", "", B, "6650"},
    };
    return rows;
}

// For each model, this keeps the rows whose model list is empty or names the model, and checks
// each of those tools. The ids it collects must then equal profile.tools in the same order, so an
// extra or reordered tool also fails.
TEST(WindowLayout, EveryToolOfEveryModelWithCaptionTipAndKind) {
    for (const QString& model : kModels) {
        SCOPED_TRACE(model.toStdString());
        const WindowProfile& profile = profileOf(model);
        QStringList expectedIds;
        for (const ToolRow& row : toolRows()) {
            // Matches whole words, so the model "5120D" is not taken as a match for some other
            // 5120 name.
            if (*row.windows && !words(row.windows).contains(model))
                continue;
            expectedIds << row.id;
            const ToolDefinition* tool = findTool(profile, row.id);
            // A fatal assertion returns from the test body, so a missing tool also skips every
            // later model.
            ASSERT_NE(tool, nullptr) << row.id;
            EXPECT_EQ(tool->caption, row.caption) << row.id;
            // The only tip that differs by model is ID_All in 6630.
            const QString tip = model == "6630" && tool->id == "ID_All" ? "Down load all data" : row.tip;
            EXPECT_EQ(tool->toolTip, tip) << row.id;
            EXPECT_EQ(tool->type, row.type) << row.id;
        }
        QStringList ids;
        for (const ToolDefinition& tool : profile.tools)
            ids << tool.id;
        EXPECT_EQ(ids, expectedIds);
    }
}

TEST(WindowLayout, ExclusiveGroupsAreTheZoomAndPanToolsOfEachGraph) {
    const QSet<QString> downloadGraph = {"ID_DLZoomX-Y", "ID_DLZoomX", "ID_DLZoomY", "ID_DLPan"};
    const QSet<QString> activeGraph = {"ID_AGZoomX-Y", "ID_AGZoomX", "ID_AGZoomY", "ID_AGPan"};
    for (const WindowProfile& profile : windowProfiles()) {
        SCOPED_TRACE(profile.model.toStdString());
        QHash<QString, QSet<QString>> groups;
        for (const ToolDefinition& tool : profile.tools) {
            if (!tool.exclusiveGroup.isEmpty())
                groups[tool.exclusiveGroup].insert(tool.id);
        }
        // ID_All stays out of the download graph's group in the 6630 too: a zoom click must
        // not release it.
        ASSERT_EQ(groups.size(), 2);
        // Comparing the groups as sets makes both the group names and the order of members
        // irrelevant.
        QList<QSet<QString>> sets = groups.values();
        EXPECT_TRUE(sets.contains(downloadGraph));
        EXPECT_TRUE(sets.contains(activeGraph));
    }
}

// Every graph-division combo offers 5, 10, 15 and 20, starts at "5" and is 40 wide. ID_Step offers
// five step sizes plus a final empty item and starts at "1".
TEST(WindowLayout, CombosStateAtCreationAndShortcut) {
    const QStringList divisions = {"5", "10", "15", "20"};
    for (const WindowProfile& profile : windowProfiles()) {
        SCOPED_TRACE(profile.model.toStdString());
        for (const char* id : {"ID_DLXDivisions", "ID_DLYDivisions", "ID_AGXDivisions", "ID_AGYDivisions"}) {
            EXPECT_EQ(findTool(profile, id)->comboItems, divisions) << id;
            EXPECT_EQ(findTool(profile, id)->comboText, "5") << id;
            EXPECT_EQ(findTool(profile, id)->comboWidth, 40) << id;
        }
        const ToolDefinition* step = findTool(profile, "ID_Step");
        EXPECT_EQ(step->comboItems, QStringList({"1", "5", "10", "100", "1000", ""}));
        EXPECT_EQ(step->comboText, "1");
        const ToolDefinition* list = findTool(profile, "ID_ErrorList");
        EXPECT_TRUE(list->comboItems.isEmpty());
        for (const ToolDefinition& tool : profile.tools)
            EXPECT_LE(tool.comboWidth, list->comboWidth) << "the message list is the widest tool";

        for (const ToolDefinition& tool : profile.tools) {
            // At creation, every tool except ID_Abort is enabled, only ID_All starts pressed, and
            // only ID_CREATE_UI_FROM_PRC has a shortcut, F5.
            EXPECT_EQ(tool.enabledAtCreation, tool.id != "ID_Abort") << qPrintable(tool.id);
            EXPECT_EQ(tool.downAtCreation, tool.id == "ID_All") << qPrintable(tool.id);
            EXPECT_EQ(tool.shortcut, tool.id == "ID_CREATE_UI_FROM_PRC" ? "F5" : "") << qPrintable(tool.id);
        }
    }
}

TEST(WindowLayout, TimersKeyPadAndScreen) {
    for (const LayoutRow& row : layoutRows()) {
        SCOPED_TRACE(row.model);
        const WindowLayout& layout = profileOf(row.model).layout;
        QList<TimerSpec> timers = layout.timers;
        // The count is checked fatally first, so timers[2] is indexed only when a third timer
        // exists.
        ASSERT_EQ(timers.size(), row.lineWatch ? 3 : 2);
        EXPECT_EQ(timers[0].name, "Timer1");
        // Timer1 runs at 1000 ms in every model and starts disabled. Only Timer2's interval
        // varies, taken from screenPollMs.
        EXPECT_EQ(timers[0].intervalMs, 1000);
        EXPECT_FALSE(timers[0].enabledAtCreation);
        EXPECT_EQ(timers[1].name, "Timer2");
        EXPECT_EQ(timers[1].intervalMs, row.screenPollMs);
        EXPECT_FALSE(timers[1].enabledAtCreation);
        if (row.lineWatch) {
            EXPECT_EQ(timers[2].name, "Timer3");
            EXPECT_EQ(timers[2].intervalMs, 2000);
            EXPECT_TRUE(timers[2].enabledAtCreation); // watches the line from creation on
        }
        EXPECT_EQ(layout.keyPad.screenRows, row.rows);
        EXPECT_EQ(layout.keyPad.screenCols, row.cols);
        EXPECT_EQ(layout.keyPad.screenType, row.screen);
        EXPECT_EQ(layout.keyPad.changeFontButton, row.changeFont);
    }
}

// buttons is the key count, and first and last are the indices of the first and last key. For
// 5120D, 23 keys spanning indices 1 to 24 means one index inside that range has no key.
TEST(WindowLayout, KeyPadButtonsStatusBarAndFilterGrid) {
    struct Row {
        const char* model;
        int buttons, first, last;
        const char* status;
        const char* label;
        bool statusOnStorage, refresh, filterGrid, placesEditors;
        QStringList yesNo;
    };
    const QStringList yesNo = {"Yes", "No"};
    const std::vector<Row> rows = {
        {"3310", 45, 0, 44, "Filename", "Label3", false, false, false, false, {}},
        {"3350", 45, 0, 44, "Filename", "Label3(1)", false, false, false, false, {}},
        {"5120D", 23, 1, 24, "Filename", "Label2", false, false, false, false, {}},
        {"5120HUB", 23, 1, 24, "Filename", "Label2", true, false, false, false, {}},
        {"5110", 0, -1, -1, "", "", false, false, false, false, {}},
        {"5125", 25, 0, 24, "PRC Filename", "Label2(1)", false, false, true, true, yesNo},
        {"5130", 25, 0, 24, "PRC Filename", "Label2", false, false, true, true, {}},
        {"6630", 25, 0, 24, "PRC Filename", "Label2", false, false, true, true, yesNo},
        {"6610", 31, 0, 30, "PRC Filename", "Label2(1)", false, true, true, false, yesNo},
        {"6650", 31, 0, 30, "PRC Filename", "Label2(1)", false, false, true, false, yesNo},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        const WindowLayout& layout = profileOf(row.model).layout;
        // The keys come from the shared KeypadTable for the layout's keypad kind, not from the
        // layout itself.
        const QList<KeypadKey>& buttons = KeypadTable::forKind(layout.keyPad.keypad).keys();
        ASSERT_EQ(buttons.size(), row.buttons);
        // first() and last() need a non-empty list. For 5110 there are no keys, so its -1 values
        // are never compared.
        if (row.buttons) {
            EXPECT_EQ(buttons.first().index, row.first);
            EXPECT_EQ(buttons.last().index, row.last);
        }
        EXPECT_EQ(layout.keyPad.statusBarText, row.status);
        EXPECT_EQ(layout.keyPad.prcFileLabel, row.label);
        EXPECT_EQ(layout.keyPad.statusOnStorageTab, row.statusOnStorage);
        EXPECT_EQ(layout.keyPad.refreshButton, row.refresh);
        EXPECT_EQ(layout.filterGrid.present, row.filterGrid);
        EXPECT_EQ(layout.filterGrid.placesEditors, row.placesEditors);
        EXPECT_EQ(layout.filterGrid.yesNoItems, row.yesNo);
    }
    // The 5120 key pads skip index 7.
    EXPECT_FALSE(KeypadTable::forKind(profileOf("5120FRM").layout.keyPad.keypad).code(7));
}

// gridSubTabs maps each grid index to the sub-tab it stands on. For 6610, grid 5 stands on sub-tab
// 7.
TEST(WindowLayout, GridsAndStorageLines) {
    struct Row {
        const char* model;
        QList<int> gridSubTabs;
        QList<int> visibleRecData;
        QList<int> hiddenRecData;
    };
    const std::vector<Row> rows = {
        {"3310", {0}, {0}, {}},
        {"5120FRM", {0, 1}, {1, 2}, {}},
        {"5110", {0, 1, 2}, {0, 1}, {}},
        {"5125", {0, 1, 2}, {0, 1, 2}, {}},
        {"6630", {0, 1, 2}, {0, 2, 4}, {}},
        {"6610", {0, 1, 2, 3, 4, 7}, {0, 1}, {2, 3, 4, 5}},
        {"6650", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        const WindowProfile& profile = profileOf(row.model);
        EXPECT_EQ(profile.layout.gridSubTabs, row.gridSubTabs);
        QList<int> visible, hidden;
        // Collects each kind's recData into visible or hidden, in the order of profile.kinds. For
        // 6610 that gives 0 and 1 visible and 2 to 5 hidden.
        for (const RecordKind& kind : profile.kinds) {
            if (kind.recData >= 0)
                (kind.recDataVisible ? visible : hidden) << kind.recData;
            // A kind's grid stands on the kind's own sub-tab.
            if (kind.grid >= 0) {
                EXPECT_EQ(profile.layout.gridSubTabs.value(kind.grid), kind.subTab) << kind.k;
            }
            // A kind's caption must equal the sub-tab caption at its subTab index, character for
            // character.
            EXPECT_EQ(profile.layout.subTabs.captions.value(kind.subTab), kind.caption) << kind.k;
        }
        EXPECT_EQ(visible, row.visibleRecData);
        EXPECT_EQ(hidden, row.hiddenRecData);
    }
}

// Fourteen state members exist in every model. Six more depend on the model: FontChanged,
// ReconnectCount, FirmwareVersion, OwnPrcName, PrcHeaders1060 and ScreenTick. The table also fixes
// the initial PrcVersion and serial texts, the number of kinds in the header table and the type of
// GraphX.
TEST(WindowState, MembersAndInitialValuesPerModel) {
    struct Row {
        const char* model;
        bool fontChanged, reconnect, firmware, ownPrc, prc1060, screenTick;
        const char* prcVersion;
        const char* serial;
        int headerKinds;
        StateType graphX;
    };
    const auto D = StateType::DateArray;
    const std::vector<Row> rows = {
        {"3310", true, true, true, false, false, true, "0.000", "00000", 3, D},
        {"3315", true, true, true, false, false, true, "0.000", "00000", 3, D},
        {"3350", false, false, true, false, false, true, "0.000", "00000", 3, D},
        {"5120FRM", true, false, true, false, false, true, "0.000", "0000", 3, D},
        {"5120D", true, false, true, false, false, true, "0.000", "0000", 3, D},
        {"5120HUB", true, false, true, false, false, false, "0.000", "0000", 3, D},
        {"5110", true, false, false, false, true, true, "??????", "", 3, D},
        {"5125", true, false, true, false, false, true, "0.000", "0000", 3, D},
        {"5130", true, false, true, false, false, true, "0.000", "0000", 3, D},
        {"6630", true, false, true, false, false, true, "0.000", "0000", 3, D},
        {"6610", false, false, false, true, false, true, "0.000", "0000", 5, StateType::TextArray},
        {"6650", false, false, false, true, false, true, "0.000", "0000", 5, D},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        const WindowProfile& profile = profileOf(row.model);
        // Checks only that the member is present; its type and initial value are checked
        // separately below.
        auto has = [&](const char* name) { return findStateMember(profile, name) != nullptr; };
        for (const char* name : {"DisplayOnly", "DownloadIdle", "DisplayFailed", "ConnectionItem", "KeyQueue",
                                 "PrcVersion", "InstrumentSerial", "PrcHeaders", "GraphX", "GraphY",
                                 "DownloadGraphRange", "ActiveGraphRange", "LastSaveFolder", "PlotIndex"})
            EXPECT_TRUE(has(name)) << name;
        EXPECT_EQ(has("FontChanged"), row.fontChanged);
        EXPECT_EQ(has("ReconnectCount"), row.reconnect);
        EXPECT_EQ(has("FirmwareVersion"), row.firmware);
        EXPECT_EQ(has("OwnPrcName"), row.ownPrc);
        EXPECT_EQ(has("PrcHeaders1060"), row.prc1060);
        EXPECT_EQ(has("ScreenTick"), row.screenTick);
        EXPECT_EQ(findStateMember(profile, "PrcVersion")->initial.toString(), row.prcVersion);
        EXPECT_EQ(findStateMember(profile, "InstrumentSerial")->initial.toString(), row.serial);
        EXPECT_EQ(findStateMember(profile, "PrcHeaders")->tableKinds, row.headerKinds);
        // The header table has 101 columns in every model; only its number of kinds differs, 3 or
        // 5.
        EXPECT_EQ(findStateMember(profile, "PrcHeaders")->tableColumns, 101);
        EXPECT_EQ(findStateMember(profile, "GraphX")->type, row.graphX);
        EXPECT_EQ(findStateMember(profile, "DownloadIdle")->initial, QVariant(true));
        EXPECT_EQ(findStateMember(profile, "DisplayOnly")->initial, QVariant(false));
        // GraphY has no initial value, so it starts as a null QVariant.
        EXPECT_TRUE(findStateMember(profile, "GraphY")->initial.isNull()) << "unallocated";
    }
}

} // namespace
