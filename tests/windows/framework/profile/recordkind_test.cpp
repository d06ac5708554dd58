// Record kinds and the constants of every model, and the lookups and data-file helpers
// built on them.

#include "windows/framework/profile/windowprofile.h"

#include "app/prcfile.h"

#include <gtest/gtest.h>

#include <span>

using namespace talvex::windows;

namespace {

// Looks the model up and throws instead of returning a reference to nothing, so a model missing
// from the profiles fails only the test that asked for it, and the message names the model.
const WindowProfile& profileOf(const char* model) {
    const WindowProfile* profile = windowProfile(QString::fromLatin1(model));
    if (!profile)
        throw std::runtime_error(std::string("no profile for ") + model);
    return *profile;
}

// The PRC naming the program searches and reads the model's files by.
const talvex::app::PrcModel& prcOf(const char* model) {
    // Throws for the same reason as profileOf, naming the model that has no PRC naming.
    const talvex::app::PrcModel* prc = talvex::app::findPrcModel(QString::fromLatin1(model));
    if (!prc)
        throw std::runtime_error(std::string("no PRC naming for ") + model);
    return *prc;
}

// The section a kind's column names are read from: the reader fills the kind's PrcHeaders
// row from the section of that row.
QString sectionOf(std::span<const talvex::app::PrcSection> sections, const RecordKind& kind) {
    // Returns the opener of the first section whose kind equals the kind's prcHeadersRow. A
    // negative prcHeadersRow matches nothing, so the result is an empty QString, and so is a kind
    // whose row has no section. The 6610's kind 5, with row -1, gives the empty entry at the end
    // of its sections column below.
    for (const talvex::app::PrcSection& section : sections)
        if (kind.prcHeadersRow >= 0 && section.kind == kind.prcHeadersRow)
            return talvex::app::prcSectionOpener(section.name);
    return {};
}

// Checks the identification constants each listed model carries, from its profile and from its PRC
// naming, against one table row per model. Values of -1 and empty flags are compared exactly as
// the profiles hold them.
TEST(ModelConstants, IdentificationStoreSelectAndTexts) {
    struct Row {
        const char* model;
        const char* prefixes;
        const char* pattern;
        int firmware, serial;
        const char* mismatchFlag;
        int storePrc;
        const char* refusal;
    };
    const std::vector<Row> rows = {
        {"3310", "VQ3310", "?.???", 64, 63, "FirmwareVersionMismatch_3310", -1, "Not a 3310 data file "},
        {"3315", "VQ3315", "?.???", 2, 1, "", -1, "Not a 3315 data file "},
        {"3350", "VQ3350", "*.???", 64, 63, "FirmwareVersionMismatch_3350", -1, "Not an 3350 data file "},
        {"5120FRM", "VQ5120FRM", "?.???", 1, 2, "FirmwareVersionMismatch_5120FRM", 38,
         "Not a 5120 data file "},
        {"5120D", "VQ5120D", "?.???", 1, 2, "FirmwareVersionMismatch_5120D", 42, "Not a 5120D data file "},
        {"5120HUB", "VQ5120HUB", "?.???", 1, 2, "FirmwareVersionMismatch_5120HUB", 96,
         "Not a 5120 data file "},
        {"5110", "VQ5110", "?.???", -1, -1, "", 6, "Not a 5110 data file "},
        {"5125", "VQ5125", "?.???", 1, 2, "FirmwareVersionMismatch_5125", 31, "Not a 5125 data file "},
        {"5130", "VQ5130", "?.???", 1, 2, "FirmwareVersionMismatch_5130", 37, "Not a 5130 data file "},
        {"6630", "VQ6630", "?.???", 1, 2, "FirmwareVersionMismatch_6630", 32, "Not a 6630 data file "},
        {"6610", "VQ6610", "?.???", -1, 2, "FirmwareVersionMismatch_6610", 158, "Not a 6610 data file "},
        {"6650", "VQ6650N VQ6650S", "?.???", -1, 2, "FirmwareVersionMismatch_6650", 127,
         "Not a 6650 data file "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        const WindowProfile& profile = profileOf(row.model);
        const talvex::app::PrcModel& prc = prcOf(row.model);
        // The alternative prefix is added only when present, so a model with one prefix compares
        // against a single word, while the 6650 compares against "VQ6650N VQ6650S".
        QStringList prefixes{prc.prefix.toString()};
        if (!prc.altPrefix.isEmpty())
            prefixes << prc.altPrefix.toString();
        EXPECT_EQ(prefixes.join(u' '), row.prefixes);
        EXPECT_EQ(profile.identity.prcPattern, row.pattern);
        EXPECT_EQ(profile.identity.firmwareRegister, row.firmware);
        EXPECT_EQ(profile.identity.serialRegister, row.serial);
        EXPECT_EQ(profile.identity.mismatchFlag, row.mismatchFlag);
        EXPECT_EQ(profile.storageKindPrc, row.storePrc);
        EXPECT_EQ(profile.refusalText, row.refusal);
        // The data-file model text is always the model name plus one trailing space. This holds
        // even where the refusal text names a shorter model, as "5120" does for 5120FRM.
        EXPECT_EQ(profile.dataFileModelText, QString::fromLatin1(row.model) + " ");
    }
}

// StorageKindValue gives the value a kind's store uses, or nullopt where the rule gives none, as
// for kind 0 of the 3310 and 3315. The second loop checks every profile's own kinds against the
// same rule.
TEST(ModelConstants, StorageKindValueByRule) {
    struct Case {
        const char* model;
        int k;
        std::optional<int> value;
    };
    const std::vector<Case> cases = {
        {"3310", 0, std::nullopt},
        {"3315", 0, std::nullopt},
        {"5120FRM", 0, 1},
        {"5120D", 1, 2},
        {"5120HUB", 1, 2},
        {"5110", 1, 1},
        {"5125", 2, 2},
        {"5130", 0, 0},
        {"6630", 1, 2},
        {"6630", 2, 4},
        {"6610", 3, 3},
        {"6650", 4, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StorageKindValue(profileOf(c.model), c.k), c.value) << c.model << " kind " << c.k;

    // Every kind that has a store carries the rule's value; load-only kinds have none.
    for (const WindowProfile& profile : windowProfiles()) {
        for (const RecordKind& kind : profile.kinds) {
            SCOPED_TRACE(profile.model.toStdString() + " kind " + std::to_string(kind.k));
            // Only kinds that already hold a value are compared with the rule. A kind with no
            // value and no loadOnly flag passes this loop unchecked.
            if (kind.storageKindValue) {
                EXPECT_EQ(kind.storageKindValue, StorageKindValue(profile, kind.k));
            }
            // A load-only kind never stores, so it must carry no storage value at all.
            if (kind.loadOnly) {
                EXPECT_FALSE(kind.storageKindValue.has_value());
            }
        }
    }
}

// Builds, per model, one string of letters and four ";"-joined lists over the kinds in table
// order, so an empty entry marks a kind without that item. For the 6610, tags [" C", " L", "", "
// S", "", ""] join to " C; L;; S;;": kinds 2, 4 and 5 have no load tag.
TEST(RecordKinds, LettersTagsTitlesAndSectionsPerModel) {
    struct Row {
        const char* model;
        const char* letters;  // saved kinds' letters in kind order
        const char* loadTags; // load table order
        const char* titles;   // separated by ";"
        const char* sections; // separated by ";", empty where none
        const char* saveTitles;
    };
    const std::vector<Row> rows = {
        {"3310", "S", " S", "Storage Data", "", "Save Storage data"},
        {"5120D", "FI", " F; I; P", "Filter Data;Interval Data;Input Data", "[Filter Data];[Interval Data];",
         "Save filter data;Save interval data;"},
        {"5110", "FP", " F; P", "Filter Data;Input Data", "[Filter Data];[Input Data]",
         "Save filter data;Save input data"},
        {"5125", "FIP", " F; I; P", "Filter Data;Interval Data;Input Data",
         "[Single Filter Data];[Interval Data];[Input Data]",
         "Save filter data;Save interval data;Save input data"},
        {"5130", "FIP", " F; I; P", "Filter Data;Interval Data;Input Data",
         "[Filter Data];[Interval Data];[Input Data]", "Save filter data;Save interval data;Save input data"},
        {"6630", "SCA", " S; C; A", "Filter Data;Interval Data;Input Data",
         "[Set Point Data Screen];[Data Screen];[Calibration Screen]",
         "Save filter data;Save interval data;Save input data"},
        {"6610", "CLS", " C; L;; S;;", "Cycle Data;Data Logger;;System Log;;",
         "[Cycle Data];[Data Logger];;[System Log];;", "Save cycle data;Save data logger;;Save system log;;"},
        {"6650", "CLFAQ", " C; L; F; A; Q", "Cycle Data;Data Logger;Flash Data;Audit Data;Aqueous Data",
         "[Cycle Data];[Data Logger];[Flash Data];[Analyzer Audit Data];[Aqueous Standards Data]",
         "Save cycle data;Save data logger;Save flash data;Save Audit data;Save Aqueous data"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        const WindowProfile& profile = profileOf(row.model);
        QString letters;
        QStringList tags, titles, sections, saveTitles;
        for (const RecordKind& kind : profile.kinds) {
            // A kind with a letter must have the tag " <letter> D", for example " C D" for letter
            // C. A kind without a letter must have an empty tag and adds nothing to the letters.
            if (!kind.dataFileLetter.isNull()) {
                letters += kind.dataFileLetter;
                EXPECT_EQ(kind.dataFileTag, QStringLiteral(" %1 D").arg(kind.dataFileLetter));
            } else {
                EXPECT_TRUE(kind.dataFileTag.isEmpty());
            }
            tags << kind.loadTag;
            titles << kind.titleLine;
            // Column-name sections come from the model's ordinary PRC sections. For the 5120D, the
            // third kind has none, which leaves the trailing empty entry in "[Filter
            // Data];[Interval Data];".
            sections << sectionOf(prcOf(row.model).sections, kind);
            saveTitles << kind.saveTitle;
        }
        EXPECT_EQ(letters, row.letters);
        EXPECT_EQ(tags.join(u';'), row.loadTags);
        EXPECT_EQ(titles.join(u';'), row.titles);
        EXPECT_EQ(sections.join(u';'), row.sections);
        EXPECT_EQ(saveTitles.join(u';'), row.saveTitles);
    }
    // Kind 0 of the 5125 also has a section among the dichotomous sections, while the 5130's kind
    // 0 has none there and gets the empty string.
    EXPECT_EQ(sectionOf(prcOf("5125").dichotomousSections, *findKind(profileOf("5125"), 0)),
              "[Dichot Filter Data]");
    EXPECT_EQ(sectionOf(prcOf("5130").dichotomousSections, *findKind(profileOf("5130"), 0)), "");
    // The 6610's kind 5 has no headers row, yet it still sits on sub-tab 7.
    EXPECT_EQ(findKind(profileOf("6610"), 5)->prcHeadersRow, -1);
    EXPECT_EQ(findKind(profileOf("6610"), 5)->subTab, 7);
}

// Compares, per model, which kind numbers each operation covers. Then it checks rules every
// profile must keep: tools exist for downloaded and stored kinds, saved kinds have letters,
// downloaded kinds are not load-only, and the load list is the kind table. The 5120HUB loads kind
// 2, which it neither downloads nor saves.
TEST(RecordKinds, KindsEachOperationCovers) {
    struct Row {
        const char* model;
        QList<int> download, save, storage, load;
        bool shownSubTab;
    };
    const std::vector<Row> rows = {
        {"3315", {0}, {0}, {0}, {0}, true},
        {"5120HUB", {0, 1}, {0, 1}, {0, 1}, {0, 1, 2}, false},
        {"5110", {0, 1}, {0, 1}, {0, 1}, {0, 1}, false},
        {"6630", {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, false},
        {"6610", {0, 1, 3}, {0, 1, 3}, {0, 1}, {0, 1, 2, 3, 4, 5}, false},
        {"6650", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        const KindCoverage& coverage = profileOf(row.model).coverage;
        EXPECT_EQ(coverage.download, row.download);
        EXPECT_EQ(coverage.save, row.save);
        EXPECT_EQ(coverage.storageTools, row.storage);
        EXPECT_EQ(coverage.load, row.load);
        EXPECT_EQ(coverage.downloadShownSubTab, row.shownSubTab);
    }
    // A kind that is downloaded or stepped through is chosen by a tool on the bar that runs
    // the operation; whatever is saved has a letter.
    for (const WindowProfile& profile : windowProfiles()) {
        // The tool-bar checks apply only when the download is not shown as a sub-tab, so a model
        // such as the 3315, with the flag set, skips them. Both bars are dereferenced, so every
        // other profile must have bars named "Down Load" and "Storage".
        if (!profile.coverage.downloadShownSubTab) {
            for (int k : profile.coverage.download)
                EXPECT_TRUE(findToolBar(profile, "Down Load")->items.contains(findKind(profile, k)->kindTool))
                    << qPrintable(profile.model) << k;
            for (int k : profile.coverage.storageTools)
                EXPECT_TRUE(findToolBar(profile, "Storage")->items.contains(findKind(profile, k)->kindTool))
                    << qPrintable(profile.model) << k;
        }
        // Every saved kind must have a letter, because the letter is what the saved file's tag and
        // name are built from.
        for (int k : profile.coverage.save)
            EXPECT_FALSE(findKind(profile, k)->dataFileLetter.isNull()) << qPrintable(profile.model) << k;
        for (int k : profile.coverage.download)
            EXPECT_FALSE(findKind(profile, k)->loadOnly) << qPrintable(profile.model) << k;
        // The load table is the kind table.
        QList<int> kinds;
        // The kinds are collected in table order, so both the order and the set must match
        // coverage.load.
        for (const RecordKind& kind : profile.kinds)
            kinds << kind.k;
        EXPECT_EQ(kinds, profile.coverage.load) << qPrintable(profile.model);
    }
}

// loadKindOfLine returns the kind a data file's first line belongs to, either by its tag or by a
// whole title line, or nullopt when the window refuses the file. Each case names the model, the
// line and the expected kind.
TEST(RecordKinds, LoadKindOfLineOne) {
    struct Case {
        const char* model;
        const char* line;
        std::optional<int> kind;
    };
    const std::vector<Case> cases = {
        // A 6630 window takes back the three files it saves.
        {"6630", "6630 1.050 S D", 0},
        {"6630", "6630 1.050 C D", 1},
        {"6630", "6630 1.050 A D", 2},
        // Several tags: the first kind in table order wins, not the first tag in the line.
        {"6630", "6630 A C", 1},
        // "Filter Data" alone: kind 0 where it is a title line, refused elsewhere.
        {"5120FRM", "Filter Data", 0},
        {"5120D", "Filter Data", 0},
        {"5120HUB", "Filter Data", 0},
        {"5110", "Filter Data", 0},
        {"5125", "Filter Data", 0},
        {"5130", "Filter Data", 0},
        {"6630", "Filter Data", 0},
        {"3310", "Filter Data", std::nullopt},
        {"3315", "Filter Data", std::nullopt},
        {"3350", "Filter Data", std::nullopt},
        {"6610", "Filter Data", std::nullopt},
        {"6650", "Filter Data", std::nullopt},
        // The title line must be the whole line, case included.
        {"6630", "filter data", std::nullopt},
        {"6630", "Filter Data ", std::nullopt},
        // The 5120 windows take a " P" file as their kind without a grid.
        {"5120FRM", "5120FRM 1.300 P D", 2},
        {"5120HUB", "5120 1.300 I", 1},
        // The 6610 refuses the kinds of its form it does not use, by tag and by title.
        {"6610", "6610 VQ66101.100 F D", std::nullopt},
        {"6610", "6610 VQ66101.100 Q D", std::nullopt},
        {"6610", "6610 VQ66101.100 A D", std::nullopt},
        {"6610", "Flash Data", std::nullopt},
        {"6610", "Aqueous Data", std::nullopt},
        {"6610", "Audit Data", std::nullopt},
        {"6610", "6610 VQ66101.100 S D", 3},
        // The 6650 looks for " A" before " Q".
        {"6650", "6650 VQ6650N1.200 Q D", 4},
        {"6650", "6650 VQ6650N1.200 A Q", 3},
        // A tag counts from the second character on.
        {"3310", " S", std::nullopt},
        {"3310", " S3310 1.200", std::nullopt},
        {"3310", "x S", 0},
        {"5110", " I D", std::nullopt},
        // The 5110 reads no model text and compares case-sensitively.
        {"5110", "5125 1.110 F D", 0},
        {"5110", "5110 1.060 P D", 1},
        {"5110", "Input Data", 1},
        {"5110", "5110 1.060 f D", std::nullopt},
        {"5125", "", std::nullopt},
    };
    // The model and line are streamed on failure, because many cases share one model and differ
    // only in the line.
    for (const Case& c : cases)
        EXPECT_EQ(loadKindOfLine(profileOf(c.model), QString::fromLatin1(c.line)), c.kind)
            << c.model << " \"" << c.line << "\"";
}

// titleLineKind matches only a whole title line, case-sensitively: a line-one text such as "6630
// 1.050 S D" or a lower-case title gives nullopt. The 6610 and 6650 each map their own kind-3
// title.
TEST(RecordKinds, TitleLineKind) {
    EXPECT_EQ(titleLineKind(profileOf("6630"), "Interval Data"), 1);
    EXPECT_EQ(titleLineKind(profileOf("6610"), "System Log"), 3);
    EXPECT_EQ(titleLineKind(profileOf("6650"), "Audit Data"), 3);
    EXPECT_EQ(titleLineKind(profileOf("6630"), "6630 1.050 S D"), std::nullopt);
    EXPECT_EQ(titleLineKind(profileOf("5125"), "input data"), std::nullopt);
}

// Version text pads a numeric version to three decimals, trimming spaces: "1.2" gives "1.200", "
// 1.5 " gives "1.500", and "1" gives "1.000". Text that does not read as a single number, such as
// "VQ66101.100" or "1.2.3", comes back unchanged. An empty version gives empty text.
TEST(DataFiles, VersionTextAndLineOne) {
    struct Case {
        const char* version;
        const char* text;
    };
    const std::vector<Case> versions = {
        {"1.04", "1.040"},  {"1.2", "1.200"},     {"10.020", "10.020"},           {"1", "1.000"},
        {"-1.1", "-1.100"}, {" 1.5 ", "1.500"},   {"VQ66101.100", "VQ66101.100"}, {"", ""},
        {"1.2.3", "1.2.3"}, {"??????", "??????"},
    };
    for (const Case& c : versions)
        EXPECT_EQ(dataFileVersionText(c.version), c.text) << '"' << c.version << '"';

    // Line one is the data-file model text, then the version text, then the kind's tag: "5125 " +
    // "1.040" + " F D". The 5120FRM writes its full model name even though its refusal text says
    // "5120".
    EXPECT_EQ(dataFileLineOne(profileOf("5125"), *findKind(profileOf("5125"), 0), "1.04"), "5125 1.040 F D");
    EXPECT_EQ(dataFileLineOne(profileOf("6630"), *findKind(profileOf("6630"), 0), "1.050"), "6630 1.050 S D");
    EXPECT_EQ(dataFileLineOne(profileOf("3350"), *findKind(profileOf("3350"), 0), "10.020"),
              "3350 10.020 S D");
    EXPECT_EQ(dataFileLineOne(profileOf("5120FRM"), *findKind(profileOf("5120FRM"), 1), "1.300"),
              "5120FRM 1.300 I D");
    EXPECT_EQ(dataFileLineOne(profileOf("6610"), *findKind(profileOf("6610"), 0), "VQ66101.100"),
              "6610 VQ66101.100 C D");
    EXPECT_EQ(dataFileLineOne(profileOf("5110"), *findKind(profileOf("5110"), 1), "1.060"), "5110 1.060 P D");
}

// A file name is the serial, the letter and the number written without padding, then ".TXT".
// Number 10 gives "S10", and an empty serial leaves only the letter and number.
TEST(DataFiles, FileName) {
    EXPECT_EQ(dataFileName("12345", u'F', 7), "12345F7.TXT");
    EXPECT_EQ(dataFileName("20411", u'I', 1), "20411I1.TXT");
    EXPECT_EQ(dataFileName("66301", u'S', 10), "66301S10.TXT");
    EXPECT_EQ(dataFileName("", u'P', 8), "P8.TXT"); // the 5110 window has no serial
}

// Round trip over every profile: the line one written for each saved kind must load back into that
// same kind. This ties dataFileLineOne and loadKindOfLine together for every model, not only the
// ones listed above.
TEST(DataFiles, SavedFileLoadsBackIntoItsKindEverywhere) {
    for (const WindowProfile& profile : windowProfiles()) {
        for (int k : profile.coverage.save) {
            const RecordKind& kind = *findKind(profile, k);
            const QString line = dataFileLineOne(profile, kind, "1.000");
            EXPECT_EQ(loadKindOfLine(profile, line), k) << qPrintable(profile.model + ": " + line);
        }
    }
}

// Every profile whose model starts with "5120" uses the 5120 sampler failure handler, and all
// others use the standard one. Only the 6650 exempts a tool from the gate.
TEST(Dispatch, FailureHandlerGateAndNamedTools) {
    for (const WindowProfile& profile : windowProfiles()) {
        SCOPED_TRACE(profile.model.toStdString());
        const bool is5120 = profile.model.startsWith("5120");
        EXPECT_EQ(profile.failureHandler, is5120 ? FailureHandler::Sampler5120 : FailureHandler::Standard);
        EXPECT_EQ(profile.gateExemptTools,
                  profile.model == "6650" ? QStringList{"ID_CREATE_UI_FROM_PRC"} : QStringList{});
        for (const char* id : {"ID_Start", "ID_Save", "ID_Graph", "ID_DLPan", "ID_DLXDivisions"})
            EXPECT_TRUE(profile.dispatchedTools.contains(id)) << id;
        // Not named anywhere: they act through their own events or not at all.
        for (const char* id : {"ID_AGXDivisions", "ID_AGYDivisions", "ID_Step", "ID_ErrorList"})
            EXPECT_FALSE(profile.dispatchedTools.contains(id)) << id;
        // Everything RunTool names is a tool of the window.
        for (const QString& id : profile.dispatchedTools)
            EXPECT_NE(findTool(profile, id), nullptr) << qPrintable(id);
    }
    // The filter tools stand on the 5110's bar but its RunTool does not name them.
    EXPECT_FALSE(profileOf("5110").dispatchedTools.contains("ID_FilterSend"));
    // Several models leave the filter-send tool unnamed, while the 5130 names it and the 6610
    // names its own extra tools.
    EXPECT_FALSE(profileOf("6610").dispatchedTools.contains("ID_FilterSend"));
    EXPECT_TRUE(profileOf("6610").dispatchedTools.contains("ID_16/32"));
    EXPECT_TRUE(profileOf("5130").dispatchedTools.contains("ID_FilterSend"));
    EXPECT_TRUE(profileOf("6610").dispatchedTools.contains("ID_AuditData"));
}

// Pins which source each listed model takes its grid headings from and which version it writes
// into line one. Models of one family differ here: the 5110 uses the PRC version, while the 5125
// uses the firmware version.
TEST(ModelConstants, HeadingSourceAndLineOneVersion) {
    EXPECT_EQ(profileOf("3310").headingSource, HeadingSource::StorageVariableRegisters);
    EXPECT_EQ(profileOf("3350").headingSource, HeadingSource::StorageVariableRegisters);
    EXPECT_EQ(profileOf("3315").headingSource, HeadingSource::StoreHeaderLine);
    EXPECT_EQ(profileOf("5110").headingSource, HeadingSource::PrcHeadersByFieldCount);
    EXPECT_EQ(profileOf("6630").headingSource, HeadingSource::PrcHeaders);
    EXPECT_EQ(profileOf("5110").lineOneVersion, VersionSource::PrcVersion);
    EXPECT_EQ(profileOf("6610").lineOneVersion, VersionSource::OwnPrcName);
    EXPECT_EQ(profileOf("6650").lineOneVersion, VersionSource::OwnPrcName);
    EXPECT_EQ(profileOf("5125").lineOneVersion, VersionSource::FirmwareVersion);
}

} // namespace
