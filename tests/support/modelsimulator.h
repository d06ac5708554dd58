#pragma once

// A model's simulator scenario from the sources, served on a pseudo-terminal.
#include "aksim/aksim.h"

#include <QString>

#include <functional>
#include <memory>

namespace talvex::testing {

// The simulator of `model`'s scenario from the sources, unpaced, `vary` applied, started;
// null with `error` set when it could not start.
inline std::unique_ptr<aksim::Simulator>
startModelSimulator(const QString& model, QString* error,
                    const std::function<void(aksim::Scenario&)>& vary = {}) {
    aksim::Scenario scenario;
    if (!aksim::loadScenario(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/scenarios/") + model + ".json",
                             &scenario, error))
        return nullptr;
    scenario.baud = 0;
    if (vary)
        vary(scenario);
    auto sim = std::make_unique<aksim::Simulator>(std::move(scenario));
    if (!sim->start(error))
        return nullptr;
    return sim;
}

} // namespace talvex::testing
