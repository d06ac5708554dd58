/*
 * Checks that skipOnError runs each step, catches what it throws, whether a standard exception or
 * not, and lets the next step run, with or without an explicit message type.
 */
#include "platform/skiponerror.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace talvex::platform;

namespace {

Q_LOGGING_CATEGORY(lcStepsTest, "talvex.test.steps")

} // namespace

TEST(SkipOnError, AFailingStepIsPassedOverAndTheNextOneRuns) {
    QStringList ran;
    skipOnError(lcStepsTest(), "standard", [&] {
        ran << "standard";
        throw std::runtime_error("refused");
    });
    skipOnError(lcStepsTest(), QtWarningMsg, "other", [&] {
        ran << "other";
        throw 42; // not a standard exception
    });
    skipOnError(lcStepsTest(), "last", [&] { ran << "last"; });
    EXPECT_EQ(ran, QStringList({"standard", "other", "last"}));
}
