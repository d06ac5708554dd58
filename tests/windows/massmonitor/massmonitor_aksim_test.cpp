// A 3315 window identified by the simulator over a pseudo-terminal: what crosses the wire
// and the caption it leaves.
#include "windows/framework/display/displayfixture.h"

#include "aksim/aksim.h"
#include "platform/grid/checklist.h"
#include "windows/framework/simrequests.h"

#include <QStatusBar>

using namespace talvex;
using namespace talvex::windows;

namespace {

TEST(MassMonitorOnTheWire, The3315NamesItsConfigurationVersionAndSerial) {
    talvex::testing::TestMainWindow main;
    setMainWindowLink(&main);
    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxSeam::Override useBoxes{boxes};
    talvex::testing::putPrcFiles("VQ33151.234", {"VQ33151.234"});
    talvex::testing::ControlOnSimulator wire;
    const QString error = wire.start(QStringLiteral("3315"));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    {
        std::unique_ptr<InstrumentWindow> window(createInstrumentWindow(QStringLiteral("3315")));
        ASSERT_NE(window, nullptr);
        window->setInstrumentLink(std::make_unique<SondexLink>(*wire.control));
        main.current = std::make_shared<talvex::testing::TestItem>("K1", "North", "3315");
        window->Display();

        EXPECT_EQ(talvex::testing::receivedRequests(*wire.sim), (QStringList{"AREG 2", "AREG 1", "LCFG"}));
        EXPECT_EQ(window->Caption(), "North 3315 - Dichot  Version 1.234 Serial No. 03315");
        EXPECT_EQ(window->controls().StatusBar1->currentMessage(), "VQ33151.234");
        EXPECT_EQ(main.statusText(), "Connected");
        EXPECT_FALSE(window->DisplayFailed);
        EXPECT_GT(window->List1()->ListCount(), 0);
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    wire.stop();
    setMainWindowLink(nullptr);
}

} // namespace
