// Display on real model windows over a scripted instrument: the order of its steps, the
// captions and statuses it leaves, the PRC choice with its mismatch report, the failures
// and the views it prepares from the PRC file.
#include "displayfixture.h"

#include "app/connectionsettings.h"
#include "app/programstate.h"
#include "platform/clock.h"
#include "platform/graph/plotgraph.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/waiter.h"
#include "support/testenv.h"
#include "windows/framework/profile/downloadlog.h"
#include "windows/framework/windowprofilefixture.h"

#include <QStatusBar>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::putPrcFiles;
using talvex::testing::registerRead;
using talvex::testing::ScriptedLink;

namespace {

// Adds to the model-window fixture the lookup of each model's identity registers and a reader for
// the download log, where unattended displays write their reports.
class DisplayTest : public talvex::testing::ModelWindowTest {
protected:
    // Gives the firmware and serial register numbers that the tests script as "AREG n" reads, so
    // each case follows its model's profile rather than fixed numbers.
    const IdentityConstants& identity(const QString& model) {
        return talvex::testing::profileOf(model).identity;
    }
    QByteArray downloadLog() {
        return talvex::testing::readFileBytes(platform::programFile(kDownloadLogName));
    }
    // The base SetUp runs first so the test's main window is installed. Plot colours are set
    // before any window draws, because the register views are compared against PlotColors. The
    // download log is removed so log checks only see this test's lines.
    void SetUp() override {
        ModelWindowTest::SetUp();
        app::InitPlotColors();
        QFile::remove(platform::programFile(kDownloadLogName));
    }
};

TEST_F(DisplayTest, IdentifiesChoosesTheExactFileAndPreparesTheRegisterViews) {
    struct Case {
        const char* model;
        const char* sample;
        const char* version;
        const char* startSerial;
    };
    // Each sample's name ends in its five-character version, and each case gives the version its
    // firmware read returns. startSerial is the model's zero serial shown before the read, and its
    // width differs between models.
    const Case cases[] = {
        {"3310", "VQ33101.200", "1.200", "00000"},
        {"5120FRM", "VQ5120FRM1.300", "1.300", "0000"},
        {"6630", "VQ66301.050", "1.050", "0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const QString model = QString::fromLatin1(c.model);
        const QString version = QString::fromLatin1(c.version);
        // Dropping the last five characters leaves the model's file prefix, for example
        // "VQ33101.200" gives "VQ3310". Adding "9.999" to it names a file with a greater version
        // than the exact one.
        const QString prefix = QString::fromLatin1(c.sample).chopped(5);
        // A greater version beside the exact one: the exact one is used, without a warning.
        putPrcFiles(c.sample, {c.sample, prefix + "9.999"});
        InstrumentWindow& w = open(model);
        // Scripts the firmware read and then the serial read, both answered "OK". Display must
        // send them in this order, which is checked against link->requests below.
        link->then(registerRead(identity(model).firmwareRegister, version))
            .then(registerRead(identity(model).serialRegister, "17"));
        // Statuses are cleared after open so that only those set by Display are compared.
        main.statuses.clear();
        const QStringList captions = display();

        EXPECT_EQ(link->requests,
                  (QStringList{QStringLiteral("AREG %1").arg(identity(model).firmwareRegister),
                               QStringLiteral("AREG %1").arg(identity(model).serialRegister)}));
        EXPECT_TRUE(link->unexpected.isEmpty());
        // Three captions in turn: the bare name, then a placeholder with version 0.000 and the
        // zero serial, then the read values. The read serial "17" is padded to "00017".
        EXPECT_EQ(captions,
                  (QStringList{"Roof " + model,
                               "Roof " + model + "    Version 0.000    Instrument Serial " + c.startSerial,
                               "Roof " + model + "  Version " + version + "  Instrument Serial 00017"}));
        EXPECT_EQ(main.statuses, QStringList{"Connected"});
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_FALSE(w.DisplayFailed);
        EXPECT_EQ(w.state().PrcVersion, version);
        EXPECT_EQ(w.state().FirmwareVersion, version);
        EXPECT_EQ(w.state().InstrumentSerial, "00017");
        // Not every window has a status bar; where one exists it shows the chosen file's name,
        // prefix plus version.
        if (QStatusBar* status = w.controls().StatusBar1) {
            EXPECT_EQ(status->currentMessage(), prefix + version);
        }

        // The register list follows the grid; one hidden plot per register, colours in turn.
        const int registers = w.Grid1()->Rows() - 1;
        // More than 14 registers makes i % 14 wrap: register index 14 takes colour 0 again.
        ASSERT_GT(registers, 14) << "the sample has enough registers to repeat the colours";
        ASSERT_EQ(w.List1()->ListCount(), registers);
        EXPECT_EQ(w.controls().List4->ListCount(), registers);
        ASSERT_EQ(w.CWGraph1()->plotCount(), registers);
        // Grid row i+1, list entry i and plot i+1 describe the same register. The grid row is
        // hidden by its zero height.
        for (int i = 0; i < registers; ++i) {
            EXPECT_EQ(w.List1()->List(i), w.Grid1()->TextMatrix(i + 1, 1));
            EXPECT_EQ(w.Grid1()->RowHeight(i + 1), 0);
            EXPECT_FALSE(w.CWGraph1()->plot(i + 1)->isVisible());
            EXPECT_EQ(w.CWGraph1()->plot(i + 1)->color(), app::PlotColors[size_t(i % 14)]);
        }
        // G1 may hold empty slots. Each grid that exists is left with only its header row.
        for (platform::RecordGrid* grid : w.controls().G1) {
            if (grid) {
                EXPECT_EQ(grid->Rows(), 1);
            }
        }
    }
}

TEST_F(DisplayTest, GreatestVersionWithTheMismatchBoxOncePerModel) {
    // Three files, none matching the firmware's 1.300 and listed out of order, show that the
    // greatest version, 1.150, is picked whatever the order. Boxes and statuses are cleared on
    // each call, so each step is checked alone.
    const auto mismatched = [&](const char* model, const char* sample, const QString& prefix) {
        putPrcFiles(sample, {prefix + "1.100", prefix + "1.150", prefix + "1.120"});
        open(QString::fromLatin1(model));
        const IdentityConstants& id = identity(QString::fromLatin1(model));
        link->then(registerRead(id.firmwareRegister, "1.300")).then(registerRead(id.serialRegister, "5"));
        main.statuses.clear();
        boxes.clear();
        return display();
    };
    QStringList captions = mismatched("3310", "VQ33101.200", "VQ3310");
    EXPECT_EQ(window->state().PrcVersion, "1.150");
    EXPECT_EQ(window->state().FirmwareVersion, "1.300");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.lastText(), "PRC file does not match current instrument!");
    EXPECT_EQ(boxes.shown().first().title, "TALVEX");
    EXPECT_TRUE(captions.contains("Roof 3310    No PRC for Firmware Version!!"));
    EXPECT_EQ(captions.last(), "Roof 3310  Version 1.300  Instrument Serial 00005");
    EXPECT_EQ(main.statuses, (QStringList{"No PRC for Firmware Version!", "Connected"}));
    // After the box is shown the model's flag is -1. A later display of the same model reads this
    // flag and stays silent.
    EXPECT_EQ(main.flags.value("3310"), -1);
    EXPECT_GT(window->List1()->ListCount(), 0) << "the greatest version's file was read";

    // The same model again in this run: no box, caption and status untouched until the end.
    captions = mismatched("3310", "VQ33101.200", "VQ3310");
    // With the flag still -1 there is no box and no mismatch status; only "Connected" is set.
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(main.statuses, QStringList{"Connected"});
    EXPECT_EQ(window->state().PrcVersion, "1.150");

    // Another model warns once for itself, with its own caption.
    captions = mismatched("6630", "VQ66301.050", "VQ6630");
    // The flag is kept per model, so the 6630 warns once, and its caption text differs from the
    // 3310's.
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(captions.contains("Roof 6630    No PRC for Instrument Firmware Version"));
}

// The search takes a name whatever its letter case, and the exact match is case-sensitive:
// such a file is chosen as the greatest, and it is that file, under the folder's spelling of
// its name, that the views are built from.
TEST_F(DisplayTest, TheFileChosenIsReadUnderTheFoldersSpellingOfItsName) {
    struct Case {
        const char* model;
        const char* sample;
        const char* name;
        const char* version;
    };
    const Case cases[] = {
        {"3310", "VQ33101.200", "vq33101.200", "1.200"},
        {"5120FRM", "VQ5120FRM1.300", "Vq5120frm1.300", "1.300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString model = QString::fromLatin1(c.model);
        // Only the file with different letter case exists. The exact, case-sensitive match fails,
        // which brings the mismatch box, yet that file is still chosen as the greatest and read.
        putPrcFiles(c.sample, {c.name});
        InstrumentWindow& w = open(model);
        link->then(registerRead(identity(model).firmwareRegister, c.version))
            .then(registerRead(identity(model).serialRegister, "17"));
        main.statuses.clear();
        // Flags are cleared so that every case shows its own mismatch box.
        main.flags.clear();
        boxes.clear();
        display();

        EXPECT_FALSE(w.DisplayFailed);
        EXPECT_EQ(boxes.lastText(), "PRC file does not match current instrument!");
        EXPECT_EQ(w.state().PrcVersion, c.version);
        EXPECT_EQ(main.statuses.value(main.statuses.size() - 1), "Connected");
        const int registers = w.Grid1()->Rows() - 1;
        EXPECT_GT(registers, 14);
        EXPECT_EQ(w.List1()->ListCount(), registers);
        EXPECT_EQ(w.CWGraph1()->plotCount(), registers);
        // The file is removed by its own spelling so it does not remain for the next case.
        QFile::remove(platform::programFile(c.name));
    }
}

TEST_F(DisplayTest, UnattendedMismatchGoesToTheLogAndLeavesTheFlag) {
    // Scheduled marks the display as unattended: reports go to the download log instead of a box.
    main.scheduled = true;
    putPrcFiles("VQ51251.110", {"VQ51251.000"});
    open("5125");
    // The 5125 then asks its filter exchange setting.
    link->then(registerRead(1, "1.110")).then(registerRead(2, "5")).then(registerRead(128, "0"));
    display();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(downloadLog().contains("No PRC for Instrument Firmware Version"));
    // Unattended, the flag stays 0, so a later attended display of this model would still warn.
    EXPECT_EQ(main.flags.value("5125"), 0);
    EXPECT_FALSE(window->DisplayFailed);
}

TEST_F(DisplayTest, FailuresWithTheirCaptionsStatusesAndClearedRegisterList) {
    struct Case {
        const char* model;
        // F1 means no PRC file at all. With a file present the case is F2, where the firmware read
        // gets no answer.
        bool prcPresent; // false: F1
        bool unattended;
        const char* text; // the box's text, or the log line unattended
        const char* caption;
        const char* status;
    };
    const Case cases[] = {
        {"3310", false, false, "No Valid PRC Found!!", "    Error - No Valid PRC Found!!",
         "No Valid PRC Found!"},
        {"3310", true, false, "Unable to Communicate with Instrument", "    Error - Unable to Communicate!!",
         "Unable to Communicate!"},
        {"5120FRM", false, true, "No Valid PRC Found!!", "    Error - No Valid PRC Found!!",
         "No Valid PRC Found!"},
        {"5120FRM", true, true, "Unable to Communicate With Instrument",
         "    Error - Unable to Communicate!!", "Unable to Communicate!"},
        {"6630", true, true, "Unable to Communicate with Instrument", "    Error - Unable to Communicate!!",
         "Unable to Communicate!"},
    };
    for (const Case& c : cases) {
        const QString model = QString::fromLatin1(c.model);
        SCOPED_TRACE(model.toStdString() + (c.prcPresent ? " F2" : " F1") +
                     (c.unattended ? " unattended" : ""));
        QFile::remove(platform::programFile(kDownloadLogName));
        boxes.clear();
        main.statuses.clear();
        main.scheduled = c.unattended;
        // When present, a single file named with the model's prefix and version 1.000 is copied
        // from the 3310 sample. Otherwise the folder is left with no PRC files.
        putPrcFiles("VQ33101.200", c.prcPresent ? QStringList{"VQ" + model + "1.000"} : QStringList{});
        InstrumentWindow& w = open(model);
        // Silence: the firmware read times out.
        link->then(registerRead(identity(model).firmwareRegister, QVariant(), "Time Out"));
        const QStringList captions = display();

        EXPECT_TRUE(w.DisplayFailed);
        EXPECT_EQ(captions.last(), "Roof " + model + c.caption);
        EXPECT_EQ(main.statuses, QStringList{c.status});
        EXPECT_EQ(w.List1()->ListCount(), 0);
        EXPECT_EQ(w.CWGraph1()->plotCount(), 0);
        // F1 stops before any request is sent, and F2 sends only the firmware read.
        EXPECT_EQ(link->requests.size(), c.prcPresent ? 1 : 0) << "no register read without a PRC file";
        // Unattended failures write only to the log. Attended ones show exactly one box, and the
        // log, removed at the start of the case, stays empty.
        if (c.unattended) {
            EXPECT_TRUE(boxes.shown().isEmpty());
            EXPECT_TRUE(downloadLog().contains(c.text)) << downloadLog().constData();
        } else {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.lastText(), c.text);
            EXPECT_TRUE(downloadLog().isEmpty());
        }
    }
}

TEST_F(DisplayTest, SerialOnlyFromAnOkReply) {
    putPrcFiles("VQ33101.200", {"VQ33101.200"});
    open("3310");
    // The serial read times out: the firmware value left in the control is no serial.
    link->then(registerRead(64, "1.200")).then(registerRead(63, "4711", "Time Out"));
    const QStringList captions = display();
    EXPECT_EQ(window->state().InstrumentSerial, "00000");
    EXPECT_EQ(captions.last(), "Roof 3310  Version 1.200  Instrument Serial 00000");
}

TEST_F(DisplayTest, ConnectionCommandUnframedThenTheSettleWaitOnTheClock) {
    // The fake clock and waiter let the settle wait pass on fake time, so the test does not sleep.
    platform::FakeClock clock;
    platform::FakeClockWaiter waiter{clock};
    platform::ClockSeam::Override useClock{clock};
    platform::WaiterSeam::Override useWaiter{waiter};
    // Slot 3 is the one matching CurrentWindowNumber() of the test main window. Its command is
    // sent as an unframed RAW request before the first register read.
    app::ConnectionSlots()[3].AutoConnectTime = QStringLiteral("ATDT5551234\r");
    putPrcFiles("VQ33101.200", {"VQ33101.200"});
    open("3310");
    double readAt = -1;
    ScriptedLink::Step firmware = registerRead(64, "1.200");
    // Records the fake time at which the firmware read is reached, which is after the settle wait.
    firmware.duringWait = [&] { readAt = clock.seconds(); };
    link->then("RAW ATDT5551234\r").then(firmware).then(registerRead(63, "1"));
    display();
    // The slot is shared state, so it is emptied again once Display has finished.
    app::ConnectionSlots()[3].AutoConnectTime.clear();
    EXPECT_EQ(link->requests.value(0), "RAW ATDT5551234\r");
    EXPECT_TRUE(link->unexpected.isEmpty()) << link->unexpected.join(", ").toStdString();
    // Five changes of the seconds clock: more than four seconds before the next request.
    EXPECT_GE(readAt, 4.0);

    // A window of a model that needs a line sends nothing when opened without one.
    putPrcFiles("VQ51101.060", {"VQ51101.060"});
    app::ConnectionSlots()[3].AutoConnectTime = QStringLiteral("X");
    open("5110");
    // DisplayOnly opens the window without a line. Even with a command in the slot, the only step
    // scripted is the firmware read, answered "Time Out".
    window->DisplayOnly = true;
    link->then("AREG 1", "Time Out");
    display();
    app::ConnectionSlots()[3].AutoConnectTime.clear();
    EXPECT_FALSE(link->requests.contains("RAW X"));
}

} // namespace
