#include "windows/sampler5125/sampler5125hooks.h"

#include "app/models/modelprofile.h"
#include "app/prcfile.h"
#include "app/prcreader.h"
#include "platform/beep.h"
#include "platform/dialogs.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/messagebox.h"
#include "platform/regularfile.h"
#include "platform/text.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/replywords.h"
#include "windows/framework/identify/display.h"
#include "windows/framework/identify/identification.h"
#include "windows/framework/mainwindowlink.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/windowcontext.h"
#include "windows/sampler5125/filterlist.h"
#include "windows/sampler5125/filterpasses.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>

namespace talvex::windows {

namespace {

using namespace sampler5125;

constexpr PostOptions kQuiet{false, false};

// An outcome without a message only beeps (the speciation sampler's read).
void post(WindowContext& window, const FilterOutcome& outcome) {
    if (outcome.message.isEmpty())
        platform::beep();
    else
        window.PostToMessageList(outcome.message, outcome.announced ? PostOptions{} : kQuiet);
}

int filterSystemSize(const WindowContext& window) {
    const platform::Tool* tool = window.ATB1() ? window.ATB1()->tool(QStringLiteral("ID_16/32")) : nullptr;
    return tool && tool->state() != 0 ? 32 : 16;
}

void hideEditors(const WindowControls& c) {
    for (QLineEdit* editor : c.MaskEdBox2)
        if (editor)
            editor->hide();
    if (c.Combo1)
        c.Combo1->hide();
}

// The dialogs propose no name: a filter list is not the last data file.
void saveList(WindowContext& window, platform::RecordGrid& grid, int rows) {
    const QString path =
        platform::DialogSeam::get().saveFileName(&window.widget(), QString(), QString(), QString());
    if (path.isEmpty())
        return;
    QString error;
    if (!platform::safeWriteFile(path, writeFilterListFile(filterGridRows(grid, rows)), &error)) {
        window.PostToMessageList(error + QLatin1Char(' '));
        return;
    }
    window.PostToMessageList(QStringLiteral("Filter list saved "));
}

void loadList(WindowContext& window, platform::RecordGrid& grid) {
    const QString path =
        platform::DialogSeam::get().openFileName(&window.widget(), QString(), QString(), QString());
    if (path.isEmpty())
        return;
    const platform::FileContents file = platform::readRegularFile(path, kFilterListFileCap);
    const FilterListParse parse = file.ok() ? parseFilterListFile(file.bytes) : FilterListParse{};
    if (!parse.accepted) {
        window.PostToMessageList(QStringLiteral("Not a filter list file"));
        return;
    }
    applyFilterList(grid, parse);
    window.PostToMessageList(QStringLiteral("Filter list loaded "));
}

// A sampler's read or send of its list: the grid's rows 1 to `rows` against the instrument.
using FilterTransfer = Task<FilterOutcome> (*)(RequestQueue& queue, platform::RecordGrid& grid, int rows);

// The four actions on either sampler's grid: read and send by the model's own passes, save
// and load through the one file format.
Task<void> runFilterAction(WindowContext& window, int action, int rows, FilterTransfer read,
                           FilterTransfer send) {
    // Display may have failed while the action waited its turn.
    if (window.DisplayFailed)
        co_return;
    platform::RecordGrid& grid = *window.controls().gFilter;
    if (action == 0 || action == 1) {
        const FilterTransfer transfer = action == 0 ? read : send;
        const FilterOutcome outcome = co_await transfer(window.requests(), grid, rows);
        post(window, outcome);
        co_return;
    }
    // The file dialogs run their own event loop: a close meanwhile deletes the window only
    // once they have returned.
    const WindowContext::Busy busy(window);
    if (action == 2)
        saveList(window, grid, rows);
    else if (action == 3)
        loadList(window, grid);
}

// Each action is a job of the window's queue: it waits its turn behind the request in
// flight, and a close ends it at its next request.
void submitFilterAction(WindowContext& window, int action, RequestQueue::Job job) {
    static const QStringList keys{QStringLiteral("filterRetrieve"), QStringLiteral("filterSend"),
                                  QStringLiteral("filterSave"), QStringLiteral("filterLoad")};
    window.requests().submit(keys.value(action, QStringLiteral("filterList")), RequestQueue::JobKind::Command,
                             std::move(job));
}

const QString kInvalidSetting = QStringLiteral("Invalid 5125 Filter Exchange Setting");

void failInvalidSetting(WindowContext& window) {
    MainWindowLink& main = mainWindowLink();
    // Unattended, the failure leaves a trace in the log: a scheduled run would else fail
    // without one.
    if (main.ScheduledDownload())
        window.AddErrorToDownloadLog(kInvalidSetting);
    else
        platform::messageBox(kInvalidSetting, platform::MsgButtons::OK, platform::MsgIcon::None,
                             QStringLiteral("TALVEX"), &window.widget());
    window.setCaption(connectionName(window) + QLatin1Char(' ') + window.model() + QStringLiteral("    ") +
                      kInvalidSetting + QLatin1Char('!'));
    main.setStatusText(kInvalidSetting + QLatin1Char('!'));
    if (platform::CheckList* list = window.List1())
        list->Clear();
}

} // namespace

ExchangeSetting judgeExchangeSetting(const QString& reply, const QString& value) {
    ExchangeSetting setting;
    // Judged only on the register's own reply: another reply leaves the last register's
    // value in place, which says nothing about this setting.
    if (reply != sondex::replywords::Ok)
        return setting;
    bool ok = false;
    const double n = QLocale::c().toDouble(value.trimmed(), &ok);
    if (!ok) {
        setting.dichotomous = false;
        return setting;
    }
    if (n == 0 || n == 1 || n == 2)
        setting.dichotomous = false;
    else if (n == 3)
        setting.dichotomous = true;
    setting.valid = n <= 3;
    return setting;
}

Task<bool> Sampler5125Hooks::checkModelSettings(WindowContext& window) {
    const sondex::Request exchangeRead{sondex::akAREG, 128, {}};
    const QString reply = co_await window.requests().request(exchangeRead);
    const ExchangeSetting setting = judgeExchangeSetting(reply, window.results().PRCValue().toString());
    if (setting.dichotomous)
        window.state().IsDichotomous = *setting.dichotomous;
    if (!setting.valid) {
        failInvalidSetting(window);
        co_return false;
    }
    const WindowState& state = window.state();
    window.setCaption(
        identifiedCaption(connectionName(window),
                          state.IsDichotomous ? QStringLiteral("Model 5125-D") : QStringLiteral("Model 5125"),
                          state.FirmwareVersion, state.InstrumentSerial));
    mainWindowLink().setStatusText(QStringLiteral("Connected"));
    co_return true;
}

Task<void> Sampler5125Hooks::finishModelView(WindowContext& window) {
    // The dichotomous column names came with the register views: the reader is given
    // IsDichotomous, which checkModelSettings set.
    if (platform::RecordGrid* grid = window.controls().gFilter)
        layOutSequentialGrid(*grid);
    co_return;
}

void Sampler5125Hooks::filterListAction(WindowContext& window, int action) {
    if (window.DisplayFailed || !window.controls().gFilter)
        return;
    const int positions = filterSystemSize(window);
    hideEditors(window.controls());
    submitFilterAction(window, action, [&window, action, positions] {
        return runFilterAction(window, action, positions, &readSequentialFilterList,
                               &sendSequentialFilterList);
    });
}

std::optional<int> filterGroup(int groupSize, int channel) {
    switch (groupSize) {
    case 1:
    case 2:
    case 4:
        return (channel + groupSize - 1) / groupSize;
    case 3:
        // Positions A to C of a bank form its group; position D stands alone as group 0.
        return (channel - 1) % 4 == 3 ? 0 : (channel - 1) / 4 + 1;
    default:
        return std::nullopt;
    }
}

Task<void> Sampler5130Hooks::finishModelView(WindowContext& window) {
    RequestQueue& queue = window.requests();
    // Only the channel count shapes the grid here; the mode and group size are read for
    // the instrument's sake and judged again by every action.
    const sondex::Request modeRead{sondex::akAREG, 157, {}};
    co_await queue.request(modeRead);
    const sondex::Request countRead{sondex::akAREG, 228, {}};
    const bool countAnswered = co_await queue.request(countRead) == sondex::replywords::Ok;
    bool numeric = false;
    const double count = QLocale::c().toDouble(window.results().PRCValue().toString().trimmed(), &numeric);
    const sondex::Request groupRead{sondex::akAREG, 213, {}};
    co_await queue.request(groupRead);
    platform::RecordGrid* grid = window.controls().gFilter;
    if (!grid)
        co_return;
    // Four channels for the count 4, and for a count that is no number, which cannot be
    // compared with it; twelve for any other number. A count not read gives the full grid.
    grid->setRows(countAnswered && (!numeric || count == 4) ? 5 : 13);
    grid->setCols(5);
    grid->setFixedRows(1);
    const QStringList headings{QStringLiteral("Chan"), QStringLiteral("Group"), QStringLiteral("Type"),
                               QStringLiteral("Cartridge ID"), QStringLiteral("Flow")};
    for (int c = 0; c < headings.size(); ++c)
        grid->setTextMatrix(0, c, headings.at(c));
}

namespace {

// A layout register's value: none without an "OK" reply; `notANumber` for a value that is
// no number.
Task<std::optional<double>> readLayoutNumber(RequestQueue& queue, int prc, double notANumber) {
    const sondex::Request read{sondex::akAREG, prc, {}};
    if (co_await queue.request(read) != sondex::replywords::Ok)
        co_return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(queue.results().PRCValue().toString().trimmed(), &ok);
    co_return ok ? value : notANumber;
}

// The channel labels, the group numbers and the channel count of one action, from the
// layout registers. A layout value counts only from an "OK" reply: without one the count
// follows the grid's rows and the Group column stays. A value that is no number counts as
// four channels for the mode, groups of one for the group size.
Task<int> startChannelAction(WindowContext& window) {
    RequestQueue& queue = window.requests();
    const std::optional<double> mode = co_await readLayoutNumber(queue, 157, 0);
    co_await readLayoutNumber(queue, 228, 0);
    const std::optional<double> groupSize = co_await readLayoutNumber(queue, 213, 1);
    platform::RecordGrid& grid = *window.controls().gFilter;
    const int channels = mode ? (*mode == 0 ? 4 : 12) : (grid.Rows() <= 5 ? 4 : 12);
    for (int i = 1; i <= channels && i < grid.Rows(); ++i) {
        grid.setTextMatrix(i, 0, QString::number((i - 1) / 4 + 1) + QChar(u'A' + (i - 1) % 4));
        if (groupSize)
            if (const std::optional<int> group = filterGroup(int(*groupSize), i))
                grid.setTextMatrix(i, 1, QString::number(*group));
    }
    co_return channels;
}

// Every action of the speciation sampler starts with its layout reads, a save and a load too.
Task<void> runChannelAction(WindowContext& window, int action) {
    if (window.DisplayFailed)
        co_return;
    const int channels = co_await startChannelAction(window);
    hideEditors(window.controls());
    co_await runFilterAction(window, action, channels, &readChannelList, &sendChannelList);
}

} // namespace

void Sampler5130Hooks::filterListAction(WindowContext& window, int action) {
    if (window.DisplayFailed || !window.controls().gFilter)
        return;
    submitFilterAction(window, action, [&window, action] { return runChannelAction(window, action); });
}

void registerSampler5125Hooks() {
    setModelHooks(app::ModelId::Model5125, std::make_shared<Sampler5125Hooks>());
    setModelHooks(app::ModelId::Model5130, std::make_shared<Sampler5130Hooks>());
}

} // namespace talvex::windows
