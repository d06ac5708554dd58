/*
 * Checks CheckList, a list whose items carry tick boxes. Items keep the order they were added in,
 * start unticked and are read back by index, and Clear empties the list and sets the current index
 * to -1. Calls from code, setSelected and setListIndex, raise no Click. Changes made through the
 * model and selection model that the view uses raise Click, and ItemCheck reports which row was
 * ticked.
 */
#include "platform/grid/checklist.h"

#include <QAbstractItemModel>
#include <gtest/gtest.h>

using talvex::platform::CheckList;

TEST(CheckList, KeepsItemsInAddedOrderUntickedAndEmptiesOnClear) {
    CheckList list;
    for (const char* name : {"Zeta", "alpha", "", "Mass  "})
        list.AddItem(name);
    ASSERT_EQ(list.ListCount(), 4);
    EXPECT_EQ(list.List(0), "Zeta");
    EXPECT_EQ(list.List(2), "");
    EXPECT_EQ(list.List(3), "Mass  ");
    // Reading one past the last item gives an empty text rather than failing.
    EXPECT_EQ(list.List(4), "");
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(list.Selected(i));
    EXPECT_EQ(list.model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    list.setSelected(1, true);
    EXPECT_TRUE(list.Selected(1));
    EXPECT_EQ(list.model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    list.setSelected(9, true); // out of range: nothing
    list.Clear();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_FALSE(list.Selected(1));
}

TEST(CheckList, RaisesClickForTheOperatorOnlyAndTellsWhichItemWasTicked) {
    CheckList list;
    list.AddItem("a");
    list.AddItem("b");
    int clicks = 0, lastChecked = -1;
    QObject::connect(&list, &CheckList::Click, [&] { ++clicks; });
    QObject::connect(&list, &CheckList::ItemCheck, [&](int index) { lastChecked = index; });

    list.setSelected(0, true);
    list.setListIndex(1);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(list.ListIndex(), 1);

    // A tick through the view is the operator's.
    list.model()->setData(list.model()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(lastChecked, 1);
    EXPECT_TRUE(list.Selected(1));
    // Moving the current item through the selection model also counts as the operator's, so a
    // second Click comes.
    list.selectionModel()->setCurrentIndex(list.model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(clicks, 2);
}
