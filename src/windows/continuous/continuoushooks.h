#pragma once

#include <QString>

// The continuous monitors 6610 and 6650: identification by the identification request and
// the configuration request instead of registers, and the 6610's screen refresh.
namespace talvex::windows {

// The firmware version of an identification reply: blanks trimmed, a negative number made
// positive in its shortest text ("-1.100" gives "1.1"), any other text unchanged.
QString continuousFirmwareVersion(const QString& softwareVersion);

// The 6650's PRC variant for the instrument's configuration: 0 the N files, any other
// number the S files.
QString prefix6650(int configuration);

// Registers the hooks of the 6610 and the 6650.
void registerContinuousHooks();

} // namespace talvex::windows
