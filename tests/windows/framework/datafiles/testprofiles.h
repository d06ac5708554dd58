#pragma once

#include "windows/framework/profile/windowprofile.h"

#include <stdexcept>
#include <string>

// The profile of a model the tests name; a misspelt model fails the test instead of
// dereferencing nothing.
inline const talvex::windows::WindowProfile& profileOf(const char* model) {
    const talvex::windows::WindowProfile* profile =
        talvex::windows::windowProfile(QString::fromLatin1(model));
    if (!profile)
        throw std::runtime_error(std::string("no profile for ") + model);
    return *profile;
}
