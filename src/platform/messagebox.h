#pragma once

#include "platform/seam.h"

#include <QList>
#include <QString>

class QWidget;

namespace talvex::platform {

// Button sets and icons of the classic message box; results keep their classic numbers
// because callers compare and store them.
enum class MsgButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgResult { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageRequest {
    QString text;
    QString title;
    MsgButtons buttons = MsgButtons::OK;
    MsgIcon icon = MsgIcon::None;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual MsgResult show(const MessageRequest& request, QWidget* parent) = 0;
    static MessageBoxes& production();
};

// Shows a message box through the seam in force.
MsgResult messageBox(const QString& text, MsgButtons buttons = MsgButtons::OK, MsgIcon icon = MsgIcon::None,
                     const QString& title = QString(), QWidget* parent = nullptr);

using MessageBoxSeam = Seam<MessageBoxes>;
template <> MessageBoxes* Seam<MessageBoxes>::override_;

// Test stand-in: records every box and answers from a queue; with the queue empty it
// answers the first button of the set (OK, Abort, Yes, Retry).
class ScriptedMessageBoxes : public MessageBoxes {
public:
    MsgResult show(const MessageRequest& request, QWidget* parent) override;
    void answer(MsgResult result) { answers_.append(result); }
    const QList<MessageRequest>& shown() const { return shown_; }
    QString lastText() const { return shown_.isEmpty() ? QString() : shown_.last().text; }
    void clear() { shown_.clear(); answers_.clear(); }

private:
    QList<MessageRequest> shown_;
    QList<MsgResult> answers_;
};

} // namespace talvex::platform
