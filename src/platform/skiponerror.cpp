/*
 * Writes the one log line for a step that skipOnError passed over: the stream is chosen by level
 * and carries the step's name, then "skipped", then the reason when the failure had one.
 */
#include "platform/skiponerror.h"

#include <QDebug>

namespace talvex::platform {

namespace {

QDebug streamAt(const QMessageLogger& logger, const QLoggingCategory& category, QtMsgType level) {
    switch (level) {
    case QtWarningMsg:
        return logger.warning(category);
    case QtCriticalMsg:
    case QtFatalMsg: // a passed-over step never ends the program
        return logger.critical(category);
    case QtInfoMsg:
        return logger.info(category);
    // Debug, and any level not listed above, fall through to the debug stream.
    case QtDebugMsg:
        break;
    }
    return logger.debug(category);
}

} // namespace

void logSkippedStep(const QLoggingCategory& category, QtMsgType level, const char* what, const char* reason) {
    QDebug out = streamAt(QMessageLogger(), category, level);
    out << what << (reason ? "skipped:" : "skipped");
    if (reason)
        out << reason;
}

} // namespace talvex::platform
