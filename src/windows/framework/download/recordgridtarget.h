#pragma once

#include "windows/framework/download/downloadhost.h"

#include <QList>

namespace talvex::platform {
class RecordGrid;
}

namespace talvex::windows {

// The kind grids G1(g) of a window as the download engine fills them: entry g of `grids`
// is G1(g); a missing or null entry takes nothing.
class RecordGridTarget final : public DownloadGrids {
public:
    explicit RecordGridTarget(QList<platform::RecordGrid*> grids) : m_grids(std::move(grids)) {}

    void cut(int grid) override;
    int columnCount(int grid) const override;
    void setColumnCount(int grid, int columns) override;
    void addRow(int grid, const QStringList& cells) override;
    int recordRows(int grid) const override;
    QList<QStringList> lastRows(int grid, int count) const override;
    void refresh(int grid) override;

private:
    platform::RecordGrid* at(int grid) const;
    QList<platform::RecordGrid*> m_grids;
};

} // namespace talvex::windows
