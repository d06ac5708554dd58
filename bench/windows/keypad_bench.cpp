// Twenty instrument windows (and five, and one, to compare), each on its own simulated instrument, with their
// Key Pad tabs shown and their screen polls running on Timer2, for a few seconds of the event loop. Reported:
// the user-interface thread's CPU share, the whole process's (simulators included), the resident memory, and
// the time each poll request took from send to reply, by command, as percentiles. A whole screen waits for
// the line to fall silent, and a request of one window waits with events running, so other windows' ticks
// nest inside it and its latency includes theirs.
#include "aksim/aksim.h"
#include "platform/line/serialline.h"
#include "protocol/vqsondex.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/windowfactory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace talvex::windows;

using Latencies = std::map<QString, std::vector<double>>; // command -> milliseconds

// The program's link with a stopwatch around each screen request.
class TimedLink final : public InstrumentLink {
public:
    TimedLink(sondex::VQSondex& control, Latencies& latencies) : m_link(control), m_latencies(latencies) {}
    void start(const sondex::Request& r, Done done) override { m_link.start(r, std::move(done)); }
    void abandon() override { m_link.abandon(); }
    QVariant RawOutput(const QString& d, bool w) override { return m_link.RawOutput(d, w); }
    QString AKID() override { return m_link.AKID(); }
    QString AREG(const QVariant& p) override { return m_link.AREG(p); }
    QString EREG(const QVariant& p, const QVariant& v) override { return m_link.EREG(p, v); }
    QString SSTO(const QVariant& a) override { return m_link.SSTO(a); }
    QString ASTO(const QVariant& n, int t) override { return m_link.ASTO(n, t); }
    QString LDHD(qint16 i) override { return m_link.LDHD(i); }
    QString LCFG() override { return m_link.LCFG(); }
    QString SCRF() override {
        return timed("SCRF", [&] { return m_link.SCRF(); });
    }
    QString SCUP() override {
        return timed("SCUP", [&] { return m_link.SCUP(); });
    }
    QString CRSR() override {
        return timed("CRSR", [&] { return m_link.CRSR(); });
    }
    QString KEYB(const QString& k) override {
        return timed("KEYB", [&] { return m_link.KEYB(k); });
    }
    QString SoftwareVersion() const override { return m_link.SoftwareVersion(); }
    QVariant PRCValue() const override { return m_link.PRCValue(); }
    QVariant InstrumentConfiguration() const override { return m_link.InstrumentConfiguration(); }
    qint16 RecordCount() const override { return m_link.RecordCount(); }
    QVariant Records(int t) const override { return m_link.Records(t); }
    QVariant Headers(qint16 i, int t) const override { return m_link.Headers(i, t); }

private:
    template <typename F> QString timed(const char* command, F&& request) {
        QElapsedTimer timer;
        timer.start();
        const QString reply = request();
        m_latencies[QString::fromLatin1(command)].push_back(double(timer.nsecsElapsed()) / 1e6);
        return reply;
    }
    SondexLink m_link;
    Latencies& m_latencies;
};

double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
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

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

struct Instrument {
    std::unique_ptr<aksim::Simulator> sim;
    std::unique_ptr<InstrumentWindow> window;
};

void BM_WindowsPollingScreens(benchmark::State& state) {
    const int seconds = int(state.range(0));
    const QStringList allModels = {"3310", "3315", "3350", "6630",  "5120FRM", "5120D", "5130",
                                   "5110", "5125", "6610", "6650",  "6630",    "5125",  "5130",
                                   "3310", "6610", "6650", "5120D", "3315",    "5110"};
    const QStringList models = allModels.mid(0, int(state.range(1)));
    for (auto _ : state) {
        const double rssBefore = residentMegabytes();
        Latencies latencies;
        std::vector<Instrument> instruments;
        for (const QString& model : models) {
            aksim::Scenario scenario;
            if (!aksim::loadScenario(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/scenarios/") + model +
                                         ".json",
                                     &scenario)) {
                state.SkipWithError("scenario missing");
                return;
            }
            Instrument instrument;
            instrument.sim = std::make_unique<aksim::Simulator>(scenario); // paced at the scenario's baud
            if (!instrument.sim->start()) {
                state.SkipWithError("simulator did not start");
                return;
            }
            instrument.window.reset(createInstrumentWindow(model));
            InstrumentWindow& window = *instrument.window;
            talvex::platform::SerialLine* line = window.SaxComm2();
            line->setSettings(QStringLiteral("9600,n,8,1"));
            line->setCommport(instrument.sim->slaveDevice());
            line->setRThreshold(1);
            line->setPortOpen(true);
            window.VQSondex1()->CommControl(line);
            window.setInstrumentLink(std::make_unique<TimedLink>(*window.VQSondex1(), latencies));
            window.show();
            window.SSTab1()->setCurrentIndex(3);
            window.Timer2()->start();
            instruments.push_back(std::move(instrument));
        }
        const double rssOpen = residentMegabytes();
        const double uiStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        QElapsedTimer wall;
        wall.start();
        // Ticks of other windows run inside a window's wait, so the outermost wait returns
        // only once the polls stop: the timers are stopped from within the loop.
        bool stopped = false;
        QTimer::singleShot(seconds * 1000, [&] {
            for (Instrument& instrument : instruments)
                instrument.window->Timer2()->stop();
            stopped = true;
        });
        while (!stopped)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        state.counters["unwind_s"] = elapsed - seconds;
        state.counters["ui_cpu_%"] = 100.0 * (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - uiStart) / elapsed;
        state.counters["process_cpu_%"] =
            100.0 * (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) / elapsed;
        state.counters["rss_MB_open"] = rssOpen;
        state.counters["rss_MB_per_window"] = (rssOpen - rssBefore) / double(models.size());
        size_t requests = 0;
        for (const auto& [command, values] : latencies) {
            requests += values.size();
            const std::string name = command.toStdString();
            state.counters[name + "_n"] = double(values.size());
            state.counters[name + "_p50_ms"] = percentile(values, 0.5);
            state.counters[name + "_p90_ms"] = percentile(values, 0.9);
            state.counters[name + "_p99_ms"] = percentile(values, 0.99);
        }
        state.counters["requests_per_s"] = double(requests) / elapsed;
        instruments.clear();
    }
}
// Seconds of polling, number of windows: one and five windows for comparison with twenty.
BENCHMARK(BM_WindowsPollingScreens)
    ->Args({20, 20})
    ->Args({20, 5})
    ->Args({20, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
