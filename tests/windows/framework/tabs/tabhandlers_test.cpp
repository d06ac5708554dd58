// The tab handlers per model: the tool bars shown and the timers run for each main tab and
// sub-tab, the failed-window exceptions and the storage read.
#include "windows/framework/tabs/tabhandlers.h"

#include "windows/framework/windowprofilefixture.h"

#include <gtest/gtest.h>

using namespace talvex::windows;
using talvex::testing::profileOf;

namespace {

// Short names of the bars, as the table below writes them.
QString shortName(const QString& bar) {
    static const QList<std::pair<QString, QString>> names = {
        {kBarDownLoad, "DL"}, {kBarRegisters, "Reg"}, {kBarDownLoadGraph, "DLG"}, {kBarActiveGraph, "AG"},
        {kBarBlank, "Blank"}, {kBarStorage, "Sto"},   {kBarFilterList, "FL"},
    };
    for (const auto& [full, brief] : names)
        if (full == bar)
            return brief;
    return bar;
}

QString visibleText(const QList<QString>& visible) {
    QStringList names;
    for (const QString& bar : visible)
        names << shortName(bar);
    names.sort();
    return names.join('|');
}

QList<QString> allBars(const WindowProfile& profile) {
    QList<QString> bars;
    for (const ToolBarLayout& bar : profile.toolBars)
        bars << bar.name;
    return bars;
}

struct ModelRow {
    const char* model;
    // Visible bars after selecting main tab 0 to 4 (sub-tab 0) when every bar was visible.
    std::array<const char*, 5> mainTabs;
    int graphSub, storageSub;
    bool mainWhenFailed, subWhenFailed, reapply;
};

const ModelRow kRows[] = {
    {"3310", {"DL", "Reg", "AG", "Blank", ""}, 3, 4, false, false, true},
    {"3315", {"DL", "Reg", "AG", "Blank", ""}, 3, 4, false, false, true},
    {"3350", {"DL", "Reg", "AG", "Blank", ""}, 3, 4, false, false, true},
    {"5120FRM", {"DL", "Reg", "AG", "Blank", ""}, 3, 4, false, true, true},
    {"5120D", {"DL", "Reg", "AG", "Blank", ""}, 3, 4, false, false, true},
    // The hub's screen poll follows the Key Pad tab, its "Blank" bar is left as it is.
    {"5120HUB", {"Blank|DL", "Blank|Reg", "AG|Blank", "Blank", "Blank"}, 3, 4, false, false, true},
    {"5110", {"DL", "Reg", "AG", "Blank", "FL"}, 3, 4, false, false, false},
    {"5125", {"DL", "Reg", "AG", "Blank", "FL"}, 3, 4, false, false, false},
    {"5130", {"DL", "Reg", "AG", "Blank", "FL"}, 3, 4, false, false, true},
    {"6630", {"DL", "Reg", "AG", "Blank", "FL"}, 3, 4, false, false, true},
    {"6610", {"DL", "Reg", "AG", "Blank", "FL"}, 5, 6, true, false, false},
    {"6650", {"DL", "Reg", "AG", "Blank", "FL"}, 5, 6, true, false, false},
};

TEST(TabHandlers, MainTabsPerModel) {
    for (const ModelRow& row : kRows) {
        const WindowProfile& profile = profileOf(row.model);
        SCOPED_TRACE(row.model);
        for (int tab = 0; tab < 5; ++tab) {
            const TabEffect effect = mainTabEffect(profile, tab, 0);
            EXPECT_EQ(visibleText(visibleAfter(allBars(profile), effect)),
                      QString::fromLatin1(row.mainTabs[size_t(tab)]))
                << "main tab " << tab;
            // No tab runs both polls; the real-time tab keeps its ranges for undo.
            EXPECT_EQ(effect.timer1, tab == 2);
            EXPECT_EQ(effect.timer2, tab == 3);
            EXPECT_EQ(effect.saveActiveGraphRange, tab == 2);
            EXPECT_FALSE(effect.readStoragePointers);
            // Only the 5130's Filter List tab reads registers: group size, then channel count.
            const QList<int> reads =
                tab == 4 && QLatin1String(row.model) == "5130" ? QList<int>{213, 228} : QList<int>{};
            EXPECT_EQ(effect.registerReads, reads);
        }
        EXPECT_EQ(mainTabHandled(profile, true), row.mainWhenFailed);
        EXPECT_EQ(downloadTabHandled(profile, true), row.subWhenFailed);
        EXPECT_TRUE(mainTabHandled(profile, false));
        EXPECT_TRUE(downloadTabHandled(profile, false));
        EXPECT_EQ(reappliesMainTab(profile), row.reapply);
    }
}

TEST(TabHandlers, SubTabsPerModel) {
    for (const ModelRow& row : kRows) {
        const WindowProfile& profile = profileOf(row.model);
        SCOPED_TRACE(row.model);
        const int count = int(profile.layout.subTabs.captions.size());
        for (int sub = -1; sub <= count; ++sub) {
            const SubTabRole role = subTabRole(profile, sub);
            const char* expected = sub < 0 || sub == count ? ""
                                   : sub == row.graphSub   ? "DLG"
                                   : sub == row.storageSub ? "Sto"
                                                           : "DL";
            // Entering the Down Load tab with this sub-tab on show, and clicking the sub-tab.
            const QList<QString> start = {kBarDownLoad, kBarDownLoadGraph, kBarStorage};
            if (role != SubTabRole::None) {
                EXPECT_EQ(visibleText(visibleAfter(start, mainTabEffect(profile, 0, sub))), expected) << sub;
            }
            const TabEffect clicked = downloadTabEffect(profile, sub, false);
            EXPECT_EQ(visibleText(visibleAfter(role == SubTabRole::None ? QList<QString>{} : start, clicked)),
                      expected)
                << sub;
            EXPECT_FALSE(clicked.timer1 || clicked.timer2) << "a sub-tab leaves the timers alone";
            EXPECT_EQ(clicked.readStoragePointers, sub == row.storageSub) << sub;
            // Only the sub-tab click reads the storage pointers, not the return to the main tab.
            EXPECT_FALSE(mainTabEffect(profile, 0, sub).readStoragePointers);
        }
    }
}

TEST(TabHandlers, BarOrderAndModelDetails) {
    const WindowProfile& p5125 = profileOf("5125");
    // The main tab hides two download bars before it shows the third; the sub-tab handler
    // sets them in its own order.
    EXPECT_EQ(mainTabEffect(p5125, 0, 4).bars.mid(0, 3),
              (QList<BarChange>{{kBarDownLoad, false}, {kBarDownLoadGraph, false}, {kBarStorage, true}}));
    EXPECT_EQ(downloadTabEffect(p5125, 1, false).bars,
              (QList<BarChange>{{kBarDownLoad, true}, {kBarDownLoadGraph, false}, {kBarStorage, false}}));

    // The 6610 turns ID_Graph off on its System Log sub-tab only.
    const WindowProfile& p6610 = profileOf("6610");
    for (int sub : {0, 1, 2, 4, 7})
        EXPECT_EQ(downloadTabEffect(p6610, sub, false).graphToolEnabled, true) << sub;
    EXPECT_EQ(downloadTabEffect(p6610, 3, false).graphToolEnabled, false);
    EXPECT_FALSE(downloadTabEffect(p6610, 6, false).graphToolEnabled.has_value());
    EXPECT_FALSE(downloadTabEffect(p5125, 1, false).graphToolEnabled.has_value());

    // The 5110 also shows "Blank" on main tab 5; others do not.
    const TabEffect upload = mainTabEffect(profileOf("5110"), 5, 0);
    EXPECT_EQ(visibleText(visibleAfter({}, upload)), "Blank");
    EXPECT_EQ(visibleText(visibleAfter({}, mainTabEffect(p5125, 5, 0))), "");

    // A 5110 opened without a line does not read its storage pointers; others do.
    EXPECT_FALSE(downloadTabEffect(profileOf("5110"), 4, true).readStoragePointers);
    EXPECT_TRUE(downloadTabEffect(profileOf("5110"), 4, false).readStoragePointers);
    EXPECT_TRUE(downloadTabEffect(p5125, 4, true).readStoragePointers);
}

TEST(TabHandlers, OpeningAppliesOnlyTheBarsOfTheStartingTabs) {
    struct Row {
        const char* model;
        const char* visible;
    };
    // The 3310 opens on the real-time graph, the 5120FRM and 5120D on the Key Pad; no poll
    // starts there before Display. The hub's layout selects its hidden Key Pad tab; it opens
    // on the first.
    const Row rows[] = {
        {"3310", "AG"},     {"3315", "DL"},    {"5120FRM", "Blank"},
        {"5120D", "Blank"}, {"5120HUB", "DL"}, {"6650", "DL"},
    };
    for (const Row& row : rows) {
        const TabEffect effect = openingTabEffect(profileOf(row.model));
        EXPECT_EQ(visibleText(visibleAfter({}, effect)), QString::fromLatin1(row.visible)) << row.model;
        EXPECT_FALSE(effect.timer1.has_value() || effect.timer2.has_value()) << row.model;
        EXPECT_FALSE(effect.saveActiveGraphRange || effect.readStoragePointers);
    }
}

} // namespace
