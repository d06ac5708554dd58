// The kind tools releasing each other, the grid tools' sub-tab ranges and the copy text.
#include "windows/framework/storage/kindtools.h"

#include "windows/framework/windowprofilefixture.h"

#include <gtest/gtest.h>

using namespace talvex::windows;
using talvex::testing::profileOf;

namespace {

// Clicks `tool` into `down` state the way the tool bar does, releasing tools the same way
// (a released tool's click arrives up). Returns the tools down afterwards.
QStringList click(const WindowProfile& profile, QStringList down, const QString& tool, bool downNow,
                  int* clicks) {
    ++*clicks;
    if (downNow && !down.contains(tool))
        down << tool;
    if (!downNow)
        down.removeAll(tool);
    for (const QString& released : kindToolReleases(profile, tool, downNow))
        if (down.contains(released))
            down = click(profile, down, released, false, clicks);
    return down;
}

TEST(KindTools, ReleaseListsPerModel) {
    struct Row {
        const char* model;
        QStringList singles;
        QStringList allReleases;
    };
    const QStringList sampler = {"ID_FilterData", "ID_IntervalData", "ID_InputData"};
    const QStringList continuous = {"ID_CycleData", "ID_DataLogger", "ID_FlashData", "ID_AuditData",
                                    "ID_AqueousData"};
    const Row rows[] = {
        {"3310", {}, {}},
        {"3315", {}, {}},
        {"3350", {}, {}},
        {"5120FRM", sampler, {"ID_FilterData", "ID_IntervalData"}},
        {"5120D", sampler, {"ID_FilterData", "ID_IntervalData"}},
        {"5120HUB", sampler, {"ID_FilterData", "ID_IntervalData"}},
        {"5110", {"ID_FilterData", "ID_InputData"}, {"ID_FilterData", "ID_InputData"}},
        {"5125", sampler, sampler},
        {"5130", sampler, sampler},
        {"6630",
         {"ID_SetPoint", "ID_DataScreen", "ID_Calibration"},
         {"ID_SetPoint", "ID_DataScreen", "ID_Calibration"}},
        {"6610",
         {"ID_CycleData", "ID_DataLogger", "ID_FlashData", "ID_SystemLog", "ID_AqueousData", "ID_AuditData"},
         {"ID_CycleData", "ID_DataLogger", "ID_FlashData", "ID_SystemLog", "ID_AqueousData", "ID_AuditData"}},
        {"6650", continuous, continuous},
    };
    for (const Row& row : rows) {
        const WindowProfile& profile = profileOf(row.model);
        for (const QString& single : row.singles) {
            EXPECT_EQ(kindToolReleases(profile, single, true), QStringList{kAllKindsTool}) << row.model;
            EXPECT_TRUE(kindToolReleases(profile, single, false).isEmpty());
            EXPECT_TRUE(findTool(profile, single)) << row.model << " has no " << single.toStdString();
        }
        EXPECT_EQ(kindToolReleases(profile, kAllKindsTool, true), row.allReleases) << row.model;
        EXPECT_TRUE(kindToolReleases(profile, kAllKindsTool, false).isEmpty());
    }
}

TEST(KindTools, ReleasingNeverCascades) {
    const WindowProfile& profile = profileOf("5125");
    int clicks = 0;
    // ID_All down: pressing one kind releases ID_All and nothing else.
    QStringList down = click(profile, {"ID_All"}, "ID_FilterData", true, &clicks);
    EXPECT_EQ(down, QStringList{"ID_FilterData"});
    EXPECT_EQ(clicks, 2);
    // Two kinds down: pressing ID_All releases both, each released click does nothing more.
    clicks = 0;
    down = click(profile, {"ID_FilterData", "ID_InputData"}, "ID_All", true, &clicks);
    EXPECT_EQ(down, QStringList{"ID_All"});
    EXPECT_EQ(clicks, 3);
    // Releasing ID_All presses nothing: no kind is chosen.
    clicks = 0;
    EXPECT_TRUE(click(profile, {"ID_All"}, "ID_All", false, &clicks).isEmpty());
    EXPECT_EQ(clicks, 1);

    const RecordKind* filter = findKind(profile, 0);
    ASSERT_TRUE(filter);
    EXPECT_TRUE(kindChosen(*filter, {"ID_All"}));
    EXPECT_TRUE(kindChosen(*filter, {"ID_FilterData"}));
    EXPECT_FALSE(kindChosen(*filter, {"ID_InputData"}));
    EXPECT_FALSE(kindChosen(*findKind(profileOf("3310"), 0), {"ID_FilterData"}));
}

TEST(GridTools, SubTabRanges) {
    for (const WindowProfile& profile : windowProfiles()) {
        const int clearLast = profile.model.startsWith("66") && profile.model != "6630" ? 4 : 2;
        const int copyLast = profile.model == "6610" ? 3 : clearLast;
        for (int sub = -1; sub <= 7; ++sub) {
            EXPECT_EQ(clearsSubTab(profile, sub), sub >= 0 && sub <= clearLast)
                << profile.model.toStdString() << sub;
            EXPECT_EQ(copiesSubTab(profile, sub), sub >= 0 && sub <= copyLast)
                << profile.model.toStdString() << sub;
        }
    }
}

QString cellText(int row, int col) {
    return row == 0 ? QStringLiteral("N%1").arg(col) : QStringLiteral("r%1c%2").arg(row).arg(col);
}

TEST(GridTools, CopyText) {
    const QString forward = copyText({3, 1, 5, 3}, cellText);
    EXPECT_EQ(forward, "N1\tN2\tN3\nr3c1\tr3c2\tr3c3\nr4c1\tr4c2\tr4c3\nr5c1\tr5c2\tr5c3\n");
    // Dragged from row 5, column 3 back to row 3, column 1, or across the other diagonal.
    EXPECT_EQ(copyText({5, 3, 3, 1}, cellText), forward);
    EXPECT_EQ(copyText({3, 3, 5, 1}, cellText), forward);
    EXPECT_EQ(copyText({5, 1, 3, 3}, cellText), forward);
    // One cell: its column's name and its text.
    EXPECT_EQ(copyText({2, 4, 2, 4}, cellText), "N4\nr2c4\n");
    // A selection that takes in the names row repeats it, as the grid tool always did.
    EXPECT_EQ(copyText({0, 0, 1, 0}, cellText), "N0\nN0\nr1c0\n");
    EXPECT_FALSE(copyText({1, 1, 2, 2}, cellText).contains('\r'));
}

} // namespace
