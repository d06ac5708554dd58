/*
 * Resolves where the program's files live: the folder named by TALVEX_HOME, made absolute, or else
 * the executable's folder, while delivered files always come from the executable's folder. User
 * settings form an INI store under "Talvex", and redirectUserSettings moves it for the whole
 * process.
 */
#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QDir>

namespace talvex::platform {

QString programFolder() {
    const QString home = qEnvironmentVariable("TALVEX_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return QCoreApplication::applicationDirPath();
}

QString programFile(const QString& name) { return QDir(programFolder()).filePath(name); }

QString deliveredFile(const QString& name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

std::unique_ptr<QSettings> userSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Talvex"),
                                       QStringLiteral("Talvex"));
}

void redirectUserSettings(const QString& folder) {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

} // namespace talvex::platform
