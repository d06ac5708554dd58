#pragma once

#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace talvex::platform {
class CheckList;
class RecordGrid;
} // namespace talvex::platform

// The PRC readers: they load an instrument definition file into an instrument window's
// register list, register grid and column-name table. All twelve are one algorithm; the
// models differ only in how the file is found and which record sections are read
// (`PrcModel`, prcfile.h).
namespace talvex::app {

struct ModelProfile;

// The register list as a reader fills it (the window's `List1`).
class PrcRegisterList {
public:
    virtual ~PrcRegisterList() = default;
    virtual void clear() = 0;
    virtual void addItem(const QString& text) = 0; // appended unticked
    virtual int count() const = 0;
    virtual QString itemText(int index) const = 0;
};

// The register grid as a reader fills it (the window's `Grid1`). Widths are in the units of
// `textWidth`, the window's measure of a text in its font.
class PrcRegisterGrid {
public:
    virtual ~PrcRegisterGrid() = default;
    virtual int rows() const = 0;
    virtual int cols() const = 0;
    virtual void setRows(int rows) = 0;
    virtual QString textMatrix(int row, int col) const = 0;
    virtual void setTextMatrix(int row, int col, const QString& text) = 0;
    virtual void setRowHeight(int row, int height) = 0;
    virtual int colWidth(int col) const = 0;
    virtual void setColWidth(int col, int width) = 0;
    virtual int textWidth(const QString& text) const = 0;
};

// The window's widgets behind the two interfaces.
class CheckListRegisters final : public PrcRegisterList {
public:
    explicit CheckListRegisters(platform::CheckList& list) : m_list(list) {}
    void clear() override;
    void addItem(const QString& text) override;
    int count() const override;
    QString itemText(int index) const override;

private:
    platform::CheckList& m_list;
};

class RecordGridRegisters final : public PrcRegisterGrid {
public:
    // Without a text-width function the grid's own font measures.
    explicit RecordGridRegisters(platform::RecordGrid& grid,
                                 std::function<int(const QString&)> textWidth = {})
        : m_grid(grid), m_textWidth(std::move(textWidth)) {}
    int rows() const override;
    int cols() const override;
    void setRows(int rows) override;
    QString textMatrix(int row, int col) const override;
    void setTextMatrix(int row, int col, const QString& text) override;
    void setRowHeight(int row, int height) override;
    int colWidth(int col) const override;
    void setColWidth(int col, int width) override;
    int textWidth(const QString& text) const override;

private:
    platform::RecordGrid& m_grid;
    std::function<int(const QString&)> m_textWidth;
};

// A window's column names (`PrcHeaders`): entry (kind, column) names column `column` of the
// records of `kind`. Kinds 0 to 2, or 0 to 4 for the 6610 and 6650; columns 0 to 100; all
// empty at first.
class PrcHeaderTable {
public:
    static constexpr int kColumns = 101;
    explicit PrcHeaderTable(int kinds = 3);
    int kinds() const { return m_kinds; }
    // Empty out of range.
    QString at(int kind, int column) const;
    // False (and nothing stored) out of range.
    bool set(int kind, int column, const QString& name);

private:
    int m_kinds;
    std::vector<QString> m_names;
};

// How a reader ended. A failure says what failed; what was filled before it stays (see the
// readers below).
struct PrcResult {
    bool ok = true;
    QString error;
    explicit operator bool() const { return ok; }
    static PrcResult failure(const QString& error) { return {false, error}; }
};

// The reader empties the register list, then reads the file. On success the list holds the
// register names in file order, unticked; the grid has one heading row ("PRC", "Name",
// "Value") and one hidden row per register (its number, its name, 18 blanks), columns as
// wide as their widest text and a "W"; and the column names of each record section the
// model reads are in `headers`. On failure:
// - the file cannot be opened (missing, a folder, unreadable, or a version that is not a
//   version): the list is empty; grid, headers and section counts are unchanged;
// - no "[PRC List]", or it is not closed: the list holds what was read; nothing else changes;
// - a record section missing, not closed, or with more than 101 entries: the list is complete,
//   the sections before it are stored (6650: with their counts), the broken section's first
//   entries (at most 101) are stored, and the grid keeps what it held;
// - a grid of fewer than 3 columns: the grid is not written.
// The reader runs no events: the list and the grid repaint once the caller returns to the
// event loop.
//
// It reads with a model's profile: `versionOrPath` is the version, or the file's full path
// for the models read by path (the 6610 and 6650; their `headers` need kinds 0 to 4);
// `dichotomous` picks the profile's dichotomous sections where it has them (the 5125 reads
// "[Dichot Filter Data]" for kind 0 instead of "[Single Filter Data]").
PrcResult ReadModelPrcFile(const ModelProfile& profile, PrcRegisterList& list, PrcRegisterGrid& grid,
                           const QString& versionOrPath, PrcHeaderTable& headers, bool dichotomous = false);
// The same reader on the file at `path`, for any model: the file a window chose from the
// program folder's listing is read under the name the folder gives it.
PrcResult ReadModelPrcFileAt(const ModelProfile& profile, PrcRegisterList& list, PrcRegisterGrid& grid,
                             const QString& path, PrcHeaderTable& headers, bool dichotomous = false);

} // namespace talvex::app
