// The twelve window profiles. Every per-model value of the instrument windows' layout,
// tools, record kinds and window state stands in the rows below; the assembly after them
// is the same for every model.

#include "windows/framework/profile/windowprofile.h"

#include "protocol/replywords.h"

#include <array>
#include <utility>

namespace talvex::windows {

namespace {

using Ids = QStringList;

// ---------------------------------------------------------------------------------------
// Tools

const QStringList kDivisionItems = {QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"),
                                    QStringLiteral("20")};

// Builds a plain button tool from Latin-1 texts, with every other field left at its ToolDefinition
// default; stateButton and combo start from this result before setting their own type and fields.
ToolDefinition button(const char* id, const char* caption, const char* tip, const char* category) {
    ToolDefinition tool;
    tool.id = QString::fromLatin1(id);
    tool.caption = QString::fromLatin1(caption);
    tool.toolTip = QString::fromLatin1(tip);
    tool.category = QString::fromLatin1(category);
    return tool;
}

// The group defaults to an empty text, which is how every kind tool and ID_All are made, so they
// toggle on their own; only the zoom and pan tools pass one of the two group names below.
ToolDefinition stateButton(const char* id, const char* caption, const char* tip, const char* category,
                           const char* group = "") {
    ToolDefinition tool = button(id, caption, tip, category);
    tool.type = ToolType::StateButton;
    tool.exclusiveGroup = QString::fromLatin1(group);
    return tool;
}

// The items and initial text are taken by value and moved in; the width passes through unchanged:
// 275 for the message list, 40 for the division combos and 0 for ID_Step.
ToolDefinition combo(const char* id, const char* caption, const char* tip, const char* category,
                     QStringList items, QString text, int width) {
    ToolDefinition tool = button(id, caption, tip, category);
    tool.type = ToolType::Combo;
    tool.comboItems = std::move(items);
    tool.comboText = std::move(text);
    tool.comboWidth = width;
    return tool;
}

// The zoom and pan tools of each graph release one another.
constexpr const char* kDownloadGraphGroup = "Download";
constexpr const char* kActiveGraphGroup = "Active Graph";

// The tools every window has, in the order they are created.
QList<ToolDefinition> commonTools() {
    // Abort, Step and the divisions text are prepared before the list so their extra fields can be
    // set; the list below fixes the creation order, and toolsOf puts these tools ahead of every
    // further tool.
    ToolDefinition abort = button("ID_Abort", "Abort", "Abort down load now in progress", "Down Load");
    abort.enabledAtCreation = false; // only a running download can be aborted
    // The operator may type a step of his own; the storage tools trim it and send only a
    // whole number, or nothing at all as the empty entry does.
    ToolDefinition step = combo("ID_Step", "Step", "Change record step", "Storage",
                                {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("10"),
                                 QStringLiteral("100"), QStringLiteral("1000"), QString()},
                                QStringLiteral("1"), 0);
    // Without this flag the operator could only pick one of the six items; the initial text "1" is
    // the first of them.
    step.comboEditable = true;
    // One text serves as the initial value of all four division combos; it is the first entry of
    // kDivisionItems.
    const QString divisions = QStringLiteral("5");
    // Changing the order here changes the creation order of the common tools in every window at
    // once, since all twelve profiles start from this list.
    return {
        button("ID_Start", "Start", "Down load all selected data ", "Down Load"),
        button("ID_Continue", "Continue", "Download selected data from storage pointer", "Down Load"),
        abort,
        button("ID_Copy", "Copy", "Copy selected information to the clipboard", "Down Load"),
        button("ID_Graph", "Graph", "Send selected data to graph", "Down Load"),
        button("ID_Save", "Save", "Save all displayed data to a file", "Down Load"),
        button("ID_Load", "Load", "Load data from a file", "Down Load"),
        button("ID_Clear", "Clear", "Clear all data from displayed grid", "Down Load"),
        combo("ID_ErrorList", "Error List", "Message list", "General", {}, QString(), 275),
        button("ID_UpdateRegisters", "Update Registers", "Read selected register values from the instrument",
               "Registers"),
        button("ID_RSelectAll", "RSelectAll", "Select all registers", "Registers"),
        button("ID_RSave", "RSave", "Save register data to a file", "Registers"),
        button("ID_DLClear", "DLClear", "Clear graph", "Down Load Graph"),
        stateButton("ID_DLZoomX-Y", "DLZoom X-Y", "Enable X-Y zoom", "Down Load Graph", kDownloadGraphGroup),
        stateButton("ID_DLZoomX", "ZoomX", "Enable X zoom", "Down Load Graph", kDownloadGraphGroup),
        stateButton("ID_DLZoomY", "DLZoomY", "Enable Y zoom", "Down Load Graph", kDownloadGraphGroup),
        stateButton("ID_DLPan", "DLPan", "Enable panning", "Down Load Graph", kDownloadGraphGroup),
        button("ID_DLUndoZoom", "DLUndoZoom", "Undo last zoom", "Down Load Graph"),
        button("ID_DLShowAll", "DLShowAll", "Show all plots", "Down Load Graph"),
        button("ID_DLShowTime", "DLShowTime", "Toggle X axis display between date - date/time",
               "Down Load Graph"),
        combo("ID_DLXDivisions", "DLXDivisions", "Change number of X divisions", "Down Load Graph",
              kDivisionItems, divisions, 40),
        combo("ID_DLYDivisions", "DLYDivisions", "Change number of Y divisions", "Down Load Graph",
              kDivisionItems, divisions, 40),
        button("ID_AGClear", "AGClear", "Clear all data from graph", "Active Graph"),
        stateButton("ID_AGZoomX-Y", "AGZoomX-Y", "Enable X-Y zoom", "Active Graph", kActiveGraphGroup),
        stateButton("ID_AGZoomX", "AGZoomX", "Enable X axis zoom", "Active Graph", kActiveGraphGroup),
        stateButton("ID_AGZoomY", "AGZoomY", "Enable Y zoom", "Active Graph", kActiveGraphGroup),
        stateButton("ID_AGPan", "AGPan", "Enable panning of graph", "Active Graph", kActiveGraphGroup),
        button("ID_AGUndoZoom", "AGUndoZoom", "Undo last zoom", "Active Graph"),
        button("ID_AGShowAll", "AGShowAll", "Show all plots", "Active Graph"),
        button("ID_AGShowTime", "AGShowTime", "Toggle X axis display between time and date-time",
               "Active Graph"),
        combo("ID_AGXDivisions", "AGXDivisions", "Set X scale divisions", "Active Graph", kDivisionItems,
              divisions, 40),
        combo("ID_AGYDivisions", "AGYDivisions", "Set Y scale divisions", "Active Graph", kDivisionItems,
              divisions, 40),
        button("ID_MoveFirst", "Move First", "Move storage pointer to first record", "Storage"),
        button("ID_MoveLast", "Move Last", "Move storage pointer to last record", "Storage"),
        button("ID_StepForward", "Step Forward", "Step forward one record", "Storage"),
        button("ID_StepBackward", "Step Backward", "Step backward one record", "Storage"),
        step,
    };
}

// The tools only some windows have, in the order they are created. Each kind tool and
// ID_All toggles on its own, so any combination of kinds can be selected; ID_All is kept
// out of the zoom and pan group everywhere (inside it a zoom click released it and the
// next download fetched nothing).
QList<ToolDefinition> furtherTools() {
    ToolDefinition all = stateButton("ID_All", "All", "Select all data", "Down Load");
    // A new window therefore starts with All pressed, before any single kind tool is touched.
    all.downAtCreation = true;
    // Its caption Tool1 and empty tip stand as given; only rows naming ID_CREATE_UI_FROM_PRC
    // create it, and among the twelve rows that is the 6650 alone.
    ToolDefinition createUi = button("ID_CREATE_UI_FROM_PRC", "Tool1", "", "General");
    createUi.shortcut = QStringLiteral("F5"); // on no tool bar: the key is the way to it
    // toolsOf walks this list and keeps the tools a row names, so creation order always follows
    // this list; a row's furtherTools is only tested for membership and its own order never
    // matters.
    return {
        all,
        stateButton("ID_FilterData", "FilterData", "Select filter data", "Down Load"),
        stateButton("ID_IntervalData", "IntervalData", "Select interval data", "Down Load"),
        stateButton("ID_InputData", "InputData", "Select input data", "Down Load"),
        stateButton("ID_SetPoint", "SetPoint", "Setpoint information", "Down Load"),
        stateButton("ID_DataScreen", "DataScreen", "Data Screen ", "Down Load"),
        stateButton("ID_Calibration", "Calibration", "Calibration data", "Down Load"),
        stateButton("ID_CycleData", "CycleData", "Select cycle data", "Down Load"),
        stateButton("ID_DataLogger", "Data Logger", "Select data logger", "Down Load"),
        stateButton("ID_FlashData", "FlashData", "Select flash data", "Down Load"),
        stateButton("ID_AuditData", "Audit Data", "Select Analyzer Audit Data", "Down Load"),
        stateButton("ID_AqueousData", "AqueousData", "Select aqueous data", "Down Load"),
        stateButton("ID_SystemLog", "System Log", "Select system log", "Down Load"),
        button("ID_FilterRetrieve", "FilterRetrieve", "Retrieve filter list from instrument", "Filter List"),
        button("ID_FilterSend", "FilterSend", "Send filter list to equipment", "Filter List"),
        button("ID_FilterSave", "FilterSave", "Save filter list to file", "Filter List"),
        button("ID_FilterLoad", "Filter Load", "Load filter list from file", "Filter List"),
        stateButton("ID_16/32", "16/32", "16 or 32 filter system", "Filter List"),
        button("ID_Print", "Print", "Print graph", "Down Load Graph"),
        createUi,
    };
}

// The six filter-list tools that rows add together; ID_Print is among them, so each row with these
// tools also gets Print on its download graph bar, which toolBarsOf tests for separately.
const Ids kFilterTools = {"ID_FilterRetrieve", "ID_FilterSend", "ID_FilterSave",
                          "ID_FilterLoad",     "ID_16/32",      "ID_Print"};

// The tools RunTool names in every window; ID_DLXDivisions and ID_DLYDivisions do nothing
// there (their combos act through their own events).
const Ids kCommonDispatch = {"ID_Start",       "ID_Continue",    "ID_Abort",        "ID_Save",
                             "ID_Load",        "ID_Clear",       "ID_Copy",         "ID_MoveFirst",
                             "ID_MoveLast",    "ID_StepForward", "ID_StepBackward", "ID_UpdateRegisters",
                             "ID_RSelectAll",  "ID_RSave",       "ID_Graph",        "ID_DLClear",
                             "ID_AGClear",     "ID_DLShowAll",   "ID_AGShowAll",    "ID_DLShowTime",
                             "ID_AGShowTime",  "ID_DLUndoZoom",  "ID_AGUndoZoom",   "ID_DLZoomX",
                             "ID_AGZoomX",     "ID_DLZoomX-Y",   "ID_AGZoomX-Y",    "ID_DLZoomY",
                             "ID_AGZoomY",     "ID_DLPan",       "ID_AGPan",        "ID_DLXDivisions",
                             "ID_DLYDivisions"};

// ---------------------------------------------------------------------------------------
// Record kinds

// A kind that is downloaded, saved and loaded: sub-tab, grid and PrcHeaders row are k.
RecordKind savedKind(int k, const char* caption, const char* tool, int recData, std::optional<int> store,
                     char letter, const char* titleLine, const char* saveTitle) {
    // For k = 1 and letter 'I': sub-tab, grid and PrcHeaders row are all 1, the data file tag is "
    // I D" and the load tag " I"; the store value is passed apart because the rows number their
    // stores by different rules.
    RecordKind kind;
    kind.k = k;
    kind.caption = QString::fromLatin1(caption);
    kind.kindTool = QString::fromLatin1(tool);
    kind.subTab = k;
    kind.grid = k;
    kind.recData = recData;
    kind.storageKindValue = store;
    kind.dataFileLetter = QChar::fromLatin1(letter);
    kind.dataFileTag = QStringLiteral(" %1 D").arg(QChar::fromLatin1(letter));
    kind.loadTag = QStringLiteral(" %1").arg(QChar::fromLatin1(letter));
    kind.titleLine = QString::fromLatin1(titleLine);
    kind.saveTitle = QString::fromLatin1(saveTitle);
    kind.prcHeadersRow = k;
    return kind;
}

// A kind a data file can be loaded into but that no other operation reaches.
RecordKind loadOnlyKind(int k, const char* caption, int subTab, int grid, int recData, char loadLetter,
                        const char* titleLine, int prcHeadersRow) {
    // Unlike savedKind it sets no kind tool, store value, file letter, data file tag or save
    // title, and the caller gives sub-tab, grid and PrcHeaders row separately; its recData is
    // marked not visible.
    RecordKind kind;
    kind.k = k;
    kind.caption = QString::fromLatin1(caption);
    kind.subTab = subTab;
    kind.grid = grid;
    kind.recData = recData;
    kind.recDataVisible = false;
    kind.loadTag = QStringLiteral(" %1").arg(QChar::fromLatin1(loadLetter));
    kind.titleLine = QString::fromLatin1(titleLine);
    kind.prcHeadersRow = prcHeadersRow;
    kind.loadOnly = true;
    return kind;
}

// Takes the kind by value and returns the changed copy, so it can wrap a builder call inline; the
// 6610 System Log, a saved kind, goes through it.
RecordKind hiddenLine(RecordKind kind) {
    kind.recDataVisible = false;
    return kind;
}

// Only kind 0, with no kind tool and no store value; the mass monitor rows pair it with
// StorageKindRule::None and kMassMonitorCoverage, which name kind 0 alone.
QList<RecordKind> massMonitorKinds() {
    // The headings come from the download.
    return {savedKind(0, "Storage Data", "", 0, std::nullopt, 'S', "Storage Data", "Save Storage data")};
}

// Kinds 0 and 1 take store values 1 and 2, which is k + 1 as the 5120 rows'
// StorageKindRule::KPlusOne gives, and their recData is one above k as well; Input Data, kind 2,
// is load-only on sub-tab 2 with grid and recData -1.
QList<RecordKind> sampler5120Kinds() {
    RecordKind input = loadOnlyKind(2, "Input Data", 2, -1, -1, 'P', "Input Data", 2);
    return {
        savedKind(0, "Filter Data", "ID_FilterData", 1, 1, 'F', "Filter Data", "Save filter data"),
        savedKind(1, "Interval Data", "ID_IntervalData", 2, 2, 'I', "Interval Data", "Save interval data"),
        input};
}

// Store value and recData equal k here, matching the 5110 row's StorageKindRule::K; Input Data is
// kind 1 with letter P, the letter the 5120 uses for its load-only input kind.
QList<RecordKind> sampler5110Kinds() {
    return {savedKind(0, "Filter Data", "ID_FilterData", 0, 0, 'F', "Filter Data", "Save filter data"),
            savedKind(1, "Input Data", "ID_InputData", 1, 1, 'P', "Input Data", "Save input data")};
}

// The three kinds of the 5125 and 5130, each with store value, recData, sub-tab and grid equal to
// k.
QList<RecordKind> sequentialSamplerKinds() {
    return {
        savedKind(0, "Filter Data", "ID_FilterData", 0, 0, 'F', "Filter Data", "Save filter data"),
        savedKind(1, "Interval Data", "ID_IntervalData", 1, 1, 'I', "Interval Data", "Save interval data"),
        savedKind(2, "Input Data", "ID_InputData", 2, 2, 'P', "Input Data", "Save input data")};
}

// The store values 0, 2 and 4 are twice k, matching the 6630's StorageKindRule::TwiceK, and
// recData follows them; title lines and save titles keep the sampler texts, so Set Point data
// carries the title line "Filter Data" and Calibration Audit "Input Data".
QList<RecordKind> carbonMonitorKinds() {
    return {savedKind(0, "Set Point", "ID_SetPoint", 0, 0, 'S', "Filter Data", "Save filter data"),
            savedKind(1, "Carbon Concentration", "ID_DataScreen", 2, 2, 'C', "Interval Data",
                      "Save interval data"),
            savedKind(2, "Calibration Audit", "ID_Calibration", 4, 4, 'A', "Input Data", "Save input data")};
}

// Shared by the 6610 and 6650 lists, where it must stand first: its k, sub-tab, grid and store
// value are all 0, and sub-tab 0 is Cycle Data in both layouts.
RecordKind cycleDataKind() {
    return savedKind(0, "Cycle Data", "ID_CycleData", 0, 0, 'C', "Cycle Data", "Save cycle data");
}

// Fixed at k = 1, the Data Logger sub-tab of both continuous layouts, so it must be the second
// entry of their lists.
RecordKind dataLoggerKind() {
    return savedKind(1, "Data Logger", "ID_DataLogger", 1, 1, 'L', "Data Logger", "Save data logger");
}

// A kind of the form whose files the window refuses: its grid stands on a hidden sub-tab
// no download, save or PRC section fills.
RecordKind refusedKind(RecordKind kind) {
    // Only the load tag and title line are cleared; caption, sub-tab, grid and PrcHeaders row
    // stay, so the kind keeps its place in the layout while neither text that names it in a data
    // file remains.
    kind.loadTag.clear();
    kind.titleLine.clear();
    return kind;
}

// The refused kinds are Flash Data, Aqueous Standards and Analyzer Audit, whose sub-tabs 2, 4 and
// 7 are exactly the 6610 row's subHidden; System Log is downloaded and saved through ID_SystemLog
// with its recData hidden.
QList<RecordKind> continuous6610Kinds() {
    return {
        cycleDataKind(), dataLoggerKind(),
        refusedKind(loadOnlyKind(2, "Flash Data", 2, 2, 2, 'F', "Flash Data", 2)),
        hiddenLine(savedKind(3, "System Log", "ID_SystemLog", 3, 3, 'S', "System Log", "Save system log")),
        refusedKind(loadOnlyKind(4, "Aqueous Standards", 4, 4, 4, 'Q', "Aqueous Data", 4)),
        // Its grid stands on the last sub-tab and it has no PrcHeaders row.
        refusedKind(loadOnlyKind(5, "Analyzer Audit", 7, 5, 5, 'A', "Audit Data", -1))};
}

// Every 6650 kind is saved, with k, sub-tab, grid, store value and recData all equal, 0 to 4; the
// order matches both its sub-tab captions and the order of the continuousTools kind tools.
QList<RecordKind> continuous6650Kinds() {
    return {
        cycleDataKind(), dataLoggerKind(),
        savedKind(2, "Flash Data", "ID_FlashData", 2, 2, 'F', "Flash Data", "Save flash data"),
        savedKind(3, "Analyzer Audit", "ID_AuditData", 3, 3, 'A', "Audit Data", "Save Audit data"),
        savedKind(4, "Aqueous Standards", "ID_AqueousData", 4, 4, 'Q', "Aqueous Data", "Save Aqueous data")};
}

// ---------------------------------------------------------------------------------------
// The rows

// One model's values; a row states only where the model differs from the defaults here.
struct ModelRow {
    // profileOf derives the data file model text from it by adding a blank, and
    // windowProfile(QString) finds a profile by it.
    const char* model = "";
    const char* refusalText = "";
    // frm5120 is the only row that clears it; the 5120D and 5120HUB, copied from it, set it back
    // to true.
    bool gridlessKindRefused = true;

    // layout
    const char* downloadTabCaption = "";
    // Tabs are taken from the front of kMainTabCaptions: 6 keeps all six, while 4, on the 5120
    // rows, leaves Filter List and Upload Software out entirely rather than hiding them.
    int mainTabCount = 6;
    // Indices of tabs that stay present but hidden; the initial tab is set independently, which is
    // why hub5120 moves its initial tab off its hidden Key Pad.
    QList<int> mainHidden{};
    int mainInitial = 0;
    QStringList subCaptions{};
    QList<int> subHidden{};
    int subInitial = 0;
    // Indices into subCaptions; 3 and 4 fit the five-caption layouts, and the 6610 and 6650 move
    // them to 5 and 6, behind their five kind sub-tabs.
    int graphSubTab = 3;
    int storageSubTab = 4;
    // The sub-tabs that carry a grid; a grid may stand on a sub-tab no kind uses, as on the 5110.
    QList<int> gridSubTabs{};
    KeyPadLayout keyPad{};
    FilterGridLayout filterGrid{};
    // Timer2's interval in milliseconds; layoutOf gives Timer1 a fixed 1000.
    int screenPollMs = 1000;
    bool lineWatchTimer = false;         // Timer3 re-opens a dropped line
    bool closeStatusToFoundItem = false; // closing marks the item found by key, not its own

    // tools
    Ids furtherTools{};          // beyond the common ones, in creation order
    Ids downLoadKinds{};         // kind tools at the head of "Down Load"
    Ids storageKinds{};          // kind tools at the head of "Storage"
    Ids notOnDownLoad{};         // common tools the window leaves off "Down Load"
    const char* allToolTip = ""; // empty: the common tip

    // constants
    IdentityConstants identity{};
    TabPolicy tabs{};
    KindToolPolicy kindTools{};
    // The value -1 stays together with StorageKindRule::None on the mass monitors; every other row
    // sets both a number and a rule.
    int storageKindPrc = -1;
    StorageKindRule storageKindRule = StorageKindRule::None;
    QList<RecordKind> kinds{};
    KindCoverage coverage{};
    HeadingSource headingSource = HeadingSource::PrcHeaders;
    VersionSource lineOneVersion = VersionSource::FirmwareVersion;
    DownloadPolicy download{};
    FailureHandler failureHandler = FailureHandler::Standard;
    // data files and the end of a downloaded kind
    FieldCountHeadings fieldCountHeadings{};
    OlderDataFiles olderDataFiles = OlderDataFiles::ReloadNamedVersion;
    bool titledFilesWithoutNames = false;
    FileNumbering fileNumbering = FileNumbering::AfterSerialAndLetter;
    bool repaintsAfterSave = false;
    KindEndTexts kindEnd{};
    Ids furtherDispatch{};
    Ids gateExempt{};

    // window state
    const char* initialPrcVersion = "0.000";
    const char* initialSerial = "0000";
    // The number of kinds in the PrcHeaders table; the continuous rows use 5, and the 6610's sixth
    // kind, Analyzer Audit, has no PrcHeaders row.
    int prcHeaderKinds = 3;
    bool fontChanged = true; // the window keeps FontChanged
    bool graphXText = false; // the download graph's X values are texts
    bool screenTick = true;  // the screen poll counts its ticks

    // register view and graphs
    GraphPolicies graphs{};
};

// Entry 0 is empty because layoutOf overwrites it with the row's download tab caption, whose
// spelling differs from model to model.
const QStringList kMainTabCaptions = {QString(),
                                      QStringLiteral("Registers"),
                                      QStringLiteral("Real time Graph"),
                                      QStringLiteral("Key Pad"),
                                      QStringLiteral("Filter List"),
                                      QStringLiteral("Upload Software")};

// The label is the only difference between the 3310 ("Label3") and the 3350 ("Label3(1)"); the
// screen is 4 rows of 20 columns.
KeyPadLayout massMonitorKeyPad(const char* label) {
    KeyPadLayout pad;
    pad.changeFontButton = QStringLiteral("Command1");
    pad.statusBarText = QStringLiteral("Filename");
    pad.prcFileLabel = QString::fromLatin1(label);
    pad.modeLabel = QStringLiteral("Label2"); // Shift and CTRL
    pad.screenRows = 4;
    pad.screenCols = 20;
    pad.pollVariant = ScreenPollVariant::A;
    pad.keypad = KeypadKind::MassMonitor;
    return pad;
}

// Shared by the three 5120 rows; only 5120HUB passes true, and it then changes the poll variant
// itself.
KeyPadLayout sampler5120KeyPad(bool statusOnStorageTab) {
    KeyPadLayout pad;
    pad.changeFontButton = QStringLiteral("Command1");
    pad.statusBarText = QStringLiteral("Filename");
    pad.prcFileLabel = QStringLiteral("Label2");
    pad.statusOnStorageTab = statusOnStorageTab; // its Key Pad tab is hidden
    pad.pollVariant = ScreenPollVariant::B;
    pad.keypad = KeypadKind::Table3;
    pad.beepOnKey = true;
    return pad;
}

// Used by the 5110 alone: no keypad kind and no status text, only the font button and poll variant
// D.
KeyPadLayout noKeyPad() {
    KeyPadLayout pad;
    pad.changeFontButton = QStringLiteral("Command1"); // on its hidden Key Pad tab
    pad.pollVariant = ScreenPollVariant::D;
    return pad;
}

// The keypad of the 5125, 5130 and 6630, which differ only in label and poll variant; its font
// button is Command2, where the mass monitor, 5120 and 5110 layouts use Command1 and the
// continuous ones set none.
KeyPadLayout genericKeyPad(const char* label, ScreenPollVariant poll) {
    KeyPadLayout pad;
    pad.pollVariant = poll;
    pad.keypad = KeypadKind::Table2;
    pad.changeFontButton = QStringLiteral("Command2");
    pad.statusBarText = QStringLiteral("PRC Filename");
    pad.prcFileLabel = QString::fromLatin1(label);
    return pad;
}

// The 6610 passes true for a refresh button and the 6650 false; both get the graphic screen type
// and no font button.
KeyPadLayout continuousKeyPad(bool refreshButton, ScreenPollVariant poll) {
    KeyPadLayout pad;
    pad.pollVariant = poll;
    pad.keypad = KeypadKind::Table1;
    pad.refreshButton = refreshButton;
    pad.statusBarText = QStringLiteral("PRC Filename");
    pad.prcFileLabel = QStringLiteral("Label2(1)");
    pad.screenType = ScreenType::Graphic;
    return pad;
}

// The third value is true for Positions and Channels and false for PositionsUnedited, the
// 6610/6650 grid whose editors no click places; the first and last values are true for every grid
// built here.
FilterGridLayout filterGrid(FilterGridKind kind, QStringList yesNoItems) {
    return FilterGridLayout{true, kind, kind != FilterGridKind::PositionsUnedited, std::move(yesNoItems),
                            true};
}

// The Yes/No items of the positions grids; the 5130's channel grid is given an empty list instead.
const QStringList kYesNo = {QStringLiteral("Yes"), QStringLiteral("No")};

// Fills the first four identity values; rows that need later fields (the no-contact text, the
// mismatch caption, the 5110 flags) change the result afterwards.
IdentityConstants identity(const char* pattern, int firmwareRegister, int serialRegister,
                           const char* mismatchFlag) {
    return IdentityConstants{QString::fromLatin1(pattern), firmwareRegister, serialRegister,
                             QString::fromLatin1(mismatchFlag)};
}

// The first value is false for every row built through here; only kMassMonitorCoverage sets it.
// The lists name kinds by k: the 6610 downloads {0, 1, 3} but can load all six.
KindCoverage coverage(QList<int> download, QList<int> save, QList<int> storage, QList<int> load) {
    return KindCoverage{false, std::move(download), std::move(save), std::move(storage), std::move(load)};
}

// Kind 0 in all four lists with the first value true, shared by the three mass monitor rows.
const KindCoverage kMassMonitorCoverage{true, {0}, {0}, {0}, {0}};

// The mass monitors' Storage Pointers caption begins with a blank.
const QStringList kMassMonitorSubTabs = {QStringLiteral("Storage Data"), QStringLiteral("Interval Data"),
                                         QStringLiteral("Input Data"), QStringLiteral("Down load Graph"),
                                         QStringLiteral(" Storage Pointers")};

// Takes the list by value and returns a copy with one caption replaced; the 3350 and 5120D use it
// to turn sub-tab 3's "Down load Graph" into "Download Graph".
QStringList withCaption(QStringList captions, int index, const char* caption) {
    captions[index] = QString::fromLatin1(caption);
    return captions;
}

// The storage sub-tab's caption begins with a blank.
const QStringList kSampler5120SubTabs = {QStringLiteral("Filter Data"), QStringLiteral("Interval Data"),
                                         QStringLiteral("Input Data"), QStringLiteral("Down load Graph"),
                                         QStringLiteral(" Storage Pointers")};

// The 5125 and 5130 sub-tabs; unlike the 5120 list, sub-tab 3 already reads "Download Graph".
const QStringList kSequentialSubTabs = {QStringLiteral("Filter Data"), QStringLiteral("Interval Data"),
                                        QStringLiteral("Input Data"), QStringLiteral("Download Graph"),
                                        QStringLiteral(" Storage Pointers")};

// ID_All comes first, so mid(1) in modelRows leaves the three single kind tools.
const Ids kSamplerKindTools = {"ID_All", "ID_FilterData", "ID_IntervalData", "ID_InputData"};

// Download policies. The mass monitors poll longer (a modem line much longer) before a kind
// counts as read out; the others stop on the store select replies their rows name.
const QString kPortTimedOut = QStringLiteral("Communication Port has timed out");
// Paired with an empty reply text in the 5120 and 5130 stops and with the Error reply word in the
// 6630's; the text ends with a blank.
const QString kCommunicationError = QStringLiteral("Communication Error ");

// Reaches all three mass monitor rows through copying; the 3350 later sets reconnectLimit to 0,
// and no select stops are set.
DownloadPolicy massMonitorDownload() {
    DownloadPolicy policy;
    policy.emptyPollLimit = 3;
    policy.emptyPollLimitModem = 30;
    policy.reconnectLimit = 3;
    policy.rowUpdates = RowUpdates::AfterEachRead;
    return policy;
}

// Sets only the select stops, in the order given, each a reply text with the message to post; the
// 5110, 5125 and 6650 policies change further fields afterwards.
DownloadPolicy kindDownload(QList<SelectStop> stops) {
    DownloadPolicy policy;
    policy.selectStops = std::move(stops);
    return policy;
}

// A designated initialiser may name fields only in declaration order, and the remaining ones are
// assigned after it. A row copied from another inherits every field, so each difference must be
// undone explicitly, as the resets below show.
QList<ModelRow> modelRows() {
    const Ids tools5120 = {"ID_All", "ID_FilterData", "ID_IntervalData"};
    const Ids tools5110 = {"ID_All", "ID_FilterData", "ID_InputData"};
    const Ids carbonTools = {"ID_All", "ID_SetPoint", "ID_DataScreen", "ID_Calibration"};
    const Ids continuousTools = {"ID_All",       "ID_CycleData", "ID_DataLogger",
                                 "ID_FlashData", "ID_AuditData", "ID_AqueousData"};
    // FilterData, IntervalData and InputData; the next two lines drop ID_All from the carbon and
    // continuous lists in the same way.
    const Ids samplerKinds = kSamplerKindTools.mid(1);
    const Ids carbonKinds = carbonTools.mid(1);
    const Ids continuousSingles = continuousTools.mid(1);
    // Unlike continuousSingles it holds ID_SystemLog and puts ID_AqueousData before ID_AuditData,
    // the order of the 6610's kinds k = 0 to 5.
    const Ids continuous6610Singles = {"ID_CycleData", "ID_DataLogger",  "ID_FlashData",
                                       "ID_SystemLog", "ID_AqueousData", "ID_AuditData"};

    // The 3310 opens on main tab 2, Real time Graph, and on sub-tab 4, Storage Pointers; with main
    // tabs 4 and 5 hidden, Download, Registers, Real time Graph and Key Pad remain.
    ModelRow mass3310{
        .model = "3310",
        .refusalText = "Not a 3310 data file ",
        .downloadTabCaption = "Down Load Data",
        .mainHidden = {4, 5},
        .mainInitial = 2,
        .subCaptions = kMassMonitorSubTabs,
        .subHidden = {1, 2},
        .subInitial = 4,
        .gridSubTabs = {0},
        .keyPad = massMonitorKeyPad("Label3"),
        .screenPollMs = 500,
        .lineWatchTimer = true,
        .closeStatusToFoundItem = true,
        .identity = identity("?.???", 64, 63, "FirmwareVersionMismatch_3310"),
        .kinds = massMonitorKinds(),
        .coverage = kMassMonitorCoverage,
        .headingSource = HeadingSource::StorageVariableRegisters,
        .download = massMonitorDownload(),
        .initialSerial = "00000",
        .graphs = {.realTimeYFormat = true},
    };
    // Set after the initialiser; the 3315 and 3350 copies inherit NotRecognised.
    mass3310.olderDataFiles = OlderDataFiles::NotRecognised;
    mass3310.tabs.storageReadResetRegister = 31; // the storage control, before the read

    // Copied from the 3310 and trimmed: hiding main tab 3 takes its Key Pad out of view, hiding
    // sub-tab 3 removes the download graph, and leaving ID_Graph off the Down Load bar matches
    // that.
    ModelRow mass3315 = mass3310;
    mass3315.model = "3315";
    mass3315.refusalText = "Not a 3315 data file ";
    mass3315.mainHidden = {3, 4, 5};
    mass3315.mainInitial = 0;
    mass3315.subHidden = {1, 2, 3};
    mass3315.subInitial = 0;
    mass3315.notOnDownLoad = {"ID_Graph"};
    // Unlike the 3310 it reads registers 2 and 1 and gives no mismatch flag text.
    mass3315.identity = identity("?.???", 2, 1, "");
    mass3315.headingSource = HeadingSource::StoreHeaderLine;
    mass3315.fileNumbering = FileNumbering::AfterFirstCapitalS;
    mass3315.repaintsAfterSave = true;
    mass3315.kindEnd.reportsEmptyStore = true;
    mass3315.download.readFirst = true;
    mass3315.download.emptyFirstReadEnds = true;
    mass3315.graphs.registerReport = RegisterReportLayout::TabAfterCell;
    // The copy carried the 3310's register 31; -1 takes it back.
    mass3315.tabs.storageReadResetRegister = -1;

    // Copied from the 3310, not the 3315, so it keeps the Key Pad tab, main tab 2 as the initial
    // tab, the storage read reset register 31 and NotRecognised older files.
    ModelRow mass3350 = mass3310;
    mass3350.model = "3350";
    mass3350.refusalText = "Not an 3350 data file ";
    mass3350.subCaptions = withCaption(kMassMonitorSubTabs, 3, "Download Graph");
    mass3350.subInitial = 0;
    mass3350.keyPad = massMonitorKeyPad("Label3(1)");
    mass3350.screenPollMs = 1000;
    mass3350.lineWatchTimer = false; // it reports a dropped line instead
    mass3350.identity = identity("*.???", 64, 63, "FirmwareVersionMismatch_3350");
    // With lineWatchTimer off, layoutOf creates no Timer3, stateOf leaves out ReconnectCount and
    // profileOf sets reportsLineDrops.
    mass3350.download.reconnectLimit = 0;
    mass3350.fontChanged = false;
    mass3350.kindEnd.writesReport = false;

    // Prepared ahead of the row because its no-contact log text is a field that identity() does
    // not fill.
    IdentityConstants frmIdentity = identity("?.???", 1, 2, "FirmwareVersionMismatch_5120FRM");
    frmIdentity.noContactLogText = QStringLiteral("Unable to Communicate With Instrument");

    // The 5120FRM has four main tabs and opens on tab 3, Key Pad; its store PRC is 38 with rule
    // KPlusOne.
    const ModelRow frm5120{
        .model = "5120FRM",
        .refusalText = "Not a 5120 data file ",
        // Its input-data files are closed unread, without a word.
        .gridlessKindRefused = false,
        .downloadTabCaption = "Down Load Data",
        .mainTabCount = 4,
        .mainInitial = 3,
        .subCaptions = kSampler5120SubTabs,
        .subHidden = {2},
        .gridSubTabs = {0, 1},
        .keyPad = sampler5120KeyPad(false),
        .furtherTools = {"ID_All", "ID_FilterData", "ID_IntervalData", "ID_InputData"},
        .downLoadKinds = tools5120,
        .storageKinds = tools5120,
        .identity = frmIdentity,
        // Its sub-tab handler has no test for a failed window.
        .tabs = {.downloadTabIgnoredWhenFailed = false},
        .kindTools = {{"ID_FilterData", "ID_IntervalData", "ID_InputData"},
                      {"ID_FilterData", "ID_IntervalData"}},
        .storageKindPrc = 38,
        .storageKindRule = StorageKindRule::KPlusOne,
        .kinds = sampler5120Kinds(),
        .coverage = coverage({0, 1}, {0, 1}, {0, 1}, {0, 1, 2}),
        .download = kindDownload(
            {{QString(sondex::replywords::TimeOut), QStringLiteral("Communication Port Timed Out ")},
             {QString(), kCommunicationError}}),
        .failureHandler = FailureHandler::Sampler5120,
        .furtherDispatch = {"ID_All", "ID_IntervalData", "ID_FilterData"},
        .graphs = {.dateRule = GraphDateRule::InnerDateTime},
    };

    // The copy carries everything of the 5120FRM; resetting tabs to {} also restores the default
    // downloadTabIgnoredWhenFailed that the 5120FRM turned off.
    ModelRow d5120 = frm5120;
    d5120.model = "5120D";
    d5120.refusalText = "Not a 5120D data file ";
    d5120.gridlessKindRefused = true;
    d5120.furtherDispatch << "ID_InputData"; // a click on it releases ID_All
    d5120.subCaptions = withCaption(kSampler5120SubTabs, 3, "Download Graph");
    d5120.subInitial = 4;
    d5120.identity = identity("?.???", 1, 2, "FirmwareVersionMismatch_5120D");
    d5120.storageKindPrc = 42;
    d5120.tabs = {};

    // Its refusal text is not set again, so it keeps "Not a 5120 data file "; hiding tab 3 leaves
    // Download, Registers and Real time Graph visible.
    ModelRow hub5120 = frm5120;
    hub5120.model = "5120HUB";
    hub5120.gridlessKindRefused = true;
    hub5120.furtherDispatch << "ID_InputData";
    hub5120.mainHidden = {3};
    // Its layout selects the hidden Key Pad tab; it opens on the first tab instead.
    hub5120.mainInitial = 0;
    hub5120.keyPad = sampler5120KeyPad(true);
    hub5120.keyPad.pollVariant = ScreenPollVariant::C; // its Key Pad tab is hidden
    hub5120.identity = identity("?.???", 1, 2, "FirmwareVersionMismatch_5120HUB");
    hub5120.storageKindPrc = 96;
    hub5120.tabs = {.blankBar = BlankBarRule::NotTouched};
    hub5120.screenTick = false; // its screen poll does nothing

    // Firmware and serial registers are -1 with no mismatch flag; of the four flags set below,
    // only initialCaption is cleared by another row, the 5130.
    IdentityConstants s5110Identity = identity("?.???", -1, -1, "");
    s5110Identity.initialCaption = false;
    s5110Identity.identificationReadsPrc = true;
    s5110Identity.prcFilenameStatus = false;
    s5110Identity.connectionCommandNeedsLine = true;

    // These policies are built ahead of their rows because each changes fields beyond its select
    // stops.
    DownloadPolicy s5110Download = kindDownload({{QString(sondex::replywords::TimeOut), kPortTimedOut}});
    s5110Download.skipsRecordsWithoutSeparator = true;
    DownloadPolicy s5125Download = kindDownload({{QString(sondex::replywords::TimeOut), kPortTimedOut}});
    s5125Download.rowUpdates = RowUpdates::NoRepaint;
    s5125Download.progressBeforeRows = true;
    DownloadPolicy c6650Download = kindDownload({{QString(sondex::replywords::TimeOut), kPortTimedOut}});
    c6650Download.pauseAfterRewindMs = 2000;
    c6650Download.hidesProgressPerKind = true;

    // The 5110 keeps six main tabs but hides 3, 4 and 5; sub-tab 2, "Not Used", is hidden while
    // its grid is still listed.
    ModelRow s5110{
        .model = "5110",
        .refusalText = "Not a 5110 data file ",
        .downloadTabCaption = "Down load Data",
        .mainHidden = {3, 4, 5},
        .subCaptions = {QStringLiteral("Filter Data"), QStringLiteral("Input Data"),
                        QStringLiteral("Not Used"), QStringLiteral("Down load Graph"),
                        QStringLiteral(" Storage Pointers")},
        .subHidden = {2},
        .gridSubTabs = {0, 1, 2}, // G1(2) on "Not Used" belongs to no kind
        .keyPad = noKeyPad(),
        .furtherTools = Ids{"ID_All", "ID_FilterData", "ID_IntervalData", "ID_InputData"} + kFilterTools,
        .downLoadKinds = tools5110,
        .storageKinds = tools5110,
        .identity = s5110Identity,
        .tabs = {.blankBar = BlankBarRule::KeyPadAndUploadTabs,
                 .reapplyMainTab = false,
                 .storageReadNeedsLine = true},
        .kindTools = {{"ID_FilterData", "ID_InputData"}, {"ID_FilterData", "ID_InputData"}},
        .storageKindPrc = 6,
        .storageKindRule = StorageKindRule::K,
        .kinds = sampler5110Kinds(),
        .coverage = coverage({0, 1}, {0, 1}, {0, 1}, {0, 1}),
        .headingSource = HeadingSource::PrcHeadersByFieldCount,
        .lineOneVersion = VersionSource::PrcVersion,
        .download = s5110Download,
        .furtherDispatch = {"ID_Print", "ID_All", "ID_FilterData", "ID_InputData"},
        .initialPrcVersion = "??????",
        .initialSerial = "", // never set: its file names begin with the kind letter
    };
    // Set after the initialiser; the second table holds two values, as many as the 5110 has kinds.
    s5110.fieldCountHeadings = {
        .firstTable = 10, .secondTableByKind = {13, 11}, .currentVersionInSecondTable = true};
    // ReloadCurrentVersion in place of the default ReloadNamedVersion.
    s5110.olderDataFiles = OlderDataFiles::ReloadCurrentVersion;
    s5110.graphs.realTimeNeedsLine = true;
    s5110.kindEnd.completionLine = QStringLiteral("Download Completed ");
    s5110.kindEnd.abortPosted = QStringLiteral("Download Aborted By User ");

    // The 5125 hides only main tab 5, Upload Software, so its Filter List tab shows; its store PRC
    // is 31 with rule K.
    const ModelRow s5125{
        .model = "5125",
        .refusalText = "Not a 5125 data file ",
        .downloadTabCaption = "Download Data",
        .mainHidden = {5},
        .subCaptions = kSequentialSubTabs,
        .gridSubTabs = {0, 1, 2},
        .keyPad = genericKeyPad("Label2(1)", ScreenPollVariant::E),
        .filterGrid = filterGrid(FilterGridKind::Positions, kYesNo),
        .furtherTools = kSamplerKindTools + kFilterTools,
        .downLoadKinds = kSamplerKindTools,
        .storageKinds = kSamplerKindTools,
        .identity = identity("?.???", 1, 2, "FirmwareVersionMismatch_5125"),
        .tabs = {.reapplyMainTab = false},
        .kindTools = {samplerKinds, samplerKinds},
        .storageKindPrc = 31,
        .storageKindRule = StorageKindRule::K,
        .kinds = sequentialSamplerKinds(),
        .coverage = coverage({0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}),
        .download = s5125Download,
        .furtherDispatch = {"ID_Print", "ID_FilterRetrieve", "ID_FilterSend", "ID_FilterSave",
                            "ID_FilterLoad", "ID_16/32", "ID_All", "ID_IntervalData", "ID_FilterData",
                            "ID_InputData"},
    };

    // Copied from the 5125; assigning tabs whole drops the 5125's reapplyMainTab = false, and the
    // fresh download policy has only the empty-reply stop, so NoRepaint and progressBeforeRows are
    // not carried over.
    ModelRow s5130 = s5125;
    s5130.model = "5130";
    s5130.refusalText = "Not a 5130 data file ";
    s5130.keyPad = genericKeyPad("Label2", ScreenPollVariant::B);
    s5130.filterGrid = filterGrid(FilterGridKind::Channels, {}); // its Yes/No editor has an empty list
    s5130.identity = identity("?.???", 1, 2, "FirmwareVersionMismatch_5130");
    s5130.identity.initialCaption = false;
    // The Filter List tab reads the group size and channel count; nothing keeps their values.
    s5130.tabs = {.filterTabReads = {213, 228}};
    s5130.storageKindPrc = 37;
    s5130.kinds = sequentialSamplerKinds();
    s5130.kindEnd.completionLine = QStringLiteral("Download Completed ");
    s5130.download = kindDownload({{QString(), kCommunicationError}});

    // The caption begins with four blanks, kept as given.
    IdentityConstants c6630Identity = identity("?.???", 1, 2, "FirmwareVersionMismatch_6630");
    c6630Identity.mismatchCaption = QStringLiteral("    No PRC for Instrument Firmware Version");

    // Store PRC 32 with rule TwiceK matches the store values 0, 2 and 4 of carbonMonitorKinds;
    // allToolTip replaces ID_All's tip in toolsOf.
    ModelRow c6630{
        .model = "6630",
        .refusalText = "Not a 6630 data file ",
        .downloadTabCaption = "Download Data",
        .mainHidden = {4, 5},
        .subCaptions = {QStringLiteral("Set Point"), QStringLiteral("Carbon Concentration"),
                        QStringLiteral("Calibration Audit"), QStringLiteral("Download Graph"),
                        QStringLiteral("Storage Pointers")},
        .gridSubTabs = {0, 1, 2},
        .keyPad = genericKeyPad("Label2", ScreenPollVariant::B),
        .filterGrid = filterGrid(FilterGridKind::Positions, kYesNo),
        .screenPollMs = 500,
        .furtherTools = carbonTools + kFilterTools,
        .downLoadKinds = carbonTools,
        .storageKinds = carbonTools,
        .allToolTip = "Down load all data",
        .identity = c6630Identity,
        .kindTools = {carbonKinds, carbonKinds},
        .storageKindPrc = 32,
        .storageKindRule = StorageKindRule::TwiceK,
        .kinds = carbonMonitorKinds(),
        .coverage = coverage({0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}),
        .download = kindDownload(
            {{QString(sondex::replywords::TimeOut), QStringLiteral("Communication Port Time out ")},
             {QString(sondex::replywords::Error), kCommunicationError}}),
        .furtherDispatch = {"ID_Print", "ID_FilterRetrieve", "ID_FilterSend", "ID_FilterSave",
                            "ID_FilterLoad", "ID_16/32", "ID_All", "ID_Calibration", "ID_DataScreen",
                            "ID_SetPoint"},
        .graphs = {.dateRule = GraphDateRule::Column2DateTime},
    };
    // Its title lines name the kinds of files older than the names line.
    c6630.titledFilesWithoutNames = true;
    c6630.kindEnd.errorPosted = QStringLiteral("Error During Download");
    c6630.kindEnd.completionLine = QStringLiteral("Download Complete");

    // Only Cycle Data, Data Logger and System Log stand on the 6610's Down Load bar, the kinds its
    // coverage downloads; its storage bar carries Cycle Data and Data Logger, the kinds its
    // storage coverage names.
    ModelRow c6610{
        .model = "6610",
        .refusalText = "Not a 6610 data file ",
        .downloadTabCaption = "Down load Data",
        .mainHidden = {4, 5},
        .subCaptions = {QStringLiteral("Cycle Data"), QStringLiteral("Data Logger"),
                        QStringLiteral("Flash Data"), QStringLiteral("System Log"),
                        QStringLiteral("Aqueous Standards"), QStringLiteral("Graph"),
                        QStringLiteral("Storage Pointers"), QStringLiteral("Analyzer Audit")},
        .subHidden = {2, 4, 7},
        .graphSubTab = 5,
        .storageSubTab = 6,
        .gridSubTabs = {0, 1, 2, 3, 4, 7},
        .keyPad = continuousKeyPad(true, ScreenPollVariant::F),
        .filterGrid = filterGrid(FilterGridKind::PositionsUnedited, kYesNo),
        .furtherTools = continuousTools + Ids{"ID_SystemLog"} + kFilterTools,
        .downLoadKinds = {"ID_All", "ID_CycleData", "ID_DataLogger", "ID_SystemLog"},
        .storageKinds = {"ID_All", "ID_CycleData", "ID_DataLogger"},
        .identity = identity("?.???", -1, 2, "FirmwareVersionMismatch_6610"),
        .tabs = {.mainTabIgnoredWhenFailed = false,
                 .reapplyMainTab = false,
                 .graphToolOffSubTab = 3,
                 .repaintPerStorageKind = true},
        .kindTools = {continuous6610Singles, continuous6610Singles, 4, 3},
        .storageKindPrc = 158,
        .storageKindRule = StorageKindRule::K,
        .kinds = continuous6610Kinds(),
        .coverage = coverage({0, 1, 3}, {0, 1, 3}, {0, 1}, {0, 1, 2, 3, 4, 5}),
        .lineOneVersion = VersionSource::OwnPrcName,
        .download = kindDownload({{QString(sondex::replywords::TimeOut), kPortTimedOut}}),
        .furtherDispatch = {"ID_Print", "ID_16/32", "ID_All", "ID_CycleData", "ID_DataLogger", "ID_FlashData",
                            "ID_SystemLog", "ID_AqueousData", "ID_AuditData"},
        .prcHeaderKinds = 5,
        .fontChanged = false,
        .graphXText = true,
        .graphs = {.dateRule = GraphDateRule::TextColumn0, .registerPumpPauseMs = 10},
    };

    // The 6650 shows all five kinds on both kind bars; ID_CREATE_UI_FROM_PRC is in its tools, its
    // dispatch and its gate exemptions.
    ModelRow c6650{
        .model = "6650",
        .refusalText = "Not a 6650 data file ",
        .downloadTabCaption = "Download Data",
        .mainHidden = {4, 5},
        .subCaptions = {QStringLiteral("Cycle Data"), QStringLiteral("Data Logger"),
                        QStringLiteral("Flash Data"), QStringLiteral("Analyzer Audit"),
                        QStringLiteral("Aqueous Standards"), QStringLiteral("Graph"),
                        QStringLiteral("Storage Pointers")},
        .graphSubTab = 5,
        .storageSubTab = 6,
        .gridSubTabs = {0, 1, 2, 3, 4},
        .keyPad = continuousKeyPad(false, ScreenPollVariant::G),
        .filterGrid = filterGrid(FilterGridKind::PositionsUnedited, kYesNo),
        .furtherTools = continuousTools + kFilterTools + Ids{"ID_CREATE_UI_FROM_PRC"},
        .downLoadKinds = continuousTools,
        .storageKinds = continuousTools,
        .identity = identity("?.???", -1, 2, "FirmwareVersionMismatch_6650"),
        .tabs = {.mainTabIgnoredWhenFailed = false, .reapplyMainTab = false},
        .kindTools = {continuousSingles, continuousSingles, 4, 4},
        .storageKindPrc = 127,
        .storageKindRule = StorageKindRule::K,
        .kinds = continuous6650Kinds(),
        .coverage = coverage({0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}),
        .lineOneVersion = VersionSource::OwnPrcName,
        .download = c6650Download,
        .furtherDispatch = {"ID_Print", "ID_16/32", "ID_All", "ID_CycleData", "ID_DataLogger", "ID_FlashData",
                            "ID_AuditData", "ID_AqueousData", "ID_CREATE_UI_FROM_PRC"},
        // It builds the window from a PRC file when no instrument could be identified.
        .gateExempt = {"ID_CREATE_UI_FROM_PRC"},
        .prcHeaderKinds = 5,
        .fontChanged = false,
        .graphs = {.graphKindBound = 4, .registerPumpPauseMs = 10},
    };

    // Both continuous rows are adjusted after both initialisers; the 6610 adds abortBeeps, the
    // 6650 writes no report.
    c6610.olderDataFiles = OlderDataFiles::NothingRead;
    c6610.kindEnd.countPosted = QStringLiteral("Down loaded ");
    c6610.kindEnd.abortBeeps = true;
    c6650.olderDataFiles = OlderDataFiles::NothingRead;
    c6650.kindEnd.countPosted = QStringLiteral("Down loaded ");
    c6650.kindEnd.writesReport = false;
    // It shows itself before the serial read: a click then would act on views not yet built.
    c6650.identity.inputWaitsForDisplay = true;

    // The order here is the order of windowProfiles(); every model text differs, so
    // windowProfile(QString) finds exactly one row per model.
    return {mass3310, mass3315, mass3350, frm5120, d5120, hub5120, s5110, s5125, s5130, c6630, c6610, c6650};
}

// ---------------------------------------------------------------------------------------
// Assembly

QList<ToolDefinition> toolsOf(const ModelRow& row) {
    // The common tools come first, then the further tools the row names, in the order of
    // furtherTools().
    QList<ToolDefinition> tools = commonTools();
    // Each further tool is a copy, so changing its tip affects only this row's list.
    for (ToolDefinition tool : furtherTools()) {
        if (!row.furtherTools.contains(tool.id))
            continue;
        // The first-character test reads allToolTip as non-empty; only the 6630 sets one.
        if (tool.id == QLatin1String("ID_All") && *row.allToolTip)
            tool.toolTip = QString::fromLatin1(row.allToolTip);
        tools << tool;
    }
    return tools;
}

// The kind tools, then a separator when there are any.
QStringList kindHead(const Ids& kinds) {
    // Example: {"ID_All", "ID_CycleData", "ID_DataLogger"} becomes those three and a separator; an
    // empty list stays empty, so the mass monitors' bars begin with ID_Start and ID_MoveFirst.
    QStringList items = kinds;
    if (!items.isEmpty())
        items << kToolSeparator;
    return items;
}

// Each bar is a list of tool ids with kToolSeparator between groups; every bar except Storage ends
// with the message list combo.
QList<ToolBarLayout> toolBarsOf(const ModelRow& row) {
    const QString& sep = kToolSeparator;
    const QString errorList = QStringLiteral("ID_ErrorList");
    // The presence of ID_FilterRetrieve alone decides the Filter List bar, and ID_Print alone
    // decides Print on the download graph bar.
    const bool hasFilterTools = row.furtherTools.contains(QStringLiteral("ID_FilterRetrieve"));
    const bool hasPrint = row.furtherTools.contains(QStringLiteral("ID_Print"));

    QStringList downLoad = kindHead(row.downLoadKinds);
    // For the 3310 this gives Start, Continue, Abort, separator, Copy, Graph, Save, Load, Clear,
    // separator, message list.
    downLoad << "ID_Start"
             << "ID_Continue"
             << "ID_Abort" << sep << "ID_Copy"
             << "ID_Graph"
             << "ID_Save"
             << "ID_Load"
             << "ID_Clear" << sep << errorList;
    // removeAll drops every occurrence; the 3315's bar then runs Copy, Save, Load.
    for (const QString& id : row.notOnDownLoad)
        downLoad.removeAll(id);

    QStringList downLoadGraph = {"ID_DLClear",   sep,        "ID_DLZoomX-Y",  "ID_DLZoomX",
                                 "ID_DLZoomY",   "ID_DLPan", "ID_DLUndoZoom", "ID_DLShowAll",
                                 "ID_DLShowTime"};
    if (hasPrint)
        downLoadGraph << "ID_Print";
    downLoadGraph << "ID_DLXDivisions"
                  << "ID_DLYDivisions" << errorList;

    // The bars stand in this order: Down Load, Registers, Down Load Graph, Active Graph, the blank
    // bar, the Filter List bar when present, and Storage last.
    QList<ToolBarLayout> bars = {
        {kBarDownLoad, downLoad},
        {kBarRegisters, {"ID_UpdateRegisters", "ID_RSelectAll", "ID_RSave", errorList}},
        {kBarDownLoadGraph, downLoadGraph},
        {kBarActiveGraph,
         {"ID_AGClear", sep, "ID_AGZoomX-Y", "ID_AGZoomX", "ID_AGZoomY", "ID_AGPan", "ID_AGUndoZoom",
          "ID_AGShowAll", "ID_AGShowTime", "ID_AGXDivisions", "ID_AGYDivisions", errorList}},
        {kBarBlank, {errorList}},
    };
    if (hasFilterTools)
        bars << ToolBarLayout{kBarFilterList,
                              {"ID_FilterRetrieve", "ID_FilterSend", sep, "ID_FilterSave", "ID_FilterLoad",
                               sep, "ID_16/32", errorList}};
    // The storage bar carries no message list.
    bars << ToolBarLayout{kBarStorage, kindHead(row.storageKinds) + QStringList{"ID_MoveFirst", "ID_MoveLast",
                                                                                "ID_StepBackward",
                                                                                "ID_StepForward", "ID_Step"}};
    return bars;
}

// The main tab captions come from kMainTabCaptions cut to mainTabCount, with entry 0 then
// replaced; the 5120FRM gets "Down Load Data", Registers, Real time Graph, Key Pad.
WindowLayout layoutOf(const ModelRow& row) {
    WindowLayout layout;
    layout.mainTabs.captions = kMainTabCaptions.mid(0, row.mainTabCount);
    layout.mainTabs.captions[0] = QString::fromLatin1(row.downloadTabCaption);
    layout.mainTabs.hidden = row.mainHidden;
    layout.mainTabs.initial = row.mainInitial;
    layout.subTabs.captions = row.subCaptions;
    layout.subTabs.hidden = row.subHidden;
    layout.subTabs.initial = row.subInitial;
    layout.graphSubTab = row.graphSubTab;
    layout.storageSubTab = row.storageSubTab;
    layout.gridSubTabs = row.gridSubTabs;
    layout.keyPad = row.keyPad;
    layout.filterGrid = row.filterGrid;
    // Timer1 at 1000 ms and Timer2 at the row's poll interval exist in every window, both with the
    // third value false.
    layout.timers = {{QStringLiteral("Timer1"), 1000, false},
                     {QStringLiteral("Timer2"), row.screenPollMs, false}};
    // Timer3 at 2000 ms exists only for the 3310 and 3315, the rows with lineWatchTimer, and only
    // it has the third value true.
    if (row.lineWatchTimer)
        layout.timers << TimerSpec{QStringLiteral("Timer3"), 2000, true};
    return layout;
}

// Without an initial value the member gets an invalid QVariant, as the table, array and range
// members below do.
StateMember member(const char* name, StateType type, QVariant initial = QVariant()) {
    StateMember m;
    m.name = QString::fromLatin1(name);
    m.type = type;
    m.initial = std::move(initial);
    return m;
}

// Every header table has 101 columns; its row count is the number of kinds given.
StateMember headerTable(const char* name, int kinds) {
    StateMember m = member(name, StateType::TextTable);
    m.tableKinds = kinds;
    m.tableColumns = 101;
    return m;
}

// Members are appended in a fixed order, the optional ones at their places. The 3350 lacks
// FontChanged and ReconnectCount; the 5110, whose line-one version is PrcVersion, has neither
// FirmwareVersion nor OwnPrcName but gains PrcHeaders1060.
QList<StateMember> stateOf(const ModelRow& row) {
    QList<StateMember> state = {
        member("DisplayOnly", StateType::Boolean, false),
        member("DownloadIdle", StateType::Boolean, true),
        member("DisplayFailed", StateType::Boolean, false),
        member("ConnectionItem", StateType::ListItem, QVariant()),
        member("KeyQueue", StateType::Text, QString()),
    };
    if (row.fontChanged)
        state << member("FontChanged", StateType::Boolean, false);
    if (row.lineWatchTimer)
        state << member("ReconnectCount", StateType::Integer, 0);
    state << member("PrcVersion", StateType::Text, QString::fromLatin1(row.initialPrcVersion));
    if (row.lineOneVersion == VersionSource::FirmwareVersion)
        state << member("FirmwareVersion", StateType::Text, QString());
    if (row.lineOneVersion == VersionSource::OwnPrcName)
        state << member("OwnPrcName", StateType::Text, QString());
    state << member("InstrumentSerial", StateType::Text, QString::fromLatin1(row.initialSerial));
    state << headerTable("PrcHeaders", row.prcHeaderKinds);
    if (row.headingSource == HeadingSource::PrcHeadersByFieldCount)
        state << headerTable("PrcHeaders1060", 3);
    // GraphX holds texts only for the 6610, the one row with graphXText; every other row gets a
    // date array.
    state << member("GraphX", row.graphXText ? StateType::TextArray : StateType::DateArray)
          << member("GraphY", StateType::ValueArray) << member("DownloadGraphRange", StateType::AxisRange)
          << member("ActiveGraphRange", StateType::AxisRange)
          << member("LastSaveFolder", StateType::Text, QString())
          << member("PlotIndex", StateType::Integer, 0);
    if (row.screenTick)
        state << member("ScreenTick", StateType::Integer, 0);
    return state;
}

// Most fields are copied from the row as they stand. The derived ones are the data file model text
// (the model plus a blank, as in "3310 "), the layout, tools, bars and state built above,
// reportsLineDrops as the inverse of lineWatchTimer, and the dispatched tools with the common ones
// first.
WindowProfile profileOf(const ModelRow& row) {
    WindowProfile profile;
    profile.model = QString::fromLatin1(row.model);
    profile.dataFileModelText = profile.model + QLatin1Char(' ');
    profile.refusalText = QString::fromLatin1(row.refusalText);
    profile.gridlessKindRefused = row.gridlessKindRefused;
    profile.layout = layoutOf(row);
    profile.tools = toolsOf(row);
    profile.toolBars = toolBarsOf(row);
    profile.identity = row.identity;
    profile.tabs = row.tabs;
    profile.kindTools = row.kindTools;
    profile.storageKindPrc = row.storageKindPrc;
    profile.storageKindRule = row.storageKindRule;
    profile.kinds = row.kinds;
    profile.coverage = row.coverage;
    profile.headingSource = row.headingSource;
    profile.lineOneVersion = row.lineOneVersion;
    profile.fieldCountHeadings = row.fieldCountHeadings;
    profile.olderDataFiles = row.olderDataFiles;
    profile.titledFilesWithoutNames = row.titledFilesWithoutNames;
    profile.fileNumbering = row.fileNumbering;
    profile.repaintsAfterSave = row.repaintsAfterSave;
    profile.kindEnd = row.kindEnd;
    profile.download = row.download;
    profile.failureHandler = row.failureHandler;
    profile.closeStatusToFoundItem = row.closeStatusToFoundItem;
    profile.reportsLineDrops = !row.lineWatchTimer;
    profile.dispatchedTools = kCommonDispatch + row.furtherDispatch;
    profile.gateExemptTools = row.gateExempt;
    profile.state = stateOf(row);
    profile.graphs = row.graphs;
    return profile;
}

} // namespace

const QList<WindowProfile>& windowProfiles() {
    // Built once, on the first call, from modelRows(); the initialisation of a function-local
    // static is thread-safe in C++11 and later.
    static const QList<WindowProfile> profiles = [] {
        QList<WindowProfile> all;
        for (const ModelRow& row : modelRows())
            all << profileOf(row);
        return all;
    }();
    // The list never changes after it is built, so the references and pointers handed out into it
    // stay valid for the program's life.
    return profiles;
}

const WindowProfile& windowProfile(app::ModelId model) {
    // Indexed by the registry's id, so a model added to the registry without a row here
    // fails the first lookup rather than showing another model's window.
    static const std::array<const WindowProfile*, app::ModelCount> byId = [] {
        // Value-initialised, so any id that no registry entry names keeps a null pointer.
        std::array<const WindowProfile*, app::ModelCount> table{};
        for (const app::ModelProfile& registered : app::modelProfiles()) {
            // Resolved through the text overload, so the registry's model text must equal a row's
            // model text exactly.
            const WindowProfile* profile = windowProfile(registered.model);
            // Q_ASSERT_X checks only in debug builds.
            Q_ASSERT_X(profile, "windowProfile", "a registry model without a window profile");
            // Each registry id fills one slot; a second entry with the same id would replace the
            // first.
            table[static_cast<size_t>(registered.id)] = profile;
        }
        return table;
    }();
    // The id indexes the table directly, so it must lie below app::ModelCount.
    return *byId[static_cast<size_t>(model)];
}

const WindowProfile* windowProfile(const QString& model) {
    // A linear search over the twelve profiles with an exact, case-sensitive comparison; an
    // unknown text yields nullptr.
    for (const WindowProfile& profile : windowProfiles()) {
        if (profile.model == model)
            return &profile;
    }
    return nullptr;
}

} // namespace talvex::windows
