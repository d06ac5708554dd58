/*
 * Reads a model's Key Pad settings from its window profile and runs one Timer2 tick. The plan
 * decides whether the tick runs and which screen requests open it. The whole key queue then goes
 * out in one KEYB, an F plan may ask for the whole screen again, and the cycle advances. beginTick
 * saves ScreenTick for extraFullScreenAfterKeys, and advance runs last so that the next tick sees
 * the moved counter.
 */
#include "windows/framework/screen/screenpoll.h"

#include "protocol/replywords.h"
#include "windows/framework/profile/windowprofile.h"

namespace talvex::windows {

namespace {

using V = ScreenPollVariant;

// Keys after which the 6610 redraws its whole screen: Menu, ESC, Enter, Edit, F 1 to F 6.
bool redrawsScreen(int code) {
    // E.g. code 17 falls in 16 to 18 and redraws, while 19 and 26 do not.
    return code == 11 || (code >= 16 && code <= 18) || (code >= 20 && code <= 25);
}

} // namespace

std::optional<ScreenProfile> ScreenProfile::forModel(const QString& model) {
    const WindowProfile* profile = windowProfile(model);
    if (!profile)
        return std::nullopt;
    const KeyPadLayout& pad = profile->layout.keyPad;
    int interval = 0;
    for (const TimerSpec& timer : profile->layout.timers)
        if (timer.name == u"Timer2")
            interval = timer.intervalMs;
    return ScreenProfile{pad.pollVariant, interval, pad.keypad, pad.beepOnKey};
}

std::optional<int> ScreenPollPlan::wrapValue() const {
    switch (m_variant) {
    case V::B:
    case V::D:
        return 10;
    case V::E:
        // E wraps at 0, so advance always returns ScreenTick to 0 and every E tick asks for the
        // whole screen.
        return 0;
    case V::F:
        return 9;
    case V::G:
        return 5;
    case V::A:
    case V::C:
        break;
    }
    return std::nullopt;
}

KeyTrim ScreenPollPlan::keyTrim() const {
    return m_variant == V::A ? KeyTrim::AcknowledgedOnly : KeyTrim::Always;
}

bool ScreenPollPlan::tickRuns(bool displayFailed, bool displayOnly) const {
    if (m_variant == V::C || displayFailed)
        return false;
    return !(m_variant == V::D && displayOnly);
}

QList<sondex::AKCommandType> ScreenPollPlan::beginTick() {
    m_tickStart = ScreenTick;
    switch (m_variant) {
    case V::A:
        return {sondex::akSCRF, sondex::akCRSR};
    case V::B:
    case V::D:
    case V::E:
        // E.g. B after ScreenTick 10 advances to 0, so its next tick asks for the whole screen and
        // restarts at 1, which advance then makes 2.
        if (ScreenTick != 0 && !FontChanged)
            return {sondex::akSCUP, sondex::akCRSR};
        ScreenTick = 1;
        FontChanged = false;
        return {sondex::akSCRF, sondex::akCRSR};
    case V::F:
    case V::G:
        // F wraps after 9, so it asks for the whole screen once every ten ticks; G, wrapping after
        // 5, once every six.
        return {ScreenTick != 0 ? sondex::akSCUP : sondex::akSCRF};
    case V::C:
        break;
    }
    return {};
}

bool ScreenPollPlan::extraFullScreenAfterKeys(int firstKeyCode) const {
    // A tick that began at 9 is followed by one at 0, which asks for the whole screen anyway.
    return m_variant == V::F && m_tickStart < 9 && redrawsScreen(firstKeyCode);
}

void ScreenPollPlan::advance() {
    const std::optional<int> wrap = wrapValue();
    if (!wrap)
        return;
    // The cycle never goes past its small wrap value, so the 16-bit counter cannot overflow.
    ScreenTick = static_cast<qint16>(ScreenTick + 1 > *wrap ? 0 : ScreenTick + 1);
}

Task<bool> runScreenPollTick(ScreenPollPlan& plan, KeyQueue& queue, ScreenPollGate gate,
                             ScreenPollLink& link) {
    if (!plan.tickRuns(gate.DisplayFailed, gate.DisplayOnly))
        co_return false;
    for (sondex::AKCommandType command : plan.beginTick())
        co_await link.request(command);
    // The send is taken after the screen requests, so keys pressed during them still go out this
    // tick.
    const KeyQueue::Send send = queue.beginSend();
    if (!send.isEmpty()) {
        const bool acknowledged = co_await link.KEYB(send.keys) == sondex::replywords::Ok;
        if (acknowledged)
            link.beep();
        // Whatever the reply: the instrument may have taken the key even when it did not say so.
        if (plan.extraFullScreenAfterKeys(send.firstCode()))
            co_await link.request(sondex::akSCRF);
        queue.finishSend(send, acknowledged, plan.keyTrim());
    }
    // A skipped tick returns early and leaves ScreenTick unchanged.
    plan.advance();
    co_return true;
}

} // namespace talvex::windows
