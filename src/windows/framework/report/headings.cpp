/*
 * Builds the column names of downloaded record kinds. PrepareHeadings resets row 0 of the
 * PrcHeaders table before a download whose names come from the instrument. After the download,
 * downloadedHeadings chooses by the profile's HeadingSource. It either reads a table through
 * headingRow, using tableForFieldCount under PrcHeadersByFieldCount, or takes the store's header
 * line, and returns the names with the grid's new width. A null result leaves the names row as it
 * is.
 */
#include "windows/framework/report/headings.h"

#include <algorithm>

namespace talvex::windows {

QString registerNameOfValue(const QStringList& registerNames, const QString& value) {
    bool ok = false;
    // Blanks around the number are ignored: " 3 " gives list entry 2, while "0", a number past the
    // list or non-numeric text gives an empty name.
    const qlonglong number = value.trimmed().toLongLong(&ok);
    if (!ok || number < 1 || number > registerNames.size())
        return {};
    return registerNames.at(static_cast<qsizetype>(number - 1));
}

void PrepareHeadings(app::PrcHeaderTable& headers, const WindowProfile& profile,
                     const QStringList& registerNames,
                     const QList<std::optional<QString>>& storageVariables) {
    if (profile.headingSource != HeadingSource::StorageVariableRegisters &&
        profile.headingSource != HeadingSource::StoreHeaderLine)
        return;
    // Every column is emptied first, so no name from an earlier download remains.
    for (int c = 0; c < app::PrcHeaderTable::kColumns; ++c)
        headers.set(0, c, QString());
    headers.set(0, 0, QStringLiteral("Date"));
    headers.set(0, 1, QStringLiteral("Time"));
    // StoreHeaderLine windows keep only Date and Time here.
    if (profile.headingSource != HeadingSource::StorageVariableRegisters)
        return;
    // Variable i goes to column 4 + 2i, so the eight land in columns 4 to 18; a shorter list names
    // fewer columns.
    for (int i = 0; i < kStorageVariables && i < storageVariables.size(); ++i) {
        if (storageVariables[i])
            headers.set(0, 4 + 2 * i, registerNameOfValue(registerNames, *storageVariables[i]));
    }
}

QStringList headingRow(const app::PrcHeaderTable& table, int row, int columns) {
    QStringList names;
    names.reserve(std::max(columns, 0));
    for (int c = 0; c < columns; ++c)
        names << table.at(row, c);
    return names;
}

const app::PrcHeaderTable* tableForFieldCount(const WindowProfile& profile, const RecordKind& kind,
                                              int fieldCount, const HeadingSources& sources) {
    const FieldCountHeadings& widths = profile.fieldCountHeadings;
    if (fieldCount == widths.firstTable)
        return sources.prcHeaders;
    // The kind's index is range-checked before it selects the width that picks the second table.
    if (kind.k >= 0 && kind.k < widths.secondTableByKind.size() &&
        fieldCount == widths.secondTableByKind[kind.k])
        return sources.prcHeaders1060;
    return nullptr;
}

std::optional<ColumnHeadings> downloadedHeadings(const WindowProfile& profile, const RecordKind& kind,
                                                 int gridColumns, const HeadingSources& sources) {
    const app::PrcHeaderTable* table = sources.prcHeaders;
    switch (profile.headingSource) {
    case HeadingSource::PrcHeaders:
    case HeadingSource::StorageVariableRegisters:
        break;
    case HeadingSource::PrcHeadersByFieldCount:
        table = tableForFieldCount(profile, kind, sources.fieldCount, sources);
        break;
    case HeadingSource::StoreHeaderLine: {
        if (!sources.storeHeaderLine)
            return std::nullopt;
        ColumnHeadings headings;
        for (const QString& name : *sources.storeHeaderLine) {
            // A name may end in the header line's CR LF: from there on it is not the name. A CR
            // kept in a name would split the names line of a saved file.
            qsizetype end = 0;
            while (end < name.size() && name[end] != u'\n' && name[end] != u'\r')
                ++end;
            headings.names << name.left(end);
        }
        // The grid only widens to fit the names: 10 columns with 12 names give 12, while 10
        // columns with 5 names stay 10.
        headings.columns = std::max(gridColumns, static_cast<int>(headings.names.size()));
        return headings;
    }
    }
    // The table is null when prcHeaders was not given or no record width matched.
    if (!table)
        return std::nullopt;
    return ColumnHeadings{gridColumns, headingRow(*table, kind.prcHeadersRow, gridColumns)};
}

} // namespace talvex::windows
