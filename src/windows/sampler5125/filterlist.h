#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace talvex::platform {
class RecordGrid;
}

// The sequential sampler's filter list: positions of the grid gFilter against the four
// register blocks, and the filter list file both sampler windows read and write.
namespace talvex::windows::sampler5125 {

// First register less one of each block: position i is register base + i.
inline constexpr int kTypeBase = 186;
inline constexpr int kFilterIdBase = 218;
inline constexpr int kCassetteIdBase = 250;
inline constexpr int kBlankBase = 282;
// The instrument keeps one blank flag per position 1 to 16; rows i and i + 16 share it.
inline constexpr int kBlankFlags = 16;
inline constexpr int kGridRows = 33;

// The register value shown in a cell, and the cell sent as a value.
std::optional<QString> typeFromValue(const QString& value); // nullopt: leave the cell
QString blankFromValue(const QString& value);
QString trimmedLeft(const QString& text);
// The Type cell as its register value; nullopt when the cell is empty.
std::optional<int> typeToValue(const QString& cell);
QString blankToValue(const QString& cell);
// True when the text holds a control character (below code 32): such a cell could forge a
// frame on the line and is never sent.
bool holdsControlCharacter(const QString& text);

struct FilterOutcome {
    QString message;
    bool announced = false; // selected with a beep; a quiet entry is only inserted
};

// The grid's default contents: position numbers, the defaults of every position and the
// headings; rows above 16 hidden.
void layOutSequentialGrid(platform::RecordGrid& grid);

// ---------------------------------------------------------------------------------------
// The filter list file: line 1 "Filter List", then one line per grid row holding columns
// 1 to 4, each followed by a comma.

inline constexpr qint64 kFilterListFileCap = 64 * 1024;
inline const QString kFilterListTitle = QStringLiteral("Filter List");

// Columns 1 to 4 of one grid row; none for a row the grid lacks, written as an empty line.
using FilterListRow = std::optional<std::array<QString, 4>>;
QByteArray writeFilterListFile(const QList<FilterListRow>& rows);

// The cells one line sets: a cell the line does not reach stays as it is (nullopt).
using FilterListLine = std::array<std::optional<QString>, 4>;
struct FilterListParse {
    bool accepted = false; // line 1 is exactly the title
    QList<FilterListLine> rows;
};
FilterListParse parseFilterListFile(const QByteArray& bytes);

// The grid's rows 1 to `rows`, columns 1 to 4 (none past the grid's last row), and a parsed
// file laid onto the grid (rows beyond the grid are passed over).
QList<FilterListRow> filterGridRows(const platform::RecordGrid& grid, int rows);
void applyFilterList(platform::RecordGrid& grid, const FilterListParse& parse);

} // namespace talvex::windows::sampler5125
