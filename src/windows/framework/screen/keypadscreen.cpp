#include "windows/framework/screen/keypadscreen.h"

#include "platform/beep.h"
#include "platform/dialogs.h"
#include "platform/skiponerror.h"
#include "protocol/vqsondex.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/screen/keypadtable.h"
#include "windows/framework/windowcontext.h"

#include <QPushButton>
#include <QTimer>

namespace talvex::windows {

namespace {

// The poll's requests are awaited through the window's request queue.
class QueuedScreenLink final : public ScreenPollLink {
public:
    explicit QueuedScreenLink(RequestQueue& queue) : m_queue(queue) {}
    Task<void> request(sondex::AKCommandType command) override {
        const sondex::Request screen{command, {}, {}};
        co_await send(screen);
    }
    Task<QString> KEYB(QString keys) override {
        const sondex::Request keyb{sondex::akKEYB, keys, {}};
        co_return co_await send(keyb);
    }
    void beep() override { platform::beep(); }

private:
    // A request the control cannot make is logged and passed over, as a failed step of the
    // poll always was; an ended queue ends the tick.
    Task<QString> send(const sondex::Request& request) {
        try {
            co_return co_await m_queue.request(request);
        } catch (const std::exception& failure) {
            qCWarning(lcWindows) << "screen request passed over:" << failure.what();
        }
        co_return QString();
    }

    RequestQueue& m_queue;
};

} // namespace

KeypadScreen::KeypadScreen(WindowContext& window)
    : QObject(&window.widget()), m_window(window), m_plan(ScreenPollVariant::C) {
    setObjectName(QStringLiteral("KeypadScreen"));
    const WindowProfile* profile = window.profile();
    if (!profile)
        return;
    const KeyPadLayout& pad = profile->layout.keyPad;
    m_plan = ScreenPollPlan(pad.pollVariant);
    m_keypad = pad.keypad;
    m_beepOnKey = pad.beepOnKey;

    // The keys carry their faces and codes from the layout.
    const WindowControls& c = window.controls();
    if (c.Timer2)
        connect(c.Timer2, &QTimer::timeout, this, [this] { ScreenPoll(); });
    if (c.changeFont)
        connect(c.changeFont, &QPushButton::clicked, this, [this] {
            WindowContext::Busy busy(m_window);
            ChangeFont();
        });
}

bool KeypadScreen::ScreenPoll() {
    if (!m_plan.tickRuns(m_window.DisplayFailed, m_window.DisplayOnly))
        return false;
    // A tick while the previous one still waits for the line is dropped by the queue.
    return m_window.requests().submit(QStringLiteral("ScreenPoll"), RequestQueue::JobKind::Tick,
                                      [this] { return pollTick(); }) != RequestQueue::Outcome::Dropped;
}

Task<void> KeypadScreen::pollTick() {
    QueuedScreenLink link(m_window.requests());
    const ScreenPollGate state{m_window.DisplayFailed, m_window.DisplayOnly};
    co_await runScreenPollTick(m_plan, m_queue, state, link);
    mirrorState();
}

void KeypadScreen::QueueKey(int index) {
    const std::optional<int> code = KeypadTable::forKind(m_keypad).code(index);
    if (!code)
        return;
    appendKey(*code);
    if (m_beepOnKey)
        platform::beep();
}

bool KeypadScreen::appendKey(int code) {
    const bool added = m_queue.append(code);
    mirrorState();
    return added;
}

void KeypadScreen::ChangeFont() {
    sondex::VQSondex* screen = m_window.VQSondex1();
    QFont font = screen->Font();
    // The dialog offers the screen's font without underline and strike-through; a cancel
    // applies that same font again.
    font.setUnderline(false);
    font.setStrikeOut(false);
    const std::optional<QFont> chosen = platform::DialogSeam::get().chooseFont(&m_window.widget(), font);
    QFont applied = font;
    if (chosen) {
        applied.setBold(chosen->bold());
        applied.setFamily(chosen->family());
        applied.setItalic(chosen->italic());
        applied.setPointSizeF(chosen->pointSizeF());
    }
    platform::skipOnError(lcWindows(), "screen font", [&] { screen->setFontObject(applied); });
    m_plan.FontChanged = true;
    mirrorState();
}

void KeypadScreen::mirrorState() {
    WindowState& state = m_window.state();
    state.KeyQueue = m_queue.text();
    state.ScreenTick = m_plan.ScreenTick;
    state.FontChanged = m_plan.FontChanged;
}

} // namespace talvex::windows
