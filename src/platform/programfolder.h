#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace talvex::platform {

// The program folder: where the settings database, the port-defaults file, the PRC files
// and the download log live. TALVEX_HOME names another folder (tests, the demo).
QString programFolder();

// A file's full path in the program folder.
QString programFile(const QString& name);

// A file delivered with the program (the help): beside the executable, whatever folder
// TALVEX_HOME names, since a program folder of its own holds only the operator's files.
QString deliveredFile(const QString& name);

// The per-user settings store (organisation and application "Talvex", INI format).
std::unique_ptr<QSettings> userSettings();

// Sends the per-user settings of this process to files below `folder` (tests).
void redirectUserSettings(const QString& folder);

} // namespace talvex::platform
