#include "aksim/screenprovider.h"

#include <QHash>

#include <mutex>

namespace aksim {

namespace {

struct Registry {
    std::mutex mutex;
    QHash<QString, ScreenProviderFactory> factories;
};

// Built on first use, so that registrations from other translation units' static
// initialisers never meet an unconstructed registry.
Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

void registerScreenProvider(const QString& type, ScreenProviderFactory factory) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.factories.insert(type, std::move(factory));
}

std::unique_ptr<ScreenProvider> createScreenProvider(const QJsonObject& settings) {
    const QString type = settings.value(QStringLiteral("type")).toString(QStringLiteral("text"));
    ScreenProviderFactory factory;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        factory = r.factories.value(type);
    }
    if (!factory)
        return nullptr;
    return factory(settings);
}

} // namespace aksim
