#include "windows/familyhooks.h"

#include "windows/continuous/continuoushooks.h"

namespace talvex::windows {

void registerFamilyHooks() {
    registerContinuousHooks();
}

} // namespace talvex::windows
