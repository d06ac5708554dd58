#pragma once

#include <QLoggingCategory>

#include <exception>
#include <utility>

namespace talvex::platform {

// Logs a step that failed and was passed over, under the caller's category; reason is null
// when the failure carried no text.
void logSkippedStep(const QLoggingCategory& category, QtMsgType level, const char* what, const char* reason);

// Runs one step of a procedure whose failing steps are passed over: the failure is logged at
// `level` and the procedure goes on with its next step.
template <typename Step>
void skipOnError(const QLoggingCategory& category, QtMsgType level, const char* what, Step&& step) {
    try {
        std::forward<Step>(step)();
    } catch (const std::exception& error) {
        logSkippedStep(category, level, what, error.what());
    } catch (...) {
        logSkippedStep(category, level, what, nullptr);
    }
}

// The same with the failure logged for debugging only.
template <typename Step> void skipOnError(const QLoggingCategory& category, const char* what, Step&& step) {
    skipOnError(category, QtDebugMsg, what, std::forward<Step>(step));
}

} // namespace talvex::platform
