// The carbon monitor's window profile against the values its window is built from: record
// kinds and their stores, tools and bars, the download's select and end-of-kind texts, the
// data-file tags and titles, and the PRC choice with its names.
#include "app/prcfile.h"
#include "windows/framework/identify/prcchoice.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/screen/keypadtable.h"

#include <gtest/gtest.h>

using namespace talvex::windows;

namespace {

const WindowProfile& carbon() {
    const WindowProfile* profile = windowProfile(QStringLiteral("6630"));
    EXPECT_NE(profile, nullptr);
    return *profile;
}

// Each of the three record kinds is checked against one expected row: its caption and tool, its
// PrcHeaders row and PRC section, the store value (0, 2, 4: two apart), its sub-tab and grid, its
// data-file letter and tags, and its titles.
TEST(Carbon6630Profile, RecordKindsSelectStoresTwoApartAndFillTheirOwnLines) {
    // One expected row per record kind, in the order of p.kinds.
    struct Kind {
        const char* caption;
        const char* tool;
        const char* section;
        int store; // written to register 32, and the index of its storage line
        const char* letter;
        const char* titleLine;
        const char* saveTitle;
    };
    // Rows are in kind order 0, 1, 2, so expected[k] pairs with p.kinds[k]; the letters S, C, A
    // are the ones the load-tag test below looks for.
    const Kind expected[] = {
        {"Set Point", "ID_SetPoint", "[Set Point Data Screen]", 0, "S", "Filter Data", "Save filter data"},
        {"Carbon Concentration", "ID_DataScreen", "[Data Screen]", 2, "C", "Interval Data",
         "Save interval data"},
        {"Calibration Audit", "ID_Calibration", "[Calibration Screen]", 4, "A", "Input Data",
         "Save input data"},
    };
    const WindowProfile& p = carbon();
    // storageKindPrc is the register each kind's store value is written to; the Kind struct's
    // comment names it as 32.
    EXPECT_EQ(p.storageKindPrc, 32);
    // ASSERT rather than EXPECT: the loop below indexes kinds 0 to 2 directly, so a shorter list
    // has to end the test first.
    ASSERT_EQ(p.kinds.size(), 3);
    for (int k = 0; k < 3; ++k) {
        // Tags each failure with the kind index, since the same checks run three times.
        SCOPED_TRACE(k);
        const RecordKind& kind = p.kinds[k];
        const Kind& e = expected[k];
        EXPECT_EQ(kind.caption, e.caption);
        EXPECT_EQ(kind.kindTool, e.tool);
        // The reader fills the kind's column names from the section of its PrcHeaders row.
        EXPECT_EQ(kind.prcHeadersRow, k);
        // The PRC model's k-th section must belong to kind k, so the headers row, the section
        // index and the kind index all agree.
        EXPECT_EQ(talvex::app::findPrcModel(p.model)->sections[k].kind, k);
        // For kind 1 the section's name must open as "[Data Screen]", the header line the PRC file
        // uses for that section.
        EXPECT_EQ(talvex::app::prcSectionOpener(talvex::app::findPrcModel(p.model)->sections[k].name),
                  e.section);
        EXPECT_EQ(StorageKindValue(p, k), e.store);
        EXPECT_EQ(kind.recData, e.store);
        EXPECT_TRUE(kind.recDataVisible);
        // Sub-tab and grid follow the kind index, so kind 2's records show on sub-tab 2 in grid 2.
        EXPECT_EQ(kind.subTab, k);
        EXPECT_EQ(kind.grid, k);
        // The letter is the first character of e.letter; the data-file tag wraps it as " C D" for
        // kind 1, and the load tag is just " C".
        EXPECT_EQ(kind.dataFileLetter, QChar::fromLatin1(*e.letter));
        EXPECT_EQ(kind.dataFileTag, QStringLiteral(" %1 D").arg(e.letter));
        EXPECT_EQ(kind.loadTag, QStringLiteral(" %1").arg(e.letter));
        EXPECT_EQ(kind.titleLine, e.titleLine);
        EXPECT_EQ(kind.saveTitle, e.saveTitle);
    }
    // Sub-tabs 0 to 2 are the three kinds, then the graph at 3 and the storage pointers at 4,
    // which is what graphSubTab and storageSubTab must name.
    EXPECT_EQ(p.layout.subTabs.captions,
              (QStringList{"Set Point", "Carbon Concentration", "Calibration Audit", "Download Graph",
                           "Storage Pointers"}));
    EXPECT_TRUE(p.layout.subTabs.hidden.isEmpty()); // the kind tabs and the storage tab shown
    // Only main tabs 4 and 5 are hidden; tab 0 is the download tab.
    EXPECT_EQ(p.layout.mainTabs.hidden, (QList<int>{4, 5}));
    EXPECT_EQ(p.layout.mainTabs.captions.value(0), "Download Data");
    EXPECT_EQ(p.layout.graphSubTab, 3);
    EXPECT_EQ(p.layout.storageSubTab, 4);
}

// The select replies that end a download, and the texts posted or written when a kind ends; the
// messages keep their trailing spaces.
TEST(Carbon6630Profile, SelectStopsAndEndOfKindTexts) {
    const WindowProfile& p = carbon();
    // Only "Time Out" and "Error" stop at the select; "SE" goes on like "OK".
    ASSERT_EQ(p.download.selectStops.size(), 2);
    // Each stop pairs the instrument's reply with the message posted for it; the order of the two
    // entries is checked too.
    EXPECT_EQ(p.download.selectStops[0].reply, "Time Out");
    EXPECT_EQ(p.download.selectStops[0].message, "Communication Port Time out ");
    EXPECT_EQ(p.download.selectStops[1].reply, "Error");
    EXPECT_EQ(p.download.selectStops[1].message, "Communication Error ");
    EXPECT_EQ(p.download.emptyPollLimit, 2);

    const KindEndTexts& end = p.kindEnd;
    // This model writes a report when a kind ends, and an abort by the user gives no beep.
    EXPECT_TRUE(end.writesReport);
    EXPECT_EQ(end.errorPosted, "Error During Download");
    EXPECT_EQ(end.timeOutLine, "Time Out Error During Download ");
    EXPECT_EQ(end.countPosted, "Downloaded ");
    EXPECT_EQ(end.completionLine, "Download Complete");
    EXPECT_EQ(end.abortPosted, "Download Aborted By User");
    EXPECT_FALSE(end.abortBeeps);
}

// How the 6630 identifies its PRC file and its data files, and which state members start with
// which values.
TEST(Carbon6630Profile, IdentityAndFileTexts) {
    const WindowProfile& p = carbon();
    EXPECT_EQ(talvex::app::findPrcModel(p.model)->prefix, u"VQ6630");
    EXPECT_EQ(p.identity.prcPattern, "?.???");
    // Firmware version comes from register 1, the serial number from register 2.
    EXPECT_EQ(p.identity.firmwareRegister, 1);
    EXPECT_EQ(p.identity.serialRegister, 2);
    EXPECT_EQ(p.identity.mismatchFlag, "FirmwareVersionMismatch_6630");
    EXPECT_EQ(p.identity.mismatchCaption, "    No PRC for Instrument Firmware Version");
    EXPECT_EQ(p.dataFileModelText, "6630 ");
    EXPECT_EQ(p.refusalText, "Not a 6630 data file ");
    EXPECT_EQ(p.lineOneVersion, VersionSource::FirmwareVersion);
    EXPECT_EQ(p.olderDataFiles, OlderDataFiles::ReloadNamedVersion);
    // Before any read, the PRC version starts as "0.000" and the serial as "0000".
    EXPECT_EQ(findStateMember(p, "PrcVersion")->initial.toString(), "0.000");
    EXPECT_EQ(findStateMember(p, "InstrumentSerial")->initial.toString(), "0000");
    // PrcHeaders is a table of 3 kinds by 101 columns, one row per kind as prcHeadersRow above
    // expects.
    EXPECT_EQ(findStateMember(p, "PrcHeaders")->tableKinds, 3);
    EXPECT_EQ(findStateMember(p, "PrcHeaders")->tableColumns, 101);
    // Kind 1 with version "1.2": the model text "6630 ", the version with three decimals "1.200",
    // then the kind's tag " C D", giving "6630 1.200 C D".
    EXPECT_EQ(dataFileLineOne(p, p.kinds[1], "1.2"), "6630 1.200 C D");
    EXPECT_EQ(p.graphs.dateRule, GraphDateRule::Column2DateTime);
    // All three tab flags are set for this window.
    EXPECT_TRUE(p.tabs.mainTabIgnoredWhenFailed);
    EXPECT_TRUE(p.tabs.downloadTabIgnoredWhenFailed);
    EXPECT_TRUE(p.tabs.reapplyMainTab);
}

// The kinds' own tools, the three tool bars, the two timers and the key pad's table.
TEST(Carbon6630Profile, ToolsBarsTimersAndKeypad) {
    const WindowProfile& p = carbon();
    struct Own {
        const char* id;
        const char* caption;
        const char* tip;
        bool down;
    };
    // All four kind tools are state buttons; only ID_All starts pressed down.
    for (const Own& own : {Own{"ID_All", "All", "Down load all data", true},
                           Own{"ID_SetPoint", "SetPoint", "Setpoint information", false},
                           Own{"ID_DataScreen", "DataScreen", "Data Screen ", false},
                           Own{"ID_Calibration", "Calibration", "Calibration data", false}}) {
        SCOPED_TRACE(own.id);
        const ToolDefinition* tool = findTool(p, own.id);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->caption, own.caption);
        EXPECT_EQ(tool->toolTip, own.tip);
        EXPECT_EQ(tool->type, ToolType::StateButton);
        EXPECT_EQ(tool->downAtCreation, own.down);
        // Each toggles on its own: ID_All outside the zoom and pan group.
        EXPECT_TRUE(tool->exclusiveGroup.isEmpty());
    }
    // kToolSeparator marks the gaps between groups in each bar's item list.
    const QString sep = kToolSeparator;
    // The same four kind tools lead both the download bar and the storage bar.
    const QStringList kinds = {"ID_All", "ID_SetPoint", "ID_DataScreen", "ID_Calibration"};
    EXPECT_EQ(findToolBar(p, kBarDownLoad)->items,
              (kinds + QStringList{sep, "ID_Start", "ID_Continue", "ID_Abort", sep, "ID_Copy", "ID_Graph",
                                   "ID_Save", "ID_Load", "ID_Clear", sep, "ID_ErrorList"}));
    EXPECT_EQ(findToolBar(p, kBarStorage)->items,
              (kinds + QStringList{sep, "ID_MoveFirst", "ID_MoveLast", "ID_StepBackward", "ID_StepForward",
                                   "ID_Step"}));
    // The graph bar carries no kind tools, only its clear, zoom, pan and display tools.
    const QStringList graphBar = {"ID_DLClear",    sep,        "ID_DLZoomX-Y",    "ID_DLZoomX",
                                  "ID_DLZoomY",    "ID_DLPan", "ID_DLUndoZoom",   "ID_DLShowAll",
                                  "ID_DLShowTime", "ID_Print", "ID_DLXDivisions", "ID_DLYDivisions",
                                  "ID_ErrorList"};
    EXPECT_EQ(findToolBar(p, kBarDownLoadGraph)->items, graphBar);

    // Two timers, 1000 ms and 500 ms, both stopped when the window is created.
    ASSERT_EQ(p.layout.timers.size(), 2);
    EXPECT_EQ(p.layout.timers[0].intervalMs, 1000);
    EXPECT_EQ(p.layout.timers[1].intervalMs, 500);
    EXPECT_FALSE(p.layout.timers[0].enabledAtCreation);
    EXPECT_FALSE(p.layout.timers[1].enabledAtCreation);

    const KeyPadLayout& pad = p.layout.keyPad;
    EXPECT_EQ(pad.pollVariant, ScreenPollVariant::B);
    EXPECT_EQ(pad.changeFontButton, "Command2");
    EXPECT_EQ(pad.statusBarText, "PRC Filename");
    QStringList captions;
    QList<int> codes;
    // Captions and codes are gathered in table order so that slices of both lists can be compared.
    for (const KeypadKey& key : KeypadTable::forKind(pad.keypad).keys()) {
        captions << key.caption;
        codes << key.code;
    }
    // 25 keys: captions 5 to 12 are ESC, Enter, Edit and F1 to F5, the first is "Menu" and the
    // last is "R/S".
    ASSERT_EQ(captions.size(), 25);
    EXPECT_EQ(captions.mid(5, 8), (QStringList{"ESC", "Enter", "Edit", "F1", "F2", "F3", "F4", "F5"}));
    EXPECT_EQ(captions.value(0), "Menu");
    EXPECT_EQ(captions.value(24), "R/S");
    // The first 13 codes run 11 to 18 and then 20 to 24, skipping 19; the last 12 are 46, 48 to
    // 57, and 19, so "R/S" at index 24 has code 19.
    EXPECT_EQ(codes.mid(0, 13), (QList<int>{11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22, 23, 24}));
    EXPECT_EQ(codes.mid(13), (QList<int>{46, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 19}));
}

// loadKindOfLine maps the first line of a data file to a kind index, or to nullopt when no tag or
// title line matches.
TEST(Carbon6630Profile, LoadTagsTitleLinesAndForeignFiles) {
    const WindowProfile& p = carbon();
    struct Case {
        const char* lineOne;
        std::optional<int> kind;
    };
    // The first three lines are those dataFileLineOne writes for each kind; the rest probe the
    // order of the tags, their position, the model text, the older title lines, and lines with no
    // tag.
    const Case cases[] = {
        {"6630 1.050 S D", 0},
        {"6630 1.050 C D", 1},
        {"6630 1.050 A D", 2},
        {"x A C S", 0},         // " S" is tested first, then " C", then " A"
        {"x A C", 1},           //
        {" S D", std::nullopt}, // a tag at character 1 does not count
        {" Sx A", 2},           //
        {"5125 1.110 C D", 1},  // the model text is not examined
        {"Filter Data", 0},     // the title lines of older files
        {"Interval Data", 1},   //
        {"Input Data", 2},      //
        {"6630 1.050 X D", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineOne);
        // The empty line also has to give nullopt, not kind 0.
        EXPECT_EQ(loadKindOfLine(p, QString::fromLatin1(c.lineOne)), c.kind);
    }
}

// prcSearch filters a folder listing by the pattern, then PrcChoiceRule takes the exact version or
// the greatest, reporting which outcome it reached.
TEST(Carbon6630Profile, PrcChoiceExactGreatestAndLetterCase) {
    const QString pattern = QStringLiteral("VQ6630?.???");
    struct Case {
        const char* name;
        QStringList listing;
        const char* firmware;
        PrcChoice::Outcome outcome;
        const char* version;
    };
    using O = PrcChoice::Outcome;
    // The reported version is the part of the name after "VQ6630", e.g. "2.000" from
    // "VQ66302.000"; with no exact match the greatest wins whatever the listing's order.
    const Case cases[] = {
        {"exact", {"VQ66302.000", "VQ66301.050", "VQ66301.000"}, "1.050", O::Exact, "1.050"},
        {"greatest", {"VQ66301.000", "VQ66302.000"}, "3.000", O::Mismatch, "2.000"},
        {"greatest first", {"VQ66302.000", "VQ66301.000"}, "3.000", O::Mismatch, "2.000"},
        // Found whatever its letter case, the greatest, but never the exact match.
        {"letter case", {"VQ66301.000", "vq66303.000"}, "3.000", O::Mismatch, "3.000"},
        {"firmware not trimmed", {"VQ66301.050"}, "1.050 ", O::Mismatch, "1.050"},
        {"none", {"VQ6630.000", "VQ66301.05", "VQ66311.000x"}, "1.050", O::NoValidPrc, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The search keeps only the names that fit the pattern, so the choice below sees none of
        // the "none" case's three names and reports NoValidPrc with an empty version.
        const QStringList found = prcSearch(c.listing, pattern);
        const PrcChoice choice =
            PrcChoiceRule(found, QStringLiteral("VQ6630"), QString::fromLatin1(c.firmware));
        // "firmware not trimmed": "1.050 " with its trailing space is not "1.050", so even a
        // single matching file is a Mismatch.
        EXPECT_EQ(choice.outcome, c.outcome);
        EXPECT_EQ(choice.version, c.version);
    }
}

} // namespace
