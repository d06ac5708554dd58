#pragma once

#include "platform/line/modemconfig.h"

#include <gtest/gtest.h>

namespace talvex::testing {

// Each test starts and ends with no configured modems and no dialing locations.
class CleanLineConfig : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

private:
    static void clear() {
        platform::setModemEntries({});
        platform::setDialingLocations({});
    }
};

} // namespace talvex::testing
