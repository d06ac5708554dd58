/*
 * Lays out the window's two tab controls from the profile and picks the one tool bar that belongs
 * to the pages on show. applyPages and selectPage set the pages; toolBarForPages maps the selected
 * pages to a bar name, and showToolBarForPages shows that bar and hides every other one.
 */
#include "windows/framework/tabs/tabpages.h"

#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/profile/windowprofile.h"

#include <QTabWidget>

namespace talvex::windows {

void applyPages(QTabWidget& tabs, const TabControlLayout& layout) {
    // Pages are hidden before the opening page is set.
    for (int page : layout.hidden)
        tabs.setTabVisible(page, false);
    tabs.setCurrentIndex(layout.initial);
}

bool selectPage(QTabWidget& tabs, int index) {
    // A hidden or out-of-range index changes nothing, so the caller learns from the result whether
    // the current page moved.
    if (index < 0 || index >= tabs.count() || !tabs.isTabVisible(index))
        return false;
    tabs.setCurrentIndex(index);
    return true;
}

QString toolBarForPages(const WindowProfile& profile, int mainTab, int subTab) {
    switch (mainTab) {
    case 0:
        // The graph test comes first, so a profile that gives the graph and storage the same
        // sub-tab gets "Down Load Graph"; main page 3, or page 4 without a Filter List bar, falls
        // through to "Blank".
        if (subTab == profile.layout.graphSubTab)
            return kBarDownLoadGraph;
        if (subTab == profile.layout.storageSubTab)
            return kBarStorage;
        return kBarDownLoad;
    case 1:
        return kBarRegisters;
    case 2:
        return kBarActiveGraph;
    case 4:
        if (findToolBar(profile, kBarFilterList))
            return kBarFilterList;
        break;
    default:
        break;
    }
    return kBarBlank;
}

void showToolBarForPages(platform::ToolBarHost& host, const WindowProfile& profile, int mainTab, int subTab) {
    const QString shown = toolBarForPages(profile, mainTab, subTab);
    // Exactly one bar ends up visible when `shown` is among the host's bars; when it is not, every
    // bar is hidden.
    for (const QString& name : host.barNames())
        host.setBarVisible(name, name == shown);
}

} // namespace talvex::windows
