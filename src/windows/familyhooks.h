#pragma once

// Every model family's hooks, registered once before the first window is made.
namespace talvex::windows {

void registerFamilyHooks();

} // namespace talvex::windows
