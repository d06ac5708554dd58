#pragma once

#include "platform/seam.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace talvex::platform {

// Button sets and icons of the classic message box; results keep their classic numbers
// because callers compare and store them. Settled is no button: a box that may close by itself
// (showUntil) did so.
enum class MsgButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgResult { Settled = 0, OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// How often a box that may close by itself asks whether its cause has passed.
inline constexpr int SettledPollMs = 1000;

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
    // A box whose cause may pass without the operator (another program's lock): while it shows,
    // `settled` is asked every SettledPollMs on the clock seam, from the box's own loop, and the
    // first true closes it with Settled; a button closes it as `show` does. `settled` must end
    // quickly, since the box stands still while it runs. A stand-in that cannot wait answers
    // as for any box.
    virtual MsgResult showUntil(const MessageRequest& request, QWidget* parent,
                                const std::function<bool()>& /*settled*/) {
        return show(request, parent);
    }
    static MessageBoxes& production();
};

// Shows a message box through the seam in force.
MsgResult messageBox(const QString& text, MsgButtons buttons = MsgButtons::OK, MsgIcon icon = MsgIcon::None,
                     const QString& title = QString(), QWidget* parent = nullptr);
// Shows a box through the seam in force that closes by itself once `settled` gives true.
MsgResult messageBoxUntil(const std::function<bool()>& settled, const QString& text, MsgButtons buttons,
                          MsgIcon icon = MsgIcon::None, const QString& title = QString(),
                          QWidget* parent = nullptr);

using MessageBoxSeam = Seam<MessageBoxes>;
template <> MessageBoxes* Seam<MessageBoxes>::override_;

// Test stand-in: records every box and answers from a queue; with the queue empty it
// answers the first button of the set (OK, Abort, Yes, Retry).
class ScriptedMessageBoxes : public MessageBoxes {
public:
    MsgResult show(const MessageRequest& request, QWidget* parent) override;
    // Asks `settled` as the scripted polls say, then answers as `show` does.
    MsgResult showUntil(const MessageRequest& request, QWidget* parent,
                        const std::function<bool()>& settled) override;
    void answer(MsgResult result) { answers_.append(result); }
    // The next box that may close by itself asks its condition up to `polls` times before it
    // takes an answer, and closes as Settled at the first true; `beforePoll(n)` runs before the
    // n-th ask (from 1), for the test to change the world while the box shows.
    void poll(int polls, std::function<void(int)> beforePoll = {}) {
        polls_.append({polls, std::move(beforePoll)});
    }
    const QList<MessageRequest>& shown() const { return shown_; }
    // What each box gave, in order, and how often conditions were asked in all.
    const QList<MsgResult>& results() const { return results_; }
    int asked() const { return asked_; }
    QString lastText() const { return shown_.isEmpty() ? QString() : shown_.last().text; }
    void clear() {
        shown_.clear();
        answers_.clear();
        polls_.clear();
        results_.clear();
        asked_ = 0;
    }

private:
    struct Polls {
        int count;
        std::function<void(int)> beforePoll;
    };
    MsgResult answerNext(const MessageRequest& request);
    QList<MessageRequest> shown_;
    QList<MsgResult> answers_;
    QList<Polls> polls_;
    QList<MsgResult> results_;
    int asked_ = 0;
};

} // namespace talvex::platform
