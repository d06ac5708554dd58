/*
 * Adapts the window's check list and record grid to the reader interfaces, keeps the column-name
 * table, and runs the single PRC reader. ReadModelPrcFile turns a version into a path through
 * prcFilePath unless the model reads by path. ReadModelPrcFileAt then picks the normal or
 * dichotomous sections and hands off to readPrcFile. That reader clears the list, reads the file
 * under a size cap, parses it, and stores the registers and section column names. Only after a
 * successful parse does it lay out the grid with buildRegisterGrid. PrcSectionCounts in the shared
 * state is written only when the profile asks for counts.
 */
#include "app/prcreader.h"

#include "app/models/modelprofile.h"
#include "app/prcfile.h"
#include "app/prcparse.h"
#include "app/programstate.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/regularfile.h"

#include <QFileInfo>

namespace talvex::app {

void CheckListRegisters::clear() {
    m_list.Clear();
}
void CheckListRegisters::addItem(const QString& text) {
    m_list.AddItem(text);
}
int CheckListRegisters::count() const {
    return m_list.ListCount();
}
QString CheckListRegisters::itemText(int index) const {
    return m_list.List(index);
}

int RecordGridRegisters::rows() const {
    return m_grid.Rows();
}
int RecordGridRegisters::cols() const {
    return m_grid.Cols();
}
void RecordGridRegisters::setRows(int rows) {
    m_grid.setRows(rows);
}
QString RecordGridRegisters::textMatrix(int row, int col) const {
    return m_grid.TextMatrix(row, col);
}
void RecordGridRegisters::setTextMatrix(int row, int col, const QString& text) {
    m_grid.setTextMatrix(row, col, text);
}
void RecordGridRegisters::setRowHeight(int row, int height) {
    m_grid.setRowHeight(row, height);
}
int RecordGridRegisters::colWidth(int col) const {
    return m_grid.ColWidth(col);
}
void RecordGridRegisters::setColWidth(int col, int width) {
    m_grid.setColWidth(col, width);
}
int RecordGridRegisters::textWidth(const QString& text) const {
    // A supplied width function takes precedence over the grid's own TextWidth, so a caller can
    // measure text in the window's font.
    return m_textWidth ? m_textWidth(text) : m_grid.TextWidth(text);
}

PrcHeaderTable::PrcHeaderTable(int kinds)
    : m_kinds(qMax(0, kinds)), m_names(static_cast<size_t>(m_kinds) * kColumns) {}

QString PrcHeaderTable::at(int kind, int column) const {
    if (kind < 0 || kind >= m_kinds || column < 0 || column >= kColumns)
        return {};
    return m_names[static_cast<size_t>(kind) * kColumns + static_cast<size_t>(column)];
}

bool PrcHeaderTable::set(int kind, int column, const QString& name) {
    if (kind < 0 || kind >= m_kinds || column < 0 || column >= kColumns)
        return false;
    m_names[static_cast<size_t>(kind) * kColumns + static_cast<size_t>(column)] = name;
    return true;
}

namespace {

// Value cell of a register not read yet.
const QString kUnreadValue(18, u' ');

// Rewrites the register grid from the list: a heading row and one hidden row per register,
// columns as wide as their widest text and a "W".
void buildRegisterGrid(const PrcRegisterList& list, PrcRegisterGrid& grid) {
    const int count = list.count();
    // Row 0 is the heading, so register i goes to row i + 1; three registers give four rows.
    grid.setRows(count + 1);
    for (int i = 0; i < count; ++i) {
        grid.setTextMatrix(i + 1, 0, QString::number(i + 1));
        grid.setTextMatrix(i + 1, 1, list.itemText(i));
        grid.setTextMatrix(i + 1, 2, kUnreadValue);
        // A height of 0 hides every register row; only the heading row stays visible.
        grid.setRowHeight(i + 1, 0);
    }
    for (int c = 0; c < grid.cols(); ++c)
        grid.setColWidth(c, 0);
    grid.setTextMatrix(0, 0, QStringLiteral("PRC"));
    grid.setTextMatrix(0, 1, QStringLiteral("Name"));
    grid.setTextMatrix(0, 2, QStringLiteral("Value"));
    const int rows = grid.rows();
    for (int c = 0; c < 3; ++c) {
        int widest = grid.colWidth(c);
        QString previous;
        for (int r = 0; r < rows; ++r) {
            const QString text = grid.textMatrix(r, c);
            if (r > 0 && text == previous)
                continue; // the same text measures the same (the value column is all blanks)
            previous = text;
            // The extra "W" adds a margin of one wide character to each measured text.
            widest = qMax(widest, grid.textWidth(text + u'W'));
        }
        grid.setColWidth(c, widest);
    }
}

// The one reader: the list, then each record section of the model in order, then the grid.
PrcResult readPrcFile(const QString& path, std::span<const PrcSection> sections, bool storeCounts,
                      PrcRegisterList& list, PrcRegisterGrid& grid, PrcHeaderTable& headers) {
    // The list is cleared before any check, so even an empty path leaves it empty.
    list.clear();
    if (path.isEmpty())
        return PrcResult::failure(QStringLiteral("PRC file not found"));
    // A failure here returns before the header table, the counts or the grid are touched.
    const platform::FileContents file = platform::readRegularFile(path, PrcFileMaxBytes);
    if (!file.ok()) {
        qCInfo(lcPrc) << "cannot read PRC file" << path << file.error;
        return PrcResult::failure(file.error);
    }
    const QString fileName = QFileInfo(path).fileName();
    const PrcContents contents = parsePrcText(file.bytes, sections);
    for (const QString& name : contents.registers)
        list.addItem(name);
    // What was read of the record sections is stored even when the read ends early.
    for (const PrcSectionEntries& section : contents.sections) {
        // A kind outside the table's range fails the read at that section's first entry; sections
        // stored before it stay.
        for (qsizetype c = 0; c < section.entries.size(); ++c)
            if (!headers.set(section.kind, static_cast<int>(c), section.entries[c]))
                return PrcResult::failure(
                    QStringLiteral("The column-name table has no record kind %1").arg(section.kind));
        // Only sections that reached their closer record a count; the broken section's partial
        // entries get none.
        if (storeCounts && section.complete)
            PrcSectionCounts[static_cast<size_t>(section.kind)] = static_cast<qint16>(section.entries.size());
    }
    // Checked only after storing, so a failed parse still leaves the registers and the sections
    // read so far in place.
    if (!contents.ok())
        return PrcResult::failure(QStringLiteral("PRC file %1: %2").arg(fileName, contents.error));

    // Checked only after a full parse, so on this failure the list and headers are already filled.
    if (grid.cols() < 3)
        return PrcResult::failure(QStringLiteral("The register grid has fewer than 3 columns"));
    buildRegisterGrid(list, grid);
    return {};
}

} // namespace

PrcResult ReadModelPrcFileAt(const ModelProfile& profile, PrcRegisterList& list, PrcRegisterGrid& grid,
                             const QString& path, PrcHeaderTable& headers, bool dichotomous) {
    const PrcModel& m = profile.prc;
    const std::span<const PrcSection> sections =
        dichotomous && !m.dichotomousSections.empty() ? m.dichotomousSections : m.sections;
    return readPrcFile(path, sections, m.storesSectionCounts, list, grid, headers);
}

PrcResult ReadModelPrcFile(const ModelProfile& profile, PrcRegisterList& list, PrcRegisterGrid& grid,
                           const QString& versionOrPath, PrcHeaderTable& headers, bool dichotomous) {
    const PrcModel& m = profile.prc;
    if (m.readsByPath)
        return ReadModelPrcFileAt(profile, list, grid, versionOrPath, headers, dichotomous);
    const QString path = prcFilePath(m.prefix.toString(), versionOrPath, m.anyLengthBeforePoint);
    if (path.isEmpty()) {
        // A version of another form names no file: as if the file were missing.
        list.clear();
        qCInfo(lcPrc) << "not a PRC version:" << versionOrPath;
        return PrcResult::failure(QStringLiteral("PRC file not found: %1%2").arg(m.prefix, versionOrPath));
    }
    return ReadModelPrcFileAt(profile, list, grid, path, headers, dichotomous);
}

} // namespace talvex::app
