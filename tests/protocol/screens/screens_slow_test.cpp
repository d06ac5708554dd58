// The full-screen wait against the simulator at a real line speed.
#include "screenssimulated.h"

#include <gtest/gtest.h>

using namespace sondex;

namespace {

using aksim::MonoBitmap;
using screentest::rowsDifferingFrom;
using screentest::settings;
using ScreensSimulatedSlow = screentest::ScreensSimulated;

// The full screen is taken only once the line has been quiet for 16 polls of 100 ms, however
// long the screen takes to arrive: at 9600 baud a typical screen takes about two seconds.
TEST_F(ScreensSimulatedSlow, FullScreenWaitCoversTheWholeTransfer) {
    const QJsonObject screen = settings(R"({"type": "graphic", "pattern": "panel", "seed": 8})");
    startGraphic(screen, 9600);
    const int bytes = fullScreenBytes(screen);
    const int transferMs = bytes * 10 * 1000 / 9600;
    ASSERT_GT(transferMs, 1000);

    EXPECT_EQ(control->SCRF(), QStringLiteral(" %1").arg(bytes));
    // The quiet polls come after the whole transfer: a wait that ended with the last byte
    // would take about transferMs, one that ran its polls from the write about 1600 ms. The
    // screen may start before the control notes the time of its write, so the bound keeps
    // half the polls in hand.
    EXPECT_GE(control->ResponseTime(), transferMs + 800);
    MonoBitmap picture;
    ASSERT_TRUE(MonoBitmap::fromSettings(screen, &picture));
    EXPECT_EQ(rowsDifferingFrom(*control, picture), QList<int>());
}

} // namespace
