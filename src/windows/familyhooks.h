#pragma once

// Every model family's hooks, registered in one place so that the linker keeps them.
namespace talvex::windows {

// Registers the hooks of every family; the window factory calls it before its first window.
void registerFamilyHooks();

} // namespace talvex::windows
