// The 5110 window's identification on a scripted instrument: the location register as the
// contact test, both PRC versions loaded into their own tables, and the failures with the
// texts they leave, attended and unattended.
#include "windows/framework/display/displayfixture.h"

#include "prcsamples.h"

#include "app/connectionsettings.h"
#include "app/programstate.h"
#include "platform/clock.h"
#include "platform/graph/plotgraph.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/programfolder.h"
#include "platform/waiter.h"
#include "support/testenv.h"
#include "windows/framework/profile/downloadlog.h"
#include "windows/sampler5110/sampler5110hooks.h"

#include <QRegularExpression>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::putPrcFiles;
using talvex::testing::registerRead;

namespace {

// Windows are opened through the fixture's scripted link. SetUp deletes the download log, so a
// test that finds the log empty knows no block was written.
class Sampler5110Display : public talvex::testing::ModelWindowTest {
protected:
    void SetUp() override {
        ModelWindowTest::SetUp();
        app::InitPlotColors();
        QFile::remove(platform::programFile(kDownloadLogName));
    }
    // The current item is set after open, so each call inside a loop also resets the item to
    // North.
    InstrumentWindow& open5110() {
        InstrumentWindow& w = open(QStringLiteral("5110"));
        main.current = std::make_shared<talvex::testing::TestItem>("K1", "North", "5110");
        return w;
    }
    QByteArray downloadLog() const {
        return talvex::testing::readFileBytes(platform::programFile(kDownloadLogName));
    }
};

// Only the factory's 5110 window carries the 5110 hooks; a 5125 window has other hooks.
TEST_F(Sampler5110Display, TheWindowsOfTheFactoryCarryTheHooks) {
    std::unique_ptr<InstrumentWindow> sampler(createInstrumentWindow(QStringLiteral("5110")));
    std::unique_ptr<InstrumentWindow> other(createInstrumentWindow(QStringLiteral("5125")));
    EXPECT_NE(dynamic_cast<Sampler5110Hooks*>(&sampler->hooks()), nullptr);
    EXPECT_EQ(dynamic_cast<Sampler5110Hooks*>(&other->hooks()), nullptr);
}

// The location read awaited to its end through a queue over `link`.
LocationOutcome locate(talvex::testing::ScriptedLink& link, const QStringList& found) {
    // The queue wraps the same link that is passed to identifyByLocation, and finishTask runs the
    // task to its end.
    RequestQueue queue(link);
    return talvex::testing::finishTask(identifyByLocation(queue, link, found));
}

TEST(Sampler5110Location, OnlyTheReplyWordTellsContactAndTheValueIsKept) {
    using Result = LocationOutcome::Result;
    struct Case {
        const char* reply;
        const char* value; // given with an "OK"; other replies leave the control's value
        Result result;
        const char* location;
    };
    // One link: a failed read shows what the control held from the read before.
    const Case cases[] = {{"OK", "", Result::Identified, ""},
                          {"SE", "ignored", Result::NoContact, ""},
                          {"OK", "Roof North", Result::Identified, "Roof North"},
                          {"Time Out", "ignored", Result::NoContact, "Roof North"},
                          {"Error", "ignored", Result::NoContact, "Roof North"}};
    talvex::testing::ScriptedLink link;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Requests are cleared for each case, so each case must send exactly one AREG 7 against a
        // freshly queued reply.
        link.requests.clear();
        link.then(registerRead(7, QString::fromLatin1(c.value), QString::fromLatin1(c.reply)));
        // A non-empty found list is what lets the read happen at all; compare the empty list
        // below.
        const LocationOutcome outcome = locate(link, {"VQ51109.999"});
        EXPECT_EQ(link.requests, QStringList{"AREG 7"});
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.location, c.location);
        EXPECT_EQ(outcome.prcVersion, "??????");
    }
    // A link with nothing scripted and an empty found list give NoValidPrc and an empty version,
    // and no request is sent.
    talvex::testing::ScriptedLink silent;
    const LocationOutcome none = locate(silent, {});
    EXPECT_EQ(none.result, Result::NoValidPrc);
    EXPECT_TRUE(silent.requests.isEmpty());
    EXPECT_EQ(none.prcVersion, "");
}

// Three file sets are tried: both versions, only 1.060, and only 1.040. Each case reopens the
// window and scripts one location reply.
TEST_F(Sampler5110Display, IdentifiedByLocationWithBothPrcVersions) {
    struct Case {
        QStringList files;
        const char* lastFilterName1040; // PrcHeaders(0, 9); empty: the table stays empty
        const char* lastFilterName1060; // PrcHeaders1060(0, 12)
        const char* lastInputName1060;  // PrcHeaders1060(1, 10)
    };
    const Case cases[] = {
        {{"VQ51101.040", "VQ51101.060"}, "Status", "Status", "Status"},
        {{"VQ51101.060"}, "", "Status", "Status"},
        {{"VQ51101.040"}, "Status", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.join(' ').toStdString());
        talvex::testing::putSamplePrcFiles(c.files);
        InstrumentWindow& w = open5110();
        link->then(registerRead(7, "Roof North"));
        // Statuses are cleared so that only this display's "Connected" is compared.
        main.statuses.clear();
        const QStringList captions = display();

        EXPECT_EQ(link->requests, QStringList{"AREG 7"});
        EXPECT_TRUE(link->unexpected.isEmpty());
        EXPECT_FALSE(w.DisplayFailed);
        // The design caption stays until the location is known; the model is never shown.
        EXPECT_EQ(captions, QStringList{"North  Instrument Location Roof North"});
        EXPECT_EQ(w.Caption(), "North  Instrument Location Roof North");
        EXPECT_EQ(main.statuses, QStringList{"Connected"});
        EXPECT_TRUE(boxes.shown().isEmpty());
        const WindowState& state = w.state();
        // PrcVersion is "1.060" even when only the 1.040 file is present, as the third case shows.
        EXPECT_EQ(state.PrcVersion, "1.060");
        EXPECT_EQ(state.FirmwareVersion, "");
        EXPECT_EQ(state.InstrumentSerial, "");

        const QString old = QString::fromLatin1(c.lastFilterName1040);
        // Column 0 of the 1.040 table holds FilterID only when that file was loaded; otherwise the
        // whole table reads empty.
        EXPECT_EQ(state.PrcHeaders.at(0, 0), old.isEmpty() ? "" : "FilterID");
        EXPECT_EQ(state.PrcHeaders.at(0, 9), old);
        EXPECT_EQ(state.PrcHeaders.at(0, 10), "");
        EXPECT_EQ(state.PrcHeaders.at(1, 9), old);
        EXPECT_EQ(state.PrcHeaders1060.at(0, 12), c.lastFilterName1060);
        EXPECT_EQ(state.PrcHeaders1060.at(1, 10), c.lastInputName1060);
        // Row 0 past column 12 and row 2 of the 1.060 table stay empty, which bounds what was
        // loaded.
        EXPECT_EQ(state.PrcHeaders1060.at(0, 13), "");
        EXPECT_EQ(state.PrcHeaders1060.at(2, 0), "");

        // The register list is rebuilt from the grid, whichever read filled it last.
        ASSERT_EQ(w.List1()->ListCount(), 40);
        EXPECT_EQ(w.List1()->List(6), "Instrument Location");
        // The grid has 41 rows against the list's 40 entries, and entry 6 is the name of the
        // location register.
        EXPECT_EQ(w.Grid1()->Rows(), 41);
        EXPECT_EQ(w.CWGraph1()->plotCount(), 40);
        EXPECT_EQ(w.G1(0)->Rows(), 1);
        EXPECT_EQ(w.G1(1)->Rows(), 1);
    }
}

// Each attended failure sets DisplayFailed, shows a box, sets the caption and status, leaves the
// register list empty and writes nothing to the download log.
TEST_F(Sampler5110Display, FailuresAttended) {
    struct Case {
        QStringList files;
        const char* reply; // to AREG 7; nullptr: nothing is asked
        const char* box;
        const char* caption;
        const char* status;
        const char* prcVersion;
    };
    const Case cases[] = {
        {{},
         nullptr,
         "No Valid PRC Found!!",
         "North 5110    Error - No Valid PRC Found!!",
         "No Valid PRC Found!",
         ""},
        // A file of neither version still proves a PRC file exists.
        {{"VQ51109.999"},
         "SE",
         "Unable to Communicate with Instrument",
         "North 5110    Error - Unable to Communicate!!",
         "Unable to Communicate!",
         "??????"},
        {{"VQ51101.060"},
         "Time Out",
         "Unable to Communicate with Instrument",
         "North 5110    Error - Unable to Communicate!!",
         "Unable to Communicate!",
         "??????"},
        {{"VQ51101.060"},
         "Error",
         "Unable to Communicate with Instrument",
         "North 5110    Error - Unable to Communicate!!",
         "Unable to Communicate!",
         "??????"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply ? c.reply : "no PRC file");
        putPrcFiles("VQ51101.060", c.files);
        InstrumentWindow& w = open5110();
        if (c.reply)
            link->then(registerRead(7, "Roof North", QString::fromLatin1(c.reply)));
        display();
        // With no files, no request is sent. With any file, even one of an unknown version, AREG 7
        // is asked once.
        EXPECT_EQ(link->requests, c.reply ? QStringList{"AREG 7"} : QStringList{});
        EXPECT_TRUE(w.DisplayFailed);
        EXPECT_EQ(boxes.lastText(), c.box);
        EXPECT_EQ(w.Caption(), c.caption);
        EXPECT_EQ(main.statusText(), c.status);
        EXPECT_EQ(w.state().PrcVersion, c.prcVersion);
        // An empty list shows that no register names were loaded on any failure path.
        EXPECT_EQ(w.List1()->ListCount(), 0);
        EXPECT_TRUE(downloadLog().isEmpty());
    }
}

// Two unattended failures in a row: first with no PRC file, then with a file but an SE reply to
// the location read.
TEST_F(Sampler5110Display, UnattendedFailuresWriteABlockNamedByTheDesignCaption) {
    platform::FakeClock clock;
    platform::ClockSeam::Override useClock{clock};
    // With scheduled set, no box is shown. Each failure is appended to the download log as a block
    // headed by the clock's time and the design caption.
    main.scheduled = true;
    putPrcFiles("VQ51101.060", {});
    open5110();
    display();
    // The second run has a file, so it gets as far as AREG 7 and fails on the SE reply.
    putPrcFiles("VQ51101.060", {"VQ51101.060"});
    open5110();
    link->then(registerRead(7, "", "SE"));
    display();

    EXPECT_TRUE(boxes.shown().isEmpty());
    // The window checked here is the second one, so its caption reflects the communication
    // failure, not the missing file.
    EXPECT_EQ(window->Caption(), "North 5110    Error - Unable to Communicate!!");
    // Both blocks carry the same stamp because the fake clock does not move between the runs. Each
    // block ends with a closing line and a blank line.
    EXPECT_EQ(downloadLog(),
              QByteArray("[12/9/2026 5:07:04 PM Download Report for AK Protocol Control Unit]\r\n"
                         "No Valid PRC Found!!\r\n"
                         "[End Download Report for AK Protocol Control Unit]\r\n"
                         "\r\n"
                         "[12/9/2026 5:07:04 PM Download Report for AK Protocol Control Unit]\r\n"
                         "Unable to Communicate with Instrument\r\n"
                         "[End Download Report for AK Protocol Control Unit]\r\n"
                         "\r\n"));
}

TEST_F(Sampler5110Display, DisplayOnlySendsNoConnectionCommandAndFailsWithoutContact) {
    platform::FakeClock clock;
    platform::FakeClockWaiter waiter{clock};
    platform::ClockSeam::Override useClock{clock};
    platform::WaiterSeam::Override useWaiter{waiter};
    putPrcFiles("VQ51101.060", {"VQ51101.060"});
    // A dial string is placed in connection slot 3. The request check below shows that a
    // DisplayOnly window sends it nowhere and sends only AREG 7.
    app::ConnectionSlots()[3].AutoConnectTime = QStringLiteral("ATDT5551234\r");
    InstrumentWindow& w = open5110();
    w.DisplayOnly = true;
    // A null value together with a Time Out reply makes the location read fail.
    link->then(registerRead(7, QVariant(), QStringLiteral("Time Out")));
    display();
    // Slot 3 is cleared right after display so that the global settings are restored for later
    // tests.
    app::ConnectionSlots()[3].AutoConnectTime.clear();
    EXPECT_EQ(link->requests, QStringList{"AREG 7"});
    // The fake clock moves only by the test's own waiting passes.
    EXPECT_LT(clock.seconds(), 1.0) << "no settle wait";
    EXPECT_TRUE(w.DisplayFailed);
    EXPECT_EQ(w.Caption(), "North 5110    Error - Unable to Communicate!!");
}

} // namespace
