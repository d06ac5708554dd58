/*
 * The tests drive DownloadProgress, which makes a DownloadProgressWindow parented to the widget it
 * is given, and read the window through its bar and its count label. recordsReceived takes the
 * running total of records. The bar rises by one for each call and stops at 100, while the label
 * shows the latest total. The window is released with the DownloadProgress that made it, or
 * earlier with its owner. After that, window() is null and further counts are taken without
 * failing.
 */
#include "app/downloadprogress.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <gtest/gtest.h>
#include <memory>

namespace talvex::app {
namespace {

TEST(ProgressWindow, LooksAsDesignedAndCannotBeClosedByTheOperator) {
    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
    DownloadProgress progress(&owner);
    DownloadProgressWindow* window = progress.window();
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(window->windowTitle(), "Down load progress");
    // Equal minimum and maximum sizes are what keep the operator from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()); // a fixed border
    EXPECT_EQ(window->pbCount1()->minimum(), 0);
    EXPECT_EQ(window->pbCount1()->maximum(), 100);
    // The bar above the count, as wide as it.
    EXPECT_LT(window->pbCount1()->geometry().bottom(), window->lblCount()->geometry().top());
    EXPECT_EQ(window->pbCount1()->width(), window->lblCount()->width());
    // The title bar offers none of close, minimize or maximize, and the Tool window type keeps the
    // window off the task bar.
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Tool); // not on the task bar
    EXPECT_EQ(window->parentWidget(), &owner);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    // The window is centred on its owner, allowing two pixels for rounding.
    EXPECT_LE((window->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);

    // A close request (as Alt+F4 makes one) is refused.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
}

TEST(ProgressWindow, DownloadWithoutRecordsLeavesBarAndLabelEmpty) {
    QWidget owner;
    QPointer<DownloadProgressWindow> window;
    {
        DownloadProgress progress(&owner);
        window = progress.window();
        EXPECT_EQ(window->pbCount1()->value(), 0);
        EXPECT_EQ(window->lblCount()->text(), "");
    }
    // QPointer clears itself when its widget is deleted, so a null pointer shows that leaving the
    // scope destroyed the window.
    EXPECT_TRUE(window.isNull()); // released when the download ends
}

TEST(ProgressWindow, BarFillsAfterHundredProductiveRequestsAndStaysFull) {
    QWidget owner;
    DownloadProgress progress(&owner);
    DownloadProgressWindow* window = progress.window();
    struct Step {
        int requests;
        int bar;
    };
    int total = 0;
    int done = 0;
    // Each step makes calls until `requests` calls have been made in all, adding 7 records each
    // time. After 99 calls the total is 693 and the bar 99. At 100 calls the bar reaches 100, and
    // at 250 calls it stays at 100 while the label reads 1750.
    for (const Step& step : {Step{1, 1}, Step{99, 99}, Step{100, 100}, Step{250, 100}}) {
        for (; done < step.requests; ++done) {
            total += 7;
            progress.recordsReceived(total);
        }
        EXPECT_EQ(window->pbCount1()->value(), step.bar) << step.requests;
        EXPECT_EQ(window->lblCount()->text(), QString::number(total) + " Records downloaded");
    }
}

// The window does not jump in size while the count grows, and the count is never cut.
TEST(ProgressWindow, KeepsItsSizeAsTheCountGrows) {
    QWidget owner;
    owner.show();
    DownloadProgress progress(&owner);
    DownloadProgressWindow* window = progress.window();
    progress.recordsReceived(1);
    // Processing events lets the pending layout settle before the size is taken as the reference.
    QApplication::processEvents();
    const QSize first = window->size();
    // The totals grow from two to seven digits. The label must stay at least as wide as its size
    // hint, so no digit is cut off.
    for (int total : {99, 12345, 9999999}) {
        progress.recordsReceived(total);
        QApplication::processEvents();
        EXPECT_EQ(window->size(), first) << total;
        EXPECT_GE(window->lblCount()->width(), window->lblCount()->sizeHint().width()) << total;
    }
}

TEST(ProgressWindow, TwoDownloadsShowTwoWindowsEachWithItsOwner) {
    QWidget first;
    QWidget second;
    auto one = std::make_unique<DownloadProgress>(&first);
    DownloadProgress two(&second);
    ASSERT_NE(one->window(), two.window());
    EXPECT_EQ(one->window()->parentWidget(), &first);
    EXPECT_EQ(two.window()->parentWidget(), &second);
    // Counts sent to one download leave the other's bar at 0.
    one->recordsReceived(5);
    EXPECT_EQ(two.window()->pbCount1()->value(), 0);
    QPointer<DownloadProgressWindow> firstWindow = one->window();
    // Destroying the first DownloadProgress takes its window with it, while the second window
    // stays shown.
    one.reset();
    EXPECT_TRUE(firstWindow.isNull());
    EXPECT_TRUE(two.window()->isVisible());
}

TEST(ProgressWindow, OwnerGoingFirstTakesTheWindowWithIt) {
    auto owner = std::make_unique<QWidget>();
    DownloadProgress progress(owner.get());
    // Qt deletes child widgets with their parent, so the window goes with the owner and window()
    // then reports null.
    owner.reset();
    EXPECT_EQ(progress.window(), nullptr);
    progress.recordsReceived(3); // nothing left to drive; must not fail
}

} // namespace
} // namespace talvex::app
