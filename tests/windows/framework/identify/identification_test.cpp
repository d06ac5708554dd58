// Display's default identification on a scripted instrument, and the texts it shows.
#include "windows/framework/identify/identification.h"

#include "app/prcfile.h"
#include "support/scriptedlink.h"
#include "support/taskrun.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/windowprofilefixture.h"

#include <gtest/gtest.h>

using namespace talvex::windows;
using talvex::testing::profileOf;
using talvex::testing::ScriptedLink;

namespace {

// Builds one scripted step: the link expects the text "AREG <reg>", answers with the word `reply`,
// and carries `value` as the register text the identification reads. The default empty QVariant
// stands for a read that left no value.
ScriptedLink::Step areg(int reg, const QString& reply, const QVariant& value = {}) {
    ScriptedLink::Step step;
    step.request = QStringLiteral("AREG %1").arg(reg);
    step.reply = reply;
    step.prcValue = value;
    return step;
}

// One row per model: the register numbers read for firmware and for serial, and the serial text
// shown before any read. That text has five zeros for 3310 and 3350 and four for the rest.
struct DefaultModel {
    const char* model;
    int firmware;
    int serial;
    const char* startSerial;
};
// The models whose windows identify the default way.
const DefaultModel kDefaultModels[] = {
    {"3310", 64, 63, "00000"}, {"3350", 64, 63, "00000"}, {"5120FRM", 1, 2, "0000"}, {"5120D", 1, 2, "0000"},
    {"5120HUB", 1, 2, "0000"}, {"5125", 1, 2, "0000"},    {"5130", 1, 2, "0000"},    {"6630", 1, 2, "0000"},
};

// The default identification awaited to its end through a queue over `link`.
IdentifyOutcome identifyOver(ScriptedLink& link, const WindowProfile& profile, const QStringList& found,
                             const QString& prefix,
                             const std::function<void(const IdentifyOutcome&)>& afterChoice = {}) {
    // The queue lives only for this call. finishTask awaits the task that identifyDefault returns
    // and hands back its outcome.
    RequestQueue queue(link);
    return talvex::testing::finishTask(identifyDefault(queue, link, profile, found, prefix, afterChoice));
}

// The PRC name prefix the program searches the model's files by.
QString prefixOf(const WindowProfile& profile) {
    // A model without a PRC entry gets an empty prefix.
    const talvex::app::PrcModel* prc = talvex::app::findPrcModel(profile.model);
    return prc ? prc->prefix.toString() : QString();
}

TEST(DefaultIdentification, ReadsFirmwareThenSerialPerModel) {
    for (const DefaultModel& row : kDefaultModels) {
        const WindowProfile& profile = profileOf(row.model);
        const QString prefix = prefixOf(profile);
        ScriptedLink link;
        link.then(areg(row.firmware, "OK", "1.000")).then(areg(row.serial, "OK", "123"));
        // The value -1 means the choice callback never ran. Otherwise it holds how many requests
        // had gone out when the choice was reported.
        int requestsAtChoice = -1;
        const IdentifyOutcome outcome =
            identifyOver(link, profile, {prefix + "2.000", prefix + "1.000"}, prefix,
                         [&](const IdentifyOutcome&) { requestsAtChoice = int(link.requests.size()); });
        EXPECT_EQ(link.requests, (QStringList{QStringLiteral("AREG %1").arg(row.firmware),
                                              QStringLiteral("AREG %1").arg(row.serial)}))
            << row.model;
        EXPECT_TRUE(link.unexpected.isEmpty());
        // A count of 1 shows that the PRC choice is made after the firmware read and before the
        // serial read.
        EXPECT_EQ(requestsAtChoice, 1) << "the choice is reported between the two reads";
        EXPECT_EQ(outcome.result, IdentifyOutcome::Result::Identified);
        EXPECT_EQ(outcome.choice.outcome, PrcChoice::Outcome::Exact);
        EXPECT_EQ(outcome.firmwareVersion, "1.000");
        EXPECT_EQ(outcome.prcVersion, "1.000");
        // "123" becomes "00123" for every model, even those whose start serial has only four
        // zeros.
        EXPECT_EQ(outcome.instrumentSerial, "00123") << row.model;
        EXPECT_EQ(outcome.windowStatus, prefix + "1.000");
        // These are the texts before any read. They come from the profile alone, so they are the
        // same for every outcome.
        EXPECT_EQ(initialSerial(profile), QString::fromLatin1(row.startSerial)) << row.model;
        EXPECT_EQ(initialPrcVersion(profile), "0.000");
    }
}

// Each block uses a fresh link and checks one way the identification stops short.
TEST(DefaultIdentification, FailuresAndMismatch) {
    const WindowProfile& profile = profileOf("5125");
    const QStringList found = {"VQ51252.000", "VQ51253.000"};

    {
        ScriptedLink link;
        // With no PRC file found, the result is NoValidPrc and nothing is sent to the instrument.
        const IdentifyOutcome outcome = identifyOver(link, profile, {}, "VQ5125");
        EXPECT_EQ(outcome.result, IdentifyOutcome::Result::NoValidPrc);
        EXPECT_TRUE(link.requests.isEmpty()) << "no register is read without a PRC file";
    }
    // Any reply word other than OK on the firmware read ends in NoContact after that single
    // request. The value "1.000" scripted with it is never used.
    for (const char* reply : {"Time Out", "SE", "Error"}) {
        ScriptedLink link;
        link.then(areg(1, reply, "1.000"));
        const IdentifyOutcome outcome = identifyOver(link, profile, found, "VQ5125");
        EXPECT_EQ(outcome.result, IdentifyOutcome::Result::NoContact) << reply;
        EXPECT_EQ(link.requests, QStringList{"AREG 1"});
    }
    {
        ScriptedLink link;
        // An OK reply whose value is empty also counts as no contact.
        link.then(areg(1, "OK", QString("")));
        EXPECT_EQ(identifyOver(link, profile, found, "VQ5125").result, IdentifyOutcome::Result::NoContact);
    }
    {
        ScriptedLink link;
        // Firmware 1.000 matches neither 2.000 nor 3.000, so the choice is Mismatch. The greatest
        // file, 3.000, is still used, and the serial "7" is padded to "00007".
        link.then(areg(1, "OK", "1.000")).then(areg(2, "OK", "7"));
        const IdentifyOutcome outcome = identifyOver(link, profile, found, "VQ5125");
        EXPECT_EQ(outcome.choice.outcome, PrcChoice::Outcome::Mismatch);
        EXPECT_EQ(outcome.prcVersion, "3.000");
        EXPECT_EQ(outcome.firmwareVersion, "1.000");
        EXPECT_EQ(outcome.windowStatus, "VQ51253.000");
        EXPECT_EQ(outcome.instrumentSerial, "00007");
    }
}

// The serial comes only from an OK read with a non-empty value. Otherwise the model's start serial
// stays. The rows also show padding to five digits, longer serials kept whole, and unsafe
// characters replaced: "12/../x" gives "12___x" because each slash and the ".." pair each become
// one "_".
TEST(DefaultIdentification, SerialOnlyFromAnOkRead) {
    struct Row {
        const char* model;
        const char* reply;
        QVariant value;
        const char* serial;
    };
    const Row rows[] = {
        // A time-out leaves the firmware value in the control: it must not become the serial.
        {"5125", "Time Out", QVariant(), "0000"},      {"3310", "Time Out", QVariant(), "00000"},
        {"5125", "SE", QVariant("999"), "0000"},       {"5125", "OK", QVariant(""), "0000"},
        {"5125", "OK", QVariant("42"), "00042"},       {"5125", "OK", QVariant("123456"), "123456"},
        {"5125", "OK", QVariant("12/../x"), "12___x"}, {"5125", "OK", QVariant("A7*?"), "A7__"},
    };
    for (const Row& row : rows) {
        const WindowProfile& profile = profileOf(row.model);
        const QString prefix = prefixOf(profile);
        ScriptedLink link;
        // The register numbers come from the profile, so the 3310 row reads 64 then 63, and the
        // 5125 rows read 1 then 2.
        link.then(areg(profile.identity.firmwareRegister, "OK", "1.000"))
            .then(areg(profile.identity.serialRegister, row.reply, row.value));
        const IdentifyOutcome outcome = identifyOver(link, profile, {prefix + "1.000"}, prefix);
        EXPECT_EQ(outcome.instrumentSerial, QString::fromLatin1(row.serial))
            << row.model << " " << row.reply << " " << row.value.toString().toStdString();
    }
}

// Spaces are trimmed before padding (" 17 " gives "00017"). A minus sign stays in front of the
// zeros ("-3" gives "-00003"). A non-integer such as "1.5" is left unpadded. Backslash and tab
// each become "_", and "...." becomes "__", one "_" per "..". A non-OK reply gives back the start
// text unchanged.
TEST(SerialText, FormsAndUnsafeCharacters) {
    EXPECT_EQ(serialFromRegister("OK", " 17 ", "0000"), "00017");
    EXPECT_EQ(serialFromRegister("OK", "-3", "0000"), "-00003");
    EXPECT_EQ(serialFromRegister("OK", "1.5", "0000"), "1.5");
    EXPECT_EQ(serialFromRegister("OK", QString("a\\b") + QChar(9) + "c", "0000"), "a_b_c");
    EXPECT_EQ(serialFromRegister("Error", "17", "00000"), "00000");
    EXPECT_EQ(serialFromRegister("OK", "....", "0000"), "__");
}

// The initial caption separates its parts with four spaces, the identified caption with two.
TEST(DisplayTexts, Captions) {
    EXPECT_EQ(initialCaption("Roof", "5125", "0.000", "0000"),
              "Roof 5125    Version 0.000    Instrument Serial 0000");
    EXPECT_EQ(identifiedCaption("Roof", "5125", "1.000", "00123"),
              "Roof 5125  Version 1.000  Instrument Serial 00123");
    // The first caption and status Display shows, by model.
    EXPECT_EQ(initialCaption(profileOf("3310"), "Roof"),
              "Roof 3310    Version 0.000    Instrument Serial 00000");
    EXPECT_EQ(initialCaption(profileOf("6650"), "Roof"),
              "Roof 6650    Version 0.000    Instrument Serial 0000");
    // Every profile gets a caption except 5110 and 5130, and the status "PRC Filename" except
    // 5110.
    for (const WindowProfile& profile : windowProfiles()) {
        const bool sampler5110 = profile.model == "5110";
        EXPECT_EQ(initialCaption(profile, "Roof").has_value(), !sampler5110 && profile.model != "5130")
            << profile.model.toStdString();
        EXPECT_EQ(initialStatus(profile), sampler5110 ? std::nullopt : std::optional<QString>("PRC Filename"))
            << profile.model.toStdString();
    }
}

// Each unattended run puts the text in the log line and leaves the message box empty. Attended
// runs do the reverse. Caption and status are the same either way. The unattended 5120FRM row
// expects "With" with a capital letter, unlike the others.
TEST(DisplayTexts, FailureReports) {
    struct Row {
        const char* model;
        DisplayFailure failure;
        bool unattended;
        const char* box;
        const char* log;
        const char* caption;
        const char* status;
    };
    const auto F1 = DisplayFailure::NoValidPrc;
    const auto F2 = DisplayFailure::NoContact;
    const Row rows[] = {
        {"5125", F1, false, "No Valid PRC Found!!", "", "Roof 5125    Error - No Valid PRC Found!!",
         "No Valid PRC Found!"},
        {"5125", F1, true, "", "No Valid PRC Found!!", "Roof 5125    Error - No Valid PRC Found!!",
         "No Valid PRC Found!"},
        {"5125", F2, false, "Unable to Communicate with Instrument", "",
         "Roof 5125    Error - Unable to Communicate!!", "Unable to Communicate!"},
        {"5125", F2, true, "", "Unable to Communicate with Instrument",
         "Roof 5125    Error - Unable to Communicate!!", "Unable to Communicate!"},
        {"5120FRM", F2, true, "", "Unable to Communicate With Instrument",
         "Roof 5120FRM    Error - Unable to Communicate!!", "Unable to Communicate!"},
        {"5120FRM", F2, false, "Unable to Communicate with Instrument", "",
         "Roof 5120FRM    Error - Unable to Communicate!!", "Unable to Communicate!"},
        {"5120D", F2, true, "", "Unable to Communicate with Instrument",
         "Roof 5120D    Error - Unable to Communicate!!", "Unable to Communicate!"},
    };
    for (const Row& row : rows) {
        const FailureReport report =
            failureReport(profileOf(row.model), row.failure, row.unattended, "Roof", row.model);
        EXPECT_EQ(report.messageBox, QString::fromLatin1(row.box)) << row.model;
        EXPECT_EQ(report.logLine, QString::fromLatin1(row.log)) << row.model;
        EXPECT_EQ(report.caption, QString::fromLatin1(row.caption));
        EXPECT_EQ(report.mainStatus, QString::fromLatin1(row.status));
    }
}

// The arguments are profile, unattended, whether the warning was already shown, window name and
// model. The first attended mismatch gives box, caption and status, and asks the caller to set the
// flag. A second one with the flag set gives nothing.
TEST(DisplayTexts, MismatchReportOncePerModelNeverUnattended) {
    const MismatchReport first = mismatchReport(profileOf("5125"), false, false, "Roof", "5125");
    EXPECT_EQ(first.messageBox, "PRC file does not match current instrument!");
    EXPECT_TRUE(first.setFlag);
    EXPECT_EQ(first.caption, "Roof 5125    No PRC for Firmware Version!!");
    EXPECT_EQ(first.mainStatus, "No PRC for Firmware Version!");
    EXPECT_TRUE(first.logLine.isEmpty());

    const MismatchReport again = mismatchReport(profileOf("5125"), false, true, "Roof", "5125");
    EXPECT_TRUE(again.messageBox.isEmpty() && again.caption.isEmpty() && again.mainStatus.isEmpty());
    EXPECT_FALSE(again.setFlag);

    // When unattended, only the log line is filled, whatever the flag says, and the flag is never
    // asked to be set.
    for (bool flagShown : {false, true}) {
        const MismatchReport unattended = mismatchReport(profileOf("5125"), true, flagShown, "Roof", "5125");
        EXPECT_EQ(unattended.logLine, "No PRC for Instrument Firmware Version");
        EXPECT_TRUE(unattended.messageBox.isEmpty() && unattended.caption.isEmpty());
        EXPECT_FALSE(unattended.setFlag)
            << "an unattended run leaves the warning to the operator's next window";
    }

    // 6630's caption uses the longer wording and has no "!!".
    EXPECT_EQ(mismatchReport(profileOf("6630"), false, false, "Roof", "6630").caption,
              "Roof 6630    No PRC for Instrument Firmware Version");
}

} // namespace
