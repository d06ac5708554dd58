#include "windows/framework/screen/keypadscreen.h"

#include "platform/beep.h"
#include "platform/dialogs.h"
#include "platform/skiponerror.h"
#include "protocol/vqsondex.h"
#include "windows/framework/gate/requestgate.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/screen/keypadtable.h"

#include <QPushButton>
#include <QTimer>

namespace talvex::windows {

namespace {

// The poll's requests go through the window's gate, so that each marks it while it waits.
class GatedScreenLink final : public ScreenPollLink {
public:
    explicit GatedScreenLink(InstrumentLink& link) : m_link(link) {}
    void request(sondex::AKCommandType command) override {
        platform::skipOnError(lcWindows(), "screen request", [&] {
            if (command == sondex::akSCRF)
                m_link.SCRF();
            else if (command == sondex::akSCUP)
                m_link.SCUP();
            else if (command == sondex::akCRSR)
                m_link.CRSR();
        });
    }
    QString KEYB(const QString& keys) override {
        QString reply;
        platform::skipOnError(lcWindows(), "KEYB", [&] { reply = m_link.KEYB(keys); });
        return reply;
    }
    void beep() override { platform::beep(); }

private:
    InstrumentLink& m_link;
};

} // namespace

KeypadScreen::KeypadScreen(InstrumentWindow& window)
    : QObject(&window), m_window(window), m_plan(ScreenPollVariant::C) {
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
            InstrumentWindow::Busy busy(m_window);
            ChangeFont();
        });
}

bool KeypadScreen::ScreenPoll() {
    InstrumentWindow::Busy busy(m_window);
    RequestGate& gate = m_window.gate();
    ScreenPollGate state{m_window.DisplayFailed, m_window.DisplayOnly, gate.busy()};
    bool ran = false;
    gate.tryRun([&] {
        GatedScreenLink link(gate.link());
        ran = runScreenPollTick(m_plan, m_queue, state, link);
    });
    mirrorState();
    return ran;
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
    const std::optional<QFont> chosen = platform::DialogSeam::get().chooseFont(&m_window, font);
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
