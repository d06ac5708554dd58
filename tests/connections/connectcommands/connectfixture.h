#pragma once

#include "aksim/aksim.h"
#include "app/connectionsettings.h"
#include "app/modelchoicedialog.h"
#include "app/programstate.h"
#include "app/settingsdb.h"
#include "connections/connectcommands.h"
#include "connections/connectionpropertiesdialog.h"
#include "connections/instrumentwindows.h"
#include "connections/mainwindow/mainwindow.h"
#include "platform/clock.h"
#include "platform/messagebox.h"
#include "platform/toolbar/toolbarhost.h"
#include "platform/waiter.h"
#include "support/identifiable.h"
#include "support/simdevice.h"
#include "support/taskrun.h"
#include "windows/framework/instrumentwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace talvex::testing {

using connections::ListItem;

// Answers the next modal dialog of type D that opens with `act`, from the event loop that
// the dialog's exec() runs.
template <typename D> void onNextModal(std::function<void(D&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

// An instrument on a pseudo-terminal at station 4, channel "K0": the model answers AKID and
// its firmware and serial registers, and the program folder holds its PRC file.
inline aksim::Scenario instrumentScenario(const QString& model) {
    aksim::Scenario s;
    s.model = model;
    s.baud = 0;
    s.texts[QStringLiteral("akid")] = model.toLatin1() + " 2.001";
    makeIdentifiable(s);
    return s;
}

// The main window with the connection commands, a fresh settings database, the slots at
// their defaults and scripted message boxes.
class ConnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::settingsDb().Close();
        QFile::remove(app::settingsDatabasePath());
        app::CreateSettingsDatabase();
        app::OpenSettingsDatabase();
        ASSERT_TRUE(app::settingsDb().isOpen());
        app::ConnectionSlots().fillDefaults();
        app::GroupChanged = false;
        app::ScheduleChanged = false;
        app::SelectedModel = QStringLiteral("5125");
        window = std::make_unique<connections::MainWindow>();
        window->setConnectionCommands(std::make_unique<connections::ConnectCommands>());
        window->show();
    }
    void TearDown() override {
        // The instrument windows belong to the main window and go with it.
        window.reset();
        QApplication::processEvents();
    }

    // Presses a main-window tool and follows what it started on the selected connection
    // (Connect, Display only) to its end; a fake clock in force moves by the looks the command
    // takes at it.
    void press(const char* id) {
        const QString key = list().count() > 0 ? list().selectedItem().key() : QString();
        window->SSActiveToolBars1().tools(QString::fromLatin1(id)).setState(1);
        auto ended = std::make_shared<bool>(false);
        window->whenOpeningEnded(key, [ended] { *ended = true; });
        // Told at the next turn when nothing goes on: the clock stays where it is then.
        QApplication::processEvents();
        waitUntil(
            [&] {
                if (*ended)
                    return true;
                if (auto* fake = dynamic_cast<platform::FakeClock*>(&platform::currentClock()))
                    fake->advanceMs(100);
                return false;
            },
            30000);
    }
    connections::ConnectionListView& list() { return window->ListView1(); }

    // A connection in the list with its settings row pointing at `device`.
    ListItem addConnection(const QString& name, const QString& key, const QString& model,
                           const QString& device,
                           const std::function<void(app::ConnectionSettings&)>& adjust = {}) {
        ListItem item = list().add(name, key, 1, 1);
        item.setSubItem(connections::ModelColumn, model);
        item.setSubItem(connections::StatusColumn, QStringLiteral("Inactive"));
        app::ConnectionSettings s = app::defaultConnectionSettings(QDateTime::currentDateTime());
        s.Key = key;
        s.ModemName = device;
        if (adjust)
            adjust(s);
        app::SaveConnectionSettings(s);
        return item;
    }
    void select(const ListItem& item) { list().setSelectedItem(item); }
    windows::InstrumentWindow* windowOf(const QString& key) {
        return qobject_cast<windows::InstrumentWindow*>(connections::findOpenWindow(key));
    }
    static bool slotTaken(int slot) { return app::ConnectionSlots()[slot].Active; }

    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxSeam::Override useBoxes{boxes};
    std::unique_ptr<connections::MainWindow> window;
};

// A simulated instrument serving on a fresh pseudo-terminal for the length of a test.
struct SimulatedInstrument {
    aksim::Simulator sim;
    explicit SimulatedInstrument(const aksim::Scenario& scenario) : sim(scenario) {
        QString error;
        EXPECT_TRUE(sim.start(&error)) << error.toStdString();
        m_device = linkedDevice(sim);
    }
    explicit SimulatedInstrument(const QString& model) : SimulatedInstrument(instrumentScenario(model)) {}
    QString device() const { return m_device; }

private:
    QString m_device; // by the test's own name
};

} // namespace talvex::testing
