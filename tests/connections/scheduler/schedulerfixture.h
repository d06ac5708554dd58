#pragma once

// The scheduler's tests: connections with Schedule rows, and Connect and Disconnect scripted
// to open and close a recording instrument window for the selected connection.
#include "connections/scheduler/recordingwindow.h"
#include "connections/scheduler/schedulefixture.h"

#include <QMap>
#include <QPointer>

namespace talvex::testing {

inline const std::array<int, 7> kEveryDay{1, 1, 1, 1, 1, 1, 1};

class SchedulerTest : public ScheduleTest {
protected:
    void SetUp() override {
        ScheduleTest::SetUp();
        commands->onConnect = [this](connections::MainWindow& main) {
            if (!failConnect)
                openWindow(main.ListView1().selectedItem().key());
        };
        commands->onDisconnect = [this](connections::MainWindow& main) {
            connections::ListItem item = main.ListView1().selectedItem();
            delete windows.value(item.key()).data();
            item.setSubItem(connections::StatusColumn, "Inactive");
        };
    }
    void TearDown() override {
        for (const QPointer<RecordingWindow>& open : std::as_const(windows))
            delete open.data();
        ScheduleTest::TearDown();
    }

    // A connection with a schedule of one slot on the given days; the scheduler rebuilds.
    void scheduleConnection(const QString& name, const QString& key, const QString& model, double time,
                            const std::array<int, 7>& days = kEveryDay,
                            const std::array<int, 6>& complete = {}, bool storage = true) {
        addConnection(name, key, model);
        writeScheduleRow(
            ScheduleRow{name, key, days, {time, 0, 0, 0}, {1, 0, 0, 0}, complete, storage, folder});
        app::ScheduleChanged = true;
    }
    // Opens a window for a connection as Connect does: the item becomes "Active".
    RecordingWindow* openWindow(const QString& key) {
        auto* opened = new RecordingWindow(key);
        opened->log = &log;
        windows[key] = opened;
        window->ListView1().findItem(key).setSubItem(connections::StatusColumn, "Active");
        return opened;
    }
    QString status(const QString& key) {
        return window->ListView1().findItem(key).subItem(connections::StatusColumn);
    }

    QString folder = QStringLiteral("/data/scheduled");
    bool failConnect = false;
    QMap<QString, QPointer<RecordingWindow>> windows;
    QStringList log; // the presses of every window, in order
};

} // namespace talvex::testing
