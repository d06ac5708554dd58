/*
 * Carries out Display's steps on the window: the starting caption and status, identification with
 * its PRC file search and choice, the failure and mismatch reports, and reading a PRC file into
 * the register list and grid. identifyByDefault lists the candidate files into List1, passes them
 * to identifyDefault and stores the chosen version, serial and file name in the window state.
 * prepareRegisterViews later reads that choice through readChosenPrcFile and rebuilds List1,
 * List4, the legend and the real-time plots from Grid1. Both identification failures go through
 * failDisplay, which sets DisplayFailed; the real-time poll checks that flag.
 */
#include "windows/framework/identify/display.h"
#include "windows/framework/windowtables.h"

#include "app/models/modelprofile.h"
#include "app/prcfile.h"
#include "app/prcreader.h"
#include "app/programstate.h"
#include "platform/graph/graphlegend.h"
#include "platform/graph/plotgraph.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "platform/skiponerror.h"
#include "protocol/replywords.h"
#include "protocol/vqsondex.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/windowcontext.h"

#include <QComboBox>
#include <QStatusBar>

namespace talvex::windows {

namespace {

// The profile of a window of no model: the texts every window shares.
const WindowProfile& profileOrDefault(const WindowContext& window) {
    // One default-built profile is shared by every window without its own, so callers never test
    // for null.
    static const WindowProfile none;
    return window.profile() ? *window.profile() : none;
}

} // namespace

QString connectionName(const WindowContext& window) {
    return window.ConnectionItem ? window.ConnectionItem->text() : QString();
}

QString connectionModel(const WindowContext& window) {
    // Without a connection item, the window's own model takes its place.
    return window.ConnectionItem ? window.ConnectionItem->subItem(ModelSubItem) : window.model();
}

void setWindowStatus(WindowContext& window, const QString& text) {
    if (QStatusBar* status = window.controls().StatusBar1)
        status->showMessage(text);
}

namespace {

void tellOperator(WindowContext& window, const QString& boxText, const QString& logLine) {
    // Either part may be empty: an empty box text shows no box and an empty log line writes
    // nothing, so a report can carry just one of them.
    if (!boxText.isEmpty())
        platform::messageBox(boxText, platform::MsgButtons::OK, platform::MsgIcon::None,
                             QStringLiteral("TALVEX"), &window.widget());
    if (!logLine.isEmpty())
        window.AddErrorToDownloadLog(logLine);
}

// The identification reply as the contact test, for a window built without a model's
// profile: it has no PRC files to choose from.
Task<bool> identifyBareWindow(WindowContext& window) {
    const sondex::Request identification{sondex::akAKID, {}, {}};
    const QString word = co_await window.requests().request(identification);
    // Any reply other than Ok counts as no contact, and the caption and status stay as they were.
    if (word != sondex::replywords::Ok)
        co_return false;
    window.setCaption(window.connectionCaption() + QStringLiteral("  Version ") +
                      window.results().SoftwareVersion());
    mainWindowLink().setStatusText(QStringLiteral("Connected"));
    co_return true;
}

} // namespace

void showInList1(WindowContext& window, const QStringList& names) {
    if (platform::CheckList* list = window.List1()) {
        list->Clear();
        for (const QString& name : names)
            list->AddItem(name);
    }
}

QStringList listPrcFilesIntoList1(WindowContext& window, const QString& prefix) {
    // The profile's pattern is appended to the prefix, so only files of this model's prefix are
    // found. A window without a profile uses the default profile's pattern.
    const QStringList found = listPrcFiles(prefix + profileOrDefault(window).identity.prcPattern);
    showInList1(window, found);
    return found;
}

void reportMismatch(WindowContext& window) {
    const WindowProfile& profile = profileOrDefault(window);
    MainWindowLink& main = mainWindowLink();
    const bool unattended = main.ScheduledDownload();
    // The main window's flag is neither read nor set unattended.
    const bool flagShown = !unattended && main.firmwareVersionMismatch(profile.model) == -1;
    const MismatchReport report =
        mismatchReport(profile, unattended, flagShown, connectionName(window), connectionModel(window));
    // Storing -1 here is what makes flagShown true for later windows of the same model.
    if (report.setFlag)
        main.setFirmwareVersionMismatch(profile.model, -1);
    tellOperator(window, report.messageBox, report.logLine);
    if (!report.caption.isEmpty())
        window.setCaption(report.caption);
    if (!report.mainStatus.isEmpty())
        main.setStatusText(report.mainStatus);
}

void startDisplay(WindowContext& window) {
    if (!window.profile())
        return;
    const WindowProfile& profile = *window.profile();
    window.state().PrcVersion = initialPrcVersion(profile);
    window.state().InstrumentSerial = initialSerial(profile);
    // The profile's caption only decides whether a caption is set. The text itself is built from
    // the connection's name and model, with the version and serial stored just above.
    if (const std::optional<QString> caption = initialCaption(profile, connectionName(window)))
        window.setCaption(initialCaption(connectionName(window), connectionModel(window),
                                         window.state().PrcVersion, window.state().InstrumentSerial));
    if (const std::optional<QString> status = initialStatus(profile))
        setWindowStatus(window, *status);
}

bool sendsConnectionCommand(const WindowContext& window) {
    // Only a display-only window whose profile needs a line skips the command; a window without a
    // profile always sends it.
    return !(window.DisplayOnly && window.profile() && window.profile()->identity.connectionCommandNeedsLine);
}

Task<bool> identifyByDefault(WindowContext& window) {
    // A window lacking either profile takes the bare path: one identification request and no PRC
    // files.
    if (!window.profile() || !window.traits().profile)
        co_return co_await identifyBareWindow(window);
    const WindowProfile& profile = *window.profile();
    const app::PrcModel& prc = window.traits().profile->prc;
    const QString prefix = prc.prefix.toString();

    const QStringList found = listPrcFilesIntoList1(window, prefix);

    // Captures the window by reference. identifyDefault calls it with the chosen outcome, so the
    // firmware version, any mismatch report and the window status are set before the final state
    // below.
    const std::function<void(const IdentifyOutcome&)> afterChoice = [&window](const IdentifyOutcome& chosen) {
        window.state().FirmwareVersion = chosen.firmwareVersion;
        if (chosen.choice.outcome == PrcChoice::Outcome::Mismatch)
            reportMismatch(window);
        setWindowStatus(window, chosen.windowStatus);
    };
    const IdentifyOutcome outcome =
        co_await identifyDefault(window.requests(), window.results(), profile, found, prefix, afterChoice);
    // Both failures end in failDisplay, so the window state keeps the values startDisplay gave it.
    switch (outcome.result) {
    case IdentifyOutcome::Result::NoValidPrc:
        failDisplay(window, DisplayFailure::NoValidPrc);
        co_return false;
    case IdentifyOutcome::Result::NoContact:
        failDisplay(window, DisplayFailure::NoContact);
        co_return false;
    case IdentifyOutcome::Result::Identified:
        break;
    }
    // The version chosen here is the one this window's reader loads, whatever another
    // window chooses meanwhile.
    WindowState& state = window.state();
    state.InstrumentSerial = outcome.instrumentSerial;
    state.PrcVersion = outcome.prcVersion;
    // An empty name here makes readChosenPrcFile build the file from the version instead.
    state.PrcFileName = outcome.choice.fileName;
    state.FirmwareVersion = outcome.firmwareVersion;
    window.setCaption(identifiedCaption(connectionName(window), connectionModel(window),
                                        state.FirmwareVersion, state.InstrumentSerial));
    mainWindowLink().setStatusText(QStringLiteral("Connected"));
    co_return true;
}

void failDisplay(WindowContext& window, DisplayFailure failure) {
    const FailureReport report =
        failureReport(profileOrDefault(window), failure, mainWindowLink().ScheduledDownload(),
                      connectionName(window), connectionModel(window));
    tellOperator(window, report.messageBox, report.logLine);
    // Unlike tellOperator's parts, the caption and main status are always replaced, even by an
    // empty text.
    window.setCaption(report.caption);
    mainWindowLink().setStatusText(report.mainStatus);
    if (platform::CheckList* list = window.List1())
        list->Clear();
    // Once this is set, pollAllowed returns false, so no real-time tick runs afterwards.
    window.DisplayFailed = true;
}

namespace {

// How the file is named to the reader: by its version (for a reader given a path, its
// path), or by its path whatever the model.
enum class PrcFileRef { VersionOrPath, Path };

app::PrcResult readIntoWindow(WindowContext& window, const QString& file, PrcFileRef ref,
                              HeaderTable& names) {
    const app::ModelProfile* model = window.traits().profile;
    platform::CheckList* list = window.List1();
    platform::RecordGrid* grid = window.Grid1();
    // All three are needed. Without any one of them the reader never runs and `names` is left
    // untouched.
    if (!model || !list || !grid)
        return app::PrcResult::failure(QStringLiteral("This window has no register list"));
    app::CheckListRegisters registers(*list);
    app::RecordGridRegisters registerGrid(*grid);
    app::PrcHeaderTable headers = prcHeaderTable(names);
    const bool dichotomous = window.state().IsDichotomous;
    const app::PrcResult result =
        ref == PrcFileRef::Path
            ? app::ReadModelPrcFileAt(*model, registers, registerGrid, file, headers, dichotomous)
            : app::ReadModelPrcFile(*model, registers, registerGrid, file, headers, dichotomous);
    // Written back whatever the result, so names read before a failure stay in the table.
    storeHeaderTable(headers, names);
    return result;
}

// The reader on the file the identification chose, into PrcHeaders emptied first. A file
// taken from the folder's listing is read under the folder's spelling of its name, which
// may differ in letter case from the prefix; without one, the file of the chosen version
// (a reader given a path gets it built from a version of the version's form only).
app::PrcResult readChosenPrcFile(WindowContext& window, const app::PrcModel& prc) {
    WindowState& state = window.state();
    if (!state.PrcFileName.isEmpty()) {
        state.PrcHeaders.clear();
        return readIntoWindow(window, platform::programFile(state.PrcFileName), PrcFileRef::Path,
                              state.PrcHeaders);
    }
    if (!prc.readsByPath)
        return readPrcIntoWindow(window, state.PrcVersion);
    // A prefix chosen during identification wins over the model's own. Without one, the model's
    // prefix and PrcVersion build the path.
    const QString prefix = state.ChosenPrcPrefix.isEmpty() ? prc.prefix.toString() : state.ChosenPrcPrefix;
    return readPrcIntoWindow(window, app::prcFilePath(prefix, state.PrcVersion, prc.anyLengthBeforePoint));
}

} // namespace

app::PrcResult readPrcIntoWindow(WindowContext& window, const QString& versionOrPath, HeaderTable& names) {
    return readIntoWindow(window, versionOrPath, PrcFileRef::VersionOrPath, names);
}

app::PrcResult readPrcIntoWindow(WindowContext& window, const QString& versionOrPath) {
    // Clearing first means names from an earlier file cannot survive into this one.
    window.state().PrcHeaders.clear();
    return readPrcIntoWindow(window, versionOrPath, window.state().PrcHeaders);
}

void prepareRegisterViews(WindowContext& window, RegisterViewsSource source) {
    const WindowProfile* profile = window.profile();
    const app::ModelProfile* model = window.traits().profile;
    platform::CheckList* list = window.List1();
    platform::RecordGrid* grid = window.Grid1();
    if (!profile || !model || !list || !grid)
        return;
    const WindowControls& c = window.controls();

    // When the identification already read the file, the grid is used as it stands.
    if (source == RegisterViewsSource::ChosenPrcFile && !profile->identity.identificationReadsPrc)
        platform::skipOnError(lcWindows(), "PRC reader", [&] {
            const app::PrcResult result = readChosenPrcFile(window, model->prc);
            // A failed read is only logged, and the views below are rebuilt from whatever the grid
            // holds.
            if (!result)
                qCWarning(lcWindows) << "PRC file:" << result.error;
        });

    // The register list follows the grid: one name per register row, the row hidden until
    // its register is ticked.
    list->Clear();
    // Row 0 is the names row, so grid row r becomes List1 entry r - 1. A zero height hides each
    // register row.
    for (int row = 1; row < grid->Rows(); ++row) {
        list->AddItem(grid->TextMatrix(row, 1));
        grid->setRowHeight(row, 0);
    }

    for (platform::PlotGraph* graph : {c.CWGraph1, c.CWGraph2})
        if (graph)
            graph->setColorTable(app::PlotColors);
    if (c.CWGraph1) {
        // A window built again from a PRC file gets one plot per register, not one more.
        if (c.ListView1)
            c.ListView1->clear();
        // Removing every plot before adding keeps the pairing the real-time graph reads by: plot i
        // + 1 belongs to List1 entry i and List4 entry i.
        c.CWGraph1->removeAllPlots();
        if (c.List4)
            c.List4->Clear();
        for (int i = 0; i < list->ListCount(); ++i) {
            platform::Plot* plot = c.CWGraph1->addPlot();
            // Colours repeat every 14 registers: register 15 (i = 14) takes PlotColors[0] like
            // register 1. This matches the legend swatch index % 14 + 1 used when a plot is shown.
            plot->setColor(app::PlotColors[size_t(i % 14)]);
            // Stays hidden until the real-time poll reads a value for it and adds its legend
            // entry.
            plot->setVisible(false);
            if (c.List4)
                c.List4->AddItem(list->List(i));
        }
    }

    if (c.Combo1 && c.Combo1->count() > 0)
        c.Combo1->setCurrentIndex(0);
    for (platform::RecordGrid* recordGrid : c.G1)
        if (recordGrid)
            recordGrid->setRows(1);
}

} // namespace talvex::windows
