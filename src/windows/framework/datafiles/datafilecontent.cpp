#include "windows/framework/datafiles/datafilecontent.h"

#include "app/convert.h"
#include "app/prcfile.h"
#include "platform/regularfile.h"
#include "platform/text.h"

#include <algorithm>

namespace talvex::windows {

namespace {

// Characters 5 to 10 of an older file's line 1, when they hold a version.
std::optional<QString> olderFileVersion(const WindowProfile& profile, const QString& lineOne) {
    const QString version = lineOne.mid(4, 6).trimmed();
    const app::PrcModel* model = app::findPrcModel(profile.model);
    // A model the profile does not find is checked as if it did not allow any length before the
    // point.
    if (!app::isPrcVersion(version, model && model->anyLengthBeforePoint))
        return std::nullopt;
    return version;
}

// Only the result and message are set; kind stays -1 and there are no names or rows.
DataFileContents refused(DataFileLoad result, const QString& message) {
    DataFileContents contents;
    contents.result = result;
    contents.message = message;
    return contents;
}

} // namespace

QByteArray dataFileBytes(const QString& lineOne, const QStringList& names, const QList<QStringList>& rows) {
    QStringList lines;
    lines.reserve(rows.size() + 2);
    lines << lineOne << names.join(u',');
    for (const QStringList& row : rows)
        lines << row.join(u',');
    return platform::joinAnsiLines(lines);
}

QStringList dataFileCells(const QString& line) {
    QStringList cells;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // Each separator closes a cell. For example, "1,2\t3" gives "1", "2" and "3", and "a,,b"
        // gives an empty middle cell.
        if (line[i] == u',' || line[i] == u'\t') {
            cells << line.mid(start, i - start);
            start = i + 1;
        }
    }
    // The last cell is always added, so a line ending in "," gives a trailing empty cell and an
    // empty line gives one empty cell.
    cells << line.mid(start);
    return cells;
}

DataFileContents parseDataFile(const WindowProfile& profile, const QByteArray& bytes) {
    const QStringList lines = platform::splitAnsiLines(platform::fromAnsi(bytes));
    const QString lineOne = lines.value(0);

    const std::optional<int> kind = loadKindOfLine(profile, lineOne);
    if (!kind)
        return refused(DataFileLoad::NotThisWindow, profile.refusalText);
    const RecordKind* recordKind = findKind(profile, *kind);
    if (!recordKind || recordKind->grid < 0)
        return refused(DataFileLoad::KindWithoutGrid, profile.refusalText);

    DataFileContents contents;
    contents.result = DataFileLoad::Loaded;
    contents.kind = *kind;
    bool namesLine = true;
    if (profile.olderDataFiles != OlderDataFiles::NotRecognised) {
        // A title holding " D" ("Interval Data") heads a names line as a tagged line 1 does.
        const bool titled = titleLineKind(profile, lineOne).has_value();
        namesLine =
            lineOne.indexOf(QStringLiteral(" D"), 1) >= 1 && !(titled && profile.titledFilesWithoutNames);
        contents.olderFile = !namesLine;
        // A version is taken only from an untitled older file, and not when the profile reads
        // nothing from older files.
        if (contents.olderFile && !titled && profile.olderDataFiles != OlderDataFiles::NothingRead)
            contents.prcVersion = olderFileVersion(profile, lineOne);
    }

    // An older file's records start at index 1. With a names line they start at index 2.
    qsizetype next = 1;
    if (namesLine && lines.size() > 1) {
        contents.hasNamesLine = true;
        contents.names = dataFileCells(lines[1]);
        next = 2;
    }
    contents.rows.reserve(std::max<qsizetype>(0, lines.size() - next));
    for (; next < lines.size(); ++next)
        contents.rows << dataFileCells(lines[next]);
    return contents;
}

std::optional<ColumnHeadings> loadedHeadings(const WindowProfile& profile, const DataFileContents& contents,
                                             const HeadingSources& sources) {
    const RecordKind* kind = findKind(profile, contents.kind);
    if (!contents.loaded() || !kind)
        return std::nullopt;
    // Without records the width is the number of names.
    if (contents.rows.isEmpty()) {
        if (!contents.hasNamesLine)
            return std::nullopt;
        return ColumnHeadings{static_cast<int>(contents.names.size()), contents.names};
    }
    // Only the first record sets the width; later rows may have more or fewer cells.
    const int columns = static_cast<int>(contents.rows.first().size());
    const app::PrcHeaderTable* table = nullptr;
    switch (profile.headingSource) {
    case HeadingSource::PrcHeaders:
        table = sources.prcHeaders;
        break;
    case HeadingSource::PrcHeadersByFieldCount:
        table = tableForFieldCount(profile, *kind, columns, sources);
        break;
    // These sources leave no table, so the names line is used.
    case HeadingSource::StorageVariableRegisters:
    case HeadingSource::StoreHeaderLine:
        break;
    }
    if (table)
        return ColumnHeadings{columns, headingRow(*table, kind->prcHeadersRow, columns)};
    // A names line shorter than `columns` gives fewer names than the width.
    return ColumnHeadings{columns, contents.names.mid(0, columns)};
}

DataFileContents readDataFile(const WindowProfile& profile, const QString& path) {
    const platform::FileContents file = platform::readRegularFile(path, app::DataFileMaxBytes);
    if (!file.ok())
        return refused(DataFileLoad::Unreadable, file.error);
    return parseDataFile(profile, file.bytes);
}

} // namespace talvex::windows
