// The scheduler's tick with a full schedule: 101 connections of four time slots each. The
// main window's timer ticks every five seconds on the one user-interface thread, so a tick
// must stay far below that (goal: under 5 ms for the tick that only keeps the list).
#include "app/programstate.h"
#include "app/settingsdb.h"
#include "connections/mainwindow/mainwindow.h"
#include "connections/scheduler.h"
#include "platform/clock.h"
#include "platform/toolbar/toolbarhost.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

using namespace talvex;

namespace {

constexpr int kConnections = 101;

struct FullSchedule {
    FullSchedule() {
        clock.setNow(QDateTime(QDate(2026, 12, 9), QTime(6, 0)));
        app::settingsDb().Close();
        app::CreateSettingsDatabase();
        app::OpenSettingsDatabase();
        window = std::make_unique<connections::MainWindow>();
        window->Schedule().stop();
        platform::Recordset& rows = app::settingsDb().ScheduleCursor();
        for (int i = 0; i < kConnections; ++i) {
            const QString key = QStringLiteral("12-01-2026 09:%1:%2")
                                    .arg(i / 60, 2, 10, QChar('0'))
                                    .arg(i % 60, 2, 10, QChar('0'));
            const QString name = QStringLiteral("Station %1").arg(i);
            connections::ListItem item = window->ListView1().add(name, key, 1, 1);
            item.setSubItem(connections::ModelColumn, QStringLiteral("5125"));
            item.setSubItem(connections::StatusColumn, QStringLiteral("Inactive"));
            rows.AddNew();
            rows.setValue(QStringLiteral("Text"), name);
            rows.setValue(QStringLiteral("Key"), key);
            for (int d = 1; d <= 7; ++d)
                rows.setValue(QStringLiteral("Days%1").arg(d), 1);
            for (int s = 1; s <= 4; ++s) {
                // Spread over the day; none is due at 06:00, so no run starts.
                rows.setValue(QStringLiteral("Times%1").arg(s), (8 * 60 + s * 180 + i) / 1440.0);
                rows.setValue(QStringLiteral("TimesC%1").arg(s), 1);
            }
            rows.setValue(QStringLiteral("Storage"), true);
            rows.setValue(QStringLiteral("Drive"), QString(QLatin1String("")));
            rows.setValue(QStringLiteral("Path"), QStringLiteral("/data"));
            rows.Update();
        }
        app::ScheduleChanged = true;
        connections::SchedulerTick(*window);
    }
    ~FullSchedule() {
        window.reset();
        app::settingsDb().Close();
    }
    int pending() const {
        return window->SSActiveToolBars1().tools(QStringLiteral("ID_SchedList")).listCount();
    }

    platform::FakeClock clock;
    platform::ClockSeam::Override useClock{clock};
    std::unique_ptr<connections::MainWindow> window;
};

// The tick of every five seconds: the list is kept, nothing changes.
void BM_TickKeepingTheList(benchmark::State& state) {
    FullSchedule schedule;
    for (auto _ : state)
        connections::SchedulerTick(*schedule.window);
    state.counters["pending"] = schedule.pending();
}
BENCHMARK(BM_TickKeepingTheList)->Unit(benchmark::kMillisecond);

// The tick after a change: the entries are read again and the whole list is made anew.
void BM_TickRebuilding(benchmark::State& state) {
    FullSchedule schedule;
    for (auto _ : state) {
        app::ScheduleChanged = true;
        connections::SchedulerTick(*schedule.window);
    }
    state.counters["pending"] = schedule.pending();
}
BENCHMARK(BM_TickRebuilding)->Unit(benchmark::kMillisecond);

} // namespace
