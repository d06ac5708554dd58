// The end of a downloaded kind: the count, the message-list entry with its beep, and the
// download-log block, with each model's own texts.

#include "windows/framework/datafiles/testprofiles.h"
#include "windows/framework/report/kindreport.h"

#include <gtest/gtest.h>

using namespace talvex::windows;

namespace {

// Each row is one profile and one outcome, with the exact posted text, beep and log block
// expected. The texts differ between profiles in case, spacing and trailing blanks, so every
// comparison is exact and a trailing space counts.
TEST(KindReport, StatusByOutcomePerModel) {
    struct Case {
        const char* model;
        const char* lastReply;
        // True when the user stopped the download. In the rows that write a block it outranks the
        // last reply: a "Time Out" with an abort posts the abort text.
        bool aborted;
        // Changes the outcome only for the 3315 profile, and there only when the reply is "OK". A
        // "Time Out" on an empty store still posts the communication error.
        bool storeWasEmpty;
        // Feeds both countText and the first log line, so 36 gives "Downloaded 36 records" in
        // each.
        qint64 rows;
        const char* posted;
        bool beep;
        // Order matters, because QStringList compares element by element.
        QStringList logLines; // empty: no block
    };
    // The rows also show which aborts beep: 3310 and 5110 stay silent on an abort, while 6610
    // still beeps. Profiles 3350 and 6650 write no block, post the status of the last reply even
    // when aborted, and always beep; for example 3350 with "OK", aborted, and 4 rows posts
    // "Downloaded 4 records ".
    const std::vector<Case> cases = {
        {"3310",
         "OK",
         false,
         false,
         36,
         "Downloaded 36 records ",
         true,
         {"Downloaded 36 records", "Download completed"}},
        {"3310",
         "Time Out",
         false,
         false,
         5,
         "Communication Error ",
         true,
         {"Downloaded 5 records", "Time Out Error During Download "}},
        {"3310",
         "SE",
         false,
         false,
         5,
         "Error During Download ",
         true,
         {"Downloaded 5 records", "Unknown Error During Download "}},
        {"3310",
         "Error",
         false,
         false,
         0,
         "Error During Download ",
         true,
         {"Downloaded 0 records", "Unknown Error During Download "}},
        // An abort is reported whatever the last reply was.
        {"3310",
         "Time Out",
         true,
         false,
         12,
         "Download Aborted By User",
         false,
         {"Downloaded 12 records", "Download aborted by user"}},
        // Only the 3315 tells an empty store apart, after the error and time-out rows.
        {"3310",
         "OK",
         false,
         true,
         0,
         "Downloaded 0 records ",
         true,
         {"Downloaded 0 records", "Download completed"}},
        {"3315",
         "OK",
         false,
         true,
         0,
         "No More Data to Download",
         true,
         {"Downloaded 0 records", "No More Data to Download"}},
        {"3315",
         "Time Out",
         false,
         true,
         0,
         "Communication Error ",
         true,
         {"Downloaded 0 records", "Time Out Error During Download "}},
        {"3315",
         "OK",
         false,
         false,
         36,
         "Downloaded 36 records ",
         true,
         {"Downloaded 36 records", "Download completed"}},
        {"5120FRM",
         "OK",
         false,
         false,
         30,
         "Downloaded 30 records ",
         true,
         {"Downloaded 30 records", "Download completed"}},
        {"5110",
         "OK",
         false,
         false,
         36,
         "Downloaded 36 records ",
         true,
         {"Downloaded 36 records", "Download Completed "}},
        {"5110",
         "Error",
         false,
         false,
         3,
         "Error During Download ",
         true,
         {"Downloaded 3 records", "Unknown Error During Download "}},
        {"5110",
         "Time Out",
         false,
         false,
         3,
         "Communication Error ",
         true,
         {"Downloaded 3 records", "Time Out Error During Download "}},
        {"5110",
         "OK",
         true,
         false,
         3,
         "Download Aborted By User ",
         false,
         {"Downloaded 3 records", "Download aborted by user"}},
        {"5125",
         "OK",
         false,
         false,
         32,
         "Downloaded 32 records ",
         true,
         {"Downloaded 32 records", "Download completed"}},
        {"5130",
         "OK",
         false,
         false,
         32,
         "Downloaded 32 records ",
         true,
         {"Downloaded 32 records", "Download Completed "}},
        {"6630",
         "OK",
         false,
         false,
         30,
         "Downloaded 30 records ",
         true,
         {"Downloaded 30 records", "Download Complete"}},
        {"6630",
         "SE",
         false,
         false,
         30,
         "Error During Download",
         true,
         {"Downloaded 30 records", "Unknown Error During Download "}},
        {"6610",
         "OK",
         false,
         false,
         30,
         "Down loaded 30 records ",
         true,
         {"Downloaded 30 records", "Download completed"}},
        {"6610",
         "OK",
         true,
         false,
         30,
         "Download Aborted By User",
         true,
         {"Downloaded 30 records", "Download aborted by user"}},
        // No block: the status of the last reply, aborted or not, always with the beep.
        {"3350", "OK", false, false, 36, "Downloaded 36 records ", true, {}},
        {"3350", "Time Out", true, false, 4, "Communication Error ", true, {}},
        {"3350", "SE", false, false, 4, "Error During Download ", true, {}},
        {"3350", "OK", true, false, 4, "Downloaded 4 records ", true, {}},
        {"6650", "OK", false, false, 8, "Down loaded 8 records ", true, {}},
        {"6650", "Error", true, false, 8, "Error During Download ", true, {}},
    };
    for (const Case& c : cases) {
        // Every row runs in one test, so the trace names the model, the reply and the abort flag
        // on any failure.
        SCOPED_TRACE(std::string(c.model) + " " + c.lastReply + (c.aborted ? " aborted" : ""));
        // The designated initializer leaves reconnectsEnded, batchLost and notPlaced at their
        // defaults. This table therefore covers only the reply, abort and empty-store paths; the
        // later tests cover the others.
        const KindReport report =
            kindReport(profileOf(c.model), {.lastReply = QString::fromLatin1(c.lastReply),
                                            .aborted = c.aborted,
                                            .storeWasEmpty = c.storeWasEmpty,
                                            .rows = c.rows});
        // The count text is the same for every profile and has no trailing space, unlike many of
        // the posted texts.
        EXPECT_EQ(report.countText, QStringLiteral("Downloaded %1 records").arg(c.rows));
        EXPECT_EQ(report.posted, c.posted);
        EXPECT_EQ(report.beep, c.beep);
        EXPECT_EQ(report.logLines, c.logLines);
    }
}

// A loop the line watch ended reads as a time-out, never as a completed download; a reply
// that was no "OK" still names the error.
TEST(KindReport, AGivenUpLineIsATimeOut) {
    for (const char* model : {"3310", "3315"}) {
        SCOPED_TRACE(model);
        // A line watch that gave up turns even an "OK" reply into the time-out post and log line.
        // Rows feed only the count line, which is 10 here.
        const KindReport given =
            kindReport(profileOf(model), {.lastReply = "OK", .reconnectsEnded = true, .rows = 10});
        EXPECT_EQ(given.posted, "Communication Error ");
        EXPECT_TRUE(given.beep);
        EXPECT_EQ(given.logLines, (QStringList{"Downloaded 10 records", "Time Out Error During Download "}));
        // With a reply other than "OK" ("SE"), the error text wins over the given-up line. Rows
        // stays at its default, and only the posted text is checked.
        const KindReport refused = kindReport(profileOf(model), {.lastReply = "SE", .reconnectsEnded = true});
        EXPECT_EQ(refused.posted, "Error During Download ");
    }
}

// A batch of records that never arrived reads as a time-out in the window's own texts,
// whatever the lost reply said.
TEST(KindReport, ALostBatchIsATimeOut) {
    // Profiles whose kindEnd.writesReport is false are skipped, because they produce no log lines
    // to compare.
    for (const WindowProfile& profile : windowProfiles()) {
        if (!profile.kindEnd.writesReport)
            continue;
        SCOPED_TRACE(profile.model.toStdString());
        for (const char* reply : {"Time Out", "Error"}) {
            // A lost batch turns both a "Time Out" and an "Error" reply into the
            // communication-error post. The second log line is read from the profile's own
            // kindEnd.timeOutLine, so each profile's text is checked without being listed here.
            const KindReport lost = kindReport(profile, {.lastReply = reply, .batchLost = true, .rows = 20});
            EXPECT_EQ(lost.posted, "Communication Error ");
            EXPECT_TRUE(lost.beep);
            EXPECT_EQ(lost.logLines, (QStringList{"Downloaded 20 records", profile.kindEnd.timeOutLine}));
        }
    }
}

// A kind whose pointer could not be placed (not known, the records held cannot tell, the store
// changed) is no line fault: every window posts its error text, and the block gives the reason
// instead of the time-out line. An abort is still an abort.
TEST(KindReport, APointerThatCouldNotBePlacedIsAnErrorWithItsReason) {
    // The reason ends with a blank. The block uses reason.trimmed() as its line, while the post
    // uses the profile's errorPosted text and not the reason.
    const QString reason =
        QStringLiteral("Storage pointer not known after the last download: press Start to download again ");
    for (const WindowProfile& profile : windowProfiles()) {
        SCOPED_TRACE(profile.model.toStdString());
        const KindReport report =
            kindReport(profile, {.lastReply = "Time Out", .batchLost = true, .notPlaced = reason, .rows = 3});
        EXPECT_EQ(report.posted, profile.kindEnd.errorPosted);
        EXPECT_TRUE(report.beep);
        if (profile.kindEnd.writesReport) {
            EXPECT_EQ(report.logLines, (QStringList{"Downloaded 3 records", reason.trimmed()}));
            // An abort combined with an unplaced pointer still ends the block with the abort line,
            // so the abort outranks the reason.
            const KindReport aborted = kindReport(
                profile, {.lastReply = "Time Out", .aborted = true, .batchLost = true, .notPlaced = reason});
            EXPECT_EQ(aborted.logLines.last(), "Download aborted by user");
        } else {
            // Profiles that keep no report still post their error text and beep; they only lack
            // the block.
            EXPECT_TRUE(report.logLines.isEmpty());
        }
    }
}

// kindReportBlock turns a report into the bytes added to the download log. These are an opening
// bracketed line with the time stamp and caption, the report's log lines, a closing bracketed line
// and one blank line, each ended by CRLF.
TEST(KindReport, BlockBytes) {
    // A fixed time keeps the stamp exact. The expected text shows month/day/year without leading
    // zeros and a 12-hour clock, so hour 17 prints as 5 with "PM".
    const QDateTime now(QDate(2026, 12, 9), QTime(17, 7, 4));
    const QString caption = QStringLiteral("North 3310  Version 1.200  Instrument Serial 04512");
    // An "OK" reply with 36 rows gives the same two lines as the first 3310 row of the table
    // above.
    const KindReport report = kindReport(profileOf("3310"), {.lastReply = "OK", .rows = 36});
    EXPECT_EQ(
        kindReportBlock(profileOf("3310"), now, caption, report),
        QByteArray("[12/9/2026 5:07:04 PM Download Report for North 3310  Version 1.200  Instrument Serial "
                   "04512]\r\n"
                   "Downloaded 36 records\r\n"
                   "Download completed\r\n"
                   "[End Download Report for North 3310  Version 1.200  Instrument Serial 04512]\r\n"
                   "\r\n"));
    // None for the windows that keep no report.
    for (const char* model : {"3350", "6650"})
        EXPECT_TRUE(
            kindReportBlock(profileOf(model), now, caption, kindReport(profileOf(model), {.lastReply = "OK"}))
                .isEmpty())
            << model;
    // An instrument's text in the caption cannot forge lines of the log.
    const QByteArray block =
        kindReportBlock(profileOf("5125"), now, QStringLiteral("North 5125  Version 1.1\r\n[End"),
                        kindReport(profileOf("5125"), {.lastReply = "OK", .rows = 1}));
    // The caption carries a CRLF and "[End". Five CRLFs, from the opening line, two log lines, the
    // closing line and the blank line, show that the caption added no line break of its own.
    EXPECT_EQ(block.count("\r\n"), 5);
    // The caption's CR and LF are dropped and the closing bracket follows at once, so the caption
    // stays inside its opening line.
    EXPECT_TRUE(block.contains("Version 1.1[End]\r\n"));
}

} // namespace
