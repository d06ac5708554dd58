#pragma once

// Both 5110 PRC samples differ in their column names: the tests put each one under its own name.
#include "platform/programfolder.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace talvex::testing {

// Empties the program folder of PRC files, then copies the simulator's sample files `names`.
inline void putSamplePrcFiles(const QStringList& names) {
    QDir folder(platform::programFolder());
    for (const QString& old : folder.entryList({QStringLiteral("VQ*")}, QDir::Files))
        folder.remove(old);
    for (const QString& name : names)
        QFile::copy(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc/") + name, folder.filePath(name));
}

} // namespace talvex::testing
