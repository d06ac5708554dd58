#pragma once

// A model's window on its simulated instrument over a pseudo-terminal.
#include "aksim/aksim.h"
#include "platform/line/serialline.h"
#include "protocol/vqsondex.h"
#include "support/testenv.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/windowfactory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace talvex::testing {

using windows::InstrumentWindow;

// The model's scenario file, unpaced.
inline aksim::Scenario scenarioOf(const QString& model) {
    aksim::Scenario scenario;
    QString error;
    EXPECT_TRUE(aksim::loadScenario(
        QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/scenarios/") + model + ".json", &scenario, &error))
        << error.toStdString();
    scenario.baud = 0;
    return scenario;
}

// A model's window on its simulated instrument, its line open under a name of the test's
// own, so that a new simulator can stand behind the same name after a drop.
struct SimWindow {
    QString device = privateDevicePath();
    aksim::Scenario scenario;
    std::unique_ptr<aksim::Simulator> sim;
    QPointer<InstrumentWindow> window;

    explicit SimWindow(const QString& model, const std::function<void(aksim::Scenario&)>& tweak = {})
        : scenario(scenarioOf(model)) {
        if (tweak)
            tweak(scenario);
        startSimulator();
        window = windows::createInstrumentWindow(model);
        platform::SerialLine* line = window->SaxComm2();
        line->setSettings(QStringLiteral("9600,n,8,1"));
        line->setCommport(device);
        line->setRThreshold(1);
        line->setPortOpen(true);
        EXPECT_TRUE(line->PortOpen());
        window->VQSondex1()->CommControl(line);
        window->show();
        window->SSTab1()->setCurrentIndex(3);
    }
    ~SimWindow() {
        delete window.data();
        sim.reset();
    }
    void startSimulator() {
        sim = std::make_unique<aksim::Simulator>(scenario);
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
        ASSERT_TRUE(sim->linkSlave(device));
    }
    // The command words and key codes the simulator received since request `from`.
    QStringList received(int from) const {
        QStringList texts;
        const QList<aksim::LoggedRequest> requests = sim->requests();
        for (int i = from; i < requests.size(); ++i) {
            QString text = requests[i].command;
            if (text == u"KEYB") {
                // STX, station, command word, blank, two channel characters, blank, the keys, ETX.
                const QByteArray keys = requests[i].bytes.mid(10, requests[i].bytes.size() - 11);
                for (char key : keys)
                    text += u' ' + QString::number(uchar(key));
            }
            texts << text;
        }
        return texts;
    }
    int requestCount() const { return int(sim->requests().size()); }
};

} // namespace talvex::testing
