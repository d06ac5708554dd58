// The unattended nightly Continue: every night a window is opened for the run, its grid cleared
// as the scheduler does, Continue reads on from the instrument's pointer and the file is saved.
// What a night's window learned about the store is kept in the program's store book (a real
// settings database), so that the next night, in a new window or after the program started
// again, begins from it: a lost read is read again and placed by the records kept, a failed
// night's gap is read the next night, and a store changed since is named, never guessed. Each
// case checks the grid, the saved file, the count, the message list and the report block.
#include "onthewire.h"

#include "support/programstorebook.h"

#include <gtest/gtest.h>

using namespace talvex;
using namespace talvex::windows;
using namespace talvex::testing;

namespace {

struct LostRead {
    const char* what;
    aksim::Fault fault;
};
const QList<LostRead> kLostReads = {{"never heard", unheardFault()}, {"unanswered", unansweredFault()}};

const QString kCannotTell = QStringLiteral("A read was lost and the records held cannot tell");

class Nightly : public DownloadOnTheWire {
protected:
    void SetUp() override {
        DownloadOnTheWire::SetUp();
        program = std::make_unique<ProgramStoreBook>();
        ASSERT_TRUE(program->created());
    }
    void TearDown() override {
        DownloadOnTheWire::TearDown();
        program.reset();
    }

    // A night: a window opened for the run with its grid cleared, `tool` pressed, the kind
    // saved. `fault` on the `read`-th stored-record read and the `times` - 1 after it.
    void night(std::optional<aksim::Fault> fault = std::nullopt, int read = 1, int times = 1,
               const char* tool = "ID_Continue") {
        openWindow();
        if (HasFatalFailure())
            return;
        logged = logWithoutTimes();
        if (fault)
            faultOnRead(read, *fault, times);
        downloadAndSave(tool);
        sim->setRequestObserver({});
    }
    // The instrument stores `count` more records; they are returned.
    QList<QByteArray> storeMore(int count) {
        const QList<QByteArray> more = generatedRecords(count, int(stored.size()));
        EXPECT_TRUE(sim->appendRecords(store, more));
        stored += more;
        return more;
    }

    std::unique_ptr<ProgramStoreBook> program;
    QByteArray logged; // the download log before the latest night
    QList<QByteArray> stored;
};

class NightlyContinue : public Nightly, public ::testing::WithParamInterface<ModelCase> {
protected:
    QString model() const { return QString::fromLatin1(GetParam().model); }
    // The first night's instrument: 25 records, the pointer after the first four.
    void firstNightStore() {
        stored = generatedRecords(25);
        open(model(), stored, Line::pointerAt(4));
    }
};

// One read lost in a night, never heard or unanswered: the night's file is whole. The second
// read is placed by the night's first batch; the first read by the records the night before
// kept.
TEST_P(NightlyContinue, ALostReadIsPlacedByTheRecordsKept) {
    for (const LostRead& lost : kLostReads) {
        SCOPED_TRACE(lost.what);
        SCOPED_TRACE("the second read of the first night");
        firstNightStore();
        if (HasFatalFailure())
            return;
        faultOnRead(2, lost.fault);
        downloadAndSave("ID_Continue");
        expectOutcome(stored.mid(4), true);

        SCOPED_TRACE("the first read of the next night");
        const QList<QByteArray> more = storeMore(5);
        night(lost.fault);
        expectOutcome(more, true, logged);
        startOver();
    }
}

// A night whose first read and its read again go unanswered names its failure; the next
// night's file holds what it lacked and what came since, each once, in a new window and after
// the program started again. Where no night before kept any record, the next night cannot
// tell where the failed one began: it says so, and never says completed.
TEST_P(NightlyContinue, AFailedNightsGapComesTheNextNight) {
    struct Case {
        const char* what;
        bool nightBefore;
        bool restart;
    };
    const QList<Case> cases = {
        {"after a night that kept records", true, false},
        {"the program started again between the nights", true, true},
        {"the first night ever", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        firstNightStore();
        if (HasFatalFailure())
            return;
        QList<QByteArray> lacking = stored.mid(4);
        if (c.nightBefore) {
            downloadAndSave("ID_Continue");
            expectOutcome(lacking, true);
            lacking = storeMore(5);
        }
        night(unansweredFault(), 1, 2);
        expectOutcome(lacking, false, logged);
        EXPECT_EQ(gridRecords(), 0);

        if (c.restart)
            program->start();
        lacking += storeMore(5);
        night();
        expectOutcome(lacking, c.nightBefore, logged, c.nightBefore ? QString() : kCannotTellText);
        EXPECT_EQ(messagesContain(kCannotTell), !c.nightBefore);
        startOver();
    }
}

// A store cleared and refilled between two nights: what the program kept does not match the
// store any more. Where the next night must place the pointer, by the records kept (after a
// night that failed) or by the count of a Start (its first read lost), it names the change and
// adds nothing.
TEST_P(NightlyContinue, AStoreRefilledSinceIsNamedNotGuessed) {
    const QList<QByteArray> refilled = aksim::generateRecords({30, "refill,{i},{seq:2}"});
    struct Case {
        const char* what;
        const char* firstTool;
        bool failedNight; // a night whose first read and its read again went unanswered
        bool readLost;    // the next night's first read unanswered
        QString named;
    };
    const QList<Case> cases = {
        {"placed by the records kept", "ID_Continue", true, false, kCannotTellText},
        {"placed by the count of a Start", "ID_Start", false, true, kChangedSinceText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stored = generatedRecords(25);
        open(model(), stored);
        if (HasFatalFailure())
            return;
        downloadAndSave(c.firstTool);
        expectOutcome(stored, true);
        if (c.failedNight) {
            const QList<QByteArray> more = storeMore(5);
            night(unansweredFault(), 1, 2);
            expectOutcome(more, false, logged);
        }

        // Cleared and refilled: a new instrument state on the same serial number, its pointer
        // where the last night left it.
        const int pointer = sim->storePointer(store);
        open(model(), refilled, Line::pointerAt(pointer));
        if (HasFatalFailure())
            return;
        stored = refilled;
        if (c.readLost)
            night(unansweredFault());
        else
            night();
        expectOutcome(refilled.mid(pointer), false, logged, c.named);
        EXPECT_EQ(gridRecords(), 0);
        EXPECT_TRUE(messagesContain(c.named));
        startOver();
    }
}

// The Storage Pointers sub-tab shown at the store's end reads nothing there and moves nothing:
// the next Continue brings exactly the records stored since.
TEST_P(NightlyContinue, TheStoragePointersReadAtTheStoresEndMovesNothing) {
    stored = generatedRecords(25);
    open(model(), stored);
    if (HasFatalFailure())
        return;
    downloadAndSave("ID_Start");
    expectOutcome(stored, true);

    window->selectTab(TabControl::Kinds, profile->layout.storageSubTab);
    ASSERT_TRUE(waitForToolWork(*window, kRunBoundMs));
    window->selectTab(TabControl::Kinds, kind->subTab);
    storeMore(5);
    logged = logWithoutTimes();
    downloadAndSave("ID_Continue");
    expectOutcome(stored, true, logged);
}

INSTANTIATE_TEST_SUITE_P(Models, NightlyContinue,
                         ::testing::Values(ModelCase{"5125"}, ModelCase{"3310"}, ModelCase{"6630"}),
                         modelCaseName);

// The 5110 leaves one-field records out of its grid and its file; the records kept for placing
// a lost read are those received, the one-field ones included, also from the night before.
TEST_F(Nightly, The5110PlacesANightsFirstReadByTheRecordsReceivedTheNightBefore) {
    QList<QByteArray> records = generatedRecords(30);
    for (int i : {16, 18, 19})
        records[i] = QByteArray("lone") + QByteArray::number(i);
    stored = records.mid(0, 20);
    open(QStringLiteral("5110"), stored, Line::pointerAt(2));
    if (HasFatalFailure())
        return;
    const auto withFields = [](const QList<QByteArray>& all) {
        QList<QByteArray> kept;
        for (const QByteArray& record : all)
            if (record.contains(','))
                kept << record;
        return kept;
    };
    downloadAndSave("ID_Continue");
    expectOutcome(withFields(stored.mid(2)), true);

    for (const LostRead& lost : kLostReads) {
        SCOPED_TRACE(lost.what);
        const QList<QByteArray> more = records.mid(int(stored.size()), 5);
        ASSERT_TRUE(sim->appendRecords(store, more));
        stored += more;
        night(lost.fault);
        expectOutcome(withFields(more), true, logged);
    }
}

} // namespace

namespace {

// What was kept of the store, damaged in the program folder: the next night says so once, takes
// the pointer as not known and reads nothing; the night after says only that the pointer is not
// known; a Start settles it, and the next Continue reads on.
TEST_F(Nightly, ADamagedKeptStateIsToldOnceAndNotKnownUntilAStart) {
    const QString damaged = QStringLiteral("The kept storage pointer could not be read");
    const QString notKnown = QStringLiteral("Storage pointer not known after the last download");
    stored = generatedRecords(25);
    open(QStringLiteral("5125"), stored, Line::pointerAt(4));
    if (HasFatalFailure())
        return;
    downloadAndSave("ID_Continue");
    expectOutcome(stored.mid(4), true);

    program->database().Execute(QStringLiteral(R"(UPDATE "StoreState" SET "State" = '{"pointer":[0,')"));
    program->start();
    QList<QByteArray> lacking = storeMore(5);
    for (bool told : {true, false}) {
        SCOPED_TRACE(told ? "the night the damage is found" : "the night after");
        night();
        expectOutcome(lacking, false, logged, kPointerNotKnownText);
        EXPECT_EQ(messagesContain(damaged), told);
        EXPECT_TRUE(messagesContain(notKnown));
    }

    night(std::nullopt, 1, 1, "ID_Start");
    expectOutcome(stored, true, logged);
    lacking = storeMore(5);
    night();
    expectOutcome(lacking, true, logged);
}

} // namespace
