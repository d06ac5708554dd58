// Many instrument windows polling their instruments at once, each window on its own simulated
// instrument over its own pseudo-terminal at 9600 baud, as an operator with a desk of
// instruments runs them: windows opened and identified by Display, then a tab selected so
// that the window's own timers poll.
//
//   bench_windows --mode keypad|graphic|graph --windows N --seconds S   one case
//   bench_windows [--seconds S]                                          every case, each in a
//                                                                        fresh child process
//
// Each process first runs one window of the mode alone for a short phase (the single-window
// figures the goals compare with), then opens the other windows and lets all N poll for S
// seconds. For each case one line:
//
//   mode=keypad windows=20 scrf_p50_ms=… scrf_p99_ms=… single_scrf_p50_ms=… areg_p99_ms=…
//   wire_areg_ms=… starved=… ui_p50_ms=… ui_p99_ms=… ui_max_ms=… rss_mb_per_window=…
//
// followed by a line starting with "#" with the goals and further figures. Two more modes
// measure downloads, each ending when its downloads do:
//
//   bench_windows --mode download --records R --others K   one window downloads R records while
//       K windows poll their screens: wire_ratio (its time over the time its bytes need on the
//       line), pollers_scrf_p99_ms and pollers_single_scrf_p50_ms (one poller alone, first)
//   bench_windows --mode downloads --windows N --records R  N windows download at once:
//       wire_ratio_max, the worst of their ratios
// With --late-read L in a download mode, the L-th stored-record read of every downloading
// window is answered half a second after its time-out: the window waits for the quiet line,
// reads the batch again, and the ratio leaves out that wait (settle_ms, from the late read to
// the next request), counting the batch read again as wire time.
// With --book in a download mode the program's store book is set over a settings database in
// the program folder, as the program sets it, and each downloading instrument has a serial
// number of its own, so that every window keeps its cursors in the book; --locked (implies
// --book) has another connection hold the database's write lock for the whole run. The first
// line says book=off|on|locked; the "#" line then gives the rows the book left in the
// database (book_rows) and in the file of refused rows beside it (pending_rows).
// Latencies run from
// the moment a request's frame is written to the moment the request ends, as the protocol
// control reports them. "starved" counts windows without a full screen within three times the
// single-window SCRF p50 of their polling start (graph mode: without an answered register read
// within three times the time one window alone took from its tab to its first reading).
// The ui figures are how long a call posted every 10 ms from another thread waits before the
// user-interface thread runs it. A figure a mode does not measure is "-".
#include "aksim/aksim.h"
#include "bench/support/bookrig.h"
#include "bench/support/windowrig.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/vqsondex.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/windowfactory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace talvex::windows;
using Clock = std::chrono::steady_clock;

constexpr int kMainTabGraph = 2;  // "Real time Graph"
constexpr int kMainTabKeyPad = 3; // "Key Pad"

// The models of each mode, taken in turn. The keypad mix is the models with a text screen on
// a shown Key Pad tab: the 3315, 5110 and 5120HUB hide theirs (their poll never asks for a
// screen), and the graphic screens of the 6610 and 6650, which take about twice as long, have
// a mode of their own, so that one run's latencies compare with its single window's.
const QStringList kKeypadModels = {"3310", "5120FRM", "6630", "5125", "5130", "3350", "5120D"};
const QStringList kGraphicModels = {"6610", "6650"};
const QStringList kGraphModels = {"3310", "5120FRM", "6630", "5125", "6610", "5130",
                                  "3350", "5120D",   "6650", "3315", "5110", "5120HUB"};

struct Options {
    QString mode;
    int windows = 0;
    int seconds = 0;
    int records = 0;     // download modes: records each downloading instrument holds
    int others = 0;      // download mode: windows polling their screens meanwhile
    int lateRead = 0;    // download modes: this stored-record read is answered after its time-out
    bool book = false;   // download modes: the program's store book is set
    bool locked = false; // ... and another connection holds its database's write lock
};

// The records of a downloading instrument's filter store.
QList<QByteArray> downloadRecords(int count) {
    return aksim::generateRecords({count, "\"{date}\",{time},{i:5},{seq:6}", 0, "01/05/2026 00:00:00", 60});
}

double msSince(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Nearest rank; NaN for no values.
double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(p * double(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

QString figure(double value, int decimals = 1) {
    return std::isnan(value) ? QStringLiteral("-") : QString::number(value, 'f', decimals);
}

// The requests of one window as its protocol control reports them.
struct WindowRecord {
    QString model;
    std::unique_ptr<aksim::Simulator> sim;
    QPointer<InstrumentWindow> window;
    std::optional<Clock::time_point> started[16]; // by command, while in flight
    std::optional<Clock::time_point> pollingSince;
    std::optional<Clock::time_point> firstAnswer; // first full screen (graph: register read)
    int unended = 0;                              // started again before it ended
    int answers = 0;                              // full screens (graph: register reads) while many poll
    // A downloading window: its run and the simulator's requests meanwhile.
    bool downloads = false;
    std::optional<Clock::time_point> downloadStart, downloadEnd;
    qsizetype requestsBefore = 0, requestsAfter = 0;
    qint64 recordBytes = 0; // the records with their line ends, as the instrument sends them
    qint64 againBytes = 0;  // the batch of the late read, sent again
};

// The `read`-th stored-record read of `sim` is answered half a second after the control's
// time-out (its default, 3000 ms).
void answerLate(aksim::Simulator& sim, int read) {
    aksim::Fault late;
    late.command = "ASTO";
    late.times = 1;
    late.delayMs = 3500;
    if (read == 1) {
        sim.addFault(0, late);
        return;
    }
    auto reads = std::make_shared<std::atomic<int>>(0);
    sim.setRequestObserver([&sim, reads, read, late](const aksim::LoggedRequest& request) {
        if (request.command == u"ASTO" && ++*reads == read - 1)
            sim.addFault(0, late);
    });
}

struct Latencies {
    std::vector<double> scrf, areg;
    int requests = 0;
};

class Bench : public QObject {
public:
    explicit Bench(const Options& options) : m_options(options) {}
    ~Bench() override {
        m_posting = false;
        if (m_poster.joinable())
            m_poster.join();
    }

    bool prepare(QString* error);
    void start() {
        postTicks();
        // Without a window that polls there is no single-window figure to take.
        if (m_windows.front()->downloads)
            QTimer::singleShot(0, this, [this] { manyPhase(); });
        else
            QTimer::singleShot(0, this, [this] { singlePhase(); });
    }
    void printLine() const;
    // What the store book left, for the "#" line of a download mode.
    void setBookRows(const talvex::bench::BookRows& rows) { m_bookRows = rows; }

private:
    bool graphMode() const { return m_options.mode == u"graph"; }
    bool downloadMode() const { return m_options.mode.startsWith(u"download"); }
    int tab() const { return graphMode() ? kMainTabGraph : kMainTabKeyPad; }
    QTimer* pollTimer(InstrumentWindow& window) const {
        return graphMode() ? window.Timer1() : window.Timer2();
    }
    bool openWindow(WindowRecord& record);
    void startPolling(WindowRecord& record);
    void singlePhase();
    void manyPhase();
    void startDownloads();
    void checkDownloads();
    void stopRun();
    void finish();
    double downloadWireRatio(const WindowRecord& record) const;
    double settleMs(const WindowRecord& record) const;
    void printDownloadLine() const;
    // Stops every poll, then runs `then` once nothing has been in flight for a while: a
    // request that waits with events running may hold other windows' requests inside it.
    void drain(std::function<void()> then);
    void requestStarted(WindowRecord& record, int command);
    void requestFinished(WindowRecord& record, int command, const QString& word);
    void postTicks();

    Options m_options;
    std::vector<std::unique_ptr<WindowRecord>> m_windows;
    talvex::bench::WindowRig m_rig;

    bool m_many = false; // the phase the requests started in
    bool m_singleRan = false;
    bool m_displaying = false;
    bool m_stopped = false;
    QTimer* m_downloadCheck = nullptr;
    Latencies m_single, m_all;
    double m_singleFirstAnswerMs = std::nan("");
    int m_inFlight = 0;
    Clock::time_point m_lastActivity = Clock::now();
    double m_rssBefore = 0, m_rssOpen = 0;
    double m_wireAregMs = std::nan("");
    Clock::time_point m_manyStart, m_stopAt, m_unwound;
    double m_cpuStart = 0, m_cpuShare = 0;
    std::optional<talvex::bench::BookRows> m_bookRows;

    // The posted calls: time stamps posted from another thread, waits measured here.
    std::thread m_poster;
    std::atomic<bool> m_posting{false};
    std::atomic<bool> m_recordUi{false};
    std::vector<double> m_ui;
};

// The wire time of an AREG of register `prc` and its reply, at 10 bits per byte at 9600 baud,
// plus a reply delay the scenario sets.
double aregWireMs(const aksim::Scenario& scenario, int prc) {
    const QByteArray number = QByteArray::number(prc);
    // STX, station, "AREG ", two channel characters, blank, the number, ETX.
    const int request = 1 + 1 + 5 + 2 + 1 + int(number.size()) + 1;
    const QByteArray value = scenario.registers.value(prc).value;
    const QByteArray data = value.isEmpty() ? number : number + ' ' + value;
    // STX, station, "AREG", blank, two channel characters, blank, status, blank, data, ETX,
    // ending.
    const int reply = 1 + 1 + 4 + 1 + int(scenario.channel.size()) + 1 + int(scenario.status.size()) + 1 +
                      int(data.size()) + 1 + int(scenario.replyEnding.size());
    int delay = 0;
    for (const aksim::Fault& fault : scenario.faults)
        if (fault.request == 0 && (fault.command.isEmpty() || fault.command == "AREG"))
            delay = std::max(delay, fault.delayMs);
    return double(request + reply) * 10.0 * 1000.0 / 9600.0 + delay;
}

bool Bench::prepare(QString* error) {
    // The windows: pollers of the mode's models, then (download modes) the downloaders.
    const QStringList& models = m_options.mode == u"graphic" ? kGraphicModels
                                : m_options.mode == u"graph" ? kGraphModels
                                                             : kKeypadModels;
    const int pollers = m_options.mode == u"download"    ? m_options.others
                        : m_options.mode == u"downloads" ? 0
                                                         : m_options.windows;
    const int downloaders = m_options.mode == u"download"    ? 1
                            : m_options.mode == u"downloads" ? m_options.windows
                                                             : 0;
    // The instruments start before the memory is measured: the figure is the windows' own.
    for (int i = 0; i < pollers + downloaders; ++i) {
        auto record = std::make_unique<WindowRecord>();
        record->downloads = i >= pollers;
        record->model = record->downloads ? QStringLiteral("5120FRM") : models[i % models.size()];
        aksim::Scenario scenario;
        if (!aksim::loadScenario(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/scenarios/") + record->model +
                                     ".json",
                                 &scenario, error))
            return false;
        scenario.baud = 9600;
        if (record->downloads && m_options.book) {
            // One instrument per window: the book keys each window's cursors by its serial.
            const int serialRegister = windowProfile(record->model)->identity.serialRegister;
            scenario.registers[serialRegister].value = QByteArray::number(30000 + i);
        }
        if (record->downloads) {
            scenario.stores[0].records = downloadRecords(m_options.records);
            scenario.stores[0].pointer = 0;
            for (const QByteArray& text : scenario.stores[0].records)
                record->recordBytes += text.size() + 2;
            if (m_options.lateRead > 0)
                for (const QByteArray& text :
                     scenario.stores[0].records.mid((m_options.lateRead - 1) * 10, 10))
                    record->againBytes += text.size() + 2;
        }
        if (graphMode())
            for (const int prc : {1, 2})
                m_wireAregMs = std::isnan(m_wireAregMs) ? aregWireMs(scenario, prc)
                                                        : std::max(m_wireAregMs, aregWireMs(scenario, prc));
        record->sim = std::make_unique<aksim::Simulator>(scenario);
        if (!record->sim->start(error))
            return false;
        if (record->downloads && m_options.lateRead > 0)
            answerLate(*record->sim, m_options.lateRead);
        m_windows.push_back(std::move(record));
    }
    m_rssBefore = residentMegabytes();
    return true;
}

bool Bench::openWindow(WindowRecord& record) {
    record.window = createInstrumentWindow(record.model);
    if (!record.window)
        return false;
    InstrumentWindow& window = *record.window;
    if (!talvex::bench::openWindowLine(window, record.sim->slaveDevice()))
        return false;
    sondex::VQSondex* control = window.VQSondex1();
    connect(control, &sondex::VQSondex::requestStarted, this,
            [this, &record](int command) { requestStarted(record, command); });
    connect(control, &sondex::VQSondex::requestFinished, this,
            [this, &record](int command, const QString& word) { requestFinished(record, command, word); });
    // The identification's requests are not the polls measured.
    m_displaying = true;
    {
        // Display is a job of the window's queue: the bench waits for its end.
        QEventLoop displayed;
        bool ended = false;
        connect(&window, &InstrumentWindow::displayEnded, &displayed, [&] {
            ended = true;
            displayed.quit();
        });
        window.Display();
        if (record.window && !ended)
            displayed.exec();
    }
    m_displaying = false;
    if (record.window && !record.window->isUnloaded())
        window.show();
    if (!record.window || window.DisplayFailed) {
        std::fprintf(stderr, "bench_windows: %s did not identify its instrument\n", qPrintable(record.model));
        return false;
    }
    // A window that opens on the measured tab (the 5120s on their Key Pad) polls from its
    // Display's end, while the others open: it waits on the first tab until its polling start,
    // so that every window is judged from the same first full screen.
    if (!graphMode() && window.SSTab1()->currentIndex() == tab())
        window.SSTab1()->setCurrentIndex(0);
    if (record.downloads) {
        // The filter data alone, from the first sub-tab, as an operator picks one kind.
        for (const QString& id : {QStringLiteral("ID_All"), QStringLiteral("ID_FilterData")})
            if (talvex::platform::Tool* tool = window.ATB1()->tool(id))
                tool->setState(id == u"ID_FilterData" ? 1 : 0);
        window.selectTab(TabControl::Kinds, 0);
        return true;
    }
    if (graphMode()) {
        // Two registers ticked for the real-time graph.
        talvex::platform::CheckList* registers = window.controls().List4;
        if (!registers || registers->ListCount() < 2) {
            std::fprintf(stderr, "bench_windows: %s has no registers to plot\n", qPrintable(record.model));
            return false;
        }
        registers->setSelected(0, true);
        registers->setSelected(1, true);
    }
    return true;
}

void Bench::startPolling(WindowRecord& record) {
    InstrumentWindow& window = *record.window;
    // The single phase's window is judged from its first start: its screen poll carries on
    // where it was and may owe no full screen for a while.
    if (!record.pollingSince)
        record.pollingSince = Clock::now();
    if (window.SSTab1()->currentIndex() == tab())
        pollTimer(window)->start(); // back on the tab it stayed on
    else
        window.SSTab1()->setCurrentIndex(tab());
}

void Bench::singlePhase() {
    WindowRecord& first = *m_windows.front();
    if (!openWindow(first)) {
        QCoreApplication::exit(1);
        return;
    }
    startPolling(first);
    m_singleRan = true;
    // A quarter of the run within 10 … 30 s, longer when that gave fewer than three samples
    // (a graphic screen takes seconds), but a minute at most.
    const Clock::time_point since = Clock::now();
    const double least = 1000.0 * std::clamp(m_options.seconds / 4, 10, 30);
    auto* check = new QTimer(this);
    check->setInterval(250);
    connect(check, &QTimer::timeout, this, [this, check, since, least] {
        const double ms = msSince(since, Clock::now());
        const size_t samples = (graphMode() ? m_single.areg : m_single.scrf).size();
        if (ms < least || (samples < 3 && ms < 60000))
            return;
        check->stop();
        check->deleteLater();
        drain([this] { manyPhase(); });
    });
    check->start();
}

void Bench::manyPhase() {
    for (size_t i = m_singleRan ? 1 : 0; i < m_windows.size(); ++i)
        if (!openWindow(*m_windows[i])) {
            QCoreApplication::exit(1);
            return;
        }
    m_many = true;
    m_manyStart = Clock::now();
    m_cpuStart = threadCpuSeconds();
    m_recordUi = true;
    for (auto& record : m_windows)
        if (!record->downloads)
            startPolling(*record);
    if (downloadMode())
        startDownloads();
    else
        QTimer::singleShot(m_options.seconds * 1000, this, [this] { stopRun(); });
}

void Bench::stopRun() {
    if (m_stopped)
        return;
    m_stopped = true;
    m_recordUi = false;
    m_rssOpen = residentMegabytes();
    m_stopAt = Clock::now();
    m_cpuShare = 100.0 * (threadCpuSeconds() - m_cpuStart) / (msSince(m_manyStart, m_stopAt) / 1000.0);
    drain([this] { finish(); });
}

// Each downloader's Start pressed from an event of its own, as an operator clicks them in turn.
// The press returns once the run has started (or joined the window's queue): its end is when
// the window's request queue is idle again.
void Bench::startDownloads() {
    m_downloadCheck = new QTimer(this);
    m_downloadCheck->setInterval(20);
    connect(m_downloadCheck, &QTimer::timeout, this, [this] { checkDownloads(); });
    m_downloadCheck->start();
    for (auto& owned : m_windows) {
        WindowRecord* record = owned.get();
        if (!record->downloads)
            continue;
        QTimer::singleShot(0, this, [this, record] {
            if (!record->window)
                return;
            record->requestsBefore = record->sim->requests().size();
            record->downloadStart = Clock::now();
            record->window->pressTool(QStringLiteral("ID_Start"));
            record->window->requests().whenIdle([this, record] {
                record->downloadEnd = Clock::now();
                record->requestsAfter = record->sim->requests().size();
                checkDownloads();
            });
        });
    }
}

void Bench::checkDownloads() {
    bool running = false;
    for (auto& record : m_windows) {
        if (!record->downloads)
            continue;
        // A window gone meanwhile ends its run.
        if (record->downloadStart && !record->downloadEnd && !record->window) {
            record->downloadEnd = Clock::now();
            record->requestsAfter = record->sim->requests().size();
        }
        running = running || !record->downloadEnd;
    }
    if (running || m_stopped)
        return;
    m_downloadCheck->stop();
    stopRun();
}

void Bench::finish() {
    m_unwound = m_lastActivity;
    m_posting = false;
    QCoreApplication::exit(0);
}

void Bench::drain(std::function<void()> then) {
    for (auto& record : m_windows)
        if (record->window)
            pollTimer(*record->window)->stop();
    auto* check = new QTimer(this);
    check->setInterval(50);
    connect(check, &QTimer::timeout, this, [this, check, then] {
        // A request ends and the next of the same tick starts within a few milliseconds.
        if (m_inFlight > 0 || msSince(m_lastActivity, Clock::now()) < 500)
            return;
        check->stop();
        check->deleteLater();
        then();
    });
    check->start();
}

void Bench::requestStarted(WindowRecord& record, int command) {
    m_lastActivity = Clock::now();
    if (m_displaying || command < 0 || command >= 16)
        return;
    if (record.started[command]) {
        ++record.unended;
        --m_inFlight;
    }
    record.started[command] = m_lastActivity;
    ++m_inFlight;
}

void Bench::requestFinished(WindowRecord& record, int command, const QString& word) {
    const Clock::time_point now = Clock::now();
    m_lastActivity = now;
    if (command < 0 || command >= 16 || !record.started[command])
        return;
    const Clock::time_point started = *record.started[command];
    record.started[command].reset();
    --m_inFlight;
    const bool many = m_many && started >= m_manyStart;
    Latencies& latencies = many ? m_all : m_single;
    ++latencies.requests;
    const double ms = msSince(started, now);
    if (command == sondex::akSCRF)
        latencies.scrf.push_back(ms);
    else if (command == sondex::akAREG)
        latencies.areg.push_back(ms);
    const bool answer = graphMode() ? command == sondex::akAREG && word == u"OK"
                                    : command == sondex::akSCRF && word.startsWith(u' ');
    if (answer && !many && std::isnan(m_singleFirstAnswerMs) && record.pollingSince)
        m_singleFirstAnswerMs = msSince(*record.pollingSince, now);
    if (answer && !record.firstAnswer)
        record.firstAnswer = now;
    if (answer && many)
        ++record.answers;
}

void Bench::postTicks() {
    m_posting = true;
    m_poster = std::thread([this] {
        Clock::time_point next = Clock::now();
        while (m_posting) {
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
            const Clock::time_point posted = Clock::now();
            QMetaObject::invokeMethod(
                this,
                [this, posted] {
                    // Calls posted while the windows were still being opened are not waits
                    // behind the polling windows.
                    if (m_recordUi && posted >= m_manyStart)
                        m_ui.push_back(msSince(posted, Clock::now()));
                },
                Qt::QueuedConnection);
        }
    });
}

// How much longer a download took than its bytes need on the line: the requests as the
// simulator logged them, the records with their line ends, and each reply's frame (taken as
// 20 bytes: STX, station, command word, channel, status, a count, ETX and the reply ending).
double Bench::downloadWireRatio(const WindowRecord& record) const {
    if (!record.downloadStart || !record.downloadEnd)
        return std::nan("");
    const QList<aksim::LoggedRequest> requests = record.sim->requests();
    qint64 bytes = record.recordBytes + record.againBytes;
    for (qsizetype i = record.requestsBefore; i < record.requestsAfter && i < requests.size(); ++i)
        bytes += requests[i].bytes.size() + 20;
    const double wireMs = double(bytes) * 10.0 * 1000.0 / 9600.0;
    return (msSince(*record.downloadStart, *record.downloadEnd) - settleMs(record)) / wireMs;
}

// From the late read to the request after it: its time-out and the wait for a quiet line.
double Bench::settleMs(const WindowRecord& record) const {
    if (m_options.lateRead <= 0)
        return 0;
    const QList<aksim::LoggedRequest> requests = record.sim->requests();
    int reads = 0;
    for (qsizetype i = record.requestsBefore; i + 1 < requests.size(); ++i)
        if (requests[i].command == u"ASTO" && ++reads == m_options.lateRead)
            return (requests[i + 1].seconds - requests[i].seconds) * 1000.0;
    return 0;
}

void Bench::printDownloadLine() const {
    QStringList runs; // per downloader: seconds, ratio, rows in its filter grid
    double worst = std::nan("");
    int incomplete = 0;
    for (const auto& record : m_windows) {
        if (!record->downloads)
            continue;
        const auto* grid = record->window ? record->window->G1(0) : nullptr;
        // A download that ended early is left out of the ratio and counted.
        const double ratio = downloadWireRatio(*record);
        if (!grid || grid->Rows() - grid->FixedRows() != m_options.records) {
            ++incomplete;
            if (record->window) // why: the window's newest message
                std::fprintf(stderr, "# incomplete download: %s\n",
                             qPrintable(record->window->messageList().value(0)));
        } else
            worst = std::isnan(worst) || ratio > worst ? ratio : worst;
        if (m_options.lateRead > 0)
            runs << QStringLiteral("settle_ms=%1").arg(figure(settleMs(*record)));
        runs << QStringLiteral("%1s/x%2/rows=%3")
                    .arg(record->downloadEnd
                             ? QString::number(msSince(*record->downloadStart, *record->downloadEnd) / 1000.0,
                                               'f', 1)
                             : QStringLiteral("-"),
                         figure(ratio))
                    .arg(grid ? grid->Rows() - grid->FixedRows() : -1);
    }
    QString line;
    if (m_options.mode == u"download")
        line = QStringLiteral("mode=download records=%1 others=%2 wire_ratio=%3 pollers_scrf_p99_ms=%4 "
                              "pollers_single_scrf_p50_ms=%5")
                   .arg(m_options.records)
                   .arg(m_options.others)
                   .arg(figure(worst, 2), figure(percentile(m_all.scrf, 0.99)),
                        figure(percentile(m_single.scrf, 0.5)));
    else
        line = QStringLiteral("mode=downloads windows=%1 records=%2 wire_ratio_max=%3")
                   .arg(m_options.windows)
                   .arg(m_options.records)
                   .arg(figure(worst, 2));
    line += QStringLiteral(" book=%1").arg(!m_options.book ? "off" : m_options.locked ? "locked" : "on");
    const QString bookRows =
        m_bookRows
            ? QStringLiteral(" book_rows=%1 pending_rows=%2").arg(m_bookRows->kept).arg(m_bookRows->refused)
            : QString();
    const double ui99 = percentile(m_ui, 0.99);
    std::printf("%s\n# downloads: %s | incomplete=%d pollers_scrf_n=%zu ui_p99_ms=%s (<=20 %s) ui_max_ms=%s%s\n",
                qPrintable(line), qPrintable(runs.join(u' ')), incomplete, m_all.scrf.size(),
                qPrintable(figure(ui99)), ui99 <= 20 ? "met" : "missed",
                qPrintable(figure(m_ui.empty() ? std::nan("") : *std::max_element(m_ui.begin(), m_ui.end()))),
                qPrintable(bookRows));
    std::fflush(stdout);
}

void Bench::printLine() const {
    if (downloadMode()) {
        printDownloadLine();
        return;
    }
    const double singleScrf = percentile(m_single.scrf, 0.5);
    // A register read is short beside the real-time poll's period, so a graph window is
    // compared with the time one window alone took from its tab to its first reading.
    const double allowed = 3 * (graphMode() ? m_singleFirstAnswerMs : singleScrf);
    int starved = 0;
    QStringList starvedModels;
    for (const auto& record : m_windows) {
        const bool fed = record->firstAnswer && record->pollingSince && !std::isnan(allowed) &&
                         msSince(*record->pollingSince, *record->firstAnswer) <= allowed;
        if (!fed) {
            ++starved;
            starvedModels << record->model;
        }
    }
    const double scrf50 = percentile(m_all.scrf, 0.5), scrf99 = percentile(m_all.scrf, 0.99);
    const double areg99 = percentile(m_all.areg, 0.99);
    const double ui99 = percentile(m_ui, 0.99);
    const double uiMax = m_ui.empty() ? std::nan("") : *std::max_element(m_ui.begin(), m_ui.end());
    const int n = int(m_windows.size());
    const QString line =
        QStringLiteral(
            "mode=%1 windows=%2 scrf_p50_ms=%3 scrf_p99_ms=%4 single_scrf_p50_ms=%5 areg_p99_ms=%6 "
            "wire_areg_ms=%7 starved=%8 ui_p50_ms=%9 ui_p99_ms=%10 ui_max_ms=%11 "
            "rss_mb_per_window=%12")
            .arg(m_options.mode)
            .arg(n)
            .arg(figure(scrf50), figure(scrf99), figure(singleScrf), figure(areg99), figure(m_wireAregMs))
            .arg(starved)
            .arg(figure(percentile(m_ui, 0.5)), figure(ui99), figure(uiMax))
            .arg(QString::number((m_rssOpen - m_rssBefore) / n, 'f', 2));
    std::printf("%s\n", qPrintable(line));

    // The goals, as information: each compares figures of this one run.
    QStringList goals;
    goals << QStringLiteral("starved=0 %1").arg(starved == 0 ? "met" : "missed");
    if (!graphMode())
        goals << QStringLiteral("scrf_p99/single_scrf_p50=%1 (<=1.5) %2")
                     .arg(QString::number(scrf99 / singleScrf, 'f', 2),
                          scrf99 <= 1.5 * singleScrf ? "met" : "missed");
    else
        goals << QStringLiteral("areg_p99/wire=%1 (<=2) %2")
                     .arg(QString::number(areg99 / m_wireAregMs, 'f', 2),
                          areg99 <= 2 * m_wireAregMs ? "met" : "missed");
    goals << QStringLiteral("ui_p99<=20 %1").arg(ui99 <= 20 ? "met" : "missed");
    goals << QStringLiteral("ui_max<=100 %1").arg(uiMax <= 100 ? "met" : "missed");
    int unended = 0;
    for (const auto& record : m_windows)
        unended += record->unended;
    const double seconds = msSince(m_manyStart, m_stopAt) / 1000.0;
    std::printf(
        "# goals: %s | requests/s=%s unended=%d unwind_s=%s ui_thread_cpu_pct=%s scrf_n=%zu areg_n=%zu "
        "single_n=%zu starved_models=%s\n",
        qPrintable(goals.join(QStringLiteral(", "))),
        qPrintable(QString::number(m_all.requests / seconds, 'f', 1)), unended,
        qPrintable(QString::number(std::max(0.0, msSince(m_stopAt, m_unwound)) / 1000.0, 'f', 1)),
        qPrintable(QString::number(m_cpuShare, 'f', 1)), m_all.scrf.size(), m_all.areg.size(),
        (graphMode() ? m_single.areg : m_single.scrf).size(),
        qPrintable(starvedModels.isEmpty() ? QStringLiteral("-") : starvedModels.join(u',')));
    std::fflush(stdout);
    // Per window: model, answers, seconds to the first one.
    QStringList windows;
    for (const auto& record : m_windows)
        windows << QStringLiteral("%1:%2/%3s")
                       .arg(record->model)
                       .arg(record->answers)
                       .arg(record->firstAnswer && record->pollingSince
                                ? QString::number(
                                      msSince(*record->pollingSince, *record->firstAnswer) / 1000.0, 'f', 1)
                                : QStringLiteral("-"));
    std::fprintf(stderr, "# windows: %s\n", qPrintable(windows.join(u' ')));
}

int runCase(int argc, char** argv, const Options& options) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("TALVEX_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    int result = 0;
    bool missingRows = false;
    {
        Bench bench(options);
        QString error;
        if (!bench.prepare(&error)) {
            std::fprintf(stderr, "bench_windows: %s\n", qPrintable(error));
            return 1;
        }
        // Made once the rig stands in for the operator (a failure shows a message box); set for
        // the whole run, as the program sets it once it has started.
        std::optional<talvex::bench::BookRig> book;
        if (options.book) {
            book.emplace(options.locked ? talvex::bench::BookRig::Locked : talvex::bench::BookRig::Free);
            if (!book->ready()) {
                std::fprintf(stderr, "bench_windows: no store book: %s\n", qPrintable(book->error()));
                return 1;
            }
        }
        bench.start();
        result = QApplication::exec();
        if (book) {
            // Every downloading window keeps a row, in the database or, while it is locked,
            // beside it: fewer means windows that kept their cursors to themselves.
            const talvex::bench::BookRows rows = book->end();
            bench.setBookRows(rows);
            const int downloaders = options.mode == u"download" ? 1 : options.windows;
            missingRows = (options.locked ? rows.refused : rows.kept) < downloaders;
        }
        if (result == 0)
            bench.printLine();
    }
    if (missingRows) {
        std::fprintf(stderr, "bench_windows: the book holds fewer rows than there are downloaders\n");
        return 1;
    }
    return result;
}

// Every case, each in a child process of its own: memory per window is that count's alone.
int runEveryCase(int argc, char** argv, int seconds) {
    QCoreApplication app(argc, argv);
    int failed = 0;
    for (const char* mode : {"keypad", "graphic", "graph"})
        for (const int windows : {1, 4, 12, 20}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--mode"), QString::fromLatin1(mode), QStringLiteral("--windows"),
                         QString::number(windows), QStringLiteral("--seconds"), QString::number(seconds)});
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
                ++failed;
        }
    return failed == 0 ? 0 : 1;
}

void usage() {
    std::fprintf(stderr, "usage: bench_windows [--mode keypad|graphic|graph --windows N] [--seconds S]\n"
                         "       bench_windows --mode download --records R --others K\n"
                         "       bench_windows --mode downloads --windows N --records R\n"
                         "       (download modes: --late-read L answers the L-th read after its time-out;\n"
                         "        --book sets the store book, --locked also holds its database locked)\n");
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    options.seconds = 60;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--book" || arg == "--locked") {
            options.book = true;
            options.locked = options.locked || arg == "--locked";
            continue;
        }
        const QByteArray value = i + 1 < argc ? QByteArray(argv[i + 1]) : QByteArray();
        bool ok = true;
        if (arg == "--mode")
            options.mode = QString::fromLatin1(value);
        else if (arg == "--windows")
            options.windows = value.toInt(&ok);
        else if (arg == "--seconds")
            options.seconds = value.toInt(&ok);
        else if (arg == "--records")
            options.records = value.toInt(&ok);
        else if (arg == "--others")
            options.others = value.toInt(&ok);
        else if (arg == "--late-read")
            options.lateRead = value.toInt(&ok);
        else
            ok = false;
        if (!ok || value.isEmpty()) {
            usage();
            return 2;
        }
        ++i;
    }
    if (options.mode.isEmpty() && !options.book)
        return runEveryCase(argc, argv, options.seconds);
    const bool download = options.mode == u"download";
    if (download)
        options.windows = 1 + options.others;
    if (!QStringList{"keypad", "graphic", "graph", "download", "downloads"}.contains(options.mode) ||
        options.windows < 1 || options.seconds < 1 || options.others < 0 ||
        (options.mode.startsWith(u"download") && options.records < 1) ||
        (options.book && !options.mode.startsWith(u"download"))) {
        usage();
        return 2;
    }
    return runCase(argc, argv, options);
}
