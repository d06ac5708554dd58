// New instrument windows on a screen of known size (1,600 by 1,200 or 1,366 by 768 pixels):
// one window of each model opens with its whole frame inside the screen's available area,
// each one offset from the others, and none is so wide that two cannot stand side by side on
// 1,600 pixels.
#include "app/models/modelprofile.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/windowfactory.h"
#include "windows/framework/windowplacement.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace talvex;

namespace {

QString text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

TEST(WindowPlacement, TwelveWindowsOpenInsideTheScreenEachOffset) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The virtual screen comes from the test's platform setting (its CMake file).
    const QRect geometry = screen->geometry();
    ASSERT_TRUE(geometry == QRect(0, 0, 1600, 1200) || geometry == QRect(0, 0, 1366, 768))
        << text(geometry).toStdString() << ": run through ctest for the virtual screen";
    const QRect available = screen->availableGeometry();

    std::vector<std::unique_ptr<windows::InstrumentWindow>> open;
    QList<QPoint> corners;
    for (const app::ModelProfile& model : app::modelProfiles()) {
        const QString name = model.windowType();
        SCOPED_TRACE(name.toStdString());
        open.emplace_back(windows::createInstrumentWindow(model));
        windows::InstrumentWindow& window = *open.back();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();

        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(available.contains(frame)) << text(frame).toStdString();
        EXPECT_FALSE(corners.contains(frame.topLeft())) << text(frame).toStdString();
        if (!corners.isEmpty()) {
            EXPECT_NE(frame.topLeft(), corners.last());
        }
        corners << frame.topLeft();

        // Two windows at their narrowest fit side by side, frames and all.
        if (available.width() < 1600)
            continue;
        const int frameWidth = frame.width() - window.width();
        const int narrowest = std::max(window.minimumWidth(), window.minimumSizeHint().width());
        EXPECT_LE(narrowest + frameWidth, available.width() / 2);
        window.resize(available.width() / 2 - frameWidth, window.height());
        QApplication::processEvents();
        EXPECT_EQ(window.frameGeometry().width(), available.width() / 2);
    }
    EXPECT_EQ(open.size(), 12u);
}

// The walk itself: down and right by one step, back to the top past the bottom (one step
// further right), back to the left edge past the right one (a step further in for each lap);
// a new area starts at its corner.
TEST(WindowPlacement, TheCascadeWalksInsideTheArea) {
    windows::Cascade cascade(30);
    const QRect area(10, 20, 1000, 700);
    const QSize frame(800, 600);
    EXPECT_EQ(cascade.next(area, frame), QPoint(10, 20));
    EXPECT_EQ(cascade.next(area, frame), QPoint(40, 50));
    EXPECT_EQ(cascade.next(area, frame), QPoint(70, 80));
    EXPECT_EQ(cascade.next(area, frame), QPoint(100, 110));
    EXPECT_EQ(cascade.next(area, frame), QPoint(130, 20)); // 140 + 600 would pass 720
    for (int i = 0; i < 2; ++i)
        cascade.next(area, frame);
    // 220 + 800 would pass 1010: back to the left edge, one step in for the first lap.
    EXPECT_EQ(cascade.next(area, frame), QPoint(40, 110));
    for (int i = 0; i < 5; ++i)
        cascade.next(area, frame);
    EXPECT_EQ(cascade.next(area, frame), QPoint(70, 50)); // the second lap, two steps in
    // The lap's step that would not fit starts again at the edge itself.
    EXPECT_EQ(cascade.next(area, QSize(990, 300)), QPoint(10, 80));
    // A frame larger than the area stays at its corner.
    EXPECT_EQ(cascade.next(area, QSize(2000, 2000)), QPoint(10, 20));
    EXPECT_EQ(cascade.next(QRect(0, 0, 1600, 1200), frame), QPoint(0, 0));
}

// Where the window manager's frame is known (or kept room for), every frame of the cascade,
// title bar included, stays inside the area, also where the cascade goes back to the top:
// the contents stand below the title bar, never at the frame's corner.
TEST(WindowPlacement, EveryFrameOfTheCascadeStaysInsideTheArea) {
    const QMargins frame(1, 24, 1, 1); // a title bar and thin borders
    // Each model's window once: its preferred and its least size.
    struct Sizes {
        QString model;
        QSize preferred, least;
    };
    QList<Sizes> sizes;
    for (const app::ModelProfile& model : app::modelProfiles()) {
        std::unique_ptr<windows::InstrumentWindow> window(windows::createInstrumentWindow(model));
        sizes << Sizes{QString(model.model), window->sizeHint().expandedTo(window->minimumSizeHint()),
                       window->minimumSize()};
    }
    for (const QRect& area : {QRect(0, 0, 1600, 1200), QRect(0, 0, 1366, 768), QRect(50, 30, 1366, 738)}) {
        SCOPED_TRACE(text(area).toStdString());
        windows::Cascade cascade(30);
        bool wrapped = false;
        int lastTop = -1;
        for (const Sizes& model : std::as_const(sizes)) {
            const QRect inner =
                windows::newWindowGeometry(cascade, area, frame, model.preferred, model.least);
            const QRect outer = inner.marginsAdded(frame);
            EXPECT_TRUE(area.contains(outer))
                << model.model.toStdString() << " " << text(outer).toStdString();
            EXPECT_EQ(inner.topLeft() - outer.topLeft(), QPoint(1, 24));
            wrapped = wrapped || outer.top() < lastTop;
            lastTop = outer.top();
        }
        // Twelve steps do not fit down the smaller screens: the walk went back to the top.
        if (area.height() < 1000) {
            EXPECT_TRUE(wrapped);
        }
    }
}

} // namespace
