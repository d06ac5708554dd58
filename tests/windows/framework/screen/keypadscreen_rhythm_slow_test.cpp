// The Key Pad tab of real windows on the instrument simulator over a pseudo-terminal: the
// poll's rhythm per variant and the keys from the simulator's request log, and what the
// screen area shows. Every whole screen waits for the line to fall silent, so each variant
// takes many seconds.
#include "aksim/graphic/monobitmap.h"
#include "protocol/screens/screenssimulated.h"
#include "support/taskrun.h"
#include "windows/framework/screen/keypadscreen.h"
#include "windows/framework/screen/rhythm.h"
#include "windows/framework/screen/simwindow.h"

#include <QJsonArray>
#include <QPushButton>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::expectedTick;
using talvex::testing::SimWindow;

namespace {

struct RhythmCase {
    const char* model;
    ScreenPollVariant variant;
};

void PrintTo(const RhythmCase& c, std::ostream* os) {
    *os << c.model;
}

class ScreenOnTheWire : public ::testing::TestWithParam<RhythmCase> {};

} // namespace

// Over 25 ticks the simulator sees the variant's rhythm; two keys pressed before tick 3 go
// out as the table's codes in one KEYB (the 6610 follows Enter with a whole screen); the
// screen area then shows the simulated instrument's screen.
TEST_P(ScreenOnTheWire, RhythmKeysAndScreen) {
    const RhythmCase c = GetParam();
    SimWindow w(c.model);
    // The test drives the ticks: a tick of the window's own Timer2 between two of them would
    // add a request that belongs to neither, and move the rhythm on by one.
    w.window->Timer2()->stop();
    KeypadScreen& keypad = w.window->keypadScreen();
    const bool ownKeypad =
        w.window->controls().Command7.value(6) == nullptr || QString(c.model).startsWith("33");
    for (int tick = 1; tick <= 25; ++tick) {
        SCOPED_TRACE(tick);
        QString expected = expectedTick(c.variant, tick);
        if (tick == 3) {
            if (ownKeypad) {
                keypad.appendKey(17);
                keypad.appendKey(49);
            } else {
                w.window->controls().Command7[6]->click();  // Enter
                w.window->controls().Command7[15]->click(); // 1
            }
            expected += ",KEYB 17 49";
            if (c.variant == ScreenPollVariant::F)
                expected += ",SCRF";
        }
        const int before = w.requestCount();
        EXPECT_TRUE(keypad.ScreenPoll());
        talvex::testing::settleWindows();
        EXPECT_EQ(w.received(before).join(u','), expected);
    }
    EXPECT_TRUE(keypad.keyQueue().isEmpty());

    sondex::VQSondex& screen = *w.window->VQSondex1();
    EXPECT_TRUE(screen.isVisible());
    if (w.scenario.screen["type"].toString() == u"graphic") {
        aksim::MonoBitmap picture;
        ASSERT_TRUE(aksim::MonoBitmap::fromSettings(w.scenario.screen, &picture));
        // The simulated instrument inverts an 8-row band at 8 x (code mod 30) for each key.
        for (int code : {17, 49})
            picture.invertRows(8 * (code % 30), 8 * (code % 30) + 7);
        EXPECT_EQ(screentest::rowsDifferingFrom(screen, picture), QList<int>());
    } else {
        const QStringList rows = screen.TextScreen(sondex::vqStringArray).toStringList();
        const QJsonArray lines = w.scenario.screen["lines"].toArray();
        ASSERT_EQ(rows.size(), lines.size());
        EXPECT_EQ(rows[0].trimmed(), lines[0].toString());
        EXPECT_TRUE(screen.CursorOn());
        EXPECT_EQ(screen.CursorCX(), 0);
        EXPECT_EQ(screen.CursorCY(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Variants, ScreenOnTheWire,
    ::testing::Values(RhythmCase{"3310", ScreenPollVariant::A}, RhythmCase{"6630", ScreenPollVariant::B},
                      RhythmCase{"5110", ScreenPollVariant::D}, RhythmCase{"5125", ScreenPollVariant::E},
                      RhythmCase{"6610", ScreenPollVariant::F}, RhythmCase{"6650", ScreenPollVariant::G}),
    [](const ::testing::TestParamInfo<RhythmCase>& info) { return std::string("Model") + info.param.model; });
