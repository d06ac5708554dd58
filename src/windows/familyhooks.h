#pragma once

namespace talvex::windows {

// Registers the hooks of every model family. The window factory calls it once, before the
// first window is made; a static library's initialisers cannot be relied on to run.
void registerFamilyHooks();

} // namespace talvex::windows
