/*
 * Picks export or import linkage for the library and declares its logging category.
 */
#pragma once

#include <QLoggingCategory>
#include <QtGlobal>

#if defined(SONDEX_LIBRARY)
#define SONDEX_EXPORT Q_DECL_EXPORT
#else
#define SONDEX_EXPORT Q_DECL_IMPORT
#endif

namespace sondex {
SONDEX_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcSondex)
}
