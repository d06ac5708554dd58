/*
 * Splits a PRC file's bytes into lines and pulls out the register list and the requested record
 * sections. parsePrcText reads "[PRC List]" first. It then finds each record section afresh from
 * the first line with findOpener and reads it with readSection, which reports faults through the
 * shared error text. Only the first fault is kept, because the loop stops as soon as
 * contents.error is non-empty. The faulty section is still appended with whatever entries it
 * collected.
 */
#include "app/prcparse.h"

#include "app/prcreader.h"
#include "platform/text.h"

namespace talvex::app {

namespace {

// Index of the first line that equals `opener` exactly, or -1.
qsizetype findOpener(const QStringList& lines, QStringView opener) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i] == opener)
            return i;
    return -1;
}

// Reads one record section, from the top of the file as every section is.
PrcSectionEntries readSection(const QStringList& lines, const PrcSection& section, QString* error) {
    PrcSectionEntries read;
    read.kind = section.kind;
    const QString opener = prcSectionOpener(section.name);
    const QString closer = prcSectionCloser(section.name);
    const qsizetype start = findOpener(lines, opener);
    if (start < 0) {
        *error = QStringLiteral("there is no %1").arg(opener);
        return read;
    }
    for (qsizetype i = start + 1; i < lines.size(); ++i) {
        // The closer is matched with contains, while an opener must equal a whole line; so a line
        // such as "[End Filter Data] " with trailing text still closes the section.
        if (lines[i].contains(closer)) {
            read.complete = true;
            return read;
        }
        // The limit is checked before appending, so a section of exactly 101 entries followed by
        // its closer is complete, while a 102nd entry line fails with the first 101 kept.
        if (read.entries.size() >= PrcHeaderTable::kColumns) {
            *error = QStringLiteral("%1 has more than %2 entries").arg(opener).arg(PrcHeaderTable::kColumns);
            return read;
        }
        read.entries.append(lines[i]);
    }
    *error = QStringLiteral("%1 is not closed").arg(opener);
    return read;
}

} // namespace

PrcContents parsePrcText(const QByteArray& bytes, std::span<const PrcSection> sections) {
    PrcContents contents;
    const QStringList lines = platform::splitAnsiLines(platform::fromAnsi(bytes));
    const qsizetype listStart = findOpener(lines, kPrcListOpener);
    if (listStart < 0) {
        contents.error = QStringLiteral("there is no %1").arg(kPrcListOpener);
        return contents;
    }
    bool closed = false;
    for (qsizetype i = listStart + 1; i < lines.size(); ++i) {
        // As with record sections, any line containing the closer ends the list; lines before it
        // are taken as register names unchanged.
        if (lines[i].contains(kPrcListCloser)) {
            closed = true;
            break;
        }
        contents.registers.append(lines[i]);
    }
    if (!closed) {
        contents.error = QStringLiteral("%1 is not closed").arg(kPrcListOpener);
        return contents;
    }
    for (const PrcSection& section : sections) {
        contents.sections.append(readSection(lines, section, &contents.error));
        if (!contents.error.isEmpty())
            break;
    }
    return contents;
}

} // namespace talvex::app
