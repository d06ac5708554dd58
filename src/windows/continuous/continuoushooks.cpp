#include "windows/continuous/continuoushooks.h"

#include "app/models/modelprofile.h"
#include "app/prcfile.h"
#include "app/prcfilechooser.h"
#include "app/programstate.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/messagebox.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/replywords.h"
#include "windows/framework/identify/display.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/mainwindowlink.h"
#include "windows/framework/modelhooks.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/tooldispatch.h"
#include "windows/framework/windowcontext.h"
#include "windows/framework/windowtables.h"

#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace talvex::windows {

namespace {

// The chosen file's version is the one this window's reader loads, whatever another
// window chooses meanwhile.
void choosePrcFile(WindowContext& window, const QStringList& found, const QString& prefix,
                   const QString& version) {
    const PrcChoice choice = PrcChoiceRule(found, prefix, version);
    window.state().PrcVersion = choice.version;
    window.state().PrcFileName = choice.fileName;
    if (choice.outcome == PrcChoice::Outcome::Mismatch)
        reportMismatch(window);
}

// The serial register (its value only after "OK"), the identified caption with `modelText`
// in the model's place, and the status under which the PRC file is read.
Task<void> finishIdentification(WindowContext& window, const QString& modelText, const QString& version) {
    const sondex::Request serialRead{sondex::akAREG, window.profile()->identity.serialRegister, {}};
    const QString reply = co_await window.requests().request(serialRead);
    WindowState& state = window.state();
    state.InstrumentSerial =
        serialFromRegister(reply, window.results().PRCValue().toString(), state.InstrumentSerial);
    state.FirmwareVersion = version;
    window.setCaption(identifiedCaption(connectionName(window), modelText, version, state.InstrumentSerial));
    mainWindowLink().setStatusText(QStringLiteral("Creating User Interface"));
}

// The identification request; true on "OK".
Task<bool> askIdentification(RequestQueue& queue) {
    const sondex::Request identification{sondex::akAKID, {}, {}};
    const QString word = co_await queue.request(identification);
    co_return word == sondex::replywords::Ok;
}

// The configuration request; its reply is not judged (see configuration()).
Task<void> askConfiguration(RequestQueue& queue) {
    const sondex::Request read{sondex::akLCFG, {}, {}};
    co_await queue.request(read);
}

int configuration(const InstrumentLink& link) {
    // No valid reply leaves the value of a new control: 0.
    return link.InstrumentConfiguration().toInt();
}

const QString kCreateUiTool = QStringLiteral("ID_CREATE_UI_FROM_PRC");

// A window no instrument could be identified for gets the views of a PRC file the
// operator picks, talking to no instrument; its record grids also show their kinds' names.
void buildFromChosenPrcFile(WindowContext& window) {
    const app::PrcChooserResult shown = app::ShowPrcFileChooser(&window.widget());
    if (!shown)
        throw ToolFailure(shown.error);
    if (!shown.chosen)
        throw DialogCancelled();
    const app::PrcResult read = readPrcIntoWindow(window, app::ChosenPrcPath());
    if (!read)
        throw ToolFailure(read.error);
    // A section without lines leaves its grid without columns.
    const app::PrcHeaderTable names = prcHeaderTable(window.state().PrcHeaders);
    for (const RecordKind& kind : window.profile()->kinds) {
        platform::RecordGrid* grid = window.G1(kind.grid);
        if (!grid || kind.prcHeadersRow < 0 || size_t(kind.prcHeadersRow) >= app::PrcSectionCounts.size())
            continue;
        const int columns = std::max(0, int(app::PrcSectionCounts[size_t(kind.prcHeadersRow)]));
        writeHeadings(*grid, {columns, headingRow(names, kind.prcHeadersRow, columns)});
    }
    prepareRegisterViews(window, RegisterViewsSource::ReadAlready);
}

class ContinuousHooks : public ModelHooks {
public:
    Task<void> finishModelView(WindowContext&) override {
        mainWindowLink().setStatusText(QStringLiteral("Connected"));
        co_return;
    }
};

// "Refresh": the whole screen, awaited in its turn on the line. No screen tick falls due while
// it is asked for; a window closed meanwhile starts its timer no more.
Task<void> refreshWholeScreen(WindowContext& window) {
    QTimer* timer = window.Timer2();
    if (timer)
        timer->stop();
    const sondex::Request screen{sondex::akSCRF, {}, {}};
    co_await window.requests().request(screen);
    window.widget().repaint();
    if (timer)
        timer->start();
}

class Hooks6610 final : public ContinuousHooks {
public:
    Task<Identification> identifyInstrument(WindowContext& window) override {
        if (!window.profile() || !window.traits().profile)
            co_return co_await ModelHooks::identifyInstrument(window);
        const QString prefix = window.traits().profile->prc.prefix.toString();
        // Without a file to read there is nothing to ask the instrument.
        const QStringList found = listPrcFilesIntoList1(window, prefix);
        if (found.isEmpty()) {
            failDisplay(window, DisplayFailure::NoValidPrc);
            co_return Identification::Failed;
        }
        RequestQueue& queue = window.requests();
        const InstrumentLink& results = window.results();
        if (!co_await askIdentification(queue)) {
            failDisplay(window, DisplayFailure::NoContact);
            co_return Identification::Failed;
        }
        const QString version = continuousFirmwareVersion(results.SoftwareVersion());
        window.state().OwnPrcName = prefix + version;
        choosePrcFile(window, found, prefix, version);
        // The configuration only marks the status: the file is already chosen.
        co_await askConfiguration(queue);
        setWindowStatus(window,
                        (configuration(results) == 0 ? prefix : prefix + u'?') + window.state().PrcVersion);
        const QString model = connectionModel(window);
        co_await finishIdentification(window, model, version);
        co_return Identification::Identified;
    }

    void refreshScreen(WindowContext& window) override {
        window.requests().submit(QStringLiteral("cmdRefresh"), RequestQueue::JobKind::Command,
                                 [&window] { return refreshWholeScreen(window); });
    }
};

class Hooks6650 final : public ContinuousHooks {
public:
    Task<Identification> identifyInstrument(WindowContext& window) override {
        if (!window.profile() || !window.traits().profile)
            co_return co_await ModelHooks::identifyInstrument(window);
        RequestQueue& queue = window.requests();
        const InstrumentLink& results = window.results();
        if (!co_await askIdentification(queue)) {
            failDisplay(window, DisplayFailure::NoContact);
            co_return Identification::Failed;
        }
        co_await askConfiguration(queue);
        const QString prefix = prefix6650(configuration(results));
        // The view preparation reads the file of the configuration's prefix.
        window.state().ChosenPrcPrefix = prefix;
        const QString version = continuousFirmwareVersion(results.SoftwareVersion());
        window.state().OwnPrcName = prefix + version;
        // Files of the other variant are never considered.
        const QStringList found = listPrcFilesIntoList1(window, prefix);
        if (found.isEmpty()) {
            failDisplay(window, DisplayFailure::NoValidPrc);
            co_return Identification::Failed;
        }
        choosePrcFile(window, found, prefix, version);
        // The window is shown before its serial is read and its views are built.
        window.widget().show();
        setWindowStatus(window, prefix + window.state().PrcVersion);
        co_await finishIdentification(window, prefix, version);
        co_return Identification::Identified;
    }

    bool extraTool(WindowContext& window, platform::Tool& tool) override {
        if (tool.id() != kCreateUiTool)
            return false;
        // An identified window keeps what its instrument's file gave it.
        if (window.DisplayFailed)
            buildFromChosenPrcFile(window);
        return true;
    }
};

} // namespace

QString continuousFirmwareVersion(const QString& softwareVersion) {
    const QString text = softwareVersion.trimmed();
    bool isNumber = false;
    const double value = QLocale::c().toDouble(text, &isNumber);
    if (!isNumber || value >= 0)
        return text;
    return QString::number(std::fabs(value), 'g', 15);
}

QString prefix6650(int configuration) {
    const app::PrcModel& prc = app::modelProfile(app::ModelId::Model6650).prc;
    return (configuration == 0 ? prc.prefix : prc.altPrefix).toString();
}

void registerContinuousHooks() {
    setModelHooks(app::ModelId::Model6610, std::make_shared<Hooks6610>());
    setModelHooks(app::ModelId::Model6650, std::make_shared<Hooks6650>());
}

} // namespace talvex::windows
