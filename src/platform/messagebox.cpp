#include "platform/messagebox.h"

#include "platform/clock.h"

#include <QApplication>
#include <QMessageBox>

namespace talvex::platform {

namespace {

class QtMessageBoxes : public MessageBoxes {
public:
    MsgResult show(const MessageRequest& request, QWidget* parent) override {
        QMessageBox box(parent);
        prepare(box, request);
        return resultOf(box.exec());
    }

    MsgResult showUntil(const MessageRequest& request, QWidget* parent,
                        const std::function<bool()>& settled) override {
        QMessageBox box(parent);
        prepare(box, request);
        // Each ask is a timer of the box's own loop; the box's end drops the one still due.
        bool byItself = false;
        // ask checks settled() and, while it is false, schedules itself again through the clock
        // with the box as context. The first true marks byItself and ends exec with done(0). It
        // captures the locals by reference, and they live until exec returns.
        std::function<void()> ask = [&] {
            if (!settled()) {
                currentClock().callAfter(SettledPollMs, &box, ask);
                return;
            }
            byItself = true;
            box.done(0);
        };
        currentClock().callAfter(SettledPollMs, &box, ask);
        const int button = box.exec();
        // byItself is needed because done(0) makes exec return 0, which resultOf would report as
        // Cancel.
        return byItself ? MsgResult::Settled : resultOf(button);
    }

private:
    static void prepare(QMessageBox& box, const MessageRequest& request) {
        box.setText(request.text);
        // An empty title falls back to the application name.
        box.setWindowTitle(request.title.isEmpty() ? QApplication::applicationName() : request.title);
        switch (request.icon) {
        case MsgIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case MsgIcon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case MsgIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MsgIcon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case MsgIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        }
        // Each MsgButtons value is assigned a set in the switch below.
        QMessageBox::StandardButtons buttons;
        switch (request.buttons) {
        case MsgButtons::OK:
            buttons = QMessageBox::Ok;
            break;
        case MsgButtons::OKCancel:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case MsgButtons::AbortRetryIgnore:
            buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
            break;
        case MsgButtons::YesNoCancel:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        case MsgButtons::YesNo:
            buttons = QMessageBox::Yes | QMessageBox::No;
            break;
        case MsgButtons::RetryCancel:
            buttons = QMessageBox::Retry | QMessageBox::Cancel;
            break;
        }
        box.setStandardButtons(buttons);
    }

    // exec returns the StandardButton value of the pressed button; anything else, including 0,
    // counts as Cancel.
    static MsgResult resultOf(int button) {
        switch (button) {
        case QMessageBox::Ok:
            return MsgResult::OK;
        case QMessageBox::Abort:
            return MsgResult::Abort;
        case QMessageBox::Retry:
            return MsgResult::Retry;
        case QMessageBox::Ignore:
            return MsgResult::Ignore;
        case QMessageBox::Yes:
            return MsgResult::Yes;
        case QMessageBox::No:
            return MsgResult::No;
        default:
            return MsgResult::Cancel; // closed with Esc or the close box
        }
    }
};

MsgResult firstButton(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::OK:
    case MsgButtons::OKCancel:
        return MsgResult::OK;
    case MsgButtons::AbortRetryIgnore:
        return MsgResult::Abort;
    case MsgButtons::YesNoCancel:
    case MsgButtons::YesNo:
        return MsgResult::Yes;
    case MsgButtons::RetryCancel:
        return MsgResult::Retry;
    }
    return MsgResult::OK;
}

} // namespace

// The MessageBoxes seam's override pointer starts null.
template <> MessageBoxes* Seam<MessageBoxes>::override_ = nullptr;

// A single QtMessageBoxes is built on first use and serves every later call.
MessageBoxes& MessageBoxes::production() {
    static QtMessageBoxes boxes;
    return boxes;
}

MsgResult messageBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                     QWidget* parent) {
    return MessageBoxSeam::get().show(MessageRequest{text, title, buttons, icon}, parent);
}

MsgResult messageBoxUntil(const std::function<bool()>& settled, const QString& text, MsgButtons buttons,
                          MsgIcon icon, const QString& title, QWidget* parent) {
    return MessageBoxSeam::get().showUntil(MessageRequest{text, title, buttons, icon}, parent, settled);
}

MsgResult ScriptedMessageBoxes::show(const MessageRequest& request, QWidget*) {
    shown_.append(request);
    return answerNext(request);
}

MsgResult ScriptedMessageBoxes::showUntil(const MessageRequest& request, QWidget*,
                                          const std::function<bool()>& settled) {
    shown_.append(request);
    // Each call uses up one queued Polls entry; with none queued it answers at once. Take poll(3)
    // with settled false each time: beforePoll runs with 1, 2 and 3, asked_ grows by 3, and the
    // answer comes from answerNext.
    if (!polls_.isEmpty()) {
        const Polls polls = polls_.takeFirst();
        for (int n = 1; n <= polls.count; ++n) {
            if (polls.beforePoll)
                polls.beforePoll(n);
            ++asked_;
            if (settled()) {
                results_.append(MsgResult::Settled);
                return MsgResult::Settled;
            }
        }
    }
    return answerNext(request);
}

MsgResult ScriptedMessageBoxes::answerNext(const MessageRequest& request) {
    // A queued answer is used first; results_ records every answer, queued or default.
    const MsgResult result = answers_.isEmpty() ? firstButton(request.buttons) : answers_.takeFirst();
    results_.append(result);
    return result;
}

} // namespace talvex::platform
