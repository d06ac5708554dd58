#pragma once

// Extension point for the instrument's front-panel screen.
//
// The scenario's "screen" object names a provider by its "type" ("text" is built in). A new
// kind of screen needs no change of the simulator: put a .cpp file anywhere below tools/aksim/
// (for example tools/aksim/graphic/) that implements ScreenProvider and registers a factory at
// static initialisation:
//
//     namespace {
//     const aksim::ScreenProviderRegistration reg("graphic", [](const QJsonObject& settings) {
//         return std::make_unique<GraphicScreen>(settings);
//     });
//     }
//
// The build links the whole simulator library, so such a registration is never dropped.
// The simulator creates one provider per start() from the scenario's "screen" object and calls
// it on its serving thread only.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>

namespace aksim {

// What a screen request is answered with: the data after the status (ETX and the reply ending
// follow it) and the bytes sent after the reply ending (graphic screens send their bitmap there).
struct ScreenReply {
    QByteArray data;
    QByteArray tail;
};

class ScreenProvider {
public:
    virtual ~ScreenProvider() = default;
    virtual ScreenReply fullScreen() = 0; // SCRF
    virtual ScreenReply update() = 0;     // SCUP: what changed since the last SCRF or SCUP
    virtual void key(int code) = 0;       // one key code of a KEYB request
};

using ScreenProviderFactory = std::function<std::unique_ptr<ScreenProvider>(const QJsonObject& settings)>;

// Registers a factory for a screen type; a later registration of the same type replaces it.
void registerScreenProvider(const QString& type, ScreenProviderFactory factory);
// A provider for the settings' "type", or nullptr when no factory is registered for it.
std::unique_ptr<ScreenProvider> createScreenProvider(const QJsonObject& settings);

struct ScreenProviderRegistration {
    ScreenProviderRegistration(const QString& type, ScreenProviderFactory factory) {
        registerScreenProvider(type, std::move(factory));
    }
};

} // namespace aksim
