#pragma once

#include "app/prcreader.h"
#include "windows/framework/profile/windowprofile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The column names of a downloaded kind, from where the window's model takes them
// (HeadingSource): its row of PrcHeaders, the registers the instrument stores, a header line
// the instrument sends, or one of two tables chosen by the width of the records. Tables are
// read only through their bounds-checked accessor: a column beyond a table's 101 gets an
// empty name.
namespace talvex::windows {

// Registers kStorageVariableRegister + i hold the register numbers of the stored variables.
inline constexpr int kStorageVariableRegister = 77;
inline constexpr int kStorageVariables = 8;

// The name of the register whose number the value text gives (entry number - 1 of the
// register list); empty when the text is no register number of the list.
QString registerNameOfValue(const QStringList& registerNames, const QString& value);

// Row 0 of PrcHeaders at the start of a download of a window whose names come from the
// instrument: every name empty, then "Date" and "Time", then for StorageVariableRegisters the
// name of stored variable i in column 4 + 2i. storageVariables[i] is the value read from
// register 77 + i, none when that read was not answered "OK" (its column stays unnamed).
// Windows whose names come from their PRC file keep their table.
void PrepareHeadings(app::PrcHeaderTable& headers, const WindowProfile& profile,
                     const QStringList& registerNames, const QList<std::optional<QString>>& storageVariables);

// What the heading step has at hand.
struct HeadingSources {
    const app::PrcHeaderTable* prcHeaders = nullptr;
    const app::PrcHeaderTable* prcHeaders1060 = nullptr;
    // PrcHeadersByFieldCount: the fields of the first record of the latest read that brought
    // records.
    int fieldCount = 0;
    // StoreHeaderLine: the header line the instrument sent for its store, split at ",", when
    // the reply was "OK".
    std::optional<QStringList> storeHeaderLine{};
};

struct ColumnHeadings {
    int columns = 0;   // the grid's width afterwards
    QStringList names; // names[i] goes into column i; columns past the list keep their names
};

// Names `columns` wide from row `row` of the table; empty beyond the table.
QStringList headingRow(const app::PrcHeaderTable& table, int row, int columns);

// The names row of kind k after its download, for a grid `gridColumns` wide. None: the names
// row stays as it is.
std::optional<ColumnHeadings> downloadedHeadings(const WindowProfile& profile, const RecordKind& kind,
                                                 int gridColumns, const HeadingSources& sources);

// The table a record width picks under PrcHeadersByFieldCount, or none.
const app::PrcHeaderTable* tableForFieldCount(const WindowProfile& profile, const RecordKind& kind,
                                              int fieldCount, const HeadingSources& sources);

} // namespace talvex::windows
