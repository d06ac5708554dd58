#pragma once

#include <QString>

class QTabWidget;

namespace talvex::platform {
class ToolBarHost;
}

// The window's two tab controls as the profile lays them out: hidden pages, the page on
// show, and which tool bar belongs to the pages on show.
namespace talvex::windows {

struct TabControlLayout;
struct WindowProfile;

// Hides the layout's hidden pages and shows its opening page.
void applyPages(QTabWidget& tabs, const TabControlLayout& layout);

// Shows page `index`; false when the control has no such page or the page is hidden (a
// hidden page cannot be selected).
bool selectPage(QTabWidget& tabs, int index);

// The one tool bar that belongs to main page `mainTab` with sub-page `subTab` on show:
// a record page "Down Load", the graph page "Down Load Graph", the storage page "Storage";
// "Registers", "Active Graph", "Blank" (Key Pad), "Filter List" for the later main pages.
QString toolBarForPages(const WindowProfile& profile, int mainTab, int subTab);

// Shows that tool bar of `host` and hides the others.
void showToolBarForPages(platform::ToolBarHost& host, const WindowProfile& profile, int mainTab, int subTab);

} // namespace talvex::windows
