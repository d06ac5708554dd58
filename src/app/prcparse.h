#pragma once

#include "app/prcfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <span>

// The text of a PRC file taken apart, without touching any window: what the readers
// (prcreader.h) then put into the register list, the grid and the column-name table.
namespace talvex::app {

// The largest PRC file read. Real files hold a few kilobytes; the cap only keeps a file
// that is no PRC file from filling memory.
inline constexpr qint64 PrcFileMaxBytes = 16 * 1024 * 1024;

// The entries of one record section as far as they were read.
struct PrcSectionEntries {
    int kind = 0;
    QStringList entries; // at most PrcHeaderTable::kColumns
    bool complete = false;
};

struct PrcContents {
    // The register names of "[PRC List]" as far as they were read.
    QStringList registers;
    // The model's record sections in reading order, up to and including the first one that
    // is missing (no entries), not closed or too long.
    QList<PrcSectionEntries> sections;
    // What is wrong with the text; empty when every section was found and closed.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Takes apart the bytes of a PRC file (Windows-1252, lines ended by CR or CR LF): the
// register section first, then each of `sections` in order, each found from the top.
PrcContents parsePrcText(const QByteArray& bytes, std::span<const PrcSection> sections);

} // namespace talvex::app
