/*
 * Classifies a variant as a whole number by its stored meta-type alone, never by its content: a
 * QString holding "12" and a double holding 3.0 both give false.
 */
#include "platform/variants.h"

#include <QMetaType>

namespace talvex::platform {

bool isWholeNumber(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

} // namespace talvex::platform
