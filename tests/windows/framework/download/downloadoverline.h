#pragma once

// The download engine through the protocol control to the simulator on a pseudo-terminal.
#include "windows/framework/download/downloadengine.h"

#include "aksim/aksim.h"
#include "platform/line/serialline.h"
#include "protocol/vqsondex.h"
#include "recordinghost.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/profile/windowprofile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace talvex::testing {

using namespace talvex::windows;

inline QList<QStringList> rowsOf(const QList<QByteArray>& records) {
    QList<QStringList> rows;
    for (const QByteArray& record : records)
        rows << QString::fromLatin1(record).split(QLatin1Char(','));
    return rows;
}

class DownloadOverLine : public ::testing::Test {
protected:
    void start(const char* model, const QList<QList<QByteArray>>& stores,
               const std::function<void(aksim::Scenario&)>& vary = {}) {
        ASSERT_TRUE(aksim::loadScenario(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/scenarios/%1.json")
                                            .arg(QString::fromLatin1(model)),
                                        &scenario));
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
        link = std::make_unique<SondexLink>(*control);
        profile = windowProfile(QString::fromLatin1(model));
        ASSERT_NE(profile, nullptr);
    }

    DownloadRun download(bool fromStart = true) {
        DownloadHost host = window.host();
        return RunDownload(*profile, *link, host, fromStart);
    }

    QStringList commandWords() const {
        QStringList words;
        for (const aksim::LoggedRequest& request : sim->requests())
            words << request.command;
        return words;
    }

    void TearDown() override {
        link.reset();
        control.reset();
        line.reset();
        sim.reset();
    }

    aksim::Scenario scenario;
    std::unique_ptr<aksim::Simulator> sim;
    std::unique_ptr<platform::SerialLine> line;
    std::unique_ptr<sondex::VQSondex> control;
    std::unique_ptr<SondexLink> link;
    const WindowProfile* profile = nullptr;
    RecordingHost window;
};

} // namespace talvex::testing
