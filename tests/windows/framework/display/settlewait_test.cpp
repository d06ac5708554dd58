// The settle wait after a connection command on the real clock: it sleeps through the
// waiter instead of spinning, measured by the process's processor time.
#include "displayfixture.h"

#include "app/connectionsettings.h"
#include "app/programstate.h"

#include <sys/resource.h>

using namespace talvex;
using namespace talvex::windows;

namespace {

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class SettleWait : public talvex::testing::ModelWindowTest {};

TEST_F(SettleWait, BurnsNoProcessor) {
    talvex::testing::putPrcFiles("VQ33101.200", {});
    open("3310");
    app::ConnectionSlots()[3].AutoConnectTime = QStringLiteral("X");
    link->then("RAW X");
    const double before = processorSeconds();
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    const double used = processorSeconds() - before;
    app::ConnectionSlots()[3].AutoConnectTime.clear();
    EXPECT_EQ(link->requests.value(0), "RAW X");
    // The wait lasts four to five seconds; spinning through it would use as much.
    EXPECT_LT(used, 1.0);
}

} // namespace
