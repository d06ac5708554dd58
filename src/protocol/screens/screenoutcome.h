#pragma once

#include "protocol/sondexerror.h"

#include <QString>

#include <optional>

namespace sondex {

// What handling one screen reply (full screen, update or cursor) came to, so that the
// control can finish the pending command the same way for text and graphic screens.
struct ScreenOutcome {
    enum class Kind {
        Complete,   // reply handled: "OK", command finished, receive buffer emptied
        Incomplete, // more data is needed: nothing changed, the buffer is kept
        Foreign,    // a reply of another station or command: dropped, the command keeps waiting
        Failed,     // the reply could not be handled: "Error", the error goes to LastError
    };

    Kind kind = Kind::Complete;
    // Failed: what was wrong, and the run-time error number it amounts to.
    QString error;
    int errorNumber = 0;
    // The reply's status field, when the reply carries one that was read (cursor replies);
    // it is set even when a later field fails.
    std::optional<qint32> replyStatus;

    static ScreenOutcome complete() { return {}; }
    static ScreenOutcome incomplete() { return {Kind::Incomplete, {}, 0, {}}; }
    static ScreenOutcome foreign() { return {Kind::Foreign, {}, 0, {}}; }
    static ScreenOutcome failed(int number, const QString& description) {
        return {Kind::Failed, description, number, {}};
    }
    static ScreenOutcome failed(const ErrorInfo& error) { return failed(error.number, error.description); }
    static ScreenOutcome failed(const QString& description) { return failed(errScreenReply, description); }

    bool isComplete() const { return kind == Kind::Complete; }
    bool isFailed() const { return kind == Kind::Failed; }
    ErrorInfo errorInfo() const { return {errorNumber, error}; }
};

} // namespace sondex
