#include "windows/familyhooks.h"

#include "windows/massmonitor/massmonitorhooks.h"

namespace talvex::windows {

void registerFamilyHooks() {
    registerMassMonitorHooks();
}

} // namespace talvex::windows
