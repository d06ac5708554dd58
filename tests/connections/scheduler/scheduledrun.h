#pragma once

// The main window's scheduler running a real instrument window against the simulator on a
// pseudo-terminal, with the real connection commands and the clock shifted to a chosen time.
#include "aksim/aksim.h"
#include "app/connectionsettings.h"
#include "connections/connectcommands.h"
#include "connections/instrumentwindows.h"
#include "connections/scheduler/schedulefixture.h"
#include "connections/scheduler/shiftedclock.h"
#include "support/simdevice.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace talvex::testing {

class ScheduledRunTest : public ScheduleTest {
protected:
    void SetUp() override {
        ScheduleTest::SetUp();
        app::ConnectionSlots().fillDefaults();
        window->setConnectionCommands(
            std::make_unique<connections::ConnectCommands>(connections::makeSchedulingCommands()));
        window->show();
    }
    void TearDown() override {
        window.reset();
        QApplication::processEvents();
        ScheduleTest::TearDown();
    }

    // Connection "North" of `key` and `model` on `sim`'s line, scheduled every day at noon to
    // download the first kind (and the second, `bothKinds`) from the first record and save
    // into `folder`.
    void scheduleAtNoon(aksim::Simulator& sim, const QString& key, const QString& model,
                        const QString& folder, bool bothKinds = true) {
        addConnection(QStringLiteral("North"), key, model);
        app::ConnectionSettings settings = app::defaultConnectionSettings(QDateTime::currentDateTime());
        settings.Key = key;
        settings.ModemName = linkedDevice(sim);
        app::SaveConnectionSettings(settings);
        // Complete1 and Complete2 (filter and interval records), Storage: from the first record.
        writeScheduleRow(ScheduleRow{"North",
                                     key,
                                     {1, 1, 1, 1, 1, 1, 1},
                                     {0.5, 0, 0, 0},
                                     {1, 0, 0, 0},
                                     {1, bothKinds ? 1 : 0, 0, 0, 0, 0},
                                     true,
                                     folder});
        app::ScheduleChanged = true;
    }
    // The ticks just before and after noon of 9 December 2026.
    void tickAroundNoon() {
        shifted.setNow(QDateTime(QDate(2026, 12, 9), QTime(11, 59, 59)));
        tick();
        shifted.setNow(QDateTime(QDate(2026, 12, 9), QTime(12, 0, 3)));
        tick();
    }
    // The schedule above run by the ticks around noon; whether its window has closed within
    // `maxMs`.
    bool runAtNoon(aksim::Simulator& sim, const QString& key, const QString& model, const QString& folder,
                   int maxMs) {
        scheduleAtNoon(sim, key, model, folder);
        tickAroundNoon();
        return waitUntil([&] { return connections::findOpenWindow(key) == nullptr; }, maxMs);
    }

    ShiftedClock shifted;
    platform::ClockSeam::Override useShifted{shifted};
    platform::WaiterSeam::Override useRealWaiter{platform::Waiter::production()};
};

} // namespace talvex::testing
