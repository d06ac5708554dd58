// The store book against a reference model (storebookmodel.h): fixed seeds, sequences given by
// hand where a seed would meet the case only by luck, and a longer run with fresh seeds beside
// the fuzz targets (TALVEX_STOREBOOK_MODEL_SECONDS).
#include "storebookmodel.h"

#include <QElapsedTimer>
#include <QHashFunctions>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using namespace talvex::testing::storebookmodel;
using namespace talvex::testing::storebookmodel::steps;

constexpr int kSteps = 120;

// Each failure of the database the model brings about is logged: thousands of lines.
class QuietBook {
public:
    QuietBook() {
        if (!qEnvironmentVariableIsSet("TALVEX_STOREBOOK_MODEL_LOG"))
            QLoggingCategory::setFilterRules(QStringLiteral("talvex.*=false"));
    }
    ~QuietBook() { QLoggingCategory::setFilterRules(QString()); }
};

// A fixed seed or sequence runs the same every time: the order the book's hash tables give
// their entries in (and so the order it gathers what waits) is fixed too.
class Repeatable {
public:
    Repeatable() { QHashSeed::setDeterministicGlobalSeed(); }
    ~Repeatable() { QHashSeed::resetRandomGlobalSeed(); }
};

class StoreBookModel : public ::testing::TestWithParam<quint32> {
    QuietBook m_quiet;
    Repeatable m_repeatable;
};

TEST_P(StoreBookModel, EveryKindReadsWhatWasLearnedLast) {
    ModelRun run(GetParam());
    const std::optional<QString> failure = run.run(kSteps);
    EXPECT_FALSE(failure) << failure.value_or(QString()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Seeds, StoreBookModel, ::testing::Range(quint32(1), quint32(13)));

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

// Named in the test list by its name, not by its bytes.
void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

class StoreBookSequence : public ::testing::TestWithParam<Sequence> {
    QuietBook m_quiet;
    Repeatable m_repeatable;
};

TEST_P(StoreBookSequence, ReadsWhatTheModelSays) {
    ModelRun run(7);
    const std::optional<QString> failure = run.play(GetParam().steps);
    EXPECT_FALSE(failure) << failure.value_or(QString()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    ByHand, StoreBookSequence,
    ::testing::Values(
        // The rows the database refused go into it with the next write it takes, and leave the
        // file beside it in the same transaction: a cut as it ends finds the write's state, or
        // its forget, not the older state refused before.
        Sequence{"RefusedRowsLeaveTheirFileAsTheDatabaseTakesThem",
                 {act(Do::Write, 0, 0, 0), act(Do::LockDatabase), act(Do::Write, 0, 0, 0),
                  act(Do::Write, 0, 1, 1), act(Do::ForgetAll, 1, 2), act(Do::LetGoDatabase),
                  cutAt(Moment::AfterTransaction, act(Do::Write, 0, 0, 0, 1)), act(Do::LockDatabase),
                  act(Do::Write, 0, 1, 1), act(Do::LetGoDatabase),
                  cutAt(Moment::AfterTransaction, forgetSome(0, 1, {1}))}},
        // A forget of every kind of an instrument and a write of one of its kinds after it, the
        // forget held off while another program holds the file beside the database: once the file
        // is free (and the database still refuses them), the write is kept after the forget.
        Sequence{"AForgetHeldOffSparesTheWriteLearnedAfterIt",
                 {act(Do::LockDatabase), act(Do::Write, 1, 2, 0), act(Do::HoldBeside),
                  act(Do::ForgetAll, 0, 1), act(Do::LetGoBeside), act(Do::Write, 0, 1, 2, 1),
                  act(Do::Restart)}},
        // What the program learned while the file beside the database could not be read waits in
        // memory only: a write on disk at once takes it along, so a cut right after loses none.
        Sequence{"AWriteOnDiskAtOnceTakesWhatWaitsInMemory",
                 {act(Do::LockDatabase), act(Do::Write, 1, 0, 0), act(Do::HoldBeside), act(Do::Restart),
                  act(Do::Write, 0, 2, 1), act(Do::ForgetAll, 1, 1), act(Do::LetGoBeside),
                  act(Do::LetGoDatabase), act(Do::WriteNow, 0, 0, 0), cutNow()}},
        // A forget of every kind the database refused keeps the moment it was learned when it is
        // tried again: a write of its instrument learned after it stays.
        Sequence{"ARefusedForgetKeepsItsMomentWhenTriedAgain",
                 {act(Do::Write, 0, 0, 1), act(Do::LockDatabase), act(Do::ForgetAll, 0, 0),
                  act(Do::LetGoDatabase), act(Do::Write, 0, 0, 1, 1), act(Do::Restart)}},
        // Rows an earlier run could not write come before whatever this run learns, however that
        // run numbered them.
        Sequence{"RowsRefusedInAnEarlierRunComeBeforeThisRunsOwn",
                 {act(Do::Write, 0, 1, 0), act(Do::Write, 0, 1, 1), act(Do::LockDatabase),
                  act(Do::Write, 0, 0, 0), act(Do::ForgetAll, 1, 0), act(Do::Restart), act(Do::LetGoDatabase),
                  act(Do::Write, 0, 0, 0, 1), act(Do::Write, 1, 0, 2), act(Do::Settle), act(Do::Restart)}},
        // The instrument last kept through a connection, read from the disk after a restart.
        Sequence{"TheInstrumentKeptLastThroughAConnectionIsFoundAfterARestart",
                 {act(Do::Write, 0, 0, 0), act(Do::Write, 0, 1, 0), act(Do::Write, 0, 2, 1),
                  act(Do::Write, 0, 0, 2), act(Do::Write, 1, 1, 0, 1), act(Do::Write, 1, 2, 0, 1),
                  act(Do::Restart)}},
        // A write the locked database refused goes into it with the writes queued behind it once
        // the lock is let go, though they were queued before it was refused.
        Sequence{"ARefusedWriteGoesInWithTheWritesQueuedBehindIt",
                 {act(Do::Write, 0, 1, 1), queuedBehind(Change::DatabaseLetGo, act(Do::Write, 0, 1, 1)),
                  cutNow()}},
        // A write the database took just before another program locked it leaves the kind learned
        // since in the program's memory, refused.
        Sequence{"AWriteTakenBeforeALockLeavesWhatWasLearnedSinceWaiting",
                 {queuedBehind(Change::DatabaseTaken, act(Do::Write, 0, 1, 1), true), act(Do::Restart)}},
        // What neither the database nor the file beside it could take waits on the writer, and goes
        // beside the database with the next write it refuses once the file is free.
        Sequence{"WhatWaitsOnTheWriterGoesBesideTheDatabaseWithTheNextRefusal",
                 {lockDatabase(Lock::Reading), act(Do::Write, 1, 0, 0),
                  queuedBehind(Change::BesideLetGoDatabaseLocked, act(Do::Write, 0, 1, 1)), cutNow()}},
        // A transaction that fails as it commits, another program reading the database, leaves
        // nothing of it taken for kept: the next write takes it all.
        Sequence{"ATransactionThatFailsAsItCommitsLeavesNothingTakenForKept",
                 {act(Do::Write, 0, 0, 0), lockDatabase(Lock::Reading), act(Do::Write, 0, 0, 0, 1),
                  act(Do::ForgetAll, 1, 1), act(Do::LetGoDatabase), act(Do::Write, 0, 1, 0),
                  act(Do::Restart)}},
        // Of a kind written twice while neither could take it, the writer holds the later state.
        Sequence{"TheWriterHoldsTheLatestStateOfAKindNeitherFileTook",
                 {act(Do::LockDatabase), act(Do::Write, 1, 0, 0), act(Do::HoldBeside), act(Do::LetGoDatabase),
                  act(Do::Write, 0, 1, 1), queuedBehind(Change::BesideLetGo, act(Do::Write, 0, 1, 1)),
                  cutNow()}},
        // The file beside the database keeps the later of two states of a kind it is given at once.
        Sequence{"TheFileBesideTheDatabaseKeepsTheLaterStateOfAKind",
                 {act(Do::LockDatabase), act(Do::Write, 1, 0, 0),
                  queuedBehind(Change::BesideLetGoDatabaseLocked, act(Do::Write, 0, 1, 1), true), cutNow()}},
        // A kind learned while the rows an earlier run refused could not be read stays as learned
        // once they are read.
        Sequence{"AKindLearnedBeforeTheRefusedRowsAreReadOutlivesThem",
                 {act(Do::LockDatabase), act(Do::Write, 0, 0, 0), act(Do::HoldBeside), act(Do::Restart),
                  act(Do::Write, 0, 0, 0, 1), act(Do::LetGoBeside)}},
        // Kinds of three instruments kept through one connection and taken by the database in one
        // transaction keep the order they were learned in: once the latest instrument is
        // forgotten, the one learned before it is the connection's.
        Sequence{"KindsTakenTogetherKeepTheOrderTheyWereLearnedIn",
                 {act(Do::LockDatabase), act(Do::Write, 0, 0, 0), act(Do::Write, 0, 0, 1),
                  act(Do::Write, 0, 1, 0), act(Do::Write, 0, 1, 2), act(Do::Write, 0, 2, 1),
                  act(Do::Write, 0, 2, 2), act(Do::LetGoDatabase), act(Do::Write, 1, 0, 0),
                  act(Do::ForgetAll, 0, 2), act(Do::Restart), act(Do::ForgetAll, 0, 1), act(Do::Restart)}},
        // A write the database holds already, still waiting in the program's memory, never goes
        // beside the database again with a later refusal: the file beside it would have it
        // learned after the kinds the database took since.
        Sequence{"WhatTheDatabaseHoldsNeverGoesBesideItAgain",
                 {queuedBehind(Change::DatabaseLetGo, act(Do::Write, 0, 0, 0), {act(Do::Write, 0, 1, 0)}),
                  act(Do::LockDatabase), act(Do::Write, 1, 2, 2, 1), cutNow()}},
        // The program closing tries once more to keep what waits in memory.
        Sequence{"TheProgramClosingKeepsWhatWaitsInMemory",
                 {act(Do::LockDatabase), act(Do::Write, 1, 0, 0), act(Do::HoldBeside), act(Do::Restart),
                  act(Do::Write, 0, 2, 1), act(Do::LetGoBeside), act(Do::Restart)}}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

// Fresh seeds for as long as the environment says (none: not run); a seed a run printed, again.
TEST(StoreBookModelLongRun, FreshSeeds) {
    QuietBook quiet;
    Repeatable repeatable; // a seed it prints runs again as it ran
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
    QElapsedTimer timer;
    timer.start();
    int runs = 0;
    qint64 steps = 0;
    while (timer.elapsed() < seconds * 1000LL) {
        const quint32 fresh = QRandomGenerator::global()->generate();
        ModelRun run(fresh);
        const std::optional<QString> failure = run.run(kSteps);
        ++runs;
        steps += run.stepsRun();
        ASSERT_FALSE(failure) << failure->toStdString();
    }
    std::printf("store book model: %d sequences, %lld steps\n", runs, static_cast<long long>(steps));
}

} // namespace
