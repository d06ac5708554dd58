#pragma once

// The simulator set-up shared by the end-to-end tests of the line.
#include "aksim/aksim.h"
#include "cleanconfig.h"
#include "platform/line/serialline.h"
#include "platform/text.h"
#include "ptypair.h"
#include "support/simdevice.h"

#include <gtest/gtest.h>
#include <memory>

namespace talvex::testing {

using namespace talvex::platform;

// The request for register 12 of station 4 on channel K0, as the protocol frames it.
inline const QByteArray kRequest12 = QByteArray::fromHex("02344152454720"
                                                         "4B30"
                                                         "203132"
                                                         "03");
inline const QByteArray kReply12 = QByteArray("\x02"
                                              "4AREG 0 12 21.5\x03\r\n");

inline aksim::Scenario instrument() {
    aksim::Scenario scenario;
    scenario.model = "3350";
    scenario.baud = 0;
    scenario.registers.insert(12, aksim::Register{"Mass concentration", "21.5"});
    return scenario;
}

inline aksim::Scenario modemInstrument() {
    aksim::Scenario scenario = instrument();
    scenario.modem.enabled = true;
    scenario.modem.dialDelayMs = 50;
    scenario.modem.dialResults.insert("5550001", "BUSY");
    scenario.modem.dialResults.insert("5550002", "NO CARRIER");
    scenario.modem.dialResults.insert("5550003", "NO DIALTONE");
    scenario.modem.dialResults.insert("5550004", "ERROR");
    return scenario;
}

class SimulatedLine : public CleanLineConfig {
protected:
    // Starts the simulator; the modem entry "Sim modem" points at it.
    void start(aksim::Scenario scenario) {
        sim = std::make_unique<aksim::Simulator>(std::move(scenario));
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
        simDevice = linkedDevice(*sim);
        setModemEntries({{"Sim modem", simDevice, "AT&F"}});
    }

    void configure(SerialLine& line, const QString& device, const QString& phone = QString()) {
        line.setSettings("9600,n,8,1");
        line.setCommport(device);
        line.setPhoneNumber(phone);
        line.setHandShaking(0);
        line.setSThreshold(0);
        line.setRThreshold(1);
        line.setDialTimeOut(60000);
    }

    // Sends the register-12 request and collects the reply through the data event.
    QByteArray askRegister12(SerialLine& line) {
        QByteArray got;
        auto connection =
            QObject::connect(&line, &SerialLine::dataReceived, [&] { got += toAnsi(line.input()); });
        line.setSendTimeOut(30);
        line.output(fromAnsi(kRequest12));
        waitUntil([&] { return got.endsWith("\r\n"); }, 30000);
        QObject::disconnect(connection);
        return got;
    }

    std::unique_ptr<aksim::Simulator> sim;
    QString simDevice; // the simulator's device, by the test's own name
};

} // namespace talvex::testing
