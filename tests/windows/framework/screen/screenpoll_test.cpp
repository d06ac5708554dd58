/*
 * Drives runScreenPollTick directly against a recording ScreenPollLink, with no window or event
 * loop. ScreenPollPlan carries the variant's ScreenTick count and FontChanged flag. KeyQueue holds
 * the pending key codes, and ScreenPollGate can stop a tick before it sends anything. The link
 * logs each request in order and scripts the KEYB reply, so runTick can finish each tick on the
 * spot. rhythm condenses a run of ticks into one letter per tick so a whole cycle fits in one
 * string. The remaining tests check per-model ScreenProfile rows and the byte range of KeyQueue
 * codes.
 */
#include "windows/framework/screen/screenpoll.h"

#include "platform/text.h"
#include "support/taskrun.h"

#include <gtest/gtest.h>

#include <functional>

using namespace talvex::windows;
using talvex::platform::ansiChar;

namespace {

// The protocol control as the poll sees it: a request log, scripted KEYB replies, and keys
// the operator presses while a KEYB waits.
class RecordingLink : public ScreenPollLink {
public:
    // One entry per request in send order; take() joins them with spaces and empties the log.
    QStringList log;
    // Returned by every KEYB. The tests use "OK" for an acknowledged send and "Time Out" for one
    // that was not.
    QString keybReply = QStringLiteral("OK");
    // Counts beep() calls. The tests expect one per acknowledged KEYB and none after "Time Out".
    int beeps = 0;
    // Runs inside KEYB after the send is logged and before the reply, standing for a press while
    // the send waits. A callback can clear itself so it runs only once.
    std::function<void()> duringKeyb;

    // Any command other than the three screen requests logs "?", so an unexpected request shows up
    // in the compared text.
    Task<void> request(sondex::AKCommandType command) override {
        switch (command) {
        case sondex::akSCRF:
            log << QStringLiteral("SCRF");
            break;
        case sondex::akSCUP:
            log << QStringLiteral("SCUP");
            break;
        case sondex::akCRSR:
            log << QStringLiteral("CRSR");
            break;
        default:
            log << QStringLiteral("?");
        }
        co_return;
    }
    // Logs the ANSI codes joined by commas; queued keys 12, 49 and 50 log "KEYB 12,49,50".
    Task<QString> KEYB(QString keys) override {
        QStringList codes;
        for (QChar c : keys)
            codes << QString::number(talvex::platform::ansiCode(c));
        log << "KEYB " + codes.join(',');
        if (duringKeyb)
            duringKeyb();
        co_return keybReply;
    }
    void beep() override { ++beeps; }

    // The requests since the last call, as one text.
    QString take() {
        const QString text = log.join(' ');
        log.clear();
        return text;
    }
};

// One tick, run to its end (the recording link answers at once).
bool runTick(ScreenPollPlan& plan, KeyQueue& queue, ScreenPollGate gate, ScreenPollLink& link) {
    // Returns the tick's result, which is false when the gate or the variant stops the tick before
    // it sends.
    return talvex::testing::finishTask(runScreenPollTick(plan, queue, gate, link));
}

// One letter per tick: F whole screen, U changed part, - nothing; with or without the cursor.
QString rhythm(ScreenPollVariant variant, int ticks,
               const std::function<void(int, ScreenPollPlan&)>& before = {}) {
    // Each call starts from a fresh plan, queue and link, so runs do not share ScreenTick or
    // FontChanged.
    ScreenPollPlan plan(variant);
    KeyQueue queue;
    RecordingLink link;
    QString letters;
    for (int tick = 1; tick <= ticks; ++tick) {
        // Called with the tick number before that tick, so a test can change the plan partway
        // through a run.
        if (before)
            before(tick, plan);
        runTick(plan, queue, {}, link);
        const QString requests = link.take();
        // The letter comes from the first request. "SCRF CRSR" gives "F" and then "f", a lone
        // "SCUP" stays "U", and an empty tick gives "-".
        QString letter = requests.startsWith(u"SCRF") ? "F" : requests.startsWith(u"SCUP") ? "U" : "-";
        // No keys are queued here, so CRSR is the last request whenever it is sent.
        if (requests.endsWith(u"CRSR"))
            letter = letter.toLower();
        letters += letter;
    }
    return letters;
}

// B and D ask for the whole screen on ticks 1, 11 and 21, each time with the cursor. F keeps that
// cycle without the cursor. G asks every sixth tick (1, 7, 13, 19, 25). C sends nothing.
TEST(ScreenPollTest, RhythmOverTwentyFiveTicks) {
    // Lower case: followed by CRSR.
    struct Case {
        ScreenPollVariant variant;
        const char* expected;
    };
    const Case cases[] = {
        {ScreenPollVariant::A, "fffffffffffffffffffffffff"},
        {ScreenPollVariant::B, "fuuuuuuuuufuuuuuuuuufuuuu"},
        {ScreenPollVariant::C, "-------------------------"},
        {ScreenPollVariant::D, "fuuuuuuuuufuuuuuuuuufuuuu"},
        {ScreenPollVariant::E, "fffffffffffffffffffffffff"},
        {ScreenPollVariant::F, "FUUUUUUUUUFUUUUUUUUUFUUUU"},
        {ScreenPollVariant::G, "FUUUUUFUUUUUFUUUUUFUUUUUF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.variant));
        EXPECT_EQ(rhythm(c.variant, 25), QString::fromLatin1(c.expected));
    }
}

// For B the flag set before tick 5 gives "fuuu", then f at tick 5, nine u, f at 15, nine u, and f
// at 25. F and G match their plain rhythm, and E asks for the whole screen anyway.
TEST(ScreenPollTest, FontChangeRestartsTheCycleOfBDAndEOnly) {
    auto changeFontBeforeTick5 = [](int tick, ScreenPollPlan& plan) {
        if (tick == 5)
            plan.FontChanged = true;
    };
    // After the font change: the whole screen, nine changed parts, the whole screen again.
    EXPECT_EQ(rhythm(ScreenPollVariant::B, 25, changeFontBeforeTick5), "fuuufuuuuuuuuufuuuuuuuuuf");
    EXPECT_EQ(rhythm(ScreenPollVariant::D, 16, changeFontBeforeTick5), "fuuufuuuuuuuuufu");
    EXPECT_EQ(rhythm(ScreenPollVariant::E, 8, changeFontBeforeTick5), "ffffffff");
    EXPECT_EQ(rhythm(ScreenPollVariant::F, 12, changeFontBeforeTick5), "FUUUUUUUUUFU");
    EXPECT_EQ(rhythm(ScreenPollVariant::G, 8, changeFontBeforeTick5), "FUUUUUFU");
}

TEST(ScreenPollTest, FontChangedIsClearedByTheWholeScreen) {
    // Starting at ScreenTick 4 with the flag set, beginTick sends the whole screen, clears the
    // flag and leaves ScreenTick at 1. advance then makes it 2.
    ScreenPollPlan plan(ScreenPollVariant::B);
    plan.ScreenTick = 4;
    plan.FontChanged = true;
    EXPECT_EQ(plan.beginTick(), (QList<sondex::AKCommandType>{sondex::akSCRF, sondex::akCRSR}));
    EXPECT_FALSE(plan.FontChanged);
    EXPECT_EQ(plan.ScreenTick, 1);
    plan.advance();
    EXPECT_EQ(plan.ScreenTick, 2);

    // Variants that never read it leave it set.
    ScreenPollPlan a(ScreenPollVariant::A);
    // A never reads the flag or counts, so after a whole tick the flag stays set and ScreenTick
    // stays 0.
    a.FontChanged = true;
    a.beginTick();
    a.advance();
    EXPECT_TRUE(a.FontChanged);
    EXPECT_EQ(a.ScreenTick, 0);
}

TEST(ScreenPollTest, WrapValues) {
    struct Case {
        ScreenPollVariant variant;
        std::optional<int> wrap;
    };
    for (const Case& c :
         {Case{ScreenPollVariant::A, std::nullopt}, Case{ScreenPollVariant::B, 10},
          Case{ScreenPollVariant::C, std::nullopt}, Case{ScreenPollVariant::D, 10},
          Case{ScreenPollVariant::E, 0}, Case{ScreenPollVariant::F, 9}, Case{ScreenPollVariant::G, 5}}) {
        // wrapValue is empty for A and C, which never count. For the others, advance from that
        // value returns ScreenTick to 0. F counts 0 to 9 and G 0 to 5, matching their ten- and
        // six-tick cycles.
        ScreenPollPlan plan(c.variant);
        EXPECT_EQ(plan.wrapValue(), c.wrap) << static_cast<int>(c.variant);
        if (!c.wrap)
            continue;
        // The cast is needed because ScreenTick is a qint16.
        plan.ScreenTick = static_cast<qint16>(*c.wrap);
        plan.advance();
        EXPECT_EQ(plan.ScreenTick, 0);
    }
}

// The gate's first flag stops every variant tried here. The second stops only D, which the cases
// call the 5110 without a line. C never runs a tick, even with an empty gate.
TEST(ScreenPollTest, GateStopsTheTickAndKeysAccumulate) {
    struct Case {
        const char* what;
        ScreenPollVariant variant;
        ScreenPollGate gate;
        bool runs;
    };
    const Case cases[] = {
        {"Display failed", ScreenPollVariant::A, {true, false}, false},
        {"Display failed, 5110", ScreenPollVariant::D, {true, false}, false},
        {"5110 without a line", ScreenPollVariant::D, {false, true}, false},
        {"others ignore DisplayOnly", ScreenPollVariant::B, {false, true}, true},
        {"the hub's poll", ScreenPollVariant::C, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenPollPlan plan(c.variant);
        KeyQueue queue;
        RecordingLink link;
        for (int i = 0; i < 3; ++i) {
            // One key is added per attempt. A stopped tick must send nothing, keep all three keys
            // and leave ScreenTick at 0.
            queue.append(17);
            EXPECT_EQ(runTick(plan, queue, c.gate, link), c.runs);
        }
        // A tick that runs sends the single queued key each time, so the queue ends empty.
        if (c.runs) {
            EXPECT_EQ(queue.size(), 0);
            continue;
        }
        EXPECT_TRUE(link.log.isEmpty()) << link.take().toStdString();
        EXPECT_EQ(queue.size(), 3);
        EXPECT_EQ(plan.ScreenTick, 0);
    }
}

// An empty queue sends no KEYB. Three queued keys go out in one KEYB at the end of the tick, and
// the "OK" reply gives one beep and empties the queue.
TEST(ScreenPollTest, KeysGoOutInOneKeybPerTick) {
    for (ScreenPollVariant variant : {ScreenPollVariant::A, ScreenPollVariant::B, ScreenPollVariant::F}) {
        SCOPED_TRACE(static_cast<int>(variant));
        ScreenPollPlan plan(variant);
        KeyQueue queue;
        RecordingLink link;
        runTick(plan, queue, {}, link); // no keys: no KEYB
        EXPECT_FALSE(link.take().contains(u"KEYB"));
        for (int code : {12, 49, 50})
            queue.append(code);
        runTick(plan, queue, {}, link);
        EXPECT_TRUE(link.take().endsWith(u"KEYB 12,49,50"));
        EXPECT_EQ(link.beeps, 1);
        EXPECT_TRUE(queue.isEmpty());
    }
}

// After a "Time Out", A keeps 49 and 50 and sends them again with 51 on the next tick. B, E and G
// drop them, so only 51 goes out. Only the second, acknowledged send beeps.
TEST(ScreenPollTest, UnacknowledgedKeysStayOnlyWithVariantA) {
    struct Case {
        ScreenPollVariant variant;
        const char* secondKeyb;
    };
    for (const Case& c : {Case{ScreenPollVariant::A, "KEYB 49,50,51"}, Case{ScreenPollVariant::B, "KEYB 51"},
                          Case{ScreenPollVariant::E, "KEYB 51"}, Case{ScreenPollVariant::G, "KEYB 51"}}) {
        SCOPED_TRACE(static_cast<int>(c.variant));
        ScreenPollPlan plan(c.variant);
        KeyQueue queue;
        RecordingLink link;
        queue.append(49);
        queue.append(50);
        link.keybReply = QStringLiteral("Time Out");
        runTick(plan, queue, {}, link);
        EXPECT_EQ(link.beeps, 0);
        queue.append(51);
        link.keybReply = QStringLiteral("OK");
        link.take();
        runTick(plan, queue, {}, link);
        EXPECT_TRUE(link.take().endsWith(QString::fromLatin1(c.secondKeyb)));
        EXPECT_EQ(link.beeps, 1);
        EXPECT_TRUE(queue.isEmpty());
    }
}

// A key pressed while the KEYB waits is never part of that send and stays for the next tick. When
// A keeps an unacknowledged key, the older code 13 stays ahead of the newer 145.
TEST(ScreenPollTest, KeysPressedDuringKeybWaitForTheNextTick) {
    for (ScreenPollVariant variant : {ScreenPollVariant::A, ScreenPollVariant::B, ScreenPollVariant::D,
                                      ScreenPollVariant::E, ScreenPollVariant::F, ScreenPollVariant::G}) {
        for (const char* reply : {"OK", "Time Out"}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(variant)) + " " + reply);
            ScreenPollPlan plan(variant);
            KeyQueue queue;
            RecordingLink link;
            link.keybReply = QString::fromLatin1(reply);
            queue.append(13);
            link.duringKeyb = [&] {
                queue.append(145);
                link.duringKeyb = nullptr;
            };
            runTick(plan, queue, {}, link);
            const bool keepsSent = variant == ScreenPollVariant::A && link.keybReply != u"OK";
            const QString pressedDuringKeyb(ansiChar(145));
            EXPECT_EQ(queue.text(), keepsSent ? ansiChar(13) + pressedDuringKeyb : pressedDuringKeyb);
        }
    }
}

// On F, an extra SCRF follows the KEYB when the oldest key is 17, 16, 11, 25, 18, 20 or 24 and the
// tick starts at ScreenTick 0 to 8. The same 17 at 9 adds none, and the reply makes no difference.
// The first request is SCRF only when the tick starts at 0.
TEST(ScreenPollTest, ExtraWholeScreenAfterCertainKeysOnThe6610) {
    struct Case {
        int firstCode;
        qint16 tickAtStart;
        bool extra;
    };
    const Case cases[] = {
        {17, 0, true},  {16, 3, true},  {11, 8, true},  {25, 1, true},  {18, 2, true},  {20, 4, true},
        {24, 5, true},  {17, 9, false}, {12, 0, false}, {15, 0, false}, {19, 0, false}, {48, 0, false},
        {57, 2, false}, {46, 0, false}, {26, 0, false}, {10, 0, false},
    };
    for (const Case& c : cases) {
        for (const char* reply : {"OK", "Time Out"}) {
            SCOPED_TRACE(std::to_string(c.firstCode) + " at " + std::to_string(c.tickAtStart) + " " + reply);
            ScreenPollPlan plan(ScreenPollVariant::F);
            plan.ScreenTick = c.tickAtStart;
            KeyQueue queue;
            queue.append(c.firstCode);
            queue.append(49); // only the oldest key counts
            RecordingLink link;
            link.keybReply = QString::fromLatin1(reply);
            runTick(plan, queue, {}, link);
            const QString first = c.tickAtStart == 0 ? "SCRF" : "SCUP";
            const QString keyb = "KEYB " + QString::number(c.firstCode) + ",49";
            EXPECT_EQ(link.take(), c.extra ? first + ' ' + keyb + " SCRF" : first + ' ' + keyb);
        }
    }
}

// A's count of 1 is its own opening SCRF. B and G start at ScreenTick 2, send SCUP, and add no
// whole screen after the key.
TEST(ScreenPollTest, OnlyThe6610AddsAWholeScreenAfterKeys) {
    for (ScreenPollVariant variant : {ScreenPollVariant::A, ScreenPollVariant::B, ScreenPollVariant::G}) {
        ScreenPollPlan plan(variant);
        plan.ScreenTick = 2;
        KeyQueue queue;
        queue.append(17);
        RecordingLink link;
        runTick(plan, queue, {}, link);
        EXPECT_EQ(link.log.count(QStringLiteral("SCRF")), variant == ScreenPollVariant::A ? 1 : 0);
    }
}

TEST(ScreenPollTest, ModelRowsMostEasilyMistaken) {
    // The 5120 samplers poll as the 6630 does but at 1000 ms and beep per press; the 3350
    // polls at 1000 ms where the other mass monitors take 500 ms.
    for (const char* model : {"5120FRM", "5120D"}) {
        const auto profile = ScreenProfile::forModel(QString::fromLatin1(model));
        ASSERT_TRUE(profile) << model;
        EXPECT_EQ(profile->variant, ScreenPollVariant::B);
        EXPECT_EQ(profile->timer2Interval, 1000);
        EXPECT_EQ(profile->keypad, KeypadKind::Table3);
        EXPECT_TRUE(profile->beepOnKey);
    }
    EXPECT_EQ(ScreenProfile::forModel("6630")->timer2Interval, 500);
    EXPECT_EQ(ScreenProfile::forModel("3350")->timer2Interval, 1000);
    EXPECT_EQ(ScreenProfile::forModel("3315")->timer2Interval, 500);
    EXPECT_EQ(ScreenProfile::forModel("5125")->variant, ScreenPollVariant::E);
    EXPECT_EQ(ScreenProfile::forModel("5120HUB")->variant, ScreenPollVariant::C);
    // A model name with a trailing space finds no profile.
    EXPECT_FALSE(ScreenProfile::forModel("3310 "));
}

// Codes from 0 to 255 are accepted and 256 and -1 are refused. text() holds one character per
// code, and toAnsi turns them back into the same bytes, zero included. beginSend's firstCode gives
// the oldest code, or -1 for an empty queue.
TEST(KeyQueueTest, CodesStayBytes) {
    KeyQueue queue;
    for (int code : {0, 10, 11, 128, 145, 159, 255})
        EXPECT_TRUE(queue.append(code));
    EXPECT_FALSE(queue.append(256));
    EXPECT_FALSE(queue.append(-1));
    EXPECT_EQ(talvex::platform::toAnsi(queue.text()), QByteArray("\x00\x0A\x0B\x80\x91\x9F\xFF", 7));
    EXPECT_EQ(queue.beginSend().firstCode(), 0);
    EXPECT_EQ(KeyQueue{}.beginSend().firstCode(), -1);
}

} // namespace
