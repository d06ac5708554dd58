// How long a settings write the operator makes holds the user-interface thread still: the
// Schedule dialog's OK and a group save, each on a settings database that another program
// holds (its write lock, as a database browser with a change under way; or an exclusive lock),
// beside the same write on a free database. While the database is held the write fails after
// a short wait and a message box names the lock; the box runs its own loop, as a modal box
// does, so the stall is what comes before and after it. Goal: the longest stall stays under
// 100 ms in every case.
//
// Each iteration's time is the longest gap between two turns of the event loop during the
// press; "longest_stall_ms" is the longest of all iterations.
#include "app/groups.h"
#include "app/programstate.h"
#include "app/settingsdb.h"
#include "connections/mainwindow/groupcommands.h"
#include "connections/mainwindow/mainwindow.h"
#include "connections/scheduledialog.h"
#include "platform/db/database.h"
#include "platform/messagebox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace talvex;

namespace {

enum Write { ScheduleOk, GroupSave };
enum Lock { Free, WriteLock, ExclusiveLock };

// The box the operator reads for a moment and answers Cancel; events run on meanwhile.
class ModalBoxes : public platform::MessageBoxes {
public:
    int shown = 0;
    platform::MsgResult show(const platform::MessageRequest&, QWidget*) override {
        ++shown;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        return platform::MsgResult::Cancel;
    }
};

// The longest time between two turns of the event loop since begin().
class Heartbeat {
public:
    Heartbeat() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
        m_clock.start();
    }
    void begin() {
        m_longestNs = 0;
        m_lastNs = m_clock.nsecsElapsed();
        m_timer.start();
    }
    double endSeconds() {
        beat();
        m_timer.stop();
        return double(m_longestNs) / 1e9;
    }

private:
    void beat() {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestNs = std::max(m_longestNs, now - m_lastNs);
        m_lastNs = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};

// Runs `press` from the event loop, as a click comes, and lets the loop turn a little after.
void pressFromTheLoop(const std::function<void()>& press) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        press();
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
    });
    loop.exec();
}

void SettingsWriteStall(benchmark::State& state) {
    const auto write = Write(state.range(0));
    const auto lock = Lock(state.range(1));
    // The lock is told in the box; the log's lines of it would only bury the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("talvex.*=false"));
    app::settingsDb().Close();
    QFile::remove(app::settingsDatabasePath());
    app::CreateSettingsDatabase();
    app::OpenSettingsDatabase();
    ModalBoxes boxes;
    platform::MessageBoxSeam::Override useBoxes(boxes);
    {
        auto window = std::make_unique<connections::MainWindow>();
        window->Schedule().stop();
        for (int i = 0; i < 20; ++i)
            window->addItem(
                app::GroupRow{QStringLiteral("Site %1").arg(i),
                              QStringLiteral("12-09-2026 08:00:%1").arg(i, 2, 10, QLatin1Char('0')), 1, 1,
                              QStringLiteral("5125"), QStringLiteral("Inactive")});
        window->ListView1().setSelectedItem(window->ListView1().item(0));
        const auto openDialog = [&] {
            if (!connections::ScheduleDialog::openDialog())
                connections::runScheduleCommand(*window);
            return connections::ScheduleDialog::openDialog();
        };
        if (write == ScheduleOk)
            openDialog();

        platform::Database other;
        if (lock != Free) {
            other = platform::OpenDatabase(app::settingsDatabasePath());
            other.Execute(lock == WriteLock ? QStringLiteral("BEGIN IMMEDIATE")
                                            : QStringLiteral("BEGIN EXCLUSIVE"));
        }

        Heartbeat heartbeat;
        double longest = 0;
        for (auto _ : state) {
            std::function<void()> press;
            if (write == ScheduleOk) {
                connections::ScheduleDialog* dialog = openDialog();
                dialog->CWNumEdit1(0)->stepBy(1);
                press = [dialog] { dialog->Command1_Click(0); };
            } else {
                press = [&] {
                    connections::saveGroupAs(*window, QStringLiteral("Bench"), QStringLiteral("to keep it"));
                };
            }
            heartbeat.begin();
            pressFromTheLoop(press);
            const double stall = heartbeat.endSeconds();
            state.SetIterationTime(stall);
            longest = std::max(longest, stall);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        state.counters["longest_stall_ms"] = longest * 1000.0;
        state.counters["lock_boxes"] = boxes.shown;
        if (other.isOpen())
            other.Close();
        if (connections::ScheduleDialog* dialog = connections::ScheduleDialog::openDialog())
            delete dialog;
    }
    app::SchedulerPaused = false;
    app::settingsDb().Close();
}

BENCHMARK(SettingsWriteStall)
    ->ArgNames({"write", "lock"})
    ->ArgsProduct({{ScheduleOk, GroupSave}, {Free, WriteLock, ExclusiveLock}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

} // namespace
