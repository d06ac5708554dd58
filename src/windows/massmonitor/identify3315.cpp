#include "windows/massmonitor/identify3315.h"

#include "platform/waiter.h"
#include "windows/framework/identify/identification.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/profile/windowprofile.h"

#include <array>

namespace talvex::windows::massmonitor {

namespace {

const QString kOk = QStringLiteral("OK");

// A time-out leaves the previous request's value in the control: never this one's.
QString valueOfOk(const QString& reply, const QVariant& value) {
    return reply == kOk ? value.toString().trimmed() : QString();
}

} // namespace

QString configurationName(int configuration) {
    static const std::array<const char*, 6> kNames = {"DichotKLVT", "Dichot", "DichotQEB",
                                                      "SingleKLVT", "Single", "SingleQEB"};
    if (configuration < 1 || configuration > int(kNames.size()))
        return QString();
    return QString::fromLatin1(kNames[size_t(configuration - 1)]);
}

Identity3315 identify3315(InstrumentLink& link, const WindowProfile& profile) {
    Identity3315 identity;
    const QString versionReply = link.AREG(profile.identity.firmwareRegister);
    identity.version = valueOfOk(versionReply, link.PRCValue());
    const QString serialReply = link.AREG(profile.identity.serialRegister);
    const QString serial = valueOfOk(serialReply, link.PRCValue());
    identity.serial = serialFromRegister(serialReply, serial, initialSerial(profile));
    platform::currentWaiter().pumpEvents();
    identity.answered = !identity.version.isEmpty() || !serial.isEmpty();
    if (!identity.answered)
        return identity;
    // No reply leaves the configuration unnamed; identification goes on.
    const QString configurationReply = link.LCFG();
    const QString configured = valueOfOk(configurationReply, link.InstrumentConfiguration());
    identity.configurationName = configurationName(configured.toInt());
    return identity;
}

QString caption3315(const QString& connectionCaption, const Identity3315& identity) {
    return connectionCaption + QStringLiteral(" - ") + identity.configurationName +
           QStringLiteral("  Version ") + identity.version + QStringLiteral(" Serial No. ") + identity.serial;
}

} // namespace talvex::windows::massmonitor
