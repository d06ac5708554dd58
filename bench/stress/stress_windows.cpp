// Many instrument windows on simulated instruments, all identifying at once and then polling
// (Key Pad tab or real-time graph), while windows close in the middle of requests, lines
// drop, replies come after the time-out and the user-interface thread stalls now and then as
// on a loaded machine, for a bounded time. A hunt for faults of lifetime (coroutine frames,
// timers, signals of objects that go), not a measurement: run it under the sanitizers or
// glibc's heap checks.
//
//   stress_windows [--windows N] [--seconds S] [--seed X] [--baud B] [--modems P] [--timed-link]
//                  [--runs K]
//
// N windows (default 50) of mixed models, each on its own simulator over a pseudo-terminal
// paced at B baud (default 9600; 0 unpaced), for S seconds (default 60) of faults; then
// every window is closed and must be gone within a bound. The seed (default: from the time)
// chooses the models and the fault schedule: a failing run is repeated with its seed (the
// machine's timing still varies). P percent of the places (default 10) reach their instrument
// through a simulated modem: dialled before Display, the carrier lost instead of a dropped
// line, and hung up after a close (the hang-up outlives the window).
// --timed-link puts a link that times each request around the control's start in front of
// every control, as a measurement program does. --runs K runs K processes one after another
// with the seeds X, X+1, ... and names the seeds that failed.
//
// One line per run: "stress seed=… windows=… opened=… closed=… requests=… … result=clean";
// exit 0 when clean, 1 when a check failed (the line says which), 2 for bad arguments.
#include "aksim/aksim.h"
#include "bench/support/windowrig.h"
#include "platform/grid/checklist.h"
#include "platform/line/modemconfig.h"
#include "platform/line/modemhangup.h"
#include "platform/line/serialline.h"
#include "platform/programfolder.h"
#include "protocol/vqsondex.h"
#include "support/modelsimulator.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/screen/keypadscreen.h"
#include "windows/framework/windowfactory.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace talvex::windows;
using Clock = std::chrono::steady_clock;

constexpr int kMainTabGraph = 2;
constexpr int kMainTabKeyPad = 3;
// How long the windows may take to go once all are closed, and a Display to end.
constexpr int kUnwindBoundMs = 60000;
constexpr int kDisplayBoundMs = 120000;

const QStringList kModels = {"3310", "5120FRM", "6630", "5125", "6610", "5130",
                             "3350", "5120D",   "6650", "3315", "5110", "5120HUB"};

struct Options {
    int windows = 50;
    int seconds = 60;
    quint64 seed = 0;
    bool seedGiven = false;
    int baud = 9600;
    int modems = 10; // percent
    bool timedLink = false;
    int runs = 1;
};

double msSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The program's link with a stopwatch around the control's start and around each request.
class TimedLink final : public InstrumentLink {
public:
    struct Figures {
        double startMsMax = 0;
        double requestMsMax = 0;
        int requests = 0;
    };
    TimedLink(sondex::VQSondex& control, Figures& figures) : m_link(control), m_figures(figures) {}

    void start(const sondex::Request& request, Done done) override {
        const Clock::time_point began = Clock::now();
        m_link.start(request, [&figures = m_figures, began, done = std::move(done)](const QString& word) {
            figures.requestMsMax = std::max(figures.requestMsMax, msSince(began));
            ++figures.requests;
            done(word);
        });
        m_figures.startMsMax = std::max(m_figures.startMsMax, msSince(began));
    }
    void abandon() override { m_link.abandon(); }
    QString SoftwareVersion() const override { return m_link.SoftwareVersion(); }
    QVariant PRCValue() const override { return m_link.PRCValue(); }
    QVariant InstrumentConfiguration() const override { return m_link.InstrumentConfiguration(); }
    qint16 RecordCount() const override { return m_link.RecordCount(); }
    QVariant Records(int t) const override { return m_link.Records(t); }
    QVariant Headers(qint16 i, int t) const override { return m_link.Headers(i, t); }

private:
    SondexLink m_link;
    Figures& m_figures;
};

// How a window is to be closed at its next request.
enum class CloseAt {
    None,
    AfterStart,   // from the next turn after the request has started
    InsideStart,  // inside the control's requestStarted, that is inside its start
    InsideFinish, // inside the control's requestFinished, after the link's own handler
};

// What is known of one window's Display.
struct DisplayState {
    bool called = false;
    bool ended = false;
};

// One place on the desk: a simulated instrument behind a private device name (or a modem
// entry naming it), and the window of the moment on it (there may be none, between a close
// and the next open).
struct Slot {
    int index = 0;
    QString model;
    bool modem = false;
    QString device; // a link to the simulator's slave, kept across its restarts
    std::unique_ptr<aksim::Simulator> sim;
    QPointer<InstrumentWindow> window;
    std::shared_ptr<DisplayState> display;
    CloseAt closeAt = CloseAt::None;
    Clock::time_point displayStarted;
    QString modemName() const { return QStringLiteral("Modem %1").arg(index); }
};

enum class Action {
    CloseNow,
    CloseAfterStart,
    CloseInsideStart,
    CloseInsideFinish,
    DropLine,
    DropLineAtRequest,
    LateReply,
    NoReply,
    RestoreLine,
    Reopen,
    SwitchTab,
    PressKey,
    Stall,
    Count
};

// The weight of each action in the fault schedule.
constexpr int kWeights[int(Action::Count)] = {10, 6, 4, 4, 5, 3, 8, 3, 6, 12, 10, 10, 3};
const char* const kActionNames[int(Action::Count)] = {"close_now",
                                                      "close_after_start",
                                                      "close_inside_start",
                                                      "close_inside_finish",
                                                      "drop",
                                                      "drop_at_request",
                                                      "late_reply",
                                                      "no_reply",
                                                      "restore",
                                                      "reopen",
                                                      "tab",
                                                      "key",
                                                      "stall"};

class Stress : public QObject {
public:
    Stress(const Options& options, QString folder)
        : m_options(options), m_folder(std::move(folder)), m_rng(options.seed) {}

    bool prepare(QString* error);
    void start();
    QString summary() const;
    bool clean() const { return m_failures.isEmpty(); }

private:
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_rng)); }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    Slot* randomSlot(bool withWindow);
    bool startSimulator(Slot& slot, QString* error);
    bool openWindow(Slot& slot);
    void openModemLine(Slot& slot, InstrumentWindow& window);
    void display(Slot& slot);
    void displayEnded(Slot& slot);
    void choosePollingTab(InstrumentWindow& window);
    void act();
    void act(Action action, Slot& slot);
    void closeWindow(Slot& slot);
    void finish();
    void checkUnwound(Clock::time_point since);
    void fail(const QString& what);

    Options m_options;
    QString m_folder;
    std::mt19937_64 m_rng;
    talvex::bench::WindowRig m_rig;
    std::vector<std::unique_ptr<Slot>> m_slots;
    TimedLink::Figures m_figures;
    QTimer m_chaos;
    bool m_ending = false;
    int m_opened = 0, m_closed = 0, m_gone = 0, m_requests = 0, m_finished = 0, m_timeOuts = 0;
    QStringList m_living; // every window made and not destroyed yet, by "slot:number(model)"
    int m_actions[int(Action::Count)] = {};
    QStringList m_failures;
};

bool Stress::prepare(QString* error) {
    // The modem entries live in the per-user settings: this run's own.
    const QString settings = QDir(m_folder).filePath(QStringLiteral("settings"));
    QDir().mkpath(settings);
    talvex::platform::redirectUserSettings(settings);
    QList<talvex::platform::ModemEntry> modems;
    for (int i = 0; i < m_options.windows; ++i) {
        auto slot = std::make_unique<Slot>();
        slot->index = i;
        slot->model = kModels[pick(int(kModels.size()))];
        slot->modem = pick(100) < m_options.modems;
        slot->device = QDir(m_folder).filePath(QStringLiteral("line%1").arg(i));
        if (slot->modem)
            modems.append({slot->modemName(), slot->device, QStringLiteral("AT")});
        if (!startSimulator(*slot, error))
            return false;
        m_slots.push_back(std::move(slot));
    }
    talvex::platform::setModemEntries(modems);
    return true;
}

bool Stress::startSimulator(Slot& slot, QString* error) {
    slot.sim = talvex::testing::startModelSimulator(
        slot.model, error, [baud = m_options.baud, modem = slot.modem](aksim::Scenario& s) {
            s.baud = baud;
            s.modem.enabled = modem;
            s.modem.dialDelayMs = 50;
            s.modem.guardTimeMs = 200;
        });
    if (!slot.sim)
        return false;
    if (!slot.sim->linkSlave(slot.device)) {
        *error = QStringLiteral("cannot link %1").arg(slot.device);
        return false;
    }
    return true;
}

void Stress::start() {
    // Every window is made and its line opened first; then all identify at once.
    for (auto& slot : m_slots)
        if (!openWindow(*slot))
            fail(QStringLiteral("window %1 (%2) did not open its line").arg(slot->index).arg(slot->model));
    for (auto& slot : m_slots)
        if (slot->window && !slot->modem)
            display(*slot);
    connect(&m_chaos, &QTimer::timeout, this, [this] {
        act();
        m_chaos.setInterval(between(10, 120));
    });
    m_chaos.start(between(10, 120));
    QTimer::singleShot(m_options.seconds * 1000, this, [this] { finish(); });
}

bool Stress::openWindow(Slot& slot) {
    InstrumentWindow* window = createInstrumentWindow(slot.model);
    if (!window)
        return false;
    slot.window = window;
    slot.closeAt = CloseAt::None;
    slot.display = std::make_shared<DisplayState>();
    ++m_opened;
    const QString name = QStringLiteral("%1:%2(%3)").arg(slot.index).arg(m_opened).arg(slot.model);
    m_living << name;
    // Display's job ends before its window can go: the window waits for its queue to be idle.
    connect(window, &InstrumentWindow::displayEnded, this, [this, &slot, state = slot.display] {
        state->ended = true;
        displayEnded(slot);
    });
    connect(window, &QObject::destroyed, this, [this, name, state = slot.display] {
        ++m_gone;
        m_living.removeOne(name);
        if (state->called && !state->ended)
            fail(QStringLiteral("window %1 went before its Display ended").arg(name));
    });
    if (slot.modem)
        openModemLine(slot, *window);
    else if (!talvex::bench::openWindowLine(*window, slot.device))
        return true; // a window on a line that is down fails its Display, as a real one does
    if (m_options.timedLink)
        window->setInstrumentLink(std::make_unique<TimedLink>(*window->VQSondex1(), m_figures));
    sondex::VQSondex* control = window->VQSondex1();
    connect(control, &sondex::VQSondex::requestStarted, this, [this, &slot](int) {
        ++m_requests;
        if (slot.closeAt == CloseAt::InsideStart)
            closeWindow(slot);
        else if (slot.closeAt == CloseAt::AfterStart)
            QTimer::singleShot(0, this, [this, &slot] { closeWindow(slot); });
    });
    connect(control, &sondex::VQSondex::requestFinished, this, [this, &slot](int, const QString& word) {
        ++m_finished;
        if (word == u"Time Out")
            ++m_timeOuts;
        if (slot.closeAt == CloseAt::InsideFinish)
            closeWindow(slot);
    });
    return true;
}

// The modem dials as Connect has it dial; the window displays once the call is up, or after
// Connect's ten seconds on a line that did not come up.
void Stress::openModemLine(Slot& slot, InstrumentWindow& window) {
    talvex::platform::SerialLine* line = window.SaxComm2();
    line->setSettings(QStringLiteral("9600,n,8,1"));
    line->setCommport(slot.modemName());
    line->setPhoneNumber(QStringLiteral("5551234"));
    line->setRThreshold(1);
    window.VQSondex1()->CommControl(line);
    window.DisplayOnly = false;
    const auto displayOnce = [this, &slot, at = &window] {
        if (slot.window == at && !slot.display->called && !m_ending)
            display(slot);
    };
    connect(line, &talvex::platform::SerialLine::lineStateChanged, &window, [line, displayOnce] {
        if (line->PortOpen())
            displayOnce();
    });
    QTimer::singleShot(10000, &window, displayOnce);
    line->setPortOpen(true);
}

void Stress::display(Slot& slot) {
    if (!slot.window || slot.window->isUnloaded())
        return;
    slot.displayStarted = Clock::now();
    slot.display->called = true;
    slot.window->Display();
}

void Stress::displayEnded(Slot& slot) {
    InstrumentWindow* window = slot.window;
    if (!window || window->isUnloaded() || m_ending)
        return;
    window->show();
    if (!window->DisplayFailed)
        choosePollingTab(*window);
}

void Stress::choosePollingTab(InstrumentWindow& window) {
    if (!window.SSTab1())
        return;
    const bool graph = pick(2) == 0;
    if (graph) {
        talvex::platform::CheckList* registers = window.controls().List4;
        if (registers && registers->ListCount() >= 2) {
            registers->setSelected(0, true);
            registers->setSelected(1, true);
        }
    }
    window.SSTab1()->setCurrentIndex(graph ? kMainTabGraph : kMainTabKeyPad);
}

Slot* Stress::randomSlot(bool withWindow) {
    std::vector<Slot*> candidates;
    for (auto& slot : m_slots)
        if (bool(slot->window) == withWindow && !(slot->window && slot->window->isUnloaded()))
            candidates.push_back(slot.get());
    return candidates.empty() ? nullptr : candidates[size_t(pick(int(candidates.size())))];
}

void Stress::act() {
    int total = 0;
    for (const int w : kWeights)
        total += w;
    int roll = pick(total);
    int a = 0;
    while (roll >= kWeights[a])
        roll -= kWeights[a++];
    const Action action = Action(a);
    Slot* slot = randomSlot(action != Action::Reopen);
    if (!slot)
        return;
    ++m_actions[a];
    act(action, *slot);
}

void Stress::act(Action action, Slot& slot) {
    InstrumentWindow* window = slot.window;
    const int timeOut = window ? window->VQSondex1()->TimeOut() : 3000;
    aksim::Fault fault;
    fault.times = 1;
    switch (action) {
    case Action::CloseNow:
        closeWindow(slot);
        return;
    case Action::CloseAfterStart:
        slot.closeAt = CloseAt::AfterStart;
        return;
    case Action::CloseInsideStart:
        slot.closeAt = CloseAt::InsideStart;
        return;
    case Action::CloseInsideFinish:
        slot.closeAt = CloseAt::InsideFinish;
        return;
    case Action::DropLine:
        slot.sim->stop();
        return;
    case Action::DropLineAtRequest:
        fault.dropLine = true;
        fault.delayMs = between(0, 300);
        slot.sim->addFault(0, fault);
        return;
    case Action::LateReply:
        fault.delayMs = timeOut + between(50, 2500);
        slot.sim->addFault(0, fault);
        return;
    case Action::NoReply:
        fault.noReply = true;
        slot.sim->addFault(0, fault);
        return;
    case Action::RestoreLine:
        // A new simulator of the same model behind the same name: a window's line watch (or
        // the next window) finds the instrument again.
        if (!slot.sim->isServing()) {
            slot.sim.reset();
            QString error;
            if (!startSimulator(slot, &error))
                fail(QStringLiteral("simulator %1 did not restart: %2").arg(slot.index).arg(error));
        }
        return;
    case Action::Reopen: {
        // Another model now and then, on a simulator of its own.
        if (pick(3) == 0 || !slot.sim || !slot.sim->isServing()) {
            slot.sim.reset();
            slot.model = kModels[pick(int(kModels.size()))];
            QString error;
            if (!startSimulator(slot, &error)) {
                fail(QStringLiteral("simulator %1 did not start: %2").arg(slot.index).arg(error));
                return;
            }
        }
        if (!openWindow(slot) || !slot.window) {
            fail(QStringLiteral("window %1 (%2) was not made").arg(slot.index).arg(slot.model));
            return;
        }
        if (!slot.modem)
            display(slot);
        return;
    }
    case Action::SwitchTab:
        // As an operator can: on a window shown once its Display has ended. (A tab chosen
        // before would queue its reads ahead of Display, which a close then drops unstarted.)
        if (window && window->SSTab1() && slot.display->ended) {
            if (pick(3) == 0 && window->SSTab2() && window->SSTab2()->count() > 0) {
                window->SSTab1()->setCurrentIndex(0);
                window->SSTab2()->setCurrentIndex(pick(window->SSTab2()->count()));
            } else {
                choosePollingTab(*window);
            }
        }
        return;
    case Action::PressKey:
        if (window && slot.display->ended && !window->controls().Command7.isEmpty())
            window->keypadScreen().QueueKey(pick(int(window->controls().Command7.size())));
        return;
    case Action::Stall: {
        // The thread is taken from the windows for a while, as a loaded machine takes it.
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(between(20, 400));
        while (Clock::now() < until) {
        }
        return;
    }
    case Action::Count:
        return;
    }
}

void Stress::closeWindow(Slot& slot) {
    slot.closeAt = CloseAt::None;
    InstrumentWindow* window = slot.window;
    if (!window || window->isUnloaded())
        return;
    window->close();
    if (window->isUnloaded())
        ++m_closed;
}

void Stress::finish() {
    m_ending = true;
    m_chaos.stop();
    for (auto& slot : m_slots) {
        if (slot->window && slot->display->called && !slot->display->ended &&
            msSince(slot->displayStarted) > kDisplayBoundMs)
            fail(QStringLiteral("window %1 (%2): Display still running").arg(slot->index).arg(slot->model));
        closeWindow(*slot);
    }
    checkUnwound(Clock::now());
}

void Stress::checkUnwound(Clock::time_point since) {
    QStringList left;
    for (auto& slot : m_slots)
        if (slot->window)
            left << QStringLiteral("%1(%2)").arg(slot->index).arg(slot->model);
    if (left.isEmpty()) {
        if (!m_living.isEmpty())
            fail(QStringLiteral("windows made and never destroyed: ") + m_living.join(u' '));
        // Nor any window that no slot knows of any more.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* window = qobject_cast<InstrumentWindow*>(widget))
                fail(QStringLiteral("a window (%1) is left: unloaded=%2 busy=%3")
                         .arg(window->model())
                         .arg(window->isUnloaded())
                         .arg(window->requests().busy()));
        // The modems' hang-ups outlive their windows; the program's quit waits for them.
        talvex::platform::ModemHangUp::whenAllEnded([this] { QCoreApplication::exit(clean() ? 0 : 1); });
        QTimer::singleShot(kUnwindBoundMs, this, [this] {
            fail(QStringLiteral("modem hang-ups still running"));
            QCoreApplication::exit(1);
        });
        return;
    }
    if (msSince(since) > kUnwindBoundMs) {
        fail(QStringLiteral("windows not gone after their close: ") + left.join(u' '));
        QCoreApplication::exit(1);
        return;
    }
    // A window refused its close (a modal step) or goes once its procedures have unwound.
    for (auto& slot : m_slots)
        closeWindow(*slot);
    QTimer::singleShot(50, this, [this, since] { checkUnwound(since); });
}

void Stress::fail(const QString& what) {
    m_failures << what;
    std::fprintf(stderr, "stress_windows: %s\n", qPrintable(what));
}

QString Stress::summary() const {
    QStringList actions;
    for (int a = 0; a < int(Action::Count); ++a)
        actions << QStringLiteral("%1=%2").arg(QLatin1String(kActionNames[a])).arg(m_actions[a]);
    QString line =
        QStringLiteral("stress seed=%1 windows=%2 modems=%11 seconds=%3 opened=%4 closed=%5 gone=%6 "
                       "requests=%7 finished=%8 time_outs=%9 %10")
            .arg(m_options.seed)
            .arg(m_options.windows)
            .arg(m_options.seconds)
            .arg(m_opened)
            .arg(m_closed)
            .arg(m_gone)
            .arg(m_requests)
            .arg(m_finished)
            .arg(m_timeOuts)
            .arg(actions.join(u' '))
            .arg(std::count_if(m_slots.begin(), m_slots.end(), [](const auto& slot) { return slot->modem; }));
    if (m_options.timedLink)
        line += QStringLiteral(" start_ms_max=%1 request_ms_max=%2")
                    .arg(m_figures.startMsMax, 0, 'f', 1)
                    .arg(m_figures.requestMsMax, 0, 'f', 1);
    return line + (clean() ? QStringLiteral(" result=clean") : QStringLiteral(" result=FAILED"));
}

int runOnce(int argc, char** argv, const Options& options) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Warnings of the program's own categories only: not the headless platform's word on every
    // window shown, nor the steps passed over as windows close.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;default.warning=false");
    QTemporaryDir home;
    qputenv("TALVEX_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    // The run ends when the stress says so, not when the windows on show happen to be closed.
    QApplication::setQuitOnLastWindowClosed(false);
    int result = 0;
    {
        Stress stress(options, home.path());
        QString error;
        if (!stress.prepare(&error)) {
            std::fprintf(stderr, "stress_windows: %s\n", qPrintable(error));
            return 1;
        }
        stress.start();
        result = QApplication::exec();
        std::printf("%s\n", qPrintable(stress.summary()));
        std::fflush(stdout);
    }
    return result;
}

// The runs one after another, each in a process of its own with the next seed.
int runMany(int argc, char** argv, const Options& options) {
    QCoreApplication app(argc, argv);
    QStringList failed;
    for (int i = 0; i < options.runs; ++i) {
        const quint64 seed = options.seed + quint64(i);
        QStringList arguments{QStringLiteral("--windows"), QString::number(options.windows),
                              QStringLiteral("--seconds"), QString::number(options.seconds),
                              QStringLiteral("--seed"),    QString::number(seed),
                              QStringLiteral("--baud"),    QString::number(options.baud),
                              QStringLiteral("--modems"),  QString::number(options.modems)};
        if (options.timedLink)
            arguments << QStringLiteral("--timed-link");
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        const bool ended = child.waitForFinished(-1);
        if (!ended || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            failed << QString::number(seed);
            std::printf("stress seed=%llu result=FAILED exit=%d crashed=%d\n",
                        static_cast<unsigned long long>(seed), child.exitCode(),
                        child.exitStatus() == QProcess::CrashExit ? 1 : 0);
            std::fflush(stdout);
        }
    }
    std::printf("stress runs=%d failed=%lld seeds=%s\n", options.runs, static_cast<long long>(failed.size()),
                failed.isEmpty() ? "-" : qPrintable(failed.join(u',')));
    return failed.isEmpty() ? 0 : 1;
}

void usage() {
    std::fprintf(stderr, "usage: stress_windows [--windows N] [--seconds S] [--seed X] [--baud B] "
                         "[--modems P] [--timed-link] [--runs K]\n");
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--timed-link") {
            options.timedLink = true;
            continue;
        }
        const QByteArray value = i + 1 < argc ? QByteArray(argv[++i]) : QByteArray();
        bool ok = !value.isEmpty();
        if (arg == "--windows")
            options.windows = value.toInt(&ok);
        else if (arg == "--seconds")
            options.seconds = value.toInt(&ok);
        else if (arg == "--baud")
            options.baud = value.toInt(&ok);
        else if (arg == "--modems")
            options.modems = value.toInt(&ok);
        else if (arg == "--runs")
            options.runs = value.toInt(&ok);
        else if (arg == "--seed") {
            options.seed = value.toULongLong(&ok);
            options.seedGiven = true;
        } else
            ok = false;
        if (!ok) {
            usage();
            return 2;
        }
    }
    if (options.windows < 1 || options.seconds < 1 || options.runs < 1 || options.baud < 0 ||
        options.modems < 0 || options.modems > 100) {
        usage();
        return 2;
    }
    if (!options.seedGiven)
        options.seed = quint64(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000007ULL;
    if (options.runs > 1)
        return runMany(argc, argv, options);
    return runOnce(argc, argv, options);
}
