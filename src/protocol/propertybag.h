#pragma once

#include "protocol/sondex_global.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

namespace sondex {

// The stored properties a host window keeps with its saved design and hands to its
// control when it creates it. A value is written together with its default and kept only
// when it differs from it; reading a missing key gives the default.
class SONDEX_EXPORT PropertyBag {
public:
    PropertyBag() = default;
    PropertyBag(std::initializer_list<std::pair<QString, QVariant>> values);
    explicit PropertyBag(QVariantMap values) : m_values(std::move(values)) {}

    QVariant read(const QString& key, const QVariant& defaultValue = {}) const;
    void write(const QString& key, const QVariant& value, const QVariant& defaultValue = {});

    bool contains(const QString& key) const { return m_values.contains(key); }
    const QVariantMap& values() const { return m_values; }

private:
    QVariantMap m_values;
};

} // namespace sondex
