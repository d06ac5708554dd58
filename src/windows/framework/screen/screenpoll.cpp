#include "windows/framework/screen/screenpoll.h"

namespace talvex::windows {

namespace {

struct ScreenModelRow {
    const char16_t* model;
    ScreenProfile profile;
};

using V = ScreenPollVariant;
using K = KeypadKind;

// The 5120HUB's Key Pad tab is hidden, so its C poll and keypad are never reached.
const ScreenModelRow kScreenModels[] = {
    {u"3310", {V::A, 500, K::OwnHandler, false}},  {u"3315", {V::A, 500, K::OwnHandler, false}},
    {u"3350", {V::A, 1000, K::OwnHandler, false}}, {u"6630", {V::B, 500, K::Table2, false}},
    {u"5120FRM", {V::B, 1000, K::Table3, true}},   {u"5120D", {V::B, 1000, K::Table3, true}},
    {u"5130", {V::B, 1000, K::Table2, false}},     {u"5110", {V::D, 1000, K::None, false}},
    {u"5125", {V::E, 1000, K::Table2, false}},     {u"6610", {V::F, 1000, K::Table1, false}},
    {u"6650", {V::G, 1000, K::Table1, false}},     {u"5120HUB", {V::C, 1000, K::Table3, true}},
};

// Keys after which the 6610 redraws its whole screen: Menu, ESC, Enter, Edit, F 1 to F 6.
bool redrawsScreen(int code) {
    return code == 11 || (code >= 16 && code <= 18) || (code >= 20 && code <= 25);
}

} // namespace

std::optional<ScreenProfile> ScreenProfile::forModel(const QString& model) {
    for (const ScreenModelRow& row : kScreenModels)
        if (model == row.model)
            return row.profile;
    return std::nullopt;
}

std::optional<int> ScreenPollPlan::wrapValue() const {
    switch (m_variant) {
    case V::B:
    case V::D:
        return 10;
    case V::E:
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

bool ScreenPollPlan::tickRuns(bool displayFailed, bool displayOnly, bool requestWaiting) const {
    if (m_variant == V::C || displayFailed || requestWaiting)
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
        if (ScreenTick != 0 && !FontChanged)
            return {sondex::akSCUP, sondex::akCRSR};
        ScreenTick = 1;
        FontChanged = false;
        return {sondex::akSCRF, sondex::akCRSR};
    case V::F:
    case V::G:
        return {ScreenTick != 0 ? sondex::akSCUP : sondex::akSCRF};
    case V::C:
        break;
    }
    return {};
}

bool ScreenPollPlan::extraFullScreenAfterKeys(int firstKeyCode) const {
    return m_variant == V::F && m_tickStart < 9 && redrawsScreen(firstKeyCode);
}

void ScreenPollPlan::advance() {
    const std::optional<int> wrap = wrapValue();
    if (!wrap)
        return;
    // The cycle never goes past its small wrap value, so the 16-bit counter cannot overflow.
    ScreenTick = static_cast<qint16>(ScreenTick + 1 > *wrap ? 0 : ScreenTick + 1);
}

bool runScreenPollTick(ScreenPollPlan& plan, KeyQueue& queue, const ScreenPollGate& gate,
                       ScreenPollLink& link) {
    if (!plan.tickRuns(gate.DisplayFailed, gate.DisplayOnly, gate.requestWaiting))
        return false;
    for (sondex::AKCommandType command : plan.beginTick())
        link.request(command);
    const KeyQueue::Send send = queue.beginSend();
    if (!send.isEmpty()) {
        const bool acknowledged = link.KEYB(send.keys) == u"OK";
        if (acknowledged)
            link.beep();
        // Whatever the reply: the instrument may have taken the key even when it did not say so.
        if (plan.extraFullScreenAfterKeys(send.firstCode()))
            link.request(sondex::akSCRF);
        queue.finishSend(send, acknowledged, plan.keyTrim());
    }
    plan.advance();
    return true;
}

} // namespace talvex::windows
