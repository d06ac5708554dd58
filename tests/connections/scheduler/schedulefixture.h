#pragma once

// The set-up shared by the tests of the schedule dialog and the scheduler: a fresh settings
// database, a main window whose schedule command and timer tick reach the real dialog and
// scheduler, scripted message boxes and dialogs, and a fake wall clock.
#include "app/programstate.h"
#include "app/settingsdb.h"
#include "connections/mainwindow/connectioncommands.h"
#include "connections/mainwindow/mainwindow.h"
#include "connections/scheduledialog.h"
#include "connections/scheduledwindow.h"
#include "connections/scheduler.h"
#include "connections/scheduler/shiftedclock.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/messagebox.h"
#include "platform/toolbar/toolbarhost.h"
#include "platform/waiter.h"
#include "support/taskrun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable texts in the tests' failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    for (const QString& text : texts)
        *out << "\n  \"" << text.toStdString() << '"';
    *out << " }";
}

namespace talvex::testing {

// One Schedule row as the tests write it; every column a bound value.
struct ScheduleRow {
    QString text;
    QString key;
    std::array<int, 7> days{};
    std::array<double, 4> times{};
    std::array<int, 4> timesC{};
    std::array<int, 6> complete{};
    bool storage = true;
    QString path;
};

inline void writeScheduleRow(const ScheduleRow& row) {
    platform::Recordset& cursor = app::settingsDb().ScheduleCursor();
    cursor.AddNew();
    cursor.setValue("Text", row.text);
    cursor.setValue("Key", row.key);
    for (int i = 0; i < 7; ++i)
        cursor.setValue(QStringLiteral("Days%1").arg(i + 1), row.days[size_t(i)]);
    for (int i = 0; i < 4; ++i) {
        cursor.setValue(QStringLiteral("Times%1").arg(i + 1), row.times[size_t(i)]);
        cursor.setValue(QStringLiteral("TimesC%1").arg(i + 1), row.timesC[size_t(i)]);
    }
    for (int i = 0; i < 6; ++i)
        cursor.setValue(QStringLiteral("Complete%1").arg(i + 1), row.complete[size_t(i)]);
    cursor.setValue("Storage", row.storage);
    cursor.setValue("Drive", QString(""));
    cursor.setValue("Path", row.path);
    cursor.Update();
}

// The fraction of a day of a time of day.
inline double dayFraction(int hours, int minutes, int seconds = 0) {
    return (hours * 3600 + minutes * 60 + seconds) / 86400.0;
}

// Connection commands whose schedule command and tick are the real ones; Connect and
// Disconnect are the test's to script. A Connect ends within its press, or, while
// `holdOpenings` is set, only once endOpenings() is called (a Connect that goes on, as a
// real one awaits its line and its window's Display).
struct SchedulingCommands : connections::ConnectionCommands {
    QStringList calls; // "connect <key>", "disconnect <key>"
    std::function<void(connections::MainWindow&)> onConnect;
    std::function<void(connections::MainWindow&)> onDisconnect;
    bool holdOpenings = false;
    QList<std::function<void()>> openingWaiters;
    void whenOpeningEnded(const QString& key, std::function<void()> done) override {
        if (holdOpenings)
            openingWaiters << std::move(done);
        else
            ConnectionCommands::whenOpeningEnded(key, std::move(done));
    }
    void endOpenings() {
        holdOpenings = false;
        for (std::function<void()>& done : std::exchange(openingWaiters, {}))
            done();
    }
    void newConnection(connections::MainWindow&) override {}
    void editConnection(connections::MainWindow&) override {}
    void deleteConnection(connections::MainWindow&) override {}
    void properties(connections::MainWindow&) override {}
    void connect(connections::MainWindow& window) override {
        calls << "connect " + window.ListView1().selectedItem().key();
        if (onConnect)
            onConnect(window);
    }
    void display(connections::MainWindow&) override {}
    void disconnect(connections::MainWindow& window) override {
        calls << "disconnect " + window.ListView1().selectedItem().key();
        if (onDisconnect)
            onDisconnect(window);
    }
    void schedule(connections::MainWindow& window) override { connections::runScheduleCommand(window); }
    void schedulerTick(connections::MainWindow& window) override { connections::SchedulerTick(window); }
};

class ScheduleTest : public ::testing::Test {
protected:
    // Runs events until `done` holds or maxMs of real time have passed.
    static bool waitUntil(const std::function<bool()>& done, int maxMs) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < maxMs)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    void SetUp() override {
        app::settingsDb().Close();
        QFile::remove(app::settingsDatabasePath());
        app::CreateSettingsDatabase();
        app::OpenSettingsDatabase();
        app::ScheduleChanged = false;
        app::SchedulerPaused = false;
        app::ScheduledDownload = false;
        app::ScheduledSaveFolder.clear();
        window = std::make_unique<connections::MainWindow>();
        window->Schedule().stop(); // the tests tick by hand, on the fake clock
        auto owned = std::make_unique<SchedulingCommands>();
        commands = owned.get();
        window->setConnectionCommands(std::move(owned));
    }
    void TearDown() override {
        if (connections::ScheduleDialog* dialog = connections::ScheduleDialog::openDialog())
            delete dialog;
        window.reset();
        connections::setScheduledWindowFinder(nullptr);
    }

    connections::ListItem addConnection(const QString& name, const QString& key, const QString& model,
                                        const QString& status = QStringLiteral("Inactive")) {
        connections::ListItem item = window->ListView1().add(name, key, 1, 1);
        item.setSubItem(connections::ModelColumn, model);
        item.setSubItem(connections::StatusColumn, status);
        return item;
    }
    void select(const QString& key) {
        window->ListView1().setSelectedItem(window->ListView1().findItem(key));
    }
    platform::Tool& tool(const char* id) {
        return window->SSActiveToolBars1().tools(QString::fromLatin1(id));
    }
    // A press of the operator, and the end of the Connect or Display only it started on the
    // selected connection (its window's Display has ended, or its line failed).
    void press(const char* id) {
        const connections::ConnectionListView& list = window->ListView1();
        const QString key = list.count() > 0 ? list.selectedItem().key() : QString();
        tool(id).setState(0);
        tool(id).setState(1);
        EXPECT_TRUE(openingEnded(key));
    }
    // Whether the Connect or Display only of `key` under way had ended within maxMs.
    bool openingEnded(const QString& key, int maxMs = 30000) {
        auto ended = std::make_shared<bool>(false);
        window->whenOpeningEnded(key, [ended] { *ended = true; });
        return waitUntil([&] { return *ended; }, maxMs);
    }
    // A tick of the scheduler's timer; a run it starts is followed to its end, the fake clock
    // moving by the looks the run takes at it (a tick inside a run only lists).
    void tick() {
        connections::SchedulerTick(*window);
        if (m_ticking)
            return;
        m_ticking = true;
        finishRun();
        m_ticking = false;
    }
    // Whether the run in progress ended within maxMs of real time.
    bool finishRun(int maxMs = 30000) {
        return waitUntil(
            [&] {
                if (!scheduler().runInProgress())
                    return true;
                clock.advanceMs(100);
                return false;
            },
            maxMs);
    }
    connections::Scheduler& scheduler() { return connections::Scheduler::of(*window); }
    QStringList pending() {
        QStringList texts;
        platform::Tool& list = tool("ID_SchedList");
        for (int i = 0; i < list.listCount(); ++i)
            texts << list.listItem(i) + " | " + list.itemData(i).toString();
        return texts;
    }
    void setNow(const QDate& date, const QTime& time) { clock.setNow(QDateTime(date, time)); }

    platform::FakeClock clock;
    platform::ClockSeam::Override useClock{clock};
    platform::FakeClockWaiter waiter{clock};
    platform::WaiterSeam::Override useWaiter{waiter};
    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxSeam::Override useBoxes{boxes};
    platform::ScriptedDialogs dialogs;
    platform::DialogSeam::Override useDialogs{dialogs};
    std::unique_ptr<connections::MainWindow> window;
    SchedulingCommands* commands = nullptr;

private:
    bool m_ticking = false;
};

} // namespace talvex::testing
