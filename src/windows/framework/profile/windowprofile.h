#pragma once

#include "app/models/modelprofile.h"
#include "windows/framework/profile/filtergridkind.h"
#include "windows/framework/profile/keypadkeys.h"
#include "windows/framework/profile/screenpollvariant.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// What makes one model's instrument window differ from another's, as data: the layout
// the window is built from (tabs, grids, key pad, screen, timers, tool bars and tools),
// its record kinds and the constants the behaviour looks up, and its window state with
// the values it starts from. One profile per model string; nothing in it changes while
// the program runs. The window is built from these tables alone, without code per model.
namespace talvex::windows {

// ---------------------------------------------------------------------------------------
// Tools and tool bars

enum class ToolType {
    Button,      // raises a click
    StateButton, // stays down or up; with a group, one of an exclusive set
    Combo,       // a drop-down list with a shown text
};

struct ToolDefinition {
    QString id; // "ID_Start": how code, the scheduler and the dispatch reach the tool
    QString caption;
    QString toolTip; // empty: none
    ToolType type = ToolType::Button;
    QString category;       // grouping for the operator's orientation only
    QString exclusiveGroup; // state buttons sharing a non-empty group: one down at a time
    QStringList comboItems;
    QString comboText;          // the shown text at creation
    bool comboEditable = false; // the combo also takes typed text
    int comboWidth = 0;         // pixels; 0 leaves the host's width
    bool downAtCreation = false;
    bool enabledAtCreation = true;
    QString shortcut; // a key sequence that clicks the tool, also when it is on no bar
};

// Marks a separator in a tool bar's item list.
inline const QString kToolSeparator = QStringLiteral("|");

struct ToolBarLayout {
    QString name;      // "Down Load"
    QStringList items; // tool IDs in order, kToolSeparator between groups
};

// The seven tool bar names, in the order the windows create them.
inline const QString kBarDownLoad = QStringLiteral("Down Load");
inline const QString kBarRegisters = QStringLiteral("Registers");
inline const QString kBarDownLoadGraph = QStringLiteral("Down Load Graph");
inline const QString kBarActiveGraph = QStringLiteral("Active Graph");
inline const QString kBarBlank = QStringLiteral("Blank");
inline const QString kBarFilterList = QStringLiteral("Filter List");
inline const QString kBarStorage = QStringLiteral("Storage");

// ---------------------------------------------------------------------------------------
// Tabs, grids, key pad, screen, timers

struct TabControlLayout {
    QStringList captions; // page i's caption
    QList<int> hidden;    // pages Display hides (a hidden page cannot be selected)
    int initial = 0;      // the page on show when the window opens
};

struct TimerSpec {
    QString name; // "Timer1"
    int intervalMs = 0;
    bool enabledAtCreation = false;
};

enum class ScreenType { Text = 0, Graphic = 1 }; // the protocol control's ScreenType

struct KeyPadLayout {
    QString changeFontButton;        // "Command1", "Command2"; empty: no "Change Font"
    bool refreshButton = false;      // cmdRefresh, which asks for the whole screen again
    QString statusBarText;           // design text of StatusBar1 panel 1; empty: no status bar
    QString prcFileLabel;            // the "Using PRC file:" label; empty: none
    QString modeLabel;               // the label beside the keys that names their mode; empty: none
    bool statusOnStorageTab = false; // status bar and label stand on the Storage Pointers sub-tab
    int screenRows = 8;              // the text screen in characters
    int screenCols = 40;
    ScreenType screenType = ScreenType::Text;
    // The screen poll of Timer2 and the keypad table of the Command7 buttons: which buttons
    // the tab carries, their faces and their places.
    ScreenPollVariant pollVariant = ScreenPollVariant::C;
    KeypadKind keypad = KeypadKind::None;
    bool beepOnKey = false; // a keypad press beeps
};

// The filter-list grid gFilter on main tab 4 and its floating editors.
struct FilterGridLayout {
    bool present = false;                       // the grid and its editors exist
    FilterGridKind kind = FilterGridKind::None; // which editor map its cells follow
    bool placesEditors = false;                 // its click places an editor over the cell
    QStringList yesNoItems;                     // the list of the Yes/No editor Combo1
    bool uploadButton = false;                  // the "Start Upload >>" button on tab 5 (it has no action)
};

struct WindowLayout {
    TabControlLayout mainTabs; // SSTab1
    TabControlLayout subTabs;  // SSTab2, on main tab 0
    int graphSubTab = 3;       // the download graph
    int storageSubTab = 4;     // the Storage Pointers
    QList<int> gridSubTabs;    // entry i: the sub-tab that holds grid G1(i)
    KeyPadLayout keyPad;
    FilterGridLayout filterGrid;
    QList<TimerSpec> timers;
};

// ---------------------------------------------------------------------------------------
// Record kinds and the constants the behaviour looks up

// One kind of stored record: k is the sub-tab, the grid G1(k) and the PrcHeaders row.
struct RecordKind {
    int k = 0;
    QString caption;  // its sub-tab and its line on the Storage Pointers sub-tab
    QString kindTool; // the state button that selects it; empty: the shown sub-tab does
    int subTab = 0;   // usually k
    int grid = -1;    // G1 index; -1: its sub-tab holds no grid
    int recData = -1; // RecData index of its storage line; -1: none
    bool recDataVisible = true;
    std::optional<int> storageKindValue; // written to StorageKindPrc to select its store
    QChar dataFileLetter;                // null: never saved
    QString dataFileTag;                 // " F D": the end of a saved file's line 1
    QString loadTag;                     // " F": marks the kind in line 1 of a loaded file
    QString titleLine;                   // a loaded file's whole line 1 naming the kind in words
    QString saveTitle;                   // the save dialog's title
    int prcHeadersRow = -1;              // -1: no row in PrcHeaders
    bool loadOnly = false;               // never downloaded, saved or read by storage tools
};

// The value written to StorageKindPrc for kind k.
enum class StorageKindRule { None, KPlusOne, TwiceK, K };

// Who fills the column names of a downloaded kind.
enum class HeadingSource {
    PrcHeaders,               // the kind's row of PrcHeaders
    StorageVariableRegisters, // "Date", "Time" and the registers named by the instrument
    StoreHeaderLine,          // the header line the instrument returns for its store
    PrcHeadersByFieldCount,   // PrcHeaders or PrcHeaders1060 by the first record's width
};

// Which window state goes into line 1 of a saved data file as the version.
enum class VersionSource { FirmwareVersion, PrcVersion, OwnPrcName };

// How a loaded data file without a names line (an older file) is treated.
enum class OlderDataFiles {
    NotRecognised,        // line 2 is always the names line
    ReloadNamedVersion,   // PrcVersion from line 1, then the PRC file of that version
    ReloadCurrentVersion, // the PRC file of the window's current PrcVersion
    NothingRead,          // nothing read from line 1, nothing reloaded: the names in use stay
};

// Where the previous file number stands in a data-file name.
enum class FileNumbering {
    AfterSerialAndLetter, // right after the serial and the kind letter
    AfterFirstCapitalS,   // right after the first "S" of the name
};

// The record widths (fields) that pick a column-name table for HeadingSource::PrcHeadersByFieldCount.
struct FieldCountHeadings {
    int firstTable = 0;           // PrcHeaders, for every kind
    QList<int> secondTableByKind; // entry k: the width that picks PrcHeaders1060 for kind k
    // PrcHeaders1060 holds the names of the window's current PRC version: an older data file's
    // reload of that version rewrites it and leaves the other version's names in PrcHeaders.
    bool currentVersionInSecondTable = false;
};

// What the end of a downloaded kind reports: the message-list texts, and the lines of its
// download-log block.
struct KindEndTexts {
    bool writesReport = true; // a block in the download log for every kind
    QString errorPosted = QStringLiteral("Error During Download ");
    QString timeOutLine = QStringLiteral("Time Out Error During Download ");
    QString countPosted = QStringLiteral("Downloaded "); // then n and " records "
    QString completionLine = QStringLiteral("Download completed");
    QString abortPosted = QStringLiteral("Download Aborted By User");
    bool abortBeeps = false;
    bool reportsEmptyStore = false; // the first read finding nothing is reported as such
};

// How a failing tool command ends.
enum class FailureHandler {
    Standard,    // the failure's description in the message list
    Sampler5120, // the 5120 windows' handler
};

struct IdentityConstants {
    QString prcPattern;                      // "?.???"
    int firmwareRegister = -1;               // -1: none
    int serialRegister = -1;                 // -1: none
    QString mismatchFlag;                    // "FirmwareVersionMismatch_3310"; empty: none
    bool identificationReadsPrc = false;     // the identification hook reads the PRC files itself:
                                             // the register views are built from what it read
    bool initialCaption = true;              // Display shows the caption with the starting version first;
                                             // false keeps the design caption until identified
    bool prcFilenameStatus = true;           // Display shows "PRC Filename" in the status bar first
    bool connectionCommandNeedsLine = false; // a window opened without a line sends no connection command
    bool inputWaitsForDisplay = false;       // shown during Display, the window ignores its tools and
                                             // tab handlers until Display ends
    // The download-log line of an unattended window that got no answer.
    QString noContactLogText = QStringLiteral("Unable to Communicate with Instrument");
    // What follows name and model in the caption when no PRC matches the firmware.
    QString mismatchCaption = QStringLiteral("    No PRC for Firmware Version!!");
};

// What the "Blank" tool bar does on the main tabs.
enum class BlankBarRule {
    KeyPadTab, // shown on the Key Pad tab only
    // Shown on the Key Pad tab and on main tab 5 ("Upload Software") (kept for a window that
    // hides both tabs, which then never reaches it).
    KeyPadAndUploadTabs,
    NotTouched, // left as it is
    NeverShown, // hidden on every tab
};

// How the tab handlers differ from one window to the next.
struct TabPolicy {
    bool mainTabIgnoredWhenFailed = true;     // a failed window ignores main-tab changes
    bool downloadTabIgnoredWhenFailed = true; // a failed window ignores sub-tab changes
    BlankBarRule blankBar = BlankBarRule::KeyPadTab;
    bool reapplyMainTab = true;         // re-selecting the main tab applies it again
    bool storageReadNeedsLine = false;  // no storage read on a window opened without a line
    int graphToolOffSubTab = -1;        // the record sub-tab that disables ID_Graph; -1: none
    bool repaintPerStorageKind = false; // the window repaints after each kind's storage read
    // A register written with 0 before the Storage Pointers read (not by the storage tools);
    // -1: none.
    int storageReadResetRegister = -1;
    // Registers read, in this order, each time the Filter List tab's tool bar is shown.
    QList<int> filterTabReads{};
};

// The kind tools and the grid tools' sub-tab ranges.
struct KindToolPolicy {
    QStringList singleKindTools; // pressing one releases ID_All
    QStringList allReleases;     // pressing ID_All releases these
    int clearLastSubTab = 2;     // ID_Clear acts on sub-tabs 0 to this
    int copyLastSubTab = 2;      // ID_Copy acts on sub-tabs 0 to this
};

// A reply to the store select on which a download stops, with what it posts.
struct SelectStop {
    QString reply; // "Time Out", "Error"; empty: any reply but "OK"
    QString message;
};

// When the read loop asks for a repaint of the grid. It runs no events: the grid is drawn
// once the event loop runs on, while the next read waits for its reply.
enum class RowUpdates {
    AfterEachRow,  // a repaint after every row
    NoRepaint,     // none asked for
    AfterEachRead, // one repaint after the rows of a read
};

// How a window's download reads its stores.
struct DownloadPolicy {
    QList<SelectStop> selectStops;   // in the order they are tried
    int emptyPollLimit = 2;          // a kind ends once more empty reads than this follow in a row
    int emptyPollLimitModem = 2;     // the same on a modem line
    bool readFirst = false;          // each pass reads, then tests whether to go on
    bool emptyFirstReadEnds = false; // a first read without records ends the kind at once
    int reconnectLimit = 0;          // > 0: the loop ends once the line watch re-opened this often
    RowUpdates rowUpdates = RowUpdates::AfterEachRow;
    bool progressBeforeRows = false;
    bool skipsRecordsWithoutSeparator = false; // a one-field record adds no row (it still counts)
    int pauseAfterRewindMs = 0;                // ID_Start: pause after the pointer is set back
    bool hidesProgressPerKind = false;
};

// Which kinds each operation covers.
struct KindCoverage {
    bool downloadShownSubTab = false; // no kind tools: the shown sub-tab is downloaded
    QList<int> download;
    QList<int> save;
    QList<int> storageTools;
    QList<int> load;
};

// How ID_Graph builds the X value (a date-time) of a selected record row.
enum class GraphDateRule {
    DateTime,        // date from column 0, time of day from column 1
    InnerDateTime,   // column 0 without its first and last character, time from column 1
    Column2DateTime, // date from column 2, time of day from column 1
    TextColumn0,     // column 0's text handed to the graph as it is
};

// How the register report lays out its cells.
enum class RegisterReportLayout {
    // Each cell padded with blanks to the end of its 20-character column.
    FixedColumns,
    // Each cell followed by a tab, the last cell too; nothing else added.
    TabAfterCell,
};

// What the register view and the graphs do differently per model.
struct GraphPolicies {
    GraphDateRule dateRule = GraphDateRule::DateTime;
    int graphKindBound = 2;       // ID_Graph plots kinds 0 .. this sub-tab only
    bool realTimeYFormat = false; // the range event gives the real-time Y axis ".######"
    int registerPumpPauseMs = 0;  // sleep after each event pass of ID_UpdateRegisters
    // A window opened without a line reads no register for the real-time graph.
    bool realTimeNeedsLine = false;
    RegisterReportLayout registerReport = RegisterReportLayout::FixedColumns;
};

// ---------------------------------------------------------------------------------------
// Window state

enum class StateType {
    Boolean,
    Integer,
    Text,
    ListItem,   // a reference to the connection-list item
    TextTable,  // indexed (kind, column)
    DateArray,  // a resizable array of date-time values
    TextArray,  // a resizable array of texts
    ValueArray, // a resizable array of cell values
    AxisRange,  // both ends of both axes of a graph
};

struct StateMember {
    QString name;
    StateType type = StateType::Text;
    QVariant initial;     // the value it starts from (null: empty, unallocated)
    int tableKinds = 0;   // TextTable: kinds 0 to tableKinds - 1
    int tableColumns = 0; // TextTable: columns 0 to tableColumns - 1
};

// ---------------------------------------------------------------------------------------

struct WindowProfile {
    QString model;             // "3310"
    QString dataFileModelText; // opens line 1 of every saved data file: the model and a blank
    QString refusalText;       // posted when a loaded file names no kind of the window
    // A loaded file of a kind without a grid is refused with refusalText; false: it is closed
    // without a word and nothing changes.
    bool gridlessKindRefused = true;

    WindowLayout layout;
    QList<ToolDefinition> tools; // every tool of the window, on a bar or not
    QList<ToolBarLayout> toolBars;

    IdentityConstants identity;
    TabPolicy tabs;
    KindToolPolicy kindTools;
    int storageKindPrc = -1; // the register that selects a record store; -1: one store
    StorageKindRule storageKindRule = StorageKindRule::None;
    QList<RecordKind> kinds; // in the order the load table is walked
    KindCoverage coverage;
    HeadingSource headingSource = HeadingSource::PrcHeaders;
    FieldCountHeadings fieldCountHeadings;
    VersionSource lineOneVersion = VersionSource::FirmwareVersion;
    OlderDataFiles olderDataFiles = OlderDataFiles::ReloadNamedVersion;
    // A loaded file headed by a kind's title line has no names line, whatever " D" the
    // title holds; otherwise the " D" rule decides for it as for any file.
    bool titledFilesWithoutNames = false;
    FileNumbering fileNumbering = FileNumbering::AfterSerialAndLetter;
    bool repaintsAfterSave = false; // the window repaints itself once ID_Save has written its files
    KindEndTexts kindEnd;
    DownloadPolicy download;

    FailureHandler failureHandler = FailureHandler::Standard;
    // Closing and line watching.
    bool closeStatusToFoundItem = false; // "Inactive" goes into the list item found by key
    bool reportsLineDrops = true;        // a dropped line is listed; false: Timer3 re-opens it
    QStringList dispatchedTools;         // the IDs RunTool names; others do nothing after the trim
    QStringList gateExemptTools;         // pass the gate while DisplayFailed is true

    QList<StateMember> state;

    GraphPolicies graphs;
};

// The profile of a model string, or null for an unknown model.
const WindowProfile* windowProfile(const QString& model);
// The profile of a registry model: every model of the registry has one.
const WindowProfile& windowProfile(app::ModelId model);
inline const WindowProfile& windowProfile(const app::ModelProfile& model) {
    return windowProfile(model.id);
}
// All profiles, in the order the models are listed.
const QList<WindowProfile>& windowProfiles();

// Lookups on a profile.
const ToolDefinition* findTool(const WindowProfile& profile, const QString& id);
const ToolBarLayout* findToolBar(const WindowProfile& profile, const QString& name);
const RecordKind* findKind(const WindowProfile& profile, int k);
const StateMember* findStateMember(const WindowProfile& profile, const QString& name);
// The tools that stand on none of the window's tool bars.
QStringList toolsOnNoToolBar(const WindowProfile& profile);

// ---------------------------------------------------------------------------------------
// Record-kind lookups and data-file helpers

// The value written to StorageKindPrc for kind k; none for a window with one store.
std::optional<int> StorageKindValue(const WindowProfile& profile, int k);

// The kind a loaded file belongs to: the kind whose title line is the whole of line 1, else
// the first kind, in table order, whose load tag stands in line 1 at its second character or
// later (case counts). Title lines go first: "System Log" holds the tag " L" and "Filter
// Data" the " D" of the present layout. None: the window refuses the file.
std::optional<int> loadKindOfLine(const WindowProfile& profile, const QString& lineOne);

// The kind whose title line is exactly `line`, if any.
std::optional<int> titleLineKind(const WindowProfile& profile, const QString& line);

// A version as line 1 writes it: a number with three decimals ("1.04" -> "1.040"); a text
// that is no number stays as it is.
QString dataFileVersionText(const QString& version);

// Line 1 of a saved data file of kind k: model text, version, tag. The version comes from
// the instrument or a PRC name and loses its control characters.
QString dataFileLineOne(const WindowProfile& profile, const RecordKind& kind, const QString& version);

// The text without control characters (C0, DEL and C1): what an instrument's text keeps
// when it goes into a line of a file.
QString withoutControlCharacters(const QString& text);

// An instrument's serial as it may stand in a file name: a whole number is formatted "00000";
// any other text has path separators, "..", wildcards and control characters replaced by "_".
// The empty serial stays empty.
QString sanitisedSerial(const QString& serial);

// The file name of a saved data file (without folder): the sanitised serial, letter, number,
// ".TXT".
QString dataFileName(const QString& instrumentSerial, QChar letter, qint64 fileNumber);

} // namespace talvex::windows
