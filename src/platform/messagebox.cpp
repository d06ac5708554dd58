#include "platform/messagebox.h"

#include <QApplication>
#include <QMessageBox>

namespace talvex::platform {

namespace {

class QtMessageBoxes : public MessageBoxes {
public:
    MsgResult show(const MessageRequest& request, QWidget* parent) override {
        QMessageBox box(parent);
        box.setText(request.text);
        box.setWindowTitle(request.title.isEmpty() ? QApplication::applicationName() : request.title);
        switch (request.icon) {
        case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        }
        QMessageBox::StandardButtons buttons;
        switch (request.buttons) {
        case MsgButtons::OK: buttons = QMessageBox::Ok; break;
        case MsgButtons::OKCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
        case MsgButtons::AbortRetryIgnore: buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; break;
        case MsgButtons::YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
        case MsgButtons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
        case MsgButtons::RetryCancel: buttons = QMessageBox::Retry | QMessageBox::Cancel; break;
        }
        box.setStandardButtons(buttons);
        switch (box.exec()) {
        case QMessageBox::Ok: return MsgResult::OK;
        case QMessageBox::Abort: return MsgResult::Abort;
        case QMessageBox::Retry: return MsgResult::Retry;
        case QMessageBox::Ignore: return MsgResult::Ignore;
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::No: return MsgResult::No;
        default: return MsgResult::Cancel; // closed with Esc or the close box
        }
    }
};

MsgResult firstButton(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::OK:
    case MsgButtons::OKCancel: return MsgResult::OK;
    case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
    case MsgButtons::YesNoCancel:
    case MsgButtons::YesNo: return MsgResult::Yes;
    case MsgButtons::RetryCancel: return MsgResult::Retry;
    }
    return MsgResult::OK;
}

} // namespace

template <> MessageBoxes* Seam<MessageBoxes>::override_ = nullptr;

MessageBoxes& MessageBoxes::production() {
    static QtMessageBoxes boxes;
    return boxes;
}

MsgResult messageBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title, QWidget* parent) {
    return MessageBoxSeam::get().show(MessageRequest{text, title, buttons, icon}, parent);
}

MsgResult ScriptedMessageBoxes::show(const MessageRequest& request, QWidget*) {
    shown_.append(request);
    if (!answers_.isEmpty())
        return answers_.takeFirst();
    return firstButton(request.buttons);
}

} // namespace talvex::platform
