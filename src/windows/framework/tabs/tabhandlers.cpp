/*
 * Works out, from a window profile and tab indices, a TabEffect without touching any widget. The
 * effect holds ordered bar show/hide changes, timers to start or stop, and reads or tool changes
 * to run. Fields left unset mean nothing is to change. visibleAfter replays an effect's bar
 * changes on a list of visible bars.
 */
#include "windows/framework/tabs/tabhandlers.h"

#include "windows/framework/profile/windowprofile.h"

namespace talvex::windows {

namespace {

// "Upload Software" among the main tabs.
constexpr int kUploadMainTab = 5;

void hide(TabEffect& effect, const QString& bar) {
    effect.bars << BarChange{bar, false};
}

void show(TabEffect& effect, const QString& bar) {
    effect.bars << BarChange{bar, true};
}

// The three download bars for the sub-tab on show: the two others hidden before the third
// is shown.
void downloadBars(TabEffect& effect, SubTabRole role) {
    // RecordKind and None both fall to the default, which shows the plain download bar.
    switch (role) {
    case SubTabRole::Graph:
        hide(effect, kBarDownLoad);
        hide(effect, kBarStorage);
        show(effect, kBarDownLoadGraph);
        break;
    case SubTabRole::Storage:
        hide(effect, kBarDownLoad);
        hide(effect, kBarDownLoadGraph);
        show(effect, kBarStorage);
        break;
    default:
        hide(effect, kBarDownLoadGraph);
        hide(effect, kBarStorage);
        show(effect, kBarDownLoad);
        break;
    }
}

} // namespace

// An index outside the sub-tab captions gives None; the graph sub-tab is checked before the
// storage one.
SubTabRole subTabRole(const WindowProfile& profile, int subTab) {
    if (subTab < 0 || subTab >= profile.layout.subTabs.captions.size())
        return SubTabRole::None;
    if (subTab == profile.layout.graphSubTab)
        return SubTabRole::Graph;
    if (subTab == profile.layout.storageSubTab)
        return SubTabRole::Storage;
    return SubTabRole::RecordKind;
}

// A failed display blocks the handler only where the profile says this tab is ignored then.
bool mainTabHandled(const WindowProfile& profile, bool displayFailed) {
    return !displayFailed || !profile.tabs.mainTabIgnoredWhenFailed;
}

bool downloadTabHandled(const WindowProfile& profile, bool displayFailed) {
    return !displayFailed || !profile.tabs.downloadTabIgnoredWhenFailed;
}

bool reappliesMainTab(const WindowProfile& profile) {
    return profile.tabs.reapplyMainTab;
}

// Every tab sets timer1, timer2 and the registers and active-graph bars to definite values, so
// leaving tab 2 stops Timer1; the filter-list bar and its reads apply only to profiles that have
// that bar.
TabEffect mainTabEffect(const WindowProfile& profile, int mainTab, int subTab) {
    TabEffect effect;
    if (mainTab != 0) {
        hide(effect, kBarDownLoadGraph);
        hide(effect, kBarDownLoad);
        hide(effect, kBarStorage);
    } else {
        downloadBars(effect, subTabRole(profile, subTab));
    }
    effect.bars << BarChange{kBarRegisters, mainTab == 1} << BarChange{kBarActiveGraph, mainTab == 2};
    effect.timer1 = mainTab == 2;
    effect.saveActiveGraphRange = mainTab == 2;
    switch (profile.tabs.blankBar) {
    case BlankBarRule::KeyPadTab:
        effect.bars << BarChange{kBarBlank, mainTab == 3};
        break;
    case BlankBarRule::KeyPadAndUploadTabs:
        effect.bars << BarChange{kBarBlank, mainTab == 3 || mainTab == kUploadMainTab};
        break;
    case BlankBarRule::NeverShown:
        hide(effect, kBarBlank);
        break;
    case BlankBarRule::NotTouched:
        break;
    }
    effect.timer2 = mainTab == 3;
    if (findToolBar(profile, kBarFilterList)) {
        effect.bars << BarChange{kBarFilterList, mainTab == 4};
        if (mainTab == 4)
            effect.registerReads = profile.tabs.filterTabReads;
    }
    return effect;
}

// An out-of-range sub-tab gives an empty effect; timers stay unset, so a sub-tab change never
// starts or stops them. The graph tool changes only on record-kind sub-tabs when the profile names
// one: off there, on elsewhere.
TabEffect downloadTabEffect(const WindowProfile& profile, int subTab, bool displayOnly) {
    TabEffect effect;
    const SubTabRole role = subTabRole(profile, subTab);
    if (role == SubTabRole::None)
        return effect;
    // The sub-tab handler sets the three bars in their own order, not hiding first.
    effect.bars = {BarChange{kBarDownLoad, role == SubTabRole::RecordKind},
                   BarChange{kBarDownLoadGraph, role == SubTabRole::Graph},
                   BarChange{kBarStorage, role == SubTabRole::Storage}};
    if (role == SubTabRole::RecordKind && profile.tabs.graphToolOffSubTab >= 0)
        effect.graphToolEnabled = subTab != profile.tabs.graphToolOffSubTab;
    if (role == SubTabRole::Storage)
        effect.readStoragePointers = !(displayOnly && profile.tabs.storageReadNeedsLine);
    return effect;
}

// Only the bars are copied, so the opening applies no timers, reads or tool changes.
TabEffect openingTabEffect(const WindowProfile& profile) {
    const TabEffect applied =
        mainTabEffect(profile, profile.layout.mainTabs.initial, profile.layout.subTabs.initial);
    TabEffect effect;
    effect.bars = applied.bars;
    return effect;
}

// Each changed bar moves to the end, or is left out if hidden: {A, B} with A hidden and C shown
// gives {B, C}.
QList<QString> visibleAfter(QList<QString> visible, const TabEffect& effect) {
    for (const BarChange& change : effect.bars) {
        visible.removeAll(change.bar);
        if (change.visible)
            visible << change.bar;
    }
    return visible;
}

} // namespace talvex::windows
