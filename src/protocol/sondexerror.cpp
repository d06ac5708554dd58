/*
 * Defines the logging category, warnings and above by default; an error's description also becomes
 * its what() text.
 */
#include "protocol/sondexerror.h"

namespace sondex {

Q_LOGGING_CATEGORY(lcSondex, "talvex.sondex", QtWarningMsg)

SondexError::SondexError(int number, const QString& description)
    : std::runtime_error(description.toStdString()), m_info{number, description} {}

} // namespace sondex
