#pragma once

#include "protocol/akenums.h"
#include "windows/framework/profile/keypadkeys.h"
#include "windows/framework/profile/screenpollvariant.h"
#include "windows/framework/requests/task.h"
#include "windows/framework/screen/keyqueue.h"

#include <QList>
#include <QString>

#include <optional>

// The screen poll of the Key Pad tab: on every tick of Timer2 the window asks for the whole
// instrument screen (SCRF) or its changed part (SCUP), for the cursor (CRSR), and sends the
// queued keys (KEYB). The rhythm comes in variants A to G; this is their plan, kept apart
// from the window so that the rhythm can be followed tick by tick.
namespace talvex::windows {

// What a model's window does on its Key Pad tab.
struct ScreenProfile {
    ScreenPollVariant variant;
    int timer2Interval; // ms
    KeypadKind keypad;
    bool beepOnKey; // a press on the keypad beeps

    // Nothing for a model the table does not know.
    static std::optional<ScreenProfile> forModel(const QString& model);
};

class ScreenPollPlan {
public:
    explicit ScreenPollPlan(ScreenPollVariant variant) : m_variant(variant) {}

    ScreenPollVariant variant() const { return m_variant; }

    // The place in the cycle of whole and changed-part requests; survives stops of Timer2.
    qint16 ScreenTick = 0;
    // Set by ChangeFont; makes B, D and E ask for the whole screen on their next tick.
    bool FontChanged = false;

    // The value ScreenTick wraps after (it becomes 0 once it passes it); nothing for the
    // variants without a cycle.
    std::optional<int> wrapValue() const;

    // How unacknowledged keys are treated.
    KeyTrim keyTrim() const;

    // Whether a tick does anything: never for C, nor while Display failed, nor (D) while the
    // window shows without a line (a tick while another one runs is the request queue's).
    bool tickRuns(bool displayFailed, bool displayOnly) const;

    // The screen requests that open a tick, in order. B, D and E restart their cycle when
    // they ask for the whole screen; the other variants leave ScreenTick to advance().
    QList<sondex::AKCommandType> beginTick();

    // After a KEYB of the 6610 (F): whether the oldest key sent calls for another whole
    // screen. Judged by ScreenTick as it stood when the tick began.
    bool extraFullScreenAfterKeys(int firstKeyCode) const;

    // Closes a tick: the cycle moves on, wrapping past its wrap value.
    void advance();

private:
    ScreenPollVariant m_variant;
    qint16 m_tickStart = 0;
};

// The window's side of a tick: its protocol control and its beep. The requests are awaited.
class ScreenPollLink {
public:
    virtual ~ScreenPollLink() = default;
    // SCRF, SCUP or CRSR; the reply is not examined.
    virtual Task<void> request(sondex::AKCommandType command) = 0;
    // The reply word ("OK" when the instrument took the keys). Keys pressed while it waits
    // may be appended to the queue.
    virtual Task<QString> KEYB(QString keys) = 0;
    virtual void beep() = 0;
};

struct ScreenPollGate {
    bool DisplayFailed = false;
    bool DisplayOnly = false;
};

// One tick of Timer2 (ScreenPoll). False when the tick did nothing. The plan, the queue and
// the link must outlive the task.
Task<bool> runScreenPollTick(ScreenPollPlan& plan, KeyQueue& queue, ScreenPollGate gate,
                             ScreenPollLink& link);

} // namespace talvex::windows
