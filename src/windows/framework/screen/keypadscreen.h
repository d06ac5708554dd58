#pragma once

#include "windows/framework/requests/task.h"

#include "windows/framework/screen/screenpoll.h"

#include <QObject>

// The Key Pad tab of a window: the screen poll on Timer2, the keypad buttons and their
// queue, and the "Change Font" button. The rhythm, keypad table and beep come from the
// model's profile.
namespace talvex::windows {

class WindowContext;

class KeypadScreen : public QObject {
    Q_OBJECT
public:
    // Labels the window's keypad buttons and connects Timer2 and the font button.
    explicit KeypadScreen(WindowContext& window);

    const ScreenPollPlan& plan() const { return m_plan; }
    const KeyQueue& keyQueue() const { return m_queue; }

    // One tick of Timer2: the poll joins the window's request queue, unless a tick of the
    // poll is queued or running already. False when the tick was not taken.
    bool ScreenPoll();
    // A press of keypad button Command7(index): its code from the model's table joins the
    // queue, with the model's beep. Nothing for a button the table lacks.
    void QueueKey(int index);
    // Appends one key code for the next tick (the families' own keypads come here).
    bool appendKey(int code);
    // The font dialog for the screen; the next B, D or E tick asks for the whole screen.
    void ChangeFont();

private:
    Task<void> pollTick();
    void mirrorState();

    WindowContext& m_window;
    ScreenPollPlan m_plan;
    KeyQueue m_queue;
    KeypadKind m_keypad = KeypadKind::None;
    bool m_beepOnKey = false;
};

} // namespace talvex::windows
