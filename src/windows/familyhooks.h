#pragma once

// Registers every model family's hooks with the window framework. The window factory calls
// it once before it makes the first window: the library is static, so no family may rely on
// a static initialiser to register itself.
namespace talvex::windows {

void registerFamilyHooks();

} // namespace talvex::windows
