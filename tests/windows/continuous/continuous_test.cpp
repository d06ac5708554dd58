// The 6610 and 6650 windows' identification on a scripted instrument: the exact requests,
// the captions and statuses on the way, the PRC variant and file chosen, the failures
// interactive and unattended; and the 6610's screen refresh.
#include "support/taskrun.h"
#include "windows/continuous/continuoushooks.h"
#include "windows/framework/display/displayfixture.h"

#include "app/programstate.h"
#include "platform/clock.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/toolbar/toolbarhost.h"
#include "platform/waiter.h"
#include "support/testenv.h"
#include "windows/framework/profile/downloadlog.h"
#include "windows/framework/registers/registerview.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::configurationRead;
using talvex::testing::putPrcFiles;
using talvex::testing::ScriptedLink;

namespace {

// A scripted AKID exchange: the reply status, "OK" unless given, and the software version the link
// hands back.
ScriptedLink::Step akid(const QString& version, const QString& reply = QStringLiteral("OK")) {
    ScriptedLink::Step step;
    step.request = QStringLiteral("AKID");
    step.reply = reply;
    step.softwareVersion = version;
    return step;
}

class ContinuousTest : public talvex::testing::ModelWindowTest {
protected:
    // Each test starts with no download log, so downloadLog() holds only the lines that test
    // wrote.
    void SetUp() override {
        ModelWindowTest::SetUp();
        app::InitPlotColors();
        QFile::remove(platform::programFile(kDownloadLogName));
    }
    QString windowStatus() const { return window->controls().StatusBar1->currentMessage(); }
    QByteArray downloadLog() const {
        return talvex::testing::readFileBytes(platform::programFile(kDownloadLogName));
    }
};

// " 1.100 " is trimmed to "1.100"; "-1.100" reads as a number and comes back positive as "1.1",
// "-2" as "2"; "0.000" stays as written, and "-x1" and "" are kept unchanged.
TEST(ContinuousFirmwareVersion, TrimsAndMakesANegativeNumberPositive) {
    const std::pair<const char*, const char*> cases[] = {{" 1.100 ", "1.100"}, {"-1.100", "1.1"}, {"-2", "2"},
                                                         {"0.000", "0.000"},   {"-x1", "-x1"},    {"", ""}};
    for (const auto& [reply, version] : cases)
        EXPECT_EQ(continuousFirmwareVersion(QString::fromLatin1(reply)), QString::fromLatin1(version))
            << reply;
    // Configuration 0 chooses the N prefix; 1 and 2 both choose S.
    EXPECT_EQ(prefix6650(0), "VQ6650N");
    EXPECT_EQ(prefix6650(1), "VQ6650S");
    EXPECT_EQ(prefix6650(2), "VQ6650S");
}

// The 6610 marks a configuration other than 0 in its status only; the 6650 chooses its
// variant's files by it, shows itself before the serial read and puts the variant in its
// caption.
TEST_F(ContinuousTest, IdentifiesWithAkidAndLcfg) {
    // Each case scripts AKID and LCFG and expects the status text, the PRC name kept, the final
    // caption, and whether the mismatch is reported.
    struct Case {
        const char* name;
        const char* model;
        ScriptedLink::Step akid;
        ScriptedLink::Step lcfg;
        const char* windowStatus;
        const char* ownPrcName;
        const char* caption;
        bool mismatch;
    };
    const Case cases[] = {
        {"configuration 0", "6610", akid(" 1.100 "), configurationRead(0), "VQ66101.100", "VQ66101.100",
         "Roof 6610  Version 1.100  Instrument Serial 66102", false},
        {"configuration 1", "6610", akid("1.100"), configurationRead(1), "VQ6610?1.100", "VQ66101.100",
         "Roof 6610  Version 1.100  Instrument Serial 66102", false},
        // A silent LCFG leaves the configuration of a new control.
        {"LCFG silent", "6610", akid("1.100"), configurationRead(QVariant(), "Time Out"), "VQ66101.100",
         "VQ66101.100", "Roof 6610  Version 1.100  Instrument Serial 66102", false},
        // "-1.100" reads 1.1: no file matches exactly, the greatest is used.
        {"negative version", "6610", akid("-1.100"), configurationRead(0), "VQ66101.100", "VQ66101.1",
         "Roof 6610  Version 1.1  Instrument Serial 66102", true},
        {"N", "6650", akid("1.200"), configurationRead(0), "VQ6650N1.200", "VQ6650N1.200",
         "Roof VQ6650N  Version 1.200  Instrument Serial 66507", false},
        {"S", "6650", akid("1.200"), configurationRead(1), "VQ6650S1.200", "VQ6650S1.200",
         "Roof VQ6650S  Version 1.200  Instrument Serial 66507", false},
        {"LCFG silent", "6650", akid("1.200"), configurationRead(QVariant(), "Time Out"), "VQ6650N1.200",
         "VQ6650N1.200", "Roof VQ6650N  Version 1.200  Instrument Serial 66507", false},
        {"negative version", "6650", akid(" -1.100 "), configurationRead(0), "VQ6650N1.200", "VQ6650N1.1",
         "Roof VQ6650N  Version 1.1  Instrument Serial 66507", true},
    };
    for (const Case& c : cases) {
        const QString model = QString::fromLatin1(c.model);
        SCOPED_TRACE((model + u' ' + QString::fromLatin1(c.name)).toStdString());
        const bool is6650 = model == "6650";
        // The 6650 gets both an N and an S file so that the configuration read decides between
        // them; the 6610 gets one file.
        if (is6650) {
            putPrcFiles("VQ6650N1.200", {"VQ6650N1.200"});
            QFile::copy(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc/VQ6650S1.200"),
                        platform::programFile("VQ6650S1.200"));
        } else {
            putPrcFiles("VQ66101.100", {"VQ66101.100"});
        }
        // Main-window statuses, flags and boxes are cleared per case so that each case's checks
        // see only its own run.
        main.statuses.clear();
        main.flags.clear();
        boxes.clear();
        open(model);
        bool shownBeforeSerial = false;
        // The serial read answers 66507 or 66102; while it waits, duringWait records whether the
        // window is already visible.
        ScriptedLink::Step serial = talvex::testing::registerRead(2, is6650 ? 66507 : 66102);
        serial.duringWait = [&] { shownBeforeSerial = window->isVisible(); };
        link->then(c.akid).then(c.lcfg).then(serial);
        // display() returns the captions in the order shown; the second is the placeholder with
        // the starting values "0.000" and "0000".
        const QStringList captions = display();
        EXPECT_EQ(link->requests, (QStringList{"AKID", "LCFG", "AREG 2"}));
        EXPECT_TRUE(link->unexpected.isEmpty());
        EXPECT_FALSE(window->DisplayFailed);
        // Only the 6650 shows itself; the main window shows the 6610.
        EXPECT_EQ(shownBeforeSerial, is6650);
        EXPECT_EQ(captions.value(1), "Roof " + model + "    Version 0.000    Instrument Serial 0000");
        EXPECT_EQ(window->Caption(), c.caption);
        EXPECT_EQ(windowStatus(), c.windowStatus);
        EXPECT_EQ(window->state().OwnPrcName, c.ownPrcName);
        // The fifth space-separated field of the caption is the version: "Roof 6610  Version 1.100
        // ..." splits into "Roof", "6610", "", "Version", "1.100".
        EXPECT_EQ(window->state().FirmwareVersion, QString(c.caption).section(' ', 4, 4));
        EXPECT_EQ(main.statuses.mid(main.statuses.size() - 2),
                  (QStringList{"Creating User Interface", "Connected"}));
        // The file was read: the register list holds the register names.
        EXPECT_GT(window->List1()->ListCount(), 0);
        // A mismatch shows the box, passes through a "No PRC" caption, and sets the model's flag
        // in the main window to -1.
        if (c.mismatch) {
            EXPECT_EQ(boxes.lastText(), "PRC file does not match current instrument!");
            EXPECT_TRUE(captions.contains("Roof " + model + "    No PRC for Firmware Version!!"));
            EXPECT_EQ(main.flags.value(model), -1);
        } else {
            EXPECT_TRUE(boxes.shown().isEmpty());
        }
    }
}

// A file whose name differs from the prefix in letter case is found and chosen; the reader,
// given a path, is given that file's.
TEST_F(ContinuousTest, TheFileChosenIsReadUnderTheFoldersSpellingOfItsName) {
    // Each name differs from the prefix only in letter case, and the firmware sent is the sample's
    // last five characters, e.g. "1.100".
    for (const auto& [model, sample, name] : {std::tuple{"6610", "VQ66101.100", "vq66101.100"},
                                              std::tuple{"6650", "VQ6650N1.200", "vQ6650n1.200"}}) {
        SCOPED_TRACE(name);
        putPrcFiles(sample, {name});
        main.flags.clear();
        boxes.clear();
        open(model);
        link->then(akid(QString::fromLatin1(sample).right(5)))
            .then(configurationRead(0))
            .then(talvex::testing::registerRead(2, 12345));
        display();
        EXPECT_FALSE(window->DisplayFailed);
        // The exact match fails on the letter case, so the mismatch box shows, while the file is
        // still read.
        EXPECT_EQ(boxes.lastText(), "PRC file does not match current instrument!");
        EXPECT_GT(window->List1()->ListCount(), 0);
        // The grid holds one more row than the register list.
        EXPECT_EQ(window->List1()->ListCount(), window->Grid1()->Rows() - 1);
        // The file is removed so the next model's folder holds only its own file.
        QFile::remove(platform::programFile(name));
    }
}

// A timed-out serial read leaves "Instrument Serial 0000" in the caption.
TEST_F(ContinuousTest, The6610SerialOnlyAfterOk) {
    putPrcFiles("VQ66101.100", {"VQ66101.100"});
    open("6610");
    link->then(akid("1.100"))
        .then(configurationRead(0))
        .then(talvex::testing::registerRead(2, 55555, "Time Out"));
    display();
    EXPECT_EQ(window->Caption(), "Roof 6610  Version 1.100  Instrument Serial 0000");
}

// Each failure case lists the files present, the scripted steps, whether the run is unattended,
// the requests expected, and what the user is told.
TEST_F(ContinuousTest, FailuresInteractiveAndUnattended) {
    struct Case {
        const char* name;
        const char* model;
        QStringList files;
        QList<ScriptedLink::Step> steps;
        bool unattended;
        QStringList requests;
        const char* caption;
        const char* status;
        const char* told; // box text, or the log line unattended
    };
    const Case cases[] = {
        // Without a file the 6610 asks nothing.
        {"6610 no file",
         "6610",
         {},
         {},
         false,
         {},
         "Roof 6610    Error - No Valid PRC Found!!",
         "No Valid PRC Found!",
         "No Valid PRC Found!!"},
        {"6610 AKID silent",
         "6610",
         {"VQ66101.100"},
         {akid("", "Time Out")},
         false,
         {"AKID"},
         "Roof 6610    Error - Unable to Communicate!!",
         "Unable to Communicate!",
         "Unable to Communicate with Instrument"},
        {"6610 no file unattended",
         "6610",
         {},
         {},
         true,
         {},
         "Roof 6610    Error - No Valid PRC Found!!",
         "No Valid PRC Found!",
         "No Valid PRC Found!!"},
        // Silent: no LCFG, no search.
        {"6650 AKID silent",
         "6650",
         {"VQ6650N1.200"},
         {akid("", "Time Out")},
         false,
         {"AKID"},
         "Roof 6650    Error - Unable to Communicate!!",
         "Unable to Communicate!",
         "Unable to Communicate with Instrument"},
        // The other variant's files are never considered.
        {"6650 S with only N files",
         "6650",
         {"VQ6650N1.200"},
         {akid("1.200"), configurationRead(1)},
         false,
         {"AKID", "LCFG"},
         "Roof 6650    Error - No Valid PRC Found!!",
         "No Valid PRC Found!",
         "No Valid PRC Found!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no files the sample name is still given while the listing stays empty.
        putPrcFiles(c.files.value(0, "VQ66101.100"), c.files);
        QFile::remove(platform::programFile(kDownloadLogName));
        main.statuses.clear();
        // A scheduled run is unattended: no box is shown and the text goes to the download log,
        // ending in "\r\n".
        main.scheduled = c.unattended;
        boxes.clear();
        open(c.model);
        for (const ScriptedLink::Step& step : c.steps)
            link->then(step);
        display();
        EXPECT_EQ(link->requests, c.requests);
        EXPECT_TRUE(window->DisplayFailed);
        EXPECT_EQ(window->Caption(), c.caption);
        EXPECT_EQ(main.statusText(), c.status);
        // No file was read, so the register list stays empty.
        EXPECT_EQ(window->List1()->ListCount(), 0);
        if (c.unattended) {
            EXPECT_TRUE(boxes.shown().isEmpty());
            EXPECT_TRUE(downloadLog().contains(QByteArray(c.told) + "\r\n")) << downloadLog().constData();
        } else {
            EXPECT_EQ(boxes.lastText(), c.told);
        }
    }
}

// Unattended, the mismatch is logged instead of shown, the model's flag stays unset, and Display
// still succeeds with the version read.
TEST_F(ContinuousTest, UnattendedMismatchIsLoggedAndLeavesTheFlag) {
    putPrcFiles("VQ66101.100", {"VQ66101.100"});
    main.scheduled = true;
    open("6610");
    link->then(akid("1.200")).then(configurationRead(0)).then(talvex::testing::registerRead(2, 66102));
    display();
    EXPECT_FALSE(window->DisplayFailed);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(downloadLog().contains("No PRC for Instrument Firmware Version\r\n"));
    EXPECT_FALSE(main.flags.contains("6610"));
    EXPECT_EQ(window->Caption(), "Roof 6610  Version 1.200  Instrument Serial 66102");
}

TEST_F(ContinuousTest, The6610RefreshSendsScrfWithTheScreenTimerStopped) {
    // Also on a window whose Display failed.
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed);
        open("6610");
        window->DisplayFailed = failed;
        // Timer 2 runs before the click, so the test can see the refresh stop it during SCRF and
        // start it again afterwards.
        window->Timer2()->start();
        bool tickingDuringWait = true;
        ScriptedLink::Step scrf;
        scrf.request = "SCRF";
        // Samples the timer while the SCRF reply is pending.
        scrf.duringWait = [&] { tickingDuringWait = window->Timer2()->isActive(); };
        link->then(scrf);
        window->controls().cmdRefresh->click();
        talvex::testing::settleWindows();
        // SCRF is sent whether or not Display failed.
        EXPECT_EQ(link->requests, QStringList{"SCRF"});
        EXPECT_FALSE(tickingDuringWait);
        EXPECT_TRUE(window->Timer2()->isActive());
    }
}

// The 6650 shows itself while Display still waits for the serial number: a tab the operator
// chooses then takes effect when Display ends, tabs in the order chosen (tool bars, timers,
// the Storage Pointers sub-tab's read); a tool pressed then stays ignored.
TEST_F(ContinuousTest, The6650AppliesTheTabsChosenDuringDisplayWhenItEnds) {
    // One tab choice: which tab widget and the index chosen.
    struct Click {
        bool main; // SSTab1, else SSTab2
        int tab;
    };
    // Each case lists the clicks made while Display waits, then the bars visible afterwards, both
    // timers' states, and whether the storage read runs.
    const struct {
        const char* name;
        QList<Click> clicks;
        QStringList bars;
        bool timer1, timer2, storageRead;
    } cases[] = {
        {"storage sub-tab", {{false, 6}}, {"Storage"}, false, false, true},
        {"real-time graph", {{true, 2}}, {"Active Graph"}, true, false, false},
        {"graph sub-tab, then the key pad", {{false, 5}, {true, 3}}, {"Blank"}, false, true, false},
        {"key pad, then the storage sub-tab",
         {{true, 3}, {true, 0}, {false, 6}},
         {"Storage"},
         false,
         false,
         true},
    };
    // Names of the ATB1 bars currently visible.
    const auto visibleBars = [this] {
        QStringList shown;
        for (const QString& name : window->ATB1()->barNames())
            if (window->ATB1()->barVisible(name))
                shown << name;
        return shown;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putPrcFiles("VQ6650N1.200", {"VQ6650N1.200"});
        open("6650");
        QStringList barsMeanwhile;
        ScriptedLink::Step serial = talvex::testing::registerRead(2, 66507);
        // While the serial read waits: the window must be shown, the tabs are chosen, ID_Start is
        // pressed, and the bars are captured; they must still be just "Down Load".
        serial.duringWait = [&] {
            ASSERT_TRUE(window->isVisible());
            for (const Click& click : c.clicks)
                (click.main ? window->SSTab1() : window->SSTab2())->setCurrentIndex(click.tab);
            window->pressTool(QStringLiteral("ID_Start"));
            barsMeanwhile = visibleBars();
        };
        link->then(akid("1.200")).then(configurationRead(0)).then(serial);
        QStringList storageRead;
        // The storage sub-tab reads five kinds: for each k, "EREG 127 k", "ASTO 1 0" returning
        // "kind k", and "SSTO -1", so 15 requests follow Display's three.
        if (c.storageRead) {
            for (int k = 0; k < 5; ++k) {
                ScriptedLink::Step read;
                read.request = "ASTO 1 0";
                read.records = {QStringLiteral("kind %1").arg(k)};
                link->then(QStringLiteral("EREG 127 %1").arg(k)).then(read).then("SSTO -1");
                storageRead << QStringLiteral("EREG 127 %1").arg(k) << "ASTO 1 0"
                            << "SSTO -1";
            }
        }
        display();
        talvex::testing::settleWindows();
        ASSERT_FALSE(window->DisplayFailed);
        EXPECT_EQ(barsMeanwhile, QStringList{"Down Load"}) << "nothing applied while Display runs";
        EXPECT_EQ(link->requests, QStringList({"AKID", "LCFG", "AREG 2"}) + storageRead);
        EXPECT_TRUE(link->unexpected.isEmpty());
        EXPECT_EQ(visibleBars(), c.bars);
        EXPECT_EQ(window->Timer1()->isActive(), c.timer1);
        EXPECT_EQ(window->Timer2()->isActive(), c.timer2);
        // The last kind read, "kind 4", fills RecData 4.
        EXPECT_EQ(window->controls().RecData.value(4)->text(), c.storageRead ? "kind 4\r\n" : "");
        EXPECT_TRUE(window->messageList().isEmpty()) << "the tool pressed meanwhile did nothing";
        // Both timers are stopped so that the next case starts with them off.
        window->Timer1()->stop();
        window->Timer2()->stop();
    }
}

// Registers 4 (silent) and 9 shown: two reads, and the 10 ms pause after each of the four
// event passes (three after a failed read, one after a value) on the clock.
TEST_F(ContinuousTest, UpdateRegistersPausesAfterEveryEventPass) {
    for (const char* model : {"6610", "6650"}) {
        SCOPED_TRACE(model);
        const bool is6650 = QString(model) == "6650";
        putPrcFiles(is6650 ? "VQ6650N1.200" : "VQ66101.100", {is6650 ? "VQ6650N1.200" : "VQ66101.100"});
        open(model);
        link->then(akid(is6650 ? "1.200" : "1.100"))
            .then(configurationRead(0))
            .then(talvex::testing::registerRead(2, 1));
        display();
        ASSERT_FALSE(window->DisplayFailed);
        // List positions 3 and 8 are registers 4 and 9, one above their positions.
        for (int position : {3, 8})
            window->List1()->setSelected(position, true);
        ShowTickedRegisters(*window->Grid1(), *window->List1());
        link->then(talvex::testing::registerRead(4, QVariant(), "Time Out"))
            .then(talvex::testing::registerRead(9, QStringLiteral("7.5")));
        // The fake clock and waiter let the pauses move the clock rather than take real time.
        platform::FakeClock clock;
        platform::ClockSeam::Override useClock(clock);
        platform::FakeClockWaiter waiter(clock);
        platform::WaiterSeam::Override useWaiter(waiter);
        const double before = clock.seconds();
        ASSERT_TRUE(window->pressTool("ID_UpdateRegisters"));
        talvex::testing::settleWindows();
        ASSERT_TRUE(talvex::testing::waitForRequests(*window));
        // The first three requests were Display's, so the update's two reads start at index 3.
        EXPECT_EQ(link->requests.mid(3), (QStringList{"AREG 4", "AREG 9"}));
        // The four pauses of 10 ms pass on the clock (the waits of the test move it too).
        EXPECT_GE(clock.seconds() - before, 0.040);
        // Row 9, column 2 shows register 9's value; register 4 timed out.
        EXPECT_EQ(window->Grid1()->TextMatrix(9, 2), "7.5");
    }
}

} // namespace
