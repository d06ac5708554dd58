#include "windows/familyhooks.h"

#include "windows/continuous/continuoushooks.h"
#include "windows/massmonitor/massmonitorhooks.h"
#include "windows/sampler5110/sampler5110hooks.h"
#include "windows/sampler5125/sampler5125hooks.h"

namespace talvex::windows {

// One call per family, one per line.
void registerFamilyHooks() {
    registerMassMonitorHooks();
    registerSampler5110Hooks();
    registerSampler5125Hooks();
    registerContinuousHooks();
}

} // namespace talvex::windows
