// The store book against a reference model (storebookmodel.h): fixed seeds here; a longer run
// with fresh seeds beside the fuzz targets (TALVEX_STOREBOOK_MODEL_SECONDS).
#include "storebookmodel.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using talvex::testing::storebookmodel::ModelRun;

constexpr int kSteps = 120;

class StoreBookModel : public ::testing::TestWithParam<quint32> {
protected:
    // Each failure of the database the model brings about is logged: thousands of lines.
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("TALVEX_STOREBOOK_MODEL_LOG"))
            QLoggingCategory::setFilterRules(QStringLiteral("talvex.*=false"));
    }
    void TearDown() override { QLoggingCategory::setFilterRules(QString()); }
};

TEST_P(StoreBookModel, EveryKindReadsWhatWasLearnedLast) {
    ModelRun run(GetParam());
    const std::optional<QString> failure = run.run(kSteps);
    EXPECT_FALSE(failure) << failure.value_or(QString()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Seeds, StoreBookModel, ::testing::Range(quint32(1), quint32(13)));

// Fresh seeds for as long as the environment says (none: not run); a seed a run printed, again.
TEST(StoreBookModelLongRun, FreshSeeds) {
    bool again = false;
    const quint32 seed = qEnvironmentVariable("TALVEX_STOREBOOK_MODEL_SEED").toUInt(&again);
    if (again) {
        ModelRun run(seed);
        const std::optional<QString> failure = run.run(kSteps);
        ASSERT_FALSE(failure) << failure->toStdString();
        return;
    }
    const int seconds = qEnvironmentVariableIntValue("TALVEX_STOREBOOK_MODEL_SECONDS");
    if (seconds <= 0)
        GTEST_SKIP() << "TALVEX_STOREBOOK_MODEL_SECONDS not set";
    QLoggingCategory::setFilterRules(QStringLiteral("talvex.*=false"));
    QElapsedTimer timer;
    timer.start();
    int runs = 0;
    qint64 steps = 0;
    while (timer.elapsed() < seconds * 1000LL) {
        const quint32 seed = QRandomGenerator::global()->generate();
        ModelRun run(seed);
        const std::optional<QString> failure = run.run(kSteps);
        ++runs;
        steps += run.stepsRun();
        ASSERT_FALSE(failure) << failure->toStdString();
    }
    std::printf("store book model: %d sequences, %lld steps\n", runs, static_cast<long long>(steps));
}

} // namespace
