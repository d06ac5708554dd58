/*
 * RecordingHost stands in for a window facing the download engine: it implements the engine's
 * controls, grids, progress and reporting interfaces by storing each call in public fields that
 * tests set up beforehand and inspect afterwards. host() hands the same object in all four roles,
 * together with its cursors, as one DownloadHost. Hooks (onRow, onPrepareHeadings, onFinishKind)
 * let a test act in the middle of a run. restored() sums up the state the recorded calls should
 * leave after EndDownload.
 */
#pragma once

// A window as the download engine sees it, recording what the engine did to it.
#include "windows/framework/download/downloadengine.h"
#include "windows/framework/requests/requestqueue.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <ostream>

// Lets gtest show QString values in failure messages as quoted text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace talvex::testing {

// The mass monitors' stored variables (registers 77-84), read through the run's queue as
// the window's heading preparation reads them.
inline windows::Task<void> readStorageVariables(windows::RequestQueue& queue) {
    // Registers 77 to 84, eight reads, each awaited before the next is queued.
    for (int r = 77; r <= 84; ++r) {
        const sondex::Request read{sondex::akAREG, r, {}};
        co_await queue.request(read);
    }
}

class RecordingHost : public windows::DownloadControls,
                      public windows::DownloadGrids,
                      public windows::DownloadProgress,
                      public windows::DownloadReporting {
public:
    // --- controls
    bool idle = true;
    QSet<QString> down;
    QMap<QString, bool> toolEnabled;
    int subTab = 0;
    QList<int> subTabsShown;
    QMap<int, bool> subTabEnabled, mainTabEnabled;
    int port = 1;
    int reconnects = 0;
    bool unattended = false;
    // What the window says of its line, in turn each time the engine looks (the last one stays).
    QList<windows::LineOutlook> outlooks{windows::LineOutlook::Open};
    // Mutable because lineOutlook() is const yet must advance through outlooks on every look.
    mutable int outlookLooks = 0;

    bool downloadIdle() const override { return idle; }
    void setDownloadIdle(bool value) override { idle = value; }
    bool toolDown(const QString& id) const override { return down.contains(id); }
    void setToolEnabled(const QString& id, bool enabled) override { toolEnabled[id] = enabled; }
    int shownSubTab() const override { return subTab; }
    void showSubTab(int index) override {
        subTab = index;
        subTabsShown << index;
    }
    void setSubTabEnabled(int index, bool enabled) override { subTabEnabled[index] = enabled; }
    void setMainTabEnabled(int index, bool enabled) override { mainTabEnabled[index] = enabled; }
    int portType() const override { return port; }
    int reconnectCount() const override { return reconnects; }
    windows::LineOutlook lineOutlook() const override {
        // The index is clamped to the last entry: with {Open, Gone}, looks 0, 1 and 2 give Open,
        // Gone and Gone; an empty list gives index -1, so value() falls back to Gone.
        const int i = std::min(outlookLooks++, int(outlooks.size()) - 1);
        return outlooks.value(i, windows::LineOutlook::Gone);
    }
    bool scheduled() const override { return unattended; }

    // --- grids: rows[g][0] is the header row
    QMap<int, QList<QStringList>> rows;
    QMap<int, int> cols;
    QMap<int, int> refreshes;
    std::function<void(int grid, const QStringList& cells)> onRow;

    // Creates the grid with an empty header row on first use, so records() and cut() always find a
    // first row.
    QList<QStringList>& grid(int g) {
        if (!rows.contains(g))
            rows[g] = {QStringList()};
        return rows[g];
    }
    QList<QStringList> records(int g) { return grid(g).mid(1); }
    void cut(int g) override {
        // Keeps only the header and sets the column count back to 2, the same value columnCount()
        // gives for a grid never set.
        grid(g) = {grid(g).first()};
        cols[g] = 2;
    }
    int columnCount(int g) const override { return cols.value(g, 2); }
    void setColumnCount(int g, int columns) override { cols[g] = columns; }
    void addRow(int g, const QStringList& cells) override {
        grid(g) << cells;
        if (onRow)
            onRow(g, cells);
    }
    // Const, so it only looks: a grid never touched counts 0 records, and the header row is never
    // counted.
    int recordRows(int g) const override { return rows.contains(g) ? int(rows[g].size()) - 1 : 0; }
    QList<QStringList> lastRows(int g, int count) const override {
        const QList<QStringList> below = rows.value(g).mid(1);
        // With 5 records and count 3 this starts at index 2 and returns the last three; a count
        // above the record count returns them all.
        return below.mid(std::max<qsizetype>(0, below.size() - count));
    }
    void refresh(int g) override { ++refreshes[g]; }

    // --- progress
    bool progressShown = false;
    int progressShows = 0, progressReleases = 0;
    int progressValue = 0;
    QString countText;
    void show() override {
        progressShown = true;
        ++progressShows;
    }
    void hide() override { progressShown = false; }
    void release() override { ++progressReleases; }
    void setValue(int value) override { progressValue = value; }
    void setCountText(const QString& text) override { countText = text; }

    // --- reporting
    struct Post {
        QString message;
        bool beep;
    };
    QList<Post> posts;
    QStringList logged;
    QList<windows::KindOutcome> finished;
    int headingsPrepared = 0;
    // What the window's heading preparation awaits inside the run (the mass monitors read
    // their stored variables: readStorageVariables).
    std::function<windows::Task<void>()> onPrepareHeadings;
    std::function<void(const windows::KindOutcome&)> onFinishKind;

    void post(const QString& message, bool beep) override { posts << Post{message, beep}; }
    void addErrorToDownloadLog(const QString& text) override { logged << text; }
    // Awaits the hook within the run's own coroutine, so any reads it makes, such as
    // readStorageVariables, go through the run's queue.
    windows::Task<void> prepareHeadings() override {
        ++headingsPrepared;
        if (onPrepareHeadings)
            co_await onPrepareHeadings();
    }
    windows::Task<void> finishKind(const windows::KindOutcome& outcome) override {
        // Recorded before the hook runs, so the hook already finds this outcome in finished.
        finished << outcome;
        if (onFinishKind)
            onFinishKind(outcome);
        co_return;
    }

    // --- where the kinds' pointers stand, from one run to the next
    windows::StoreCursors cursors;

    // The same cursors object is passed to every run, so a later run finds the pointers an earlier
    // one kept.
    windows::DownloadHost host() { return windows::DownloadHost{*this, *this, *this, *this, cursors}; }

    // The window after EndDownload: every tab enabled, ID_Copy on, ID_Abort off, idle.
    bool restored() const {
        // Empty maps pass. ID_Copy missing counts as off and fails the check, while ID_Abort
        // missing counts as off and passes.
        for (bool enabled : mainTabEnabled)
            if (!enabled)
                return false;
        for (bool enabled : subTabEnabled)
            if (!enabled)
                return false;
        return idle && toolEnabled.value(QStringLiteral("ID_Copy")) &&
               !toolEnabled.value(QStringLiteral("ID_Abort"));
    }
};

} // namespace talvex::testing
