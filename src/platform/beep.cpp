/*
 * The production beeper sounds QApplication::beep; the seam's override starts null.
 */
#include "platform/beep.h"

#include <QApplication>

namespace talvex::platform {

namespace {
class SystemBeeper : public Beeper {
public:
    void beep() override { QApplication::beep(); }
};
} // namespace

template <> Beeper* Seam<Beeper>::override_ = nullptr;

// Made once, on first call.
Beeper& Beeper::production() {
    static SystemBeeper beeper;
    return beeper;
}

} // namespace talvex::platform
