// The Key Pad tab of real windows built from their profiles, on an instrument link that
// answers every request: the poll's rhythm per variant, the keys per tick, the font button,
// and a close that arrives while one of the poll's requests waits.
#include "windows/framework/screen/keypadscreen.h"

#include "app/connectionsettings.h"
#include "app/programstate.h"
#include "platform/beep.h"
#include "platform/dialogs.h"
#include "protocol/vqsondex.h"
#include "support/testenv.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/screen/rhythm.h"
#include "windows/framework/windowfactory.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::expectedTick;

namespace {

// Answers every request "OK" (KEYB: `keybReply`), records it, and runs the callback set for
// its command word while it "waits".
class AnsweringLink final : public InstrumentLink {
public:
    QStringList requests;
    QString keybReply = QStringLiteral("OK");
    std::map<QString, std::function<void()>> duringWait;

    // Answered on a later turn of the event loop, as the control answers from its events.
    void start(const sondex::Request& r, Done done) override {
        m_done = std::move(done);
        const quint64 id = ++m_started;
        QTimer::singleShot(0, &m_context, [this, r, id] {
            if (id != m_started || !m_done)
                return;
            const QString word = answerRequest(r);
            if (id != m_started)
                return; // given up during its wait
            std::exchange(m_done, {})(word);
        });
    }
    void abandon() override {
        m_done = {};
        ++m_started;
    }

    QString SoftwareVersion() const override { return {}; }
    QVariant PRCValue() const override { return {}; }
    QVariant InstrumentConfiguration() const override { return 0; }
    qint16 RecordCount() const override { return 0; }
    QVariant Records(int) const override { return {}; }
    QVariant Headers(qint16, int) const override { return {}; }

private:
    QString answerRequest(const sondex::Request& r) {
        switch (r.command) {
        case sondex::akSCRF:
            return answer("SCRF");
        case sondex::akSCUP:
            return answer("SCUP");
        case sondex::akCRSR:
            return answer("CRSR");
        case sondex::akKEYB: {
            QString codes;
            for (QChar c : r.first.toString())
                codes += u' ' + QString::number(c.unicode());
            answer("KEYB" + codes);
            return keybReply;
        }
        case sondex::akAREG:
            return answer("AREG " + r.first.toString());
        default:
            return answer(QStringLiteral("COMMAND ") + QString::number(r.command));
        }
    }
    Done m_done;
    quint64 m_started = 0;
    QObject m_context;

    QString answer(const QString& request) {
        requests << request;
        const auto callback = duringWait.find(request.section(u' ', 0, 0));
        if (callback != duringWait.end() && callback->second) {
            // Runs once, as a click during that one wait.
            const std::function<void()> run = std::move(callback->second);
            callback->second = nullptr;
            run();
        }
        return QStringLiteral("OK");
    }
};

struct OpenWindow {
    QPointer<InstrumentWindow> window;
    AnsweringLink* link = nullptr;
    platform::CountingBeeper beeper;
    platform::BeepSeam::Override useBeep{beeper};

    explicit OpenWindow(const QString& model) {
        window = createInstrumentWindow(model);
        auto owned = std::make_unique<AnsweringLink>();
        link = owned.get();
        window->setInstrumentLink(std::move(owned));
    }
    ~OpenWindow() { delete window.data(); }

    // `n` ticks of Timer2; the requests they made, one line per tick.
    QStringList ticks(int n) {
        QStringList perTick;
        for (int i = 0; i < n; ++i) {
            link->requests.clear();
            window->keypadScreen().ScreenPoll();
            talvex::testing::waitUntil([this] { return !window || !window->requests().busy(); }, 30000);
            perTick << link->requests.join(u',');
        }
        return perTick;
    }
    void press(int index) { window->controls().Command7.value(index)->click(); }
};

} // namespace

TEST(KeypadScreen, EachVariantKeepsItsRhythmOverTwentyFiveTicks) {
    const struct {
        const char* model;
        ScreenPollVariant variant;
        int interval;
    } cases[] = {
        {"3310", ScreenPollVariant::A, 500},   {"3350", ScreenPollVariant::A, 1000},
        {"6630", ScreenPollVariant::B, 500},   {"5130", ScreenPollVariant::B, 1000},
        {"5120D", ScreenPollVariant::B, 1000}, {"5110", ScreenPollVariant::D, 1000},
        {"5125", ScreenPollVariant::E, 1000},  {"6610", ScreenPollVariant::F, 1000},
        {"6650", ScreenPollVariant::G, 1000},  {"5120HUB", ScreenPollVariant::C, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        OpenWindow open(c.model);
        EXPECT_EQ(open.window->Timer2()->interval(), c.interval);
        EXPECT_EQ(open.window->keypadScreen().plan().variant(), c.variant);
        QStringList expected;
        for (int tick = 1; tick <= 25; ++tick)
            expected << expectedTick(c.variant, tick);
        EXPECT_EQ(open.ticks(25), expected);
    }
}

// A font change asks for the whole screen on the next tick of B, D and E and restarts the
// count of ten; A asks for it every tick anyway; F and G do not look.
TEST(KeypadScreen, AFontChangeBringsTheWholeScreenAndRestartsTheCount) {
    platform::ScriptedDialogs dialogs;
    platform::DialogSeam::Override useDialogs(dialogs);
    OpenWindow open("6630");
    open.ticks(4);
    open.window->controls().changeFont->click(); // the dialog is cancelled
    EXPECT_TRUE(open.window->state().FontChanged);
    const QStringList after = open.ticks(11);
    EXPECT_EQ(after[0], "SCRF,CRSR");
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(after[i], "SCUP,CRSR") << i;
    EXPECT_EQ(after[10], "SCRF,CRSR");
    EXPECT_FALSE(open.window->state().FontChanged);

    OpenWindow f("6610");
    f.ticks(3);
    f.window->keypadScreen().ChangeFont();
    EXPECT_EQ(f.ticks(1), QStringList{"SCUP"});
}

TEST(KeypadScreen, TheChosenFontGoesToTheScreenWithoutUnderlineOrStrikeOut) {
    platform::ScriptedDialogs dialogs;
    QFont chosen(QStringLiteral("Courier New"), 14);
    chosen.setBold(true);
    chosen.setUnderline(true);
    chosen.setStrikeOut(true);
    dialogs.fontAnswers << chosen;
    platform::DialogSeam::Override useDialogs(dialogs);
    OpenWindow open("5125");
    open.window->keypadScreen().ChangeFont();
    const QFont font = open.window->VQSondex1()->Font();
    EXPECT_EQ(font.family(), "Courier New");
    EXPECT_EQ(font.pointSizeF(), 14.0);
    EXPECT_TRUE(font.bold());
    EXPECT_FALSE(font.underline());
    EXPECT_FALSE(font.strikeOut());
}

TEST(KeypadScreen, ButtonsCarryTheirTablesCaptionsAndCodes) {
    const struct {
        const char* model;
        int index;
        const char* caption;
        int code;
    } cases[] = {
        {"6610", 0, "Menu", 11},  {"6610", 8, "F 1", 20},       {"6610", 30, "F 11", 30},
        {"6610", 24, "R/S", 19},  {"6630", 8, "F1", 20},        {"5125", 13, ".", 46},
        {"5130", 23, "9", 57},    {"5120FRM", 13, "Shift", 11}, {"5120D", 24, ".", 10},
        {"5120FRM", 8, "F1", 18}, {"6650", 2, "", 13},          {"5120HUB", 4, "", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.index));
        OpenWindow open(c.model);
        QPushButton* button = open.window->controls().Command7.value(c.index);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), c.caption);
        EXPECT_EQ(button->property("Tag").toString(), QString::number(c.code));
        EXPECT_EQ(button->icon().isNull(), *c.caption != 0);
    }
}

// Keys pressed within one interval go out in one KEYB with the table's codes; the reply
// "OK" beeps once. A key pressed while the KEYB waits stays queued for the next tick.
TEST(KeypadScreen, KeysGoOutOncePerTickAndKeysPressedDuringTheSendWait) {
    OpenWindow open("6630");
    open.press(6);                   // Enter
    open.press(15);                  // 1
    open.press(1);                   // arrow up
    EXPECT_EQ(open.beeper.count, 0); // only the 5120 keypads beep on a press
    open.link->duringWait["KEYB"] = [&] { open.press(14); };
    EXPECT_EQ(open.ticks(1), QStringList{"SCRF,CRSR,KEYB 17 49 12"});
    EXPECT_EQ(open.beeper.count, 1);
    EXPECT_EQ(open.window->state().KeyQueue, QString(QChar(48)));
    EXPECT_EQ(open.ticks(2), QStringList({"SCUP,CRSR,KEYB 48", "SCUP,CRSR"}));

    // Unacknowledged keys are dropped here, without a beep.
    open.link->keybReply = QStringLiteral("Time Out");
    open.press(5);
    EXPECT_EQ(open.ticks(2), QStringList({"SCUP,CRSR,KEYB 16", "SCUP,CRSR"}));
    EXPECT_EQ(open.beeper.count, 2);

    OpenWindow sampler("5120FRM");
    sampler.press(24);
    EXPECT_EQ(sampler.beeper.count, 1);
    EXPECT_EQ(sampler.ticks(1), QStringList{"SCRF,CRSR,KEYB 10"});
}

// The mass monitors' own keypad feeds the same queue; variant A keeps keys the instrument
// did not acknowledge and sends them again with those pressed meanwhile.
TEST(KeypadScreen, VariantAKeepsUnacknowledgedKeys) {
    OpenWindow open("3310");
    open.link->keybReply = QStringLiteral("Time Out");
    open.window->keypadScreen().appendKey(17);
    EXPECT_EQ(open.ticks(1), QStringList{"SCRF,CRSR,KEYB 17"});
    open.window->keypadScreen().appendKey(49);
    open.link->keybReply = QStringLiteral("OK");
    EXPECT_EQ(open.ticks(2), QStringList({"SCRF,CRSR,KEYB 17 49", "SCRF,CRSR"}));
}

TEST(KeypadScreen, The6610AsksForTheWholeScreenAgainAfterSomeKeys) {
    OpenWindow open("6610");
    open.press(6); // Enter, at ScreenTick 0
    EXPECT_EQ(open.ticks(1), QStringList{"SCRF,KEYB 17,SCRF"});
    open.press(1); // an arrow: no extra request
    EXPECT_EQ(open.ticks(1), QStringList{"SCUP,KEYB 12"});
    open.ticks(7); // ScreenTick now 9
    open.press(5);
    EXPECT_EQ(open.ticks(1), QStringList{"SCUP,KEYB 16"});
}

// A tick that comes while the previous one still runs is dropped, and so is every
// tick of a window whose Display failed (keys stay queued).
TEST(KeypadScreen, TicksAreDroppedWhileOneRunsOrDisplayFailed) {
    OpenWindow open("6630");
    bool nestedRan = true;
    open.link->duringWait["SCRF"] = [&] { nestedRan = open.window->keypadScreen().ScreenPoll(); };
    EXPECT_EQ(open.ticks(1), QStringList{"SCRF,CRSR"});
    EXPECT_FALSE(nestedRan);

    bool toolRan = false;
    open.link->duringWait["SCUP"] = [&] {
        open.window->requests().submit("ID_Tool", RequestQueue::JobKind::Command, [&toolRan]() -> Task<void> {
            toolRan = true;
            co_return;
        });
        EXPECT_FALSE(toolRan);
    };
    open.ticks(1);
    EXPECT_TRUE(toolRan);

    open.window->DisplayFailed = true;
    open.press(6);
    EXPECT_EQ(open.ticks(3), QStringList({"", "", ""}));
    EXPECT_EQ(open.window->state().KeyQueue, QString(QChar(17)));

    OpenWindow displayOnly("5110");
    displayOnly.window->DisplayOnly = true;
    EXPECT_EQ(displayOnly.ticks(1), QStringList{""});
}

// A close that arrives while a request of the poll waits ends the tick at once: nothing more
// is sent, the close runs in full, and the window goes away afterwards, never under a
// procedure that would resume into it.
TEST(KeypadScreen, ACloseDuringAWaitingRequestEndsTheTickAndSendsNothingMore) {
    setMainWindowLink(nullptr);
    mainWindowLink().setStatusText(QString());
    mainWindowLink().setCurrentListItem(nullptr);
    app::ConnectionSlots()[4].Active = true;
    OpenWindow open("6630");
    open.window->FormNum()->setText("4");
    open.window->Timer2()->start();
    open.press(6);
    bool closeResult = false;
    open.link->duringWait["SCRF"] = [&] {
        closeResult = open.window->close();
        EXPECT_TRUE(open.window->isUnloaded());
        EXPECT_FALSE(open.window->Timer2()->isActive());
        EXPECT_FALSE(app::ConnectionSlots()[4].Active);
    };
    EXPECT_EQ(open.ticks(1), QStringList{"SCRF"});
    EXPECT_TRUE(closeResult);
    ASSERT_FALSE(open.window.isNull());
    EXPECT_EQ(mainWindowLink().statusText(), "Not Connected");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.window.isNull());
    QCoreApplication::processEvents();
}
