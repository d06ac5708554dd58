#pragma once

#include "windows/framework/profile/windowprofile.h"

#include <stdexcept>
#include <string>

// The window profile of a model string, for the per-model tables of the framework's tests;
// an unknown model ends the test with an exception instead of a null profile.
namespace talvex::testing {

inline const windows::WindowProfile& profileOf(const QString& model) {
    const windows::WindowProfile* profile = windows::windowProfile(model);
    if (!profile)
        throw std::runtime_error("no profile for " + model.toStdString());
    return *profile;
}

} // namespace talvex::testing
