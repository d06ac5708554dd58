// Windows that take turns repainting: a call posted while one window repaints is not held
// behind the repaints of the others, and a window's own repaint() is never held back by itself.
#include "platform/repaintturns.h"
#include "support/waituntil.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

using talvex::testing::waitUntil;

class TurnWindow : public QWidget {
public:
    TurnWindow(QString name, QStringList& paints)
        : QWidget(nullptr, Qt::Window), m_name(std::move(name)), m_paints(paints) {
        resize(200, 300);
    }
    std::function<void()> onPaint;

protected:
    bool event(QEvent* event) override {
        return talvex::platform::repaintPutBack(*this, *event) || QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        m_paints << m_name;
        if (onPaint)
            std::exchange(onPaint, nullptr)();
    }

private:
    QString m_name;
    QStringList& m_paints;
};

class RepaintTurns : public ::testing::Test {
protected:
    void SetUp() override {
        first.show();
        second.show();
        ASSERT_TRUE(waitUntil(
            [&] {
                return first.windowHandle() && first.windowHandle()->isExposed() && second.windowHandle() &&
                       second.windowHandle()->isExposed() && paints.contains(u"first") &&
                       paints.contains(u"second");
            },
            30000));
        // Whatever the showing left to paint is painted, and the turn of the last pass that
        // painted is handed on.
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::sendPostedEvents();
        paints.clear();
    }

    QStringList paints;
    TurnWindow first{QStringLiteral("first"), paints};
    TurnWindow second{QStringLiteral("second"), paints};
};

TEST_F(RepaintTurns, ACallPostedDuringOneRepaintRunsBeforeTheNextWindowRepaints) {
    first.onPaint = [this] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this] { paints << QStringLiteral("call"); }, Qt::QueuedConnection);
    };
    first.update();
    second.update();
    ASSERT_TRUE(waitUntil([&] { return paints.size() >= 3; }, 30000));
    EXPECT_EQ(paints.join(u' ').toStdString(), "first call second");
}

TEST_F(RepaintTurns, AWindowsOwnRepaintGoesAheadAndAnotherWindowsWaitsForTheNextPass) {
    first.update();
    QCoreApplication::sendPostedEvents(); // one pass: the first window repaints in it
    ASSERT_EQ(paints.join(u' ').toStdString(), "first");

    first.repaint();
    EXPECT_EQ(paints.join(u' ').toStdString(), "first first");
    second.repaint();
    EXPECT_EQ(paints.join(u' ').toStdString(), "first first");

    ASSERT_TRUE(waitUntil([&] { return paints.size() >= 3; }, 30000));
    EXPECT_EQ(paints.join(u' ').toStdString(), "first first second");
}

} // namespace
