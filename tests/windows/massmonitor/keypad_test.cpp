// The mass monitors' keypad: every code of the 45 buttons in the three modes, the mode
// machine kept in Label2, and presses on a real 3310 window with the F2 confirmation.
#include "platform/messagebox.h"
#include "platform/text.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/windowfactory.h"
#include "windows/massmonitor/keypad.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace talvex;
using namespace talvex::windows;
using namespace talvex::windows::massmonitor;

namespace {

// The code for "sends nothing"; it is also the answer for any button outside 0 to 44.
constexpr int kNone = -1;

// Adds 64 to a character: '7' (55) gives 119, 'A' (65) gives 129, '@' (64) gives 128, '_' (95)
// gives 159.
int ch(char c) {
    return c + 64;
}

// The expected codes, built from the keypad's rules rather than copied row by row: the
// letter buttons send "A" to "Z" in order, the digits and the blank their characters; some
// buttons send the same in every mode; Shift gives other characters on some letter
// buttons; CTRL gives the plain letters on 6 to 14 and 16 and silences the others.
std::map<std::pair<int, KeypadMode>, int> expectedCodes() {
    // Later assignments overwrite earlier ones, so the order of the steps below matters.
    std::map<std::pair<int, KeypadMode>, int> codes;
    // Gives one button the same code in all three modes.
    const auto every = [&](int button, int code) {
        for (KeypadMode mode : {KeypadMode::None, KeypadMode::Shift, KeypadMode::Ctrl})
            codes[{button, mode}] = code;
    };
    // Every button in every mode starts as kNone; the steps below replace only the pairs they
    // name.
    for (int button = 0; button < 45; ++button)
        every(button, kNone);
    // Button 5 sends 'A' (129) and button 41 sends 'Z' (154). Button 15 is the eleventh entry,
    // 'K', so it sends 139.
    const int letterButtons[] = {5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                 18, 19, 20, 21, 25, 26, 30, 31, 35, 36, 37, 40, 41};
    for (int i = 0; i < 26; ++i)
        codes[{letterButtons[i], KeypadMode::None}] = ch(char('A' + i));
    // This step must follow the letter step, since it copies each button's unshifted letter into
    // all three modes; that is why CTRL with button 15 gives 139.
    for (int button : {15, 17, 18, 19, 41})
        every(button, codes[{button, KeypadMode::None}]);
    const std::pair<int, char> digits[] = {{22, '7'}, {23, '8'}, {24, '9'}, {27, '4'}, {28, '5'},
                                           {29, '6'}, {32, '1'}, {33, '2'}, {34, '3'}, {38, '0'}};
    for (const auto& [button, digit] : digits)
        every(button, ch(digit));
    every(42, ch(' '));
    // Buttons 0 to 4 send 81 to 85 in every mode.
    for (int button = 0; button < 5; ++button)
        every(button, 81 + button);
    every(43, 77);
    const std::pair<int, char> shifted[] = {{5, '+'},  {6, '('},  {7, ')'},  {8, '<'},  {9, '>'},  {10, '-'},
                                            {11, '!'}, {12, '_'}, {16, '&'}, {20, '*'}, {21, '@'}, {25, '='},
                                            {26, '#'}, {30, '^'}, {31, '$'}, {35, ','}, {36, '%'}, {37, '.'}};
    for (const auto& [button, c] : shifted)
        codes[{button, KeypadMode::Shift}] = ch(c);
    codes[{40, KeypadMode::Shift}] = 98;
    // CTRL gives plain letters without the offset: button 6 gives 'B' (66) and button 14 gives 'J'
    // (74). Any other CTRL entry keeps the value set earlier, mostly kNone.
    for (int button = 6; button <= 14; ++button)
        codes[{button, KeypadMode::Ctrl}] = 'B' + (button - 6);
    codes[{16, KeypadMode::Ctrl}] = 'L';
    return codes;
}

TEST(MassMonitorKeypad, EveryCodeOfTheFortyFiveButtonsInEachMode) {
    // Covers all 135 pairs, 45 buttons in three modes.
    for (const auto& [key, code] : expectedCodes()) {
        const auto& [button, mode] = key;
        EXPECT_EQ(keypadCode(button, mode), code) << "button " << button << " mode " << int(mode);
    }
    // The bytes above 127 stay bytes: Shift with arrow right is 159.
    EXPECT_EQ(keypadCode(12, KeypadMode::Shift), 159);
    EXPECT_EQ(keypadCode(21, KeypadMode::Shift), 128);
    for (int outside : {-1, 45, 1000})
        EXPECT_EQ(keypadCode(outside, KeypadMode::None), kNone);
}

// Rules traced from the cases: 44 toggles Shift and 39 toggles CTRL, and each switches over from
// the other mode. Any other button ends the mode, even one that sends nothing (Shift with 13).
// Only 21, with no mode set, asks for confirmation first.
TEST(MassMonitorKeypad, ModesLastOnePressOfAnyOtherButton) {
    struct Case {
        const char* caption;
        int button;
        const char* after;
        int code;
        bool confirm;
    };
    const Case cases[] = {
        {"", 44, "Shift", kNone, false},
        {"Shift", 44, "", kNone, false},
        {"", 39, "CTRL", kNone, false},
        {"CTRL", 39, "", kNone, false},
        {"Shift", 39, "CTRL", kNone, false},
        {"CTRL", 44, "Shift", kNone, false},
        {"Shift", 13, "", kNone, false},
        {"Shift", 14, "", kNone, false},
        {"CTRL", 5, "", kNone, false},
        {"CTRL", 20, "", kNone, false},
        {"CTRL", 21, "", kNone, false},
        {"CTRL", 25, "", kNone, false},
        {"CTRL", 40, "", kNone, false},
        {"Shift", 40, "", 98, false},
        {"Shift", 21, "", 128, false},
        {"", 21, "", 145, true},
        {"CTRL", 15, "", 139, false},
        {"Shift", 43, "", 77, false},
        {"", 22, "", 119, false},
        {"Shift", 5, "", 107, false},
        {"CTRL", 6, "", 66, false},
        {"shift", 5, "", 129, false}, // only the exact caption
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.caption << "\" " << c.button);
        const KeyPress press = pressKeypadButton(QString::fromLatin1(c.caption), c.button);
        EXPECT_EQ(press.captionAfter, QString::fromLatin1(c.after));
        EXPECT_EQ(press.code, c.code);
        EXPECT_EQ(press.confirmFirst, c.confirm);
    }
}

class KeypadWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A real 3310 window. Declared last among the members, it is destroyed first, while the
        // message box override is still in place.
        window.reset(createInstrumentWindow(QStringLiteral("3310")));
        ASSERT_NE(window, nullptr);
        window->setCaption(QStringLiteral("North 3310  Version 1.200  Instrument Serial 04512"));
    }
    void press(int button) { window->controls().Command7.value(button)->click(); }
    QList<int> queued() const {
        QList<int> codes;
        for (QChar key : window->state().KeyQueue)
            codes << platform::ansiCode(key);
        return codes;
    }
    QString mode() const {
        auto* label = window->findChild<QLabel*>(QStringLiteral("Label2"));
        // Empty when no Label2 exists, which reads the same as "no mode".
        return label ? label->text() : QString();
    }

    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxSeam::Override useBoxes{boxes};
    std::unique_ptr<InstrumentWindow> window;
};

TEST_F(KeypadWindowTest, PressesQueueBytesInOrderAndShowTheMode) {
    // Traced: 22 queues 119, 44 sets Shift, 5 under Shift queues 107, 39 sets CTRL, 6 under CTRL
    // queues 66. The mode presses queue nothing.
    press(22);
    press(44);
    EXPECT_EQ(mode(), "Shift");
    press(5);
    EXPECT_EQ(mode(), "");
    press(39);
    EXPECT_EQ(mode(), "CTRL");
    press(6);
    EXPECT_EQ(mode(), "");
    EXPECT_EQ(queued(), (QList<int>{119, 107, 66}));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(KeypadWindowTest, F2AsksFirstAndShiftF2DoesNot) {
    // The answer is set before the press that shows the box.
    boxes.answer(platform::MsgResult::OK);
    press(21);
    ASSERT_EQ(boxes.shown().size(), 1);
    const platform::MessageRequest& box = boxes.shown().first();
    EXPECT_EQ(box.text, "Changing RS-232 mode will break connection");
    // The box is titled with the window's caption.
    EXPECT_EQ(box.title, window->Caption());
    EXPECT_EQ(box.buttons, platform::MsgButtons::OKCancel);
    EXPECT_EQ(box.icon, platform::MsgIcon::None);
    EXPECT_EQ(queued(), QList<int>{145});

    // After Cancel, 44 pressed twice leaves no mode, so 21 asks again and the Cancel queues
    // nothing.
    boxes.answer(platform::MsgResult::Cancel);
    press(44);
    press(44); // Shift twice: no mode again
    press(21);
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(queued(), QList<int>{145});
    EXPECT_EQ(mode(), "");

    // Under Shift, 21 queues 128 without a box, and the mode then ends.
    press(44);
    press(21);
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(queued(), (QList<int>{145, 128}));
    EXPECT_EQ(mode(), "");
}

} // namespace
