#pragma once

#include <QLoggingCategory>

// Diagnostics of the serial and modem line: quiet unless enabled by logging rules.
Q_DECLARE_LOGGING_CATEGORY(lcLine)
