// The 5110 window against the simulator on a pseudo-terminal: Display identifies by the
// location register and loads both PRC versions; the storage pointers are read and moved
// through the store select, register 6 with the kind's number.
#include "support/taskrun.h"
#include "windows/framework/display/displayfixture.h"

#include "prcsamples.h"

#include "aksim/aksim.h"
#include "app/programstate.h"
#include "platform/graph/plotgraph.h"
#include "platform/grid/checklist.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/vqsondex.h"
#include "windows/framework/simrequests.h"

#include <QLabel>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::putPrcFiles;

namespace {

// Each test gets a fresh simulator started as a 5110 on a pseudo-terminal, a 5110 window that
// drives it through a SondexLink on the simulator's control, and a current item named North. The
// requests the simulator records are therefore exactly what the window sent.
class Sampler5110OnTheWire : public ::testing::Test {
protected:
    void SetUp() override {
        setMainWindowLink(&main);
        app::InitPlotColors();
        // A non-empty string from start is the reason the simulator did not come up; the assertion
        // prints it and stops the test before any window is made.
        const QString error = wire.start(QStringLiteral("5110"));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        window.reset(createInstrumentWindow(QStringLiteral("5110")));
        ASSERT_NE(window, nullptr);
        window->setInstrumentLink(std::make_unique<SondexLink>(*wire.control));
        // The item's "North" is the name that leads every caption checked below.
        main.current = std::make_shared<talvex::testing::TestItem>("K1", "North", "5110");
    }
    void TearDown() override {
        // The window is destroyed before the simulator stops, so its link never outlives the
        // control it wraps, and the main window link is cleared last.
        window.reset();
        wire.stop();
        setMainWindowLink(nullptr);
    }
    QStringList received() const { return talvex::testing::receivedRequests(*wire.sim); }

    talvex::testing::TestMainWindow main;
    platform::ScriptedMessageBoxes boxes;
    // Declared after boxes, so the scripted boxes exist before this override installs them and are
    // still alive when it is undone.
    platform::MessageBoxSeam::Override useBoxes{boxes};
    talvex::testing::ControlOnSimulator wire;
    std::unique_ptr<InstrumentWindow> window;
};

TEST_F(Sampler5110OnTheWire, DisplayAsksTheLocationAndLoadsBothVersions) {
    talvex::testing::putSamplePrcFiles({"VQ51101.040", "VQ51101.060"});
    EXPECT_TRUE(talvex::testing::displayWindow(*window));

    // Identification costs exactly one request, the read of register 7, with no further query
    // after it.
    EXPECT_EQ(received(), QStringList{"AREG 7"});
    EXPECT_FALSE(window->DisplayFailed);
    EXPECT_EQ(window->Caption(), "North  Instrument Location Roof North");
    EXPECT_EQ(main.statuses, QStringList{"Connected"});
    EXPECT_TRUE(boxes.shown().isEmpty());
    const WindowState& state = window->state();
    EXPECT_EQ(state.PrcVersion, "1.060");
    EXPECT_EQ(state.PrcHeaders.at(0, 9), "Status");
    EXPECT_EQ(state.PrcHeaders.at(0, 10), "");
    EXPECT_EQ(state.PrcHeaders1060.at(0, 12), "Status");
    EXPECT_EQ(state.PrcHeaders1060.at(1, 10), "Status");
    EXPECT_EQ(window->List1()->ListCount(), 40);
    EXPECT_EQ(window->CWGraph1()->plotCount(), 40);

    // The Storage Pointers sub-tab reads each store's record at its pointer.
    ASSERT_TRUE(window->selectTab(TabControl::Kinds, 4));
    talvex::testing::settleWindows();
    // Both kinds follow the same pattern: EREG 6 with the kind's number (0, then 1), then ASTO 1
    // and SSTO -1. The mid(1) call skips the AREG 7 that Display sent.
    const QStringList readOnTab{"EREG 6 0", "ASTO 1", "SSTO -1", "EREG 6 1", "ASTO 1", "SSTO -1"};
    EXPECT_EQ(received().mid(1), readOnTab);
    // Each of the two record fields must end in CR LF.
    for (int k = 0; k < 2; ++k)
        EXPECT_TRUE(window->controls().RecData.value(k)->text().endsWith("\r\n")) << k;

    window->ATB1()->tools("ID_Step").setText("5");
    // Stepping backward with a step of 5 puts SSTO -5 after each store select and before the same
    // ASTO 1, SSTO -1 read. The offset 1 + 6 = 7 skips the identification read and the tab's
    // reads.
    window->pressTool(QStringLiteral("ID_StepBackward"));
    talvex::testing::settleWindows();
    EXPECT_EQ(received().mid(1 + readOnTab.size()),
              (QStringList{"EREG 6 0", "SSTO -5", "ASTO 1", "SSTO -1", "EREG 6 1", "SSTO -5", "ASTO 1",
                           "SSTO -1"}));
}

TEST_F(Sampler5110OnTheWire, WithoutAPrcFileNothingCrossesTheWire) {
    // With no PRC file present, the window fails before it sends anything, so the simulator logs
    // no request at all.
    putPrcFiles("VQ51101.060", {});
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    EXPECT_TRUE(received().isEmpty());
    EXPECT_TRUE(window->DisplayFailed);
    EXPECT_EQ(window->Caption(), "North 5110    Error - No Valid PRC Found!!");
    EXPECT_EQ(boxes.lastText(), "No Valid PRC Found!!");
}

} // namespace
