/*
 * Runs the 3315's identification as a chain of awaited register reads, then builds the window
 * caption from what they return. For each read, the reply word from the queue decides whether the
 * value then held by the link counts. The reads go one after another, and each value is taken only
 * once its own reply has been awaited. The configuration is asked only after the version or the
 * serial came back.
 */
#include "windows/massmonitor/identify3315.h"

#include "protocol/replywords.h"
#include "protocol/vqsondex.h"
#include "windows/framework/identify/identification.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"

#include <array>

namespace talvex::windows::massmonitor {

namespace {

// A time-out leaves the previous request's value in the control: never this one's.
QString valueOfOk(const QString& reply, const QVariant& value) {
    return reply == sondex::replywords::Ok ? value.toString().trimmed() : QString();
}

} // namespace

// Numbers 1 to 6 index the table from its first name, so 3 gives "DichotQEB"; 0, 7 or a negative
// number give an empty name.
QString configurationName(int configuration) {
    static const std::array<const char*, 6> kNames = {"DichotKLVT", "Dichot", "DichotQEB",
                                                      "SingleKLVT", "Single", "SingleQEB"};
    if (configuration < 1 || configuration > int(kNames.size()))
        return QString();
    return QString::fromLatin1(kNames[size_t(configuration - 1)]);
}

Task<Identity3315> identify3315(RequestQueue& queue, const InstrumentLink& results,
                                const WindowProfile& profile) {
    Identity3315 identity;
    const sondex::Request versionRead{sondex::akAREG, profile.identity.firmwareRegister, {}};
    const QString versionReply = co_await queue.request(versionRead);
    // Reading the control after the await ties the value to this read's reply rather than the one
    // before.
    identity.version = valueOfOk(versionReply, results.PRCValue());
    const sondex::Request serialRead{sondex::akAREG, profile.identity.serialRegister, {}};
    const QString serialReply = co_await queue.request(serialRead);
    const QString serial = valueOfOk(serialReply, results.PRCValue());
    identity.serial = serialFromRegister(serialReply, serial, initialSerial(profile));
    // Values are trimmed, so a register that replied "OK" with only blanks counts as silent here.
    identity.answered = !identity.version.isEmpty() || !serial.isEmpty();
    if (!identity.answered)
        co_return identity;
    // No reply leaves the configuration unnamed; identification goes on.
    const sondex::Request configurationRead{sondex::akLCFG, {}, {}};
    const QString configurationReply = co_await queue.request(configurationRead);
    // A reply other than "OK" gives an empty string, whose toInt() is 0, so the configuration name
    // stays empty.
    const QString configured = valueOfOk(configurationReply, results.InstrumentConfiguration());
    identity.configurationName = configurationName(configured.toInt());
    co_return identity;
}

// With no configuration name the caption still holds " - " straight before the two blanks and
// "Version".
QString caption3315(const QString& connectionCaption, const Identity3315& identity) {
    return connectionCaption + QStringLiteral(" - ") + identity.configurationName +
           QStringLiteral("  Version ") + identity.version + QStringLiteral(" Serial No. ") + identity.serial;
}

} // namespace talvex::windows::massmonitor
