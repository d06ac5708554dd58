/*
 * Downloads records over a simulated line from a test fixture. `start` brings up the simulator,
 * serial line and control through `SimulatedLine`, then stacks a `SondexLink` and a `RequestQueue`
 * on that control. `download` runs the engine against the model's profile, and `commandWords`
 * lists the commands the simulator logged. `start` must come before `download`, and teardown
 * dismantles everything in reverse.
 */
#pragma once

// The download engine through the protocol control to the simulator on a pseudo-terminal.
#include "windows/framework/download/downloadengine.h"

#include "aksim/aksim.h"
#include "gridcells.h"
#include "platform/line/serialline.h"
#include "protocol/vqsondex.h"
#include "recordinghost.h"
#include "simulatedline.h"
#include "support/taskrun.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace talvex::testing {

using namespace talvex::windows;

class DownloadOverLine : public ::testing::Test {
protected:
    void start(const char* model, const QList<QList<QByteArray>>& stores,
               const std::function<void(aksim::Scenario&)>& vary = {}) {
        // The ASSERTs return from `start` on failure, leaving `link`, `queue` or `profile` unset
        // for the test.
        ASSERT_NO_FATAL_FAILURE(instrument.start(QString::fromLatin1(model), stores, vary));
        link = std::make_unique<SondexLink>(*control);
        queue = std::make_unique<RequestQueue>(*link);
        profile = windowProfile(QString::fromLatin1(model));
        ASSERT_NE(profile, nullptr);
    }

    DownloadRun download(bool fromStart = true) {
        DownloadHost host = window.host();
        return finishTask(RunDownload(*profile, *queue, host, fromStart), 120000);
    }

    QStringList commandWords() const {
        QStringList words;
        for (const aksim::LoggedRequest& request : sim->requests())
            words << request.command;
        return words;
    }

    void TearDown() override {
        // `queue` is built on `*link`, and `link` on `*control`, so they go before
        // `instrument.stop()`, in that order.
        queue.reset();
        link.reset();
        instrument.stop();
    }

    SimulatedLine instrument;
    // These references alias the instrument's members; declaring `instrument` first ensures it
    // exists when they bind.
    aksim::Scenario& scenario = instrument.scenario;
    std::unique_ptr<aksim::Simulator>& sim = instrument.sim;
    std::unique_ptr<platform::SerialLine>& line = instrument.line;
    std::unique_ptr<sondex::VQSondex>& control = instrument.control;
    std::unique_ptr<SondexLink> link;
    std::unique_ptr<RequestQueue> queue;
    const WindowProfile* profile = nullptr;
    RecordingHost window;
};

} // namespace talvex::testing
