#pragma once

// An instrument simulated on a pseudo-terminal, its stores holding the records given, and the
// protocol control on the line to it.
#include "aksim/aksim.h"
#include "platform/line/serialline.h"
#include "protocol/vqsondex.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace talvex::testing {

struct SimulatedLine {
    aksim::Scenario scenario;
    std::unique_ptr<aksim::Simulator> sim;
    std::unique_ptr<platform::SerialLine> line;
    std::unique_ptr<sondex::VQSondex> control;

    // Fails the test fatally when the simulator or the line does not start.
    void start(const QString& model, const QList<QList<QByteArray>>& stores,
               const std::function<void(aksim::Scenario&)>& vary = {}) {
        ASSERT_TRUE(aksim::loadScenario(
            QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/scenarios/%1.json").arg(model), &scenario));
        scenario.baud = 0;
        for (int i = 0; i < stores.size(); ++i) {
            scenario.stores[i].records = stores[i];
            scenario.stores[i].pointer = 0;
        }
        if (vary)
            vary(scenario);
        sim = std::make_unique<aksim::Simulator>(scenario);
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
        line = std::make_unique<platform::SerialLine>();
        line->setSettings(QStringLiteral("9600,n,8,1"));
        line->setCommport(sim->slaveDevice());
        line->setRThreshold(1);
        line->setPortOpen(true);
        ASSERT_TRUE(line->PortOpen());
        control.reset(sondex::VQSondex::create({}));
        control->CommControl(line.get());
    }
    // The control first, then its line, then the instrument.
    void stop() {
        control.reset();
        line.reset();
        sim.reset();
    }
};

} // namespace talvex::testing
