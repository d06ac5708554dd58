/*
 * Times the real-time tab as a window drives it: a RealTimeGraph polls registers through a
 * RequestQueue onto an instrument that answers at once, while a FakeClock moved by hand makes each
 * poll one second, so a day of polls needs no real waiting. RealTimeTab builds the pieces in
 * member order, each on the ones above it. pollDay reports held points and resident growth; the
 * other two time drawing a day-long graph.
 */
#include "app/programstate.h"
#include "platform/clock.h"
#include "platform/graph/graphlegend.h"
#include "platform/graph/plotgraph.h"
#include "platform/grid/checklist.h"
#include "windows/framework/graphs/realtimegraph.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/requests/requestqueue.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace talvex;

namespace {

constexpr int kDayOfSeconds = 86'400;

// An instrument that answers every register read at once with a slowly varying value.
class InstantInstrument final : public windows::InstrumentLink {
public:
    // A register read started is answered on the next turn of the event loop.
    void start(const sondex::Request& request, Done done) override {
        // Only register reads change the value, but every request of any command is answered "OK"
        // on a later turn of the event loop, so the caller must keep the loop running.
        if (request.command == sondex::akAREG)
            read(request.first.toInt());
        QTimer::singleShot(0, [done = std::move(done)] { done(QStringLiteral("OK")); });
    }
    void abandon() override {}
    QString SoftwareVersion() const override { return {}; }
    // The last value read, whichever register it was for.
    QVariant PRCValue() const override { return m_value; }
    QVariant InstrumentConfiguration() const override { return 0; }
    qint16 RecordCount() const override { return 0; }
    QVariant Records(int) const override { return {}; }
    QVariant Headers(qint16, int) const override { return {}; }

private:
    void read(int prc) {
        ++m_reads;
        // The value follows the register and the count of reads so far: register 2 on the first
        // read gives 30 + 8·sin(1/600) ≈ 30.013, stored as "30.013".
        m_value = QString::number(20 + 5 * prc + 8 * std::sin(m_reads / 600.0), 'f', 3);
    }
    qint64 m_reads = 0;
    QString m_value;
};

// Resident memory of the process, in bytes.
double residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is the resident size in pages, taken here as 4096 bytes each; an
    // unreadable file or a short line gives 0.
    return fields.size() > 1 ? fields[1].toDouble() * 4096 : 0;
}

// The real-time tab of a window with 20 registers, `ticked` of them ticked, shown.
struct RealTimeTab {
    platform::FakeClock clock;
    platform::ClockSeam::Override useClock{clock};
    InstantInstrument link;
    windows::RequestQueue requests{link};
    platform::PlotGraph CWGraph1;
    platform::GraphLegend ListView1{CWGraph1};
    platform::CheckList List4;
    // Declared last so it is destroyed first, while the widgets and the queue it was built on
    // still exist.
    std::unique_ptr<windows::RealTimeGraph> graph;

    explicit RealTimeTab(int ticked) {
        app::InitPlotColors();
        graph = std::make_unique<windows::RealTimeGraph>(CWGraph1, ListView1, List4, requests);
        for (int p = 1; p <= 20; ++p) {
            List4.AddItem(QStringLiteral("Register %1").arg(p));
            CWGraph1.addPlot()->setVisible(false);
        }
        for (int i = 0; i < ticked; ++i)
            List4.setSelected(i * 3, true);
        CWGraph1.resize(1000, 600);
        CWGraph1.show();
        QApplication::processEvents();
    }
    // One tick of Timer1 a second.
    void runSeconds(int seconds) {
        for (int s = 0; s < seconds; ++s) {
            windows::Task<bool> tick = graph->RealTimePoll();
            bool done = false;
            tick.run([&done] { done = true; });
            // Runs the loop until the poll finishes, so the queued replies get delivered; only
            // then does the clock move one second.
            while (!done)
                QCoreApplication::processEvents();
            clock.advanceMs(1000);
        }
    }
    void redraw(QImage& image) {
        CWGraph1.sync();
        QPainter painter(&image);
        CWGraph1.render(&painter);
    }
    double heldBytes() const {
        double bytes = 0;
        for (int p = 1; p <= CWGraph1.plotCount(); ++p) {
            const platform::Plot& plot = *CWGraph1.plot(p);
            // Counts the allocated capacity of the plot's points, not only those in use, plus what
            // its series holds.
            bytes += double(plot.points().capacity() + plot.series()->count()) * sizeof(QPointF);
        }
        return bytes;
    }
};

// A day of ticks through the poll, then the memory the graph holds.
void pollDay(benchmark::State& state) {
    double held = 0;
    double resident = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = residentBytes();
        auto tab = std::make_unique<RealTimeTab>(int(state.range(0)));
        state.ResumeTiming();
        tab->runSeconds(kDayOfSeconds);
        tab->CWGraph1.sync();
        state.PauseTiming();
        held = tab->heldBytes();
        // Taken before the tab is freed, so the growth includes what the day left allocated; the
        // counters show the last iteration.
        resident = residentBytes() - before;
        tab.reset();
        // Lets deferred deletions run before timing resumes.
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDayOfSeconds);
    state.counters["held MB"] = held / 1e6;
    state.counters["RSS growth MB"] = resident / 1e6;
}

// Drawing the whole day once, and a tick with its redraw after a day.
void redrawAfterDay(benchmark::State& state) {
    RealTimeTab tab(int(state.range(0)));
    tab.runSeconds(kDayOfSeconds);
    QImage image(tab.CWGraph1.size(), QImage::Format_ARGB32_Premultiplied);
    // A first draw outside the loop, so the loop times only repeated redraws.
    tab.redraw(image);
    for (auto _ : state) {
        tab.redraw(image);
        benchmark::DoNotOptimize(image.bits());
    }
}

void tickAfterDay(benchmark::State& state) {
    RealTimeTab tab(int(state.range(0)));
    tab.runSeconds(kDayOfSeconds);
    QImage image(tab.CWGraph1.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        tab.runSeconds(1);
        tab.redraw(image);
        benchmark::DoNotOptimize(image.bits());
    }
}

} // namespace

BENCHMARK(pollDay)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(redrawAfterDay)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(tickAfterDay)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
