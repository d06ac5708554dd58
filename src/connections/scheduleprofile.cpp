/*
 * Hands out the schedule part of a model's registry profile, null for unknown models.
 */
#include "connections/scheduleprofile.h"

namespace talvex::connections {

const ScheduleProfile* scheduleProfile(const QString& model) {
    const app::ModelProfile* profile = app::findModelProfile(model);
    return profile ? &profile->schedule : nullptr;
}

} // namespace talvex::connections
