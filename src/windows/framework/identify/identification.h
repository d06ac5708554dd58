#pragma once

#include "windows/framework/identify/prcchoice.h"
#include "windows/framework/requests/task.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Display's identification of the instrument: the texts it shows and the default sequence
// of register reads, apart from the window so that they can be checked on their own. The
// window applies the outcome (caption, statuses, message boxes or log lines, the reader).
namespace talvex::windows {

class InstrumentLink;
class RequestQueue;
struct WindowProfile;

// The caption before identification: name, model, the starting version and serial, with
// four blanks before "Version" and before "Instrument".
QString initialCaption(const QString& name, const QString& model, const QString& prcVersion,
                       const QString& serial);
// The caption of an identified window, with two blanks before "Version" and "Instrument".
QString identifiedCaption(const QString& name, const QString& model, const QString& firmwareVersion,
                          const QString& serial);

// What Display shows first on the profile's window: the caption with the starting version
// and serial, and "PRC Filename" in the status bar; none where the window leaves it out.
std::optional<QString> initialCaption(const WindowProfile& profile, const QString& name);
std::optional<QString> initialStatus(const WindowProfile& profile);

// The starting PrcVersion and InstrumentSerial of the profile's window state.
QString initialPrcVersion(const WindowProfile& profile);
QString initialSerial(const WindowProfile& profile);

// How a failed Display tells the operator, and what it leaves in caption and status.
enum class DisplayFailure {
    NoValidPrc, // F1: no PRC file of the model in the program folder
    NoContact,  // F2: the instrument did not answer
};
struct FailureReport {
    QString messageBox; // interactive: the box's text (OK button, title "TALVEX"); else empty
    QString logLine;    // unattended: the download-log line; else empty
    QString caption;    // the whole caption
    QString mainStatus; // the main window's status
};
FailureReport failureReport(const WindowProfile& profile, DisplayFailure failure, bool unattended,
                            const QString& name, const QString& model);

// What a PRC mismatch shows. `flagShown` is the model's mismatch flag being -1 already.
struct MismatchReport {
    QString messageBox; // empty: no box
    QString logLine;    // empty: no line
    QString caption;    // empty: the caption stays
    QString mainStatus; // empty: the status stays
    bool setFlag = false;
};
MismatchReport mismatchReport(const WindowProfile& profile, bool unattended, bool flagShown,
                              const QString& name, const QString& model);

// The serial text of a register read: only after an "OK" reply, a whole number formatted
// "00000", any other non-empty text made safe for a file name (sanitisedSerial); otherwise
// `fallback` (the starting serial).
QString serialFromRegister(const QString& reply, const QString& value, const QString& fallback);

struct IdentifyOutcome {
    enum class Result { Identified, NoValidPrc, NoContact };
    Result result = Result::NoContact;
    PrcChoice choice;        // Identified: the file chosen and how
    QString firmwareVersion; // FirmwareVersion
    QString prcVersion;      // PrcVersion: the chosen version part
    QString instrumentSerial;
    QString windowStatus; // StatusBar1 panel 1: prefix & chosen version
};

// The default identification of Display (firmware register as the contact test, the PRC
// choice, the serial register), awaited through `queue`, its values read from `results`,
// with the PRC files found for `prefix`. No file: NoValidPrc before any request. A
// firmware read that is not "OK" or gives an empty value: NoContact. `afterChoice` runs
// once the file is chosen and before the serial is read, where the window reports a
// mismatch and shows the file name. Arguments are named by the caller (see task.h).
Task<IdentifyOutcome> identifyDefault(RequestQueue& queue, const InstrumentLink& results,
                                      const WindowProfile& profile, const QStringList& found,
                                      const QString& prefix,
                                      const std::function<void(const IdentifyOutcome&)>& afterChoice);

} // namespace talvex::windows
