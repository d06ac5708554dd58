#pragma once

#include "app/models/modelprofile.h"

#include <QString>

// What scheduling differs in from one instrument model to the next: the record-kind boxes of
// the schedule dialog, and what an unattended run clears and presses in the model's window.
// The values are the model registry's (app/models/modelprofile.h).
namespace talvex::connections {

using app::ScheduleProfile;

// The profile of a model string (compared exactly), or null for a text that is none of the
// twelve models.
const ScheduleProfile* scheduleProfile(const QString& model);

} // namespace talvex::connections
