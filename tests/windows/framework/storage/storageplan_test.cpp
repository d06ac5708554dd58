// The storage-pointer requests per model: the read on entering the Storage Pointers
// sub-tab and the four storage tools, as plans and as sent over a scripted instrument.
#include "windows/framework/storage/storageplan.h"

#include "support/scriptedlink.h"
#include "support/taskrun.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/windowprofilefixture.h"

#include <gtest/gtest.h>

using namespace talvex::windows;
using talvex::testing::profileOf;
using talvex::testing::ScriptedLink;

namespace {

// A plan as the window runs it, through its request queue, to its end.
QMap<int, QString> runPlan(talvex::testing::ScriptedLink& link, const StoragePlan& plan,
                           std::function<void()> repaint = {},
                           std::function<void(int, int, int)> pointerMoved = {}) {
    RequestQueue requests(link);
    StoragePlanView view;
    view.repaint = std::move(repaint);
    view.pointerMoved = std::move(pointerMoved);
    return talvex::testing::finishTask(runStoragePlan(requests, plan, view));
}

// The plan without its event passes: what reaches the instrument and the lines.
QStringList requestsOf(const StoragePlan& plan) {
    QStringList texts = planText(plan);
    texts.removeAll("events");
    return texts;
}

struct Store {
    int value; // -1: no store select
    int line;
};

struct ReadRow {
    const char* model;
    int prc;
    QList<Store> stores;
    bool repaint;
    int resetRegister = -1; // written with 0 before the read
};

const ReadRow kReadRows[] = {
    {"3310", -1, {{-1, 0}}, false, 31},
    {"3315", -1, {{-1, 0}}, false},
    {"3350", -1, {{-1, 0}}, false, 31},
    {"5120FRM", 38, {{1, 1}, {2, 2}}, false},
    {"5120D", 42, {{1, 1}, {2, 2}}, false},
    {"5120HUB", 96, {{1, 1}, {2, 2}}, false},
    {"5110", 6, {{0, 0}, {1, 1}}, false},
    {"5125", 31, {{0, 0}, {1, 1}, {2, 2}}, false},
    {"5130", 37, {{0, 0}, {1, 1}, {2, 2}}, false},
    {"6630", 32, {{0, 0}, {2, 2}, {4, 4}}, false},
    // The System Log kind has no visible line and is not read.
    {"6610", 158, {{0, 0}, {1, 1}}, true},
    {"6650", 127, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, false},
};

TEST(StoragePointerRead, PlanPerModel) {
    for (const ReadRow& row : kReadRows) {
        QStringList expected;
        if (row.resetRegister >= 0)
            expected << QStringLiteral("EREG %1 0").arg(row.resetRegister);
        for (const Store& store : row.stores) {
            if (store.value >= 0)
                expected << QStringLiteral("EREG %1 %2").arg(row.prc).arg(store.value) << "events";
            expected << "ASTO 1" << QStringLiteral("RecData(%1)").arg(store.line) << "events"
                     << "SSTO -1"
                     << "events";
            if (row.repaint)
                expected << "repaint";
        }
        EXPECT_EQ(planText(storagePointerReadPlan(profileOf(row.model))), expected) << row.model;
    }
}

TEST(StoragePointerRead, RunFillsTheLinesAndStepsBack) {
    ScriptedLink link;
    ScriptedLink::Step cycle;
    cycle.request = "ASTO 1 0";
    cycle.records = {"1,12/9/2026,17:07:04"};
    ScriptedLink::Step logger;
    logger.request = "ASTO 1 0";
    logger.records = {"2,12/9/2026,17:08:00"};
    link.then("EREG 158 0").then(cycle).then("SSTO -1").then("EREG 158 1").then(logger).then("SSTO -1");
    int repaints = 0;
    const QMap<int, QString> lines =
        runPlan(link, storagePointerReadPlan(profileOf("6610")), [&] { ++repaints; });
    EXPECT_TRUE(link.unexpected.isEmpty()) << link.unexpected.join(", ").toStdString();
    EXPECT_EQ(link.pendingSteps(), 0);
    EXPECT_EQ(repaints, 2);
    EXPECT_EQ(lines.value(0), "1,12/9/2026,17:07:04\r\n");
    EXPECT_EQ(lines.value(1), "2,12/9/2026,17:08:00\r\n");
}

// The read steps back only over a record it brought, so that the pointer stands where it stood;
// where a reply was lost, the kind's pointer is told to have moved by what the request may have
// done.
TEST(StoragePointerRead, StepsBackOnlyOverARecordItBrought) {
    struct Moved {
        int k, least, most;
        bool operator==(const Moved&) const = default;
    };
    const auto reply = [](const char* request, const char* word = "OK") {
        ScriptedLink::Step step;
        step.request = request;
        step.reply = word;
        return step;
    };
    ScriptedLink::Step record = reply("ASTO 1 0");
    record.records = {"1,12/9/2026,17:07:04"};
    struct Case {
        const char* what;
        QList<ScriptedLink::Step> replies; // after the reset of the storage control
        QList<Moved> moved;
        const char* selectReply = "OK"; // the reset's reply
    };
    const QList<Case> cases = {
        {"a record", {record, reply("SSTO -1")}, {}},
        {"the store's end: nothing read, nothing moved", {reply("ASTO 1 0")}, {}},
        {"a refused read", {reply("ASTO 1 0", "SE")}, {}},
        // A silent instrument: the line is empty, the pointer one record on or not.
        {"a lost read", {reply("ASTO 1 0", "Time Out")}, {{0, 0, 1}}},
        {"a lost step back", {record, reply("SSTO -1", "Time Out")}, {{0, 0, 1}}},
        {"a refused step back", {record, reply("SSTO -1", "SE")}, {{0, 1, 1}}},
        // The reset of the storage control waits out too: the read still goes out, and its
        // lost reply leaves the pointer up to a record on.
        {"every request waits out", {reply("ASTO 1 0", "Time Out")}, {{0, 0, 1}}, "Time Out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedLink link;
        link.then(reply("EREG 31 0", c.selectReply));
        QStringList sent{"EREG 31 0"};
        for (const ScriptedLink::Step& reply : c.replies) {
            link.then(reply);
            sent << reply.request;
        }
        QList<Moved> moved;
        const QMap<int, QString> lines = runPlan(link, storagePointerReadPlan(profileOf("3310")), {},
                                                 [&moved](int k, int least, int most) {
                                                     moved << Moved{k, least, most};
                                                 });
        EXPECT_EQ(link.requests, sent);
        EXPECT_TRUE(link.unexpected.isEmpty()) << link.unexpected.join(", ").toStdString();
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(lines.value(0, "unset"),
                  c.replies.first().records.isEmpty() ? "" : "1,12/9/2026,17:07:04\r\n");
    }
}

TEST(StorageTools, ExactSequences) {
    struct Row {
        const char* model;
        StorageTool tool;
        const char* step;
        QStringList down;
        QStringList requests;
    };
    const Row rows[] = {
        {"5125",
         StorageTool::StepForward,
         "10",
         {"ID_FilterData"},
         {"EREG 31 0", "SSTO 10", "ASTO 1", "RecData(0)", "SSTO -1"}},
        {"5125",
         StorageTool::StepBackward,
         " 5 ",
         {"ID_InputData"},
         {"EREG 31 2", "SSTO -5", "ASTO 1", "RecData(2)", "SSTO -1"}},
        {"6630",
         StorageTool::MoveLast,
         "1",
         {"ID_Calibration"},
         {"EREG 32 4", "SSTO E", "ASTO 1", "RecData(4)", "SSTO E"}},
        {"5120D",
         StorageTool::MoveFirst,
         "1",
         {"ID_All"},
         {"EREG 42 1", "SSTO B", "ASTO 1", "RecData(1)", "SSTO B", "EREG 42 2", "SSTO B", "ASTO 1",
          "RecData(2)", "SSTO B"}},
        {"3350", StorageTool::MoveFirst, "1", {}, {"SSTO B", "ASTO 1", "RecData(0)", "SSTO B"}},
        {"3310", StorageTool::StepForward, "100", {}, {"SSTO 100", "ASTO 1", "RecData(0)", "SSTO -1"}},
        // The System Log kind is not reached by the storage tools.
        {"6610", StorageTool::MoveLast, "1", {"ID_SystemLog"}, {}},
        // Nothing chosen: a window with several stores sends nothing.
        {"6650", StorageTool::MoveFirst, "1", {}, {}},
        {"5110",
         StorageTool::StepForward,
         "1",
         {"ID_InputData", "ID_FilterData"},
         {"EREG 6 0", "SSTO 1", "ASTO 1", "RecData(0)", "SSTO -1", "EREG 6 1", "SSTO 1", "ASTO 1",
          "RecData(1)", "SSTO -1"}},
        // A step that is no whole number sends nothing.
        {"5125", StorageTool::StepForward, "1.5", {"ID_All"}, {}},
        {"3310", StorageTool::StepBackward, "-5", {}, {}},
        // The list's empty entry: an empty action forward, "-" backward.
        {"3310", StorageTool::StepForward, " ", {}, {"SSTO ", "ASTO 1", "RecData(0)", "SSTO -1"}},
        {"5125",
         StorageTool::StepBackward,
         "",
         {"ID_InputData"},
         {"EREG 31 2", "SSTO -", "ASTO 1", "RecData(2)", "SSTO -1"}},
        // The position tools do not read the step.
        {"3310", StorageTool::MoveLast, "x", {}, {"SSTO E", "ASTO 1", "RecData(0)", "SSTO E"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(requestsOf(storageToolPlan(profileOf(row.model), row.tool, row.step, row.down)),
                  row.requests)
            << row.model << " " << int(row.tool) << " " << row.step;
}

TEST(StorageTools, EventPassesAfterEveryKindVisited) {
    // Events run between the commands, and once after each kind, chosen or not.
    EXPECT_EQ(
        planText(storageToolPlan(profileOf("5125"), StorageTool::StepForward, "10", {"ID_IntervalData"})),
        (QStringList{"events", "EREG 31 1", "events", "SSTO 10", "events", "ASTO 1", "RecData(1)", "events",
                     "SSTO -1", "events", "events"}));
    EXPECT_EQ(planText(storageToolPlan(profileOf("3310"), StorageTool::MoveFirst, "1", {})),
              (QStringList{"SSTO B", "events", "ASTO 1", "RecData(0)", "events", "SSTO B", "events"}));
}

TEST(StorageTools, RunOverTheLinkSendsThePlan) {
    ScriptedLink link;
    ScriptedLink::Step read;
    read.request = "ASTO 1 0";
    read.records = {"42,1.5"};
    link.then("EREG 31 0").then("SSTO 10").then(read).then("SSTO -1");
    const QMap<int, QString> lines =
        runPlan(link, storageToolPlan(profileOf("5125"), StorageTool::StepForward, "10", {"ID_FilterData"}));
    EXPECT_EQ(link.requests, (QStringList{"EREG 31 0", "SSTO 10", "ASTO 1 0", "SSTO -1"}));
    EXPECT_TRUE(link.unexpected.isEmpty());
    EXPECT_EQ(lines, (QMap<int, QString>{{0, "42,1.5\r\n"}}));
}

TEST(StorageTools, StepTextAndToolIds) {
    EXPECT_EQ(acceptStepText(" 1000 "), QString("1000"));
    // The list's empty entry.
    EXPECT_EQ(acceptStepText(""), QString(""));
    EXPECT_EQ(acceptStepText(" "), QString(""));
    for (const char* refused : {"-1", "+1", "1e3", "1 0", "10\x03", "ten", "-"})
        EXPECT_FALSE(acceptStepText(QString::fromLatin1(refused)).has_value()) << refused;
    EXPECT_EQ(storageToolOf("ID_MoveFirst"), StorageTool::MoveFirst);
    EXPECT_EQ(storageToolOf("ID_StepBackward"), StorageTool::StepBackward);
    EXPECT_FALSE(storageToolOf("ID_Step").has_value());
}

} // namespace
