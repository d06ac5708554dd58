/*
 * Keeps the paths of the process's TestEnvironment in file-scope strings, so its static accessors
 * work without an instance. It also supplies small helpers: fresh private device paths, whole-file
 * reads, and lists of the request and record strings that tests expect.
 */
#include "support/testenv.h"

#include "platform/programfolder.h"

#include <QDir>
#include <QFile>

namespace talvex::testing {

namespace {
QString g_home;
QString g_settings;
} // namespace

TestEnvironment::TestEnvironment() {
    g_home = home_.path();
    g_settings = settings_.path();
    // Exported so that program code reading TALVEX_HOME finds the temporary folder; both paths
    // stay valid only while the TestEnvironment lives, since its QTemporaryDir members remove the
    // folders when destroyed.
    qputenv("TALVEX_HOME", g_home.toLocal8Bit());
    platform::redirectUserSettings(g_settings);
}

QString TestEnvironment::programFolder() {
    return g_home;
}
QString TestEnvironment::userSettingsFolder() {
    return g_settings;
}

QString privateDevicePath() {
    static QTemporaryDir folder;
    static int made = 0;
    // One folder for the whole process and a counter starting at 1, so successive calls give
    // line-1, line-2 and so on, and no two calls share a path.
    return QDir(folder.path()).filePath(QStringLiteral("line-%1").arg(++made));
}

QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList repeated(const QString& request, int times) {
    QStringList out;
    for (int i = 0; i < times; ++i)
        out << request;
    return out;
}

QStringList storedRecords(const QString& prefix, int count) {
    QStringList list;
    // For example, prefix "r" and count 2 give "r0,0,x" and "r1,3,x".
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("%1%2,%3,x").arg(prefix).arg(i).arg(i * 3);
    return list;
}

QStringList areg(int first, int last) {
    QStringList out;
    for (int prc = first; prc <= last; ++prc)
        out << QStringLiteral("AREG %1").arg(prc);
    return out;
}

} // namespace talvex::testing
