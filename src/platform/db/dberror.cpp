/*
 * Builds a DbError whose what() text and message() both read "Error <number>: <description>",
 * keeping number and description apart.
 */
#include "platform/db/dberror.h"

namespace talvex::platform {

DbError::DbError(int number, const QString& description)
    : std::runtime_error(QStringLiteral("Error %1: %2").arg(number).arg(description).toStdString()),
      number_(number), description_(description) {}

QString DbError::message() const {
    return QStringLiteral("Error %1: %2").arg(number_).arg(description_);
}

} // namespace talvex::platform
