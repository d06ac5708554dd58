#pragma once

// A control on a line to the instrument simulator, for the tests that run against it.
#include "aksim/aksim.h"
#include "protocol/vqsondex.h"
#include "protocoltest.h"
#include "support/simdevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace sondex::testing {

// Registers 12 and 38, one store of five records and the fixed texts of the lists.
inline aksim::Scenario instrument() {
    aksim::Scenario scenario;
    scenario.model = "3350";
    scenario.baud = 0;
    scenario.registers.insert(12, aksim::Register{"Mass concentration", "21.5"});
    scenario.registers.insert(38, aksim::Register{"Averaging time", "1"});
    aksim::RecordStore store;
    store.name = "Storage Data";
    for (int i = 0; i < 5; ++i)
        store.records.append("r" + QByteArray::number(i) + ",1.5,2.5");
    scenario.stores.append(store);
    scenario.texts.insert("akid", "3350 1.040");
    scenario.texts.insert("lcfg", "2");
    scenario.texts.insert("ldat", "31 a,Date,b,Time,c,Mass");
    scenario.texts.insert("ldhd", "Date,Time,Mass");
    scenario.texts.insert("lsav", "8,9,10");
    return scenario;
}

class SimulatedControl : public ::testing::Test {
protected:
    void startSimulator(aksim::Scenario scenario = instrument()) {
        sim = std::make_unique<aksim::Simulator>(std::move(scenario));
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
        device = talvex::testing::linkedDevice(*sim);
    }
    void start(aksim::Scenario scenario = instrument()) {
        startSimulator(std::move(scenario));
        line = sondex::testing::openLine(device);
        ASSERT_TRUE(line->PortOpen()) << line->PortStatus().toStdString();
        control.reset(VQSondex::create({}));
        control->CommControl(line.get());
    }
    void TearDown() override {
        control.reset();
        line.reset();
        sim.reset();
    }
    void fault(int request, aksim::Fault f) { sim->addFault(request, std::move(f)); }

    std::unique_ptr<aksim::Simulator> sim;
    QString device; // the simulator's device, by the test's own name
    std::unique_ptr<talvex::platform::SerialLine> line;
    std::unique_ptr<VQSondex> control;
};

} // namespace sondex::testing
