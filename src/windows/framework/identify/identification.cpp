/*
 * Builds the texts Display shows around identification (captions, statuses, failure and mismatch
 * reports) and runs the default identification coroutine. The text builders read only the window
 * profile's identity settings and its starting state members. identifyDefault awaits two register
 * reads through the request queue and reads each value from the link only after an "OK" reply.
 * Between the two reads it calls PrcChoiceRule and then the caller's afterChoice, so the caller
 * sees the chosen file before the serial request goes out.
 */
#include "windows/framework/identify/identification.h"

#include "platform/text.h"
#include "protocol/replywords.h"
#include "protocol/vqsondex.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"

namespace talvex::windows {

namespace {

// Looks the member up by name in the profile's window state; a profile without it gives an empty
// text rather than failing.
QString stateText(const WindowProfile& profile, const char* name) {
    const StateMember* member = findStateMember(profile, QString::fromLatin1(name));
    return member ? member->initial.toString() : QString();
}

bool isWholeNumber(const QString& text) {
    // One leading minus is allowed, so "-042" passes; "-" alone and "" both leave i at the end and
    // are rejected, and "4.2" fails at the point.
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

} // namespace

QString initialCaption(const QString& name, const QString& model, const QString& prcVersion,
                       const QString& serial) {
    return name + u' ' + model + QStringLiteral("    Version ") + prcVersion +
           QStringLiteral("    Instrument Serial ") + serial;
}

QString identifiedCaption(const QString& name, const QString& model, const QString& firmwareVersion,
                          const QString& serial) {
    return name + u' ' + model + QStringLiteral("  Version ") + firmwareVersion +
           QStringLiteral("  Instrument Serial ") + serial;
}

std::optional<QString> initialCaption(const WindowProfile& profile, const QString& name) {
    if (!profile.identity.initialCaption)
        return std::nullopt;
    // Uses the profile's model and starting state values, so the caption can show before anything
    // is read from the instrument.
    return initialCaption(name, profile.model, initialPrcVersion(profile), initialSerial(profile));
}

std::optional<QString> initialStatus(const WindowProfile& profile) {
    if (!profile.identity.prcFilenameStatus)
        return std::nullopt;
    return QStringLiteral("PRC Filename");
}

QString initialPrcVersion(const WindowProfile& profile) {
    return stateText(profile, "PrcVersion");
}

QString initialSerial(const WindowProfile& profile) {
    return stateText(profile, "InstrumentSerial");
}

FailureReport failureReport(const WindowProfile& profile, DisplayFailure failure, bool unattended,
                            const QString& name, const QString& model) {
    FailureReport report;
    const bool noPrc = failure == DisplayFailure::NoValidPrc;
    const QString message = noPrc ? QStringLiteral("No Valid PRC Found!!")
                                  : QStringLiteral("Unable to Communicate with Instrument");
    // Unattended runs log instead of showing a box; for no contact the line is the profile's own
    // noContactLogText, not the box text. Caption and status are set in both modes.
    if (unattended)
        report.logLine = noPrc ? message : profile.identity.noContactLogText;
    else
        report.messageBox = message;
    report.caption = name + u' ' + model +
                     (noPrc ? QStringLiteral("    Error - No Valid PRC Found!!")
                            : QStringLiteral("    Error - Unable to Communicate!!"));
    report.mainStatus =
        noPrc ? QStringLiteral("No Valid PRC Found!") : QStringLiteral("Unable to Communicate!");
    return report;
}

MismatchReport mismatchReport(const WindowProfile& profile, bool unattended, bool flagShown,
                              const QString& name, const QString& model) {
    MismatchReport report;
    // Returning here leaves caption, status and box empty, so an unattended mismatch changes only
    // the log.
    if (unattended) {
        // The flag stays unset: the next window the operator opens still warns.
        report.logLine = QStringLiteral("No PRC for Instrument Firmware Version");
        return report;
    }
    // Interactive with the warning already shown: the report stays empty and nothing is shown
    // again.
    if (flagShown)
        return report;
    report.messageBox = QStringLiteral("PRC file does not match current instrument!");
    // Only a profile that names a mismatch flag has one to set.
    report.setFlag = !profile.identity.mismatchFlag.isEmpty();
    report.caption = name + u' ' + model + profile.identity.mismatchCaption;
    report.mainStatus = QStringLiteral("No PRC for Firmware Version!");
    return report;
}

QString serialFromRegister(const QString& reply, const QString& value, const QString& fallback) {
    // A time-out leaves the previous register's value in the control: never a serial.
    if (reply != sondex::replywords::Ok)
        return fallback;
    const QString text = value.trimmed();
    if (text.isEmpty())
        return fallback;
    // A whole number, negative included, goes through leadingNumber and the "00000" format;
    // anything else, such as "A12", is passed to sanitisedSerial.
    if (isWholeNumber(text))
        return platform::formatNumber(platform::leadingNumber(text), QStringLiteral("00000"));
    return sanitisedSerial(text);
}

Task<IdentifyOutcome> identifyDefault(RequestQueue& queue, const InstrumentLink& results,
                                      const WindowProfile& profile, const QStringList& found,
                                      const QString& prefix,
                                      const std::function<void(const IdentifyOutcome&)>& afterChoice) {
    IdentifyOutcome outcome;
    // Set first so that the early NoValidPrc and NoContact returns still carry the starting
    // version and serial.
    outcome.prcVersion = initialPrcVersion(profile);
    outcome.instrumentSerial = initialSerial(profile);
    // No candidate file: the instrument is not contacted at all.
    if (found.isEmpty()) {
        outcome.result = IdentifyOutcome::Result::NoValidPrc;
        co_return outcome;
    }

    // The contact test: only a value this read brought counts.
    const sondex::Request firmwareRead{sondex::akAREG, profile.identity.firmwareRegister, {}};
    const QString reply = co_await queue.request(firmwareRead);
    // PRCValue is read only after "OK", since another reply leaves a stale value in the control.
    const QString firmware = reply == sondex::replywords::Ok ? results.PRCValue().toString() : QString();
    if (firmware.isEmpty()) {
        outcome.result = IdentifyOutcome::Result::NoContact;
        co_return outcome;
    }

    outcome.choice = PrcChoiceRule(found, prefix, firmware);
    outcome.firmwareVersion = outcome.choice.firmwareVersion;
    outcome.prcVersion = outcome.choice.version;
    outcome.windowStatus = prefix + outcome.choice.version;
    outcome.result = IdentifyOutcome::Result::Identified;
    // The callback sees the outcome with the starting serial; the serial read has not happened
    // yet.
    if (afterChoice)
        afterChoice(outcome);

    const sondex::Request serialRead{sondex::akAREG, profile.identity.serialRegister, {}};
    const QString serialReply = co_await queue.request(serialRead);
    // A failed or empty serial read keeps the starting serial; the result stays Identified either
    // way.
    outcome.instrumentSerial =
        serialFromRegister(serialReply, results.PRCValue().toString(), outcome.instrumentSerial);
    co_return outcome;
}

} // namespace talvex::windows
