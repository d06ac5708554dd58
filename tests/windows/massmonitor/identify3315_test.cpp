// The 3315 window's Display on a scripted instrument: version and serial from registers 2
// and 1, the configuration's name from LCFG, the caption and statuses, and the mild outcome
// of an instrument that answers neither read.
#include "windows/framework/display/displayfixture.h"

#include "app/programstate.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "windows/massmonitor/identify3315.h"

#include <QStatusBar>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::configurationRead;
using talvex::testing::putPrcFiles;
using talvex::testing::registerRead;
using talvex::testing::ScriptedLink;

namespace {

// Passed as a reply in place of "OK": the window then treats that read as unanswered, as the
// "serial silent" case below shows.
const QString kTimeOut = QStringLiteral("Time Out");
// The caption before Display learns anything, with version 0.000 and serial 00000; a window whose
// reads all go unanswered keeps it.
const QString kStartCaption = QStringLiteral("Roof 3315    Version 0.000    Instrument Serial 00000");

// Numbers 0 and 7 flank the six names and both give the empty string, as does -2, so the loop runs
// from 0 to 7 to check both ends.
TEST(ConfigurationNames, SixNamesAndNothingElse) {
    const char* names[] = {"", "DichotKLVT", "Dichot", "DichotQEB", "SingleKLVT", "Single", "SingleQEB", ""};
    for (int number = 0; number < 8; ++number)
        EXPECT_EQ(massmonitor::configurationName(number), QString::fromLatin1(names[number])) << number;
    EXPECT_EQ(massmonitor::configurationName(-2), "");
}

class Identify3315Test : public talvex::testing::ModelWindowTest {
protected:
    // The program folder gets the PRC files VQ33151.234 and VQ33151.300, so a case can name
    // version 1.234, version 1.300, or one with no file.
    void SetUp() override {
        ModelWindowTest::SetUp();
        app::InitPlotColors();
        putPrcFiles("VQ33151.234", {"VQ33151.234", "VQ33151.300"});
    }
};

TEST_F(Identify3315Test, CaptionFromVersionSerialAndConfiguration) {
    // Each case scripts the three replies in the order Display asks for them: register 2, register
    // 1, then LCFG.
    struct Case {
        const char* name;
        QVariant version;
        QVariant serial;
        QString serialReply;
        QVariant configuration;
        QString configurationReply;
        const char* caption;
        bool registersRead; // a PRC file of the version exists
    };
    // Traced for "configured": serial 4567 is padded to five digits as 04567, and configuration 2
    // names "Dichot". Configurations 0 and 7, or a silent LCFG, leave the name empty, which is why
    // two blanks follow the "-".
    const Case cases[] = {
        {"configured", "1.234", 4567, "OK", 2, "OK", "Roof 3315 - Dichot  Version 1.234 Serial No. 04567",
         true},
        {"other file", "1.300", "3315", "OK", 6, "OK",
         "Roof 3315 - SingleQEB  Version 1.300 Serial No. 03315", true},
        {"unknown configuration", "1.234", 1, "OK", 7, "OK", "Roof 3315 -   Version 1.234 Serial No. 00001",
         true},
        {"configuration 0", "1.234", 1, "OK", 0, "OK", "Roof 3315 -   Version 1.234 Serial No. 00001", true},
        {"LCFG silent", "1.234", 1, "OK", 3, kTimeOut, "Roof 3315 -   Version 1.234 Serial No. 00001", true},
        // Only an "OK" brings the serial: silent, the starting one stays.
        {"serial silent", "1.234", 88, kTimeOut, 1, "OK",
         "Roof 3315 - DichotKLVT  Version 1.234 Serial No. 00000", true},
        // No file of that version: no message, no register list.
        {"no file of the version", "9.999", 2, "OK", 2, "OK",
         "Roof 3315 - Dichot  Version 9.999 Serial No. 00002", false},
        {"not a version", "../1.234", 2, "OK", 2, "OK",
         "Roof 3315 - Dichot  Version ../1.234 Serial No. 00002", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for every case, so nothing from the previous case's Display carries over.
        InstrumentWindow& w = open(QStringLiteral("3315"));
        link->then(registerRead(2, c.version))
            .then(registerRead(1, c.serial, c.serialReply))
            .then(configurationRead(c.configuration, c.configurationReply));
        // Cleared after open(), so only what Display itself reports is checked.
        main.statuses.clear();
        boxes.clear();
        EXPECT_TRUE(talvex::testing::displayWindow(w));

        // LCFG is asked even when the serial read went silent.
        EXPECT_EQ(link->requests, (QStringList{"AREG 2", "AREG 1", "LCFG"}));
        EXPECT_TRUE(link->unexpected.isEmpty());
        EXPECT_EQ(w.Caption(), QString::fromLatin1(c.caption));
        EXPECT_EQ(main.statuses, QStringList{"Connected"});
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_FALSE(w.DisplayFailed);
        // Both versions take the string read from register 2, even when no PRC file of it exists
        // (9.999) or it holds a path (../1.234).
        const QString version = c.version.toString();
        EXPECT_EQ(w.state().PrcVersion, version);
        EXPECT_EQ(w.state().FirmwareVersion, version);
        ASSERT_NE(w.controls().StatusBar1, nullptr);
        // "VQ3315" followed by the version, for example "VQ33151.234", is the name of that
        // version's PRC file.
        EXPECT_EQ(w.controls().StatusBar1->currentMessage(), "VQ3315" + version);
        // Cell (1,1) gets a register value only when a file of that version exists, so "../1.234"
        // is not found as a version.
        EXPECT_EQ(!w.Grid1()->TextMatrix(1, 1).isEmpty(), c.registersRead);
        // The list has one entry per grid row below the header row.
        EXPECT_EQ(w.List1()->ListCount(), w.Grid1()->Rows() - 1);
    }
}

TEST_F(Identify3315Test, NoAnswerOnlyTellsTheMainWindow) {
    InstrumentWindow& w = open(QStringLiteral("3315"));
    // Both reads time out, so LCFG is never asked.
    link->then(registerRead(2, "1.234", kTimeOut)).then(registerRead(1, 5, kTimeOut));
    main.statuses.clear();
    EXPECT_TRUE(talvex::testing::displayWindow(w));

    EXPECT_EQ(link->requests, (QStringList{"AREG 2", "AREG 1"}));
    EXPECT_EQ(main.statuses, QStringList{"Unable to connect and get version/Serial information"});
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(w.DisplayFailed);
    EXPECT_EQ(w.Caption(), kStartCaption);
    EXPECT_EQ(w.state().InstrumentSerial, "00000");
    EXPECT_TRUE(w.Grid1()->TextMatrix(1, 1).isEmpty()) << "no register read";
    // The PRC files found stay listed.
    ASSERT_EQ(w.List1()->ListCount(), 2);
    EXPECT_EQ(w.List1()->List(0), "VQ33151.234");

    // An answer to one of the two is enough.
    InstrumentWindow& again = open(QStringLiteral("3315"));
    link->then(registerRead(2, "", kTimeOut)).then(registerRead(1, 77)).then(configurationRead(5));
    EXPECT_TRUE(talvex::testing::displayWindow(again));
    EXPECT_EQ(again.Caption(), "Roof 3315 - Single  Version  Serial No. 00077");
}

TEST_F(Identify3315Test, NoPrcFileFailsBeforeAnyRequest) {
    // Only a 3310 file name is left, so the 3315 finds no PRC file of its own. displayWindow still
    // returns true, while DisplayFailed records the failure.
    putPrcFiles("VQ33151.234", {"VQ33101.234"});
    InstrumentWindow& w = open(QStringLiteral("3315"));
    EXPECT_TRUE(talvex::testing::displayWindow(w));
    EXPECT_TRUE(link->requests.isEmpty());
    EXPECT_TRUE(w.DisplayFailed);
    EXPECT_EQ(boxes.lastText(), "No Valid PRC Found!!");
    EXPECT_EQ(w.Caption(), "Roof 3315    Error - No Valid PRC Found!!");
    EXPECT_EQ(w.List1()->ListCount(), 0);
}

} // namespace
