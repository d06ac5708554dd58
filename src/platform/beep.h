/*
 * A swappable beep: callers use beep(), which goes to whatever beeper BeepSeam returns, and
 * CountingBeeper only counts calls for checking.
 */
#pragma once

#include "platform/seam.h"

namespace talvex::platform {

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
    static Beeper& production();
};

using BeepSeam = Seam<Beeper>;
template <> Beeper* Seam<Beeper>::override_;

inline void beep() { BeepSeam::get().beep(); }

class CountingBeeper : public Beeper {
public:
    void beep() override { ++count; }
    int count = 0;
};

} // namespace talvex::platform
