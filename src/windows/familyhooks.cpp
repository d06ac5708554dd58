#include "windows/familyhooks.h"

#include "windows/sampler5125/sampler5125hooks.h"

namespace talvex::windows {

void registerFamilyHooks() {
    registerSampler5125Hooks();
}

} // namespace talvex::windows
