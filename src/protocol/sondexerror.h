#pragma once

#include "protocol/sondex_global.h"

#include <QString>

#include <stdexcept>

namespace sondex {

// Numbers of the run-time errors the control raises to its caller or keeps in LastError.
// The first group are the classic automation error numbers hosts know; the rest are the
// control's own.
enum ErrorNumber {
    errInvalidArgument = 5,     // invalid procedure call or argument (a character code outside 0-255)
    errOverflow = 6,            // a number does not fit its width
    errSubscriptOutOfRange = 9, // a missing field, a header index outside 0-10
    errTypeMismatch = 13,       // an argument or a field that is not a number, a wrong object
    errObjectNotSet = 91,       // no line bound
    errReadOnly = 383,          // assignment to a read-only member
    errNoSuchMember = 438,      // the automation surface does not know the name or identifier
    errArgumentNotOptional = 449,
    errWrongArgumentCount = 450,
    errCommandPending = 1001,  // a command was started while another one waits
    errScreenReply = 1002,     // a screen reply that could not be handled
    errReceiveOverflow = 1003, // the receive buffer passed its limit
    errNoCompleteReply = 1004, // a parse without ETX and the reply ending in the buffer
};

// An error as LastError keeps it.
struct ErrorInfo {
    int number = 0;
    QString description;
};

// A run-time error raised to the caller of a member: frame building of the commands, the
// property bag, list getters with a bad index, the automation surface. The reply parse
// never raises; it ends a command with "Error" and keeps the error in LastError.
class SONDEX_EXPORT SondexError : public std::runtime_error {
public:
    SondexError(int number, const QString& description);
    int number() const { return m_info.number; }
    QString description() const { return m_info.description; }
    const ErrorInfo& info() const { return m_info; }

private:
    ErrorInfo m_info;
};

} // namespace sondex
