#pragma once

#include "windows/framework/requests/task.h"

#include <QString>

// The 3315's identification: it reports its PRC version itself (register 2), its serial
// (register 1) and its configuration (LCFG), so no PRC file is chosen among others.
namespace talvex::windows {
class InstrumentLink;
class RequestQueue;
struct WindowProfile;
} // namespace talvex::windows

namespace talvex::windows::massmonitor {

// The name of a configuration number; empty for any other number.
QString configurationName(int configuration);

struct Identity3315 {
    bool answered = false; // false: neither the version nor the serial came back
    QString version;       // register 2: PrcVersion and FirmwareVersion
    QString serial;        // register 1 formatted "00000"; the starting serial unless "OK"
    QString configurationName;
};

// The reads of the identification, awaited through `queue` with the values read from
// `results`: the version and serial registers of the profile, then (when either answered)
// LCFG. Only a value its own "OK" reply brought counts.
Task<Identity3315> identify3315(RequestQueue& queue, const InstrumentLink& results,
                                const WindowProfile& profile);

// "<name> <model> - <configuration>  Version <version> Serial No. <serial>", where
// `connectionCaption` is the name, a blank and the model.
QString caption3315(const QString& connectionCaption, const Identity3315& identity);

// The main window's status when the instrument answered neither read.
inline const QString kNotAnswered3315 =
    QStringLiteral("Unable to connect and get version/Serial information");

} // namespace talvex::windows::massmonitor
