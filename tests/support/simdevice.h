#pragma once

#include "aksim/aksim.h"
#include "support/testenv.h"

namespace talvex::testing {

// The simulator's slave device by a name of the test's own (see privateDevicePath); the
// simulator removes the link when it stops.
inline QString linkedDevice(aksim::Simulator& sim) {
    const QString link = privateDevicePath();
    return sim.linkSlave(link) ? link : sim.slaveDevice();
}

} // namespace talvex::testing
