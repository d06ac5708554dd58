// The Key Pad tab of both sampler windows against the simulator on a pseudo-terminal. A whole
// screen waits for the line to fall silent, so this takes seconds.
#include "samplersonthewire.h"
#include "support/taskrun.h"

using namespace talvex;
using namespace talvex::windows;
using namespace talvex::testing;

namespace {

// The key codes of the KEYB requests among `requests`, one text per request.
QStringList keybKeys(const QList<aksim::LoggedRequest>& requests) {
    QStringList out;
    for (const aksim::LoggedRequest& request : requests) {
        if (request.command != u"KEYB")
            continue;
        // STX, station, command word, blank, two channel characters, blank, the keys, ETX.
        QStringList codes;
        for (const char key : request.bytes.mid(10, request.bytes.size() - 11))
            codes << QString::number(uchar(key));
        out << codes.join(u' ');
    }
    return out;
}

// The Key Pad tab: the instrument's screen mirrored, the keys pressed within a tick sent in
// one KEYB, and a beep when the instrument acknowledges them.
TEST_F(SamplersOnTheWire, KeyPadMirrorsTheScreenAndSendsTheKeysOfATickInOneRequest) {
    for (const char* model : {"5125", "5130"}) {
        SCOPED_TRACE(model);
        open(model);
        if (HasFatalFailure())
            return;
        platform::CountingBeeper beeper;
        platform::BeepSeam::Override useBeeper{beeper};
        window->SSTab1()->setCurrentIndex(3);
        window->Timer2()->stop(); // the test drives the ticks
        talvex::testing::settleWindows();
        KeypadScreen& keypad = window->keypadScreen();
        window->controls().Command7[6]->click();  // Enter
        window->controls().Command7[15]->click(); // 1
        qsizetype before = mark();
        EXPECT_TRUE(keypad.ScreenPoll());
        talvex::testing::settleWindows();
        EXPECT_EQ(keybKeys(sim->requests().mid(before)), QStringList{"17 49"});
        EXPECT_EQ(beeper.count, 1);
        before = mark();
        EXPECT_TRUE(keypad.ScreenPoll());
        talvex::testing::settleWindows();
        EXPECT_TRUE(keybKeys(sim->requests().mid(before)).isEmpty());
        EXPECT_EQ(beeper.count, 1);
        const QStringList rows = control->TextScreen(sondex::vqStringArray).toStringList();
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows[0].trimmed(), sim->scenario().screen["lines"].toArray()[0].toString());
    }
}

} // namespace
