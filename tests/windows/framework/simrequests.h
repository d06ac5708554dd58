#pragma once

// The model's simulator scenario served on a pseudo-terminal, and what the simulator
// received, for the framework's tests on the wire.
#include "aksim/aksim.h"
#include "platform/line/serialline.h"
#include "protocol/protocoltest.h"
#include "protocol/vqsondex.h"
#include "support/modelsimulator.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace talvex::testing {

// A protocol control bound to a line on the model's simulator.
struct ControlOnSimulator {
    std::unique_ptr<aksim::Simulator> sim;
    std::unique_ptr<platform::SerialLine> line;
    std::unique_ptr<sondex::VQSondex> control;

    // Empty when started, else what failed; `vary` changes the scenario first.
    QString start(const QString& model, const std::function<void(aksim::Scenario&)>& vary = {}) {
        stop();
        QString error;
        sim = startModelSimulator(model, &error, vary);
        if (!sim)
            return error;
        line = sondex::testing::openLine(sim->slaveDevice());
        if (!line->PortOpen())
            return QStringLiteral("the line did not open");
        control.reset(sondex::VQSondex::create({}));
        control->CommControl(line.get());
        return QString();
    }
    void stop() {
        control.reset();
        line.reset();
        sim.reset();
    }
};

// The requests the simulator received: command word and arguments ("EREG 31 0").
inline QStringList receivedRequests(const aksim::Simulator& sim) {
    QStringList texts;
    for (const aksim::LoggedRequest& request : sim.requests()) {
        // STX, station, command word, blank, two channel characters, arguments, ETX.
        const QString arguments =
            QString::fromLatin1(request.bytes.mid(9, request.bytes.size() - 10)).trimmed();
        texts << (arguments.isEmpty() ? request.command : request.command + u' ' + arguments);
    }
    return texts;
}

} // namespace talvex::testing
