#pragma once

#include "windows/framework/windowcontrols.h"

class QWidget;

namespace sondex {
class VQSondex;
}

namespace talvex::platform {
class ToolBarHost;
}

// Builds an instrument window's controls and tool bars from the model's profile alone.
namespace talvex::windows {

struct WindowProfile;

// Builds the tabs, grids, lists, graphs, key pad, filter editors and timers of the profile
// as children of `window`; `screen` (VQSondex1) is placed on the Key Pad tab. The timers are
// created stopped. Hidden pages are hidden and each control selects its opening page.
WindowControls buildWindowControls(QWidget& window, const WindowProfile& profile, sondex::VQSondex& screen);

// Adds every tool of the profile to `host` (caption, tip, kind, exclusive group, combo
// items and text, width, state and enabled at creation) and builds its tool bars in order.
void buildToolBars(platform::ToolBarHost& host, const WindowProfile& profile);

} // namespace talvex::windows
