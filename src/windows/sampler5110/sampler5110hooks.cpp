#include "windows/sampler5110/sampler5110hooks.h"

#include "app/models/modelprofile.h"
#include "app/prcreader.h"
#include "platform/grid/checklist.h"
#include "platform/skiponerror.h"
#include "protocol/replywords.h"
#include "protocol/vqsondex.h"
#include "windows/framework/identify/display.h"
#include "windows/framework/identify/prcchoice.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/mainwindowlink.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/windowcontext.h"

#include <memory>

namespace talvex::windows {

namespace {

const QString kAskedVersion = QStringLiteral("??????");

// One PRC version read into the register list and grid, its column names into `table`.
// A failed read (its file missing) is passed over and leaves the table empty.
void readPrcVersion(WindowContext& window, const QString& version, HeaderTable& table) {
    table.clear();
    platform::skipOnError(lcWindows(), "PRC reader", [&] {
        const app::PrcResult result = readPrcIntoWindow(window, version, table);
        if (!result)
            qCInfo(lcWindows) << "PRC file" << version << "passed over:" << result.error;
    });
}

} // namespace

Task<LocationOutcome> identifyByLocation(RequestQueue& queue, const InstrumentLink& results,
                                         const QStringList& found) {
    LocationOutcome outcome;
    if (found.isEmpty()) {
        outcome.result = LocationOutcome::Result::NoValidPrc;
        co_return outcome;
    }
    const sondex::Request locationRead{sondex::akAREG, k5110LocationRegister, {}};
    const QString reply = co_await queue.request(locationRead);
    // The value is kept whatever the reply: only the reply word tells contact.
    outcome.location = results.PRCValue().toString();
    outcome.prcVersion = kAskedVersion;
    outcome.result = reply == sondex::replywords::Ok ? LocationOutcome::Result::Identified
                                                     : LocationOutcome::Result::NoContact;
    co_return outcome;
}

QString locationCaption(const QString& connectionName, const QString& location) {
    return connectionName + QStringLiteral("  Instrument Location ") + location;
}

Task<Identification> Sampler5110Hooks::identifyInstrument(WindowContext& window) {
    const WindowProfile* profile = window.profile();
    const app::ModelProfile* model = window.traits().profile;
    if (!profile || !model)
        co_return co_await ModelHooks::identifyInstrument(window);
    WindowState& state = window.state();
    // Set only once the instrument has been asked.
    state.PrcVersion.clear();

    const QStringList found = listPrcFilesIntoList1(window, model->prc.prefix.toString());
    const LocationOutcome outcome = co_await identifyByLocation(window.requests(), window.results(), found);
    state.PrcVersion = outcome.prcVersion;
    switch (outcome.result) {
    case LocationOutcome::Result::NoValidPrc:
        failDisplay(window, DisplayFailure::NoValidPrc);
        co_return Identification::Failed;
    case LocationOutcome::Result::NoContact:
        failDisplay(window, DisplayFailure::NoContact);
        co_return Identification::Failed;
    case LocationOutcome::Result::Identified:
        break;
    }
    window.setCaption(locationCaption(connectionName(window), outcome.location));
    // The location's answer is the contact: the main window's "Attempting to Connect!" must
    // give way as it does for every other instrument.
    mainWindowLink().setStatusText(QStringLiteral("Connected"));

    // Both versions, always: the download picks a table by the width of the records. The
    // register list is the one of the version read last; the register views are built from
    // it (the profile says the identification reads the PRC files).
    readPrcVersion(window, k5110OlderPrcVersion, state.PrcHeaders);
    readPrcVersion(window, k5110PrcVersion, state.PrcHeaders1060);
    state.PrcVersion = k5110PrcVersion;
    co_return Identification::Identified;
}

void registerSampler5110Hooks() {
    setModelHooks(app::ModelId::Model5110, std::make_shared<Sampler5110Hooks>());
}

} // namespace talvex::windows
