/*
 * Stores named values where writing a value equal to a valid default removes the key. The bag
 * therefore holds only deviations, and read falls back to whatever default its caller passes.
 */
#include "protocol/propertybag.h"

namespace sondex {

PropertyBag::PropertyBag(std::initializer_list<std::pair<QString, QVariant>> values) {
    for (const auto& [key, value] : values)
        m_values.insert(key, value);
}

QVariant PropertyBag::read(const QString& key, const QVariant& defaultValue) const {
    return m_values.value(key, defaultValue);
}

void PropertyBag::write(const QString& key, const QVariant& value, const QVariant& defaultValue) {
    if (defaultValue.isValid() && value == defaultValue)
        m_values.remove(key);
    else
        m_values.insert(key, value);
}

} // namespace sondex
