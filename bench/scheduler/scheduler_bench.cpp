// The scheduler's tick with a full schedule: 101 connections of four time slots each. The
// main window's timer ticks every five seconds on the one user-interface thread, so a tick
// must stay far below that (goal: under 5 ms for the tick that only keeps the list).
//
// And a whole scheduled run as the scheduler tests over the simulator make one: the real
// Connect to a 5120FRM simulated on a pseudo-terminal, its Display, the download of its two
// kinds, the unattended save and the Disconnect. Those tests only bound a run generously (a
// minute) so that a busy machine does not fail them; its real length shows here. The program's
// store book is set over the settings database, as the program sets it; the same night runs
// without it, and with another connection holding the database's write lock all night (a
// database browser left open), beside the night without the lock.
#include "aksim/aksim.h"
#include "app/connectionsettings.h"
#include "app/programstate.h"
#include "app/settingsdb.h"
#include "bench/support/bookrig.h"
#include "connections/connectcommands.h"
#include "connections/instrumentwindows.h"
#include "connections/mainwindow/mainwindow.h"
#include "connections/scheduler.h"
#include "connections/scheduler/shiftedclock.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "platform/toolbar/toolbarhost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace talvex;

namespace {

constexpr int kConnections = 101;

// A Schedule row of every day at `times` (fractions of a day), all stored data saved into
// `folder`; the first two record kinds when `kinds` is set.
void writeScheduleRow(platform::Recordset& rows, const QString& name, const QString& key,
                      const QList<double>& times, const QString& folder, bool kinds = false) {
    rows.AddNew();
    rows.setValue(QStringLiteral("Text"), name);
    rows.setValue(QStringLiteral("Key"), key);
    for (int d = 1; d <= 7; ++d)
        rows.setValue(QStringLiteral("Days%1").arg(d), 1);
    for (int s = 1; s <= times.size(); ++s) {
        rows.setValue(QStringLiteral("Times%1").arg(s), times[s - 1]);
        rows.setValue(QStringLiteral("TimesC%1").arg(s), 1);
    }
    for (int k = 1; kinds && k <= 2; ++k)
        rows.setValue(QStringLiteral("Complete%1").arg(k), 1);
    rows.setValue(QStringLiteral("Storage"), true);
    rows.setValue(QStringLiteral("Drive"), QString(QLatin1String("")));
    rows.setValue(QStringLiteral("Path"), folder);
    rows.Update();
}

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
            // Spread over the day; none is due at 06:00, so no run starts.
            QList<double> times;
            for (int s = 1; s <= 4; ++s)
                times << (8 * 60 + s * 180 + i) / 1440.0;
            writeScheduleRow(rows, name, key, times, QStringLiteral("/data"));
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

// The main window with the real connection commands, and a 5120FRM simulated on a
// pseudo-terminal, scheduled every day at noon for its filter and interval records. The wall
// clock is shifted to the run's day; seconds pass in real time, as in the program.
struct ScheduledInstrument {
    static constexpr const char* kModel = "5120FRM";
    const QString key = QStringLiteral("12-01-2026 09:00:00");
    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxSeam::Override useBoxes{boxes};
    platform::ScriptedDialogs dialogs;
    platform::DialogSeam::Override useDialogs{dialogs};
    talvex::testing::ShiftedClock shifted;
    platform::ClockSeam::Override useShifted{shifted};
    QTemporaryDir links;
    QTemporaryDir folder;
    std::unique_ptr<aksim::Simulator> sim;
    std::unique_ptr<connections::MainWindow> window;
    QString error;

    ScheduledInstrument() {
        const QString prc = QStringLiteral("VQ") + QLatin1String(kModel) + QStringLiteral("1.300");
        QFile::remove(platform::programFile(prc));
        QFile::copy(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc/") + prc, platform::programFile(prc));
        aksim::Scenario scenario;
        if (!aksim::loadScenario(
                QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/scenarios/%1.json").arg(QLatin1String(kModel)),
                &scenario, &error))
            return;
        scenario.baud = 0;
        sim = std::make_unique<aksim::Simulator>(std::move(scenario));
        // The line is opened by a name of its own (a serial port is locked by its name).
        const QString device = QDir(links.path()).filePath(QStringLiteral("line"));
        if (!sim->start(&error) || !sim->linkSlave(device)) {
            error += QStringLiteral(" (the simulator did not start)");
            sim.reset();
            return;
        }
        app::settingsDb().Close();
        QFile::remove(app::settingsDatabasePath());
        app::CreateSettingsDatabase();
        app::OpenSettingsDatabase();
        app::ConnectionSlots().fillDefaults();
        window = std::make_unique<connections::MainWindow>();
        window->Schedule().stop(); // ticked below
        window->setConnectionCommands(
            std::make_unique<connections::ConnectCommands>(connections::makeSchedulingCommands()));
        window->show();
        connections::ListItem item = window->ListView1().add(QStringLiteral("North"), key, 1, 1);
        item.setSubItem(connections::ModelColumn, QString::fromLatin1(kModel));
        item.setSubItem(connections::StatusColumn, QStringLiteral("Inactive"));
        app::ConnectionSettings settings = app::defaultConnectionSettings(QDateTime::currentDateTime());
        settings.Key = key;
        settings.ModemName = device;
        app::SaveConnectionSettings(settings);
        writeScheduleRow(app::settingsDb().ScheduleCursor(), QStringLiteral("North"), key, {0.5},
                         folder.path(), true);
        app::ScheduleChanged = true;
    }
    ~ScheduledInstrument() {
        window.reset();
        app::settingsDb().Close();
    }

    // The ticks around noon of `day`; the run they start, followed to its end. Its seconds
    // from the due tick to the end, or a negative number when it had not ended in ten minutes.
    double runAtNoon(const QDate& day, double* connectSeconds) {
        shifted.setNow(QDateTime(day, QTime(11, 59, 59)));
        connections::SchedulerTick(*window);
        shifted.setNow(QDateTime(day, QTime(12, 0, 3)));
        auto took = std::make_shared<QElapsedTimer>();
        took->start();
        connections::SchedulerTick(*window);
        auto connected = std::make_shared<double>(-1);
        window->whenOpeningEnded(key, [took, connected] { *connected = took->nsecsElapsed() / 1e9; });
        const connections::Scheduler& scheduler = connections::Scheduler::of(*window);
        QTimer wake; // so that the bound is looked at while nothing happens
        wake.start(100);
        while (scheduler.runInProgress() || connections::findOpenWindow(key)) {
            if (took->elapsed() > 600000)
                return -1;
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        *connectSeconds = *connected;
        return took->nsecsElapsed() / 1e9;
    }
};

// The store book of a night: none (the window keeps its own cursors), set over the settings
// database, or set while another connection holds the database's write lock.
enum class NightBook { None, Free, Locked };

// The night with the book and no lock, for the locked night's ratios (NaN until run): the mean
// and the first.
double g_unlockedNightSeconds = std::nan("");
double g_unlockedFirstNightSeconds = std::nan("");

// One scheduled run per iteration, each on the next day: the seconds from the due tick until
// the window has been disconnected, the part of them until Connect had ended (the line, and
// the window's Display with the seconds it lets the line settle), and what the instrument was
// asked. The book and the lock last for every night of the case, as in a program left running:
// only its first night waits for the lock (night1_s), later ones fail to write at once.
void scheduledRun(benchmark::State& state, NightBook kind) {
    ScheduledInstrument instrument;
    if (!instrument.sim) {
        state.SkipWithError(instrument.error.toStdString().c_str());
        return;
    }
    // Over the database the program opened, once it has started.
    std::optional<bench::BookRig> book;
    if (kind != NightBook::None) {
        book.emplace(kind == NightBook::Locked ? bench::BookRig::Locked : bench::BookRig::Free,
                     app::settingsDb().database().path(), bench::BookRig::ExistingFile);
        if (!book->ready()) {
            state.SkipWithError(book->error().toStdString().c_str());
            return;
        }
    }
    QDate day(2026, 12, 9);
    double connect = 0;
    qsizetype requests = 0;
    std::vector<double> nights;
    for (auto _ : state) {
        const qsizetype before = instrument.sim->requests().size();
        double connectSeconds = 0;
        const double seconds = instrument.runAtNoon(day, &connectSeconds);
        if (seconds < 0) {
            state.SkipWithError("the run did not end within ten minutes");
            break;
        }
        state.SetIterationTime(seconds);
        nights.push_back(seconds);
        connect += connectSeconds;
        requests += instrument.sim->requests().size() - before;
        day = day.addDays(1);
    }
    const QStringList files = QDir(instrument.folder.path()).entryList(QDir::Files);
    state.counters["connect_s"] = benchmark::Counter(connect, benchmark::Counter::kAvgIterations);
    state.counters["requests"] = benchmark::Counter(double(requests), benchmark::Counter::kAvgIterations);
    state.counters["files"] = double(files.size());
    if (nights.empty())
        return;
    double mean = 0;
    for (const double seconds : nights)
        mean += seconds / double(nights.size());
    state.counters["night1_s"] = nights.front();
    if (!book)
        return;
    // The rows the book left: in the database, or beside it while it was locked.
    const bench::BookRows rows = book->end();
    state.counters["book_rows"] = rows.kept;
    state.counters["pending_rows"] = rows.refused;
    if ((kind == NightBook::Locked ? rows.refused : rows.kept) < 1)
        state.SkipWithError("the book kept no row: the window did not key its cursors");
    if (kind == NightBook::Free) {
        g_unlockedNightSeconds = mean;
        g_unlockedFirstNightSeconds = nights.front();
    } else if (!std::isnan(g_unlockedNightSeconds)) {
        state.counters["unlocked_s"] = g_unlockedNightSeconds;
        state.counters["locked_over_unlocked"] = mean / g_unlockedNightSeconds;
        state.counters["night1_over_unlocked"] = nights.front() / g_unlockedFirstNightSeconds;
    }
}

// The night as the program runs it, with its store book.
void ScheduledRunOverTheSimulator(benchmark::State& state) {
    scheduledRun(state, NightBook::Free);
}
BENCHMARK(ScheduledRunOverTheSimulator)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

// The same night with the settings database locked by another connection all night; its mean
// over the night above's as locked_over_unlocked, its first night over the first above as
// night1_over_unlocked (run after it).
void ScheduledRunWithTheDatabaseLocked(benchmark::State& state) {
    scheduledRun(state, NightBook::Locked);
}
BENCHMARK(ScheduledRunWithTheDatabaseLocked)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

// The same night without the book, the window keeping its own cursors.
void ScheduledRunWithoutTheBook(benchmark::State& state) {
    scheduledRun(state, NightBook::None);
}
BENCHMARK(ScheduledRunWithoutTheBook)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

} // namespace
