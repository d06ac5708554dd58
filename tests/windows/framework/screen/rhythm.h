#pragma once

// The rhythm of the screen poll as the operator sees it on the wire, tick by tick.
#include "windows/framework/screen/screenpoll.h"

#include <QString>

namespace talvex::testing {

// The requests of tick `tick` (counted from 1 while Timer2 runs) of a variant without keys
// or font changes, comma-separated.
inline QString expectedTick(windows::ScreenPollVariant variant, int tick) {
    using V = windows::ScreenPollVariant;
    switch (variant) {
    case V::A:
    case V::E:
        return "SCRF,CRSR";
    case V::B:
    case V::D:
        return tick % 10 == 1 ? "SCRF,CRSR" : "SCUP,CRSR";
    case V::F:
        return tick % 10 == 1 ? "SCRF" : "SCUP";
    case V::G:
        return tick % 6 == 1 ? "SCRF" : "SCUP";
    case V::C:
        break;
    }
    return {};
}

} // namespace talvex::testing
