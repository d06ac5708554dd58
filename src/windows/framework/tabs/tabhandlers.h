#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the tab handlers do when a tab is selected, as data: which tool bars are shown or
// hidden (in the order the handler does it), which timers run, and whether the storage
// pointers are read. The window applies an effect; tests read it per model.
namespace talvex::windows {

struct WindowProfile;

struct BarChange {
    QString bar;
    bool visible = false;
    bool operator==(const BarChange&) const = default;
};

struct TabEffect {
    QList<BarChange> bars;                // in the order they are applied
    std::optional<bool> timer1;           // the real-time graph poll; none: left as it is
    std::optional<bool> timer2;           // the screen poll; none: left as it is
    bool saveActiveGraphRange = false;    // the real-time graph's ranges are kept for undo
    std::optional<bool> graphToolEnabled; // ID_Graph; none: left as it is
    bool readStoragePointers = false;     // each storage kind's record is read
    QList<int> registerReads{};           // read after the bars are set, in this order
};

enum class SubTabRole {
    RecordKind, // every sub-tab that is neither of the two below
    Graph,      // the download graph
    Storage,    // the Storage Pointers
    None,       // negative or past the last sub-tab
};
SubTabRole subTabRole(const WindowProfile& profile, int subTab);

// Whether the handlers act at all on a window whose Display failed.
bool mainTabHandled(const WindowProfile& profile, bool displayFailed);
bool downloadTabHandled(const WindowProfile& profile, bool displayFailed);
// Whether re-selecting the current main tab applies it again.
bool reappliesMainTab(const WindowProfile& profile);

// The main tab `mainTab` selected while the sub-tab control shows `subTab`.
TabEffect mainTabEffect(const WindowProfile& profile, int mainTab, int subTab);
// The sub-tab `subTab` selected. A window opened without a line may skip the storage read.
TabEffect downloadTabEffect(const WindowProfile& profile, int subTab, bool displayOnly);

// At creation: the tool bars of the tabs the layout starts on, and nothing else; no timer
// starts while Display identifies the instrument (it applies the main tab in full after).
TabEffect openingTabEffect(const WindowProfile& profile);

// The tool bars visible after `effect`, from those visible before it.
QList<QString> visibleAfter(QList<QString> visible, const TabEffect& effect);

} // namespace talvex::windows
