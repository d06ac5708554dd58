// Costs of the download engine: what it spends per record on its own (records served from
// memory, and through the protocol control from the simulator on an unpaced line), and the
// rate a download of 1,000 records reaches on a line paced at 9600 baud, also with the
// program's store book keeping the cursors on disk ahead of every read.
#include "aksim/aksim.h"
#include "bench/support/bookrig.h"
#include "platform/grid/recordgrid.h"
#include "platform/line/serialline.h"
#include "platform/messagebox.h"
#include "protocol/vqsondex.h"
#include "windows/framework/download/downloadengine.h"
#include "windows/framework/download/recordgridtarget.h"
#include "windows/framework/download/storebook.h"
#include "windows/framework/instrumentlink.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QList>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

using namespace talvex::windows;

namespace {

// A window that keeps the rows and nothing else.
class PlainWindow final : public DownloadControls,
                          public DownloadGrids,
                          public DownloadProgress,
                          public DownloadReporting {
public:
    bool idle = true;
    std::vector<std::vector<QStringList>> grids = std::vector<std::vector<QStringList>>(3);
    std::vector<int> cols = std::vector<int>(3, 2);

    bool downloadIdle() const override { return idle; }
    void setDownloadIdle(bool value) override { idle = value; }
    bool toolDown(const QString& id) const override { return id == QLatin1String("ID_FilterData"); }
    void setToolEnabled(const QString&, bool) override {}
    int shownSubTab() const override { return 0; }
    void showSubTab(int) override {}
    void setSubTabEnabled(int, bool) override {}
    void setMainTabEnabled(int, bool) override {}
    int portType() const override { return 1; }
    int reconnectCount() const override { return 0; }
    LineOutlook lineOutlook() const override { return LineOutlook::Open; }
    bool scheduled() const override { return false; }

    void cut(int g) override {
        grids[size_t(g)].clear();
        cols[size_t(g)] = 2;
    }
    int columnCount(int g) const override { return cols[size_t(g)]; }
    void setColumnCount(int g, int columns) override { cols[size_t(g)] = columns; }
    void addRow(int g, const QStringList& cells) override { grids[size_t(g)].push_back(cells); }
    int recordRows(int g) const override { return int(grids[size_t(g)].size()); }
    QList<QStringList> lastRows(int g, int count) const override {
        const auto& rows = grids[size_t(g)];
        QList<QStringList> last;
        for (size_t r = rows.size() > size_t(count) ? rows.size() - size_t(count) : 0; r < rows.size(); ++r)
            last << rows[r];
        return last;
    }
    void refresh(int) override {}

    void show() override {}
    void hide() override {}
    void release() override {}
    void setValue(int) override {}
    void setCountText(const QString&) override {}

    void post(const QString&, bool) override {}
    void addErrorToDownloadLog(const QString&) override {}
    Task<void> prepareHeadings() override { co_return; }
    Task<void> finishKind(const KindOutcome&) override { co_return; }

    StoreCursors cursors;
    DownloadHost host() { return DownloadHost{*this, *this, *this, *this, cursors}; }
};

// An instrument answering at once from memory: the engine's own work without a line.
class MemoryStore final : public InstrumentLink {
public:
    explicit MemoryStore(QStringList records) : m_records(std::move(records)) {}

    // Answers from the next turn of the event loop, as the control does.
    void start(const sondex::Request& request, Done done) override {
        if (request.command == sondex::akSSTO) {
            m_pointer = 0;
        } else if (request.command == sondex::akASTO) {
            const qsizetype n = qMin<qsizetype>(request.first.toInt(), m_records.size() - m_pointer);
            m_held = m_records.mid(m_pointer, n);
            m_pointer += n;
        }
        QTimer::singleShot(0, &m_context, [done = std::move(done)] { done(QStringLiteral("OK")); });
    }
    void abandon() override {}

    QString SoftwareVersion() const override { return {}; }
    QVariant PRCValue() const override { return {}; }
    QVariant InstrumentConfiguration() const override { return 0; }
    qint16 RecordCount() const override { return qint16(m_held.size()); }
    QVariant Records(int) const override { return m_held + QStringList{QString()}; }
    QVariant Headers(qint16, int) const override { return QStringList(); }

private:
    QStringList m_records;
    QStringList m_held;
    qsizetype m_pointer = 0;
    QObject m_context;
};

const QByteArray kPattern = "\"{date}\",{time},{i:5},{seq:6}";

QList<QByteArray> generated(int count) {
    return aksim::generateRecords({count, kPattern, 0, "01/05/2026 00:00:00", 60});
}

const WindowProfile& filterWindow() {
    return *windowProfile(QStringLiteral("5120FRM"));
}

// A run of the engine through a request queue on `link`, to its end.
DownloadRun runDownload(InstrumentLink& link, DownloadHost host) {
    RequestQueue queue(link);
    std::optional<DownloadRun> result;
    Task<void> runner = [](RequestQueue& q, DownloadHost h, std::optional<DownloadRun>& out) -> Task<void> {
        out = co_await RunDownload(filterWindow(), q, h, true);
    }(queue, host, result);
    bool done = false;
    runner.run([&done] { done = true; });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return result.value_or(DownloadRun{});
}

QStringList generatedText(int count) {
    QStringList records;
    for (const QByteArray& record : generated(count))
        records << QString::fromLatin1(record);
    return records;
}

// Runs downloads of the records from memory into `grids` (null: rows kept in a plain list).
void downloadFromMemory(benchmark::State& state, DownloadGrids* grids) {
    const QStringList records = generatedText(int(state.range(0)));
    for (auto _ : state) {
        MemoryStore link(records);
        PlainWindow window;
        DownloadHost host{window, grids ? *grids : window, window, window, window.cursors};
        const DownloadRun run = runDownload(link, host);
        if (run.kinds.size() != 1 || run.kinds[0].recordsReceived != records.size()) {
            state.SkipWithError("records lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

void EngineFromMemory(benchmark::State& state) {
    downloadFromMemory(state, nullptr);
}
BENCHMARK(EngineFromMemory)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The same into the window's record grid widget, as G1(0) takes the rows.
void EngineIntoRecordGrid(benchmark::State& state) {
    talvex::platform::RecordGrid grid;
    grid.setFixedRows(1);
    grid.setRows(1);
    RecordGridTarget grids({&grid});
    downloadFromMemory(state, &grids);
}
BENCHMARK(EngineIntoRecordGrid)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The simulator on a pseudo-terminal with the protocol control in front of it.
struct SimulatedInstrument {
    explicit SimulatedInstrument(const QList<QByteArray>& records, int baud) {
        aksim::Scenario scenario;
        aksim::loadScenario(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/scenarios/5120FRM.json"),
                            &scenario);
        scenario.baud = baud;
        scenario.stores[0].records = records;
        sim = std::make_unique<aksim::Simulator>(scenario);
        started = sim->start(&error);
        if (!started)
            return;
        line.setSettings(QStringLiteral("9600,n,8,1"));
        line.setCommport(sim->slaveDevice());
        line.setRThreshold(1);
        line.setPortOpen(true);
        control.reset(sondex::VQSondex::create({}));
        control->CommControl(&line);
        link = std::make_unique<SondexLink>(*control);
    }
    ~SimulatedInstrument() {
        link.reset();
        control.reset();
        line.setPortOpen(false);
        sim.reset();
    }

    std::unique_ptr<aksim::Simulator> sim;
    talvex::platform::SerialLine line;
    std::unique_ptr<sondex::VQSondex> control;
    std::unique_ptr<SondexLink> link;
    bool started = false;
    QString error;
};

// The bytes the instrument sends for the reads of `records`: each reply frame with its
// ending, then the records, each ended by CR LF; the reads that find nothing included.
qint64 readReplyBytes(const QList<QByteArray>& records, int emptyReads) {
    qint64 bytes = 0;
    for (qsizetype i = 0; i < records.size(); i += 10) {
        const qsizetype n = qMin<qsizetype>(10, records.size() - i);
        bytes += QByteArray("\x02"
                            "4ASTO 0 ")
                     .size() +
                 QByteArray::number(n).size() + 3;
        for (qsizetype j = i; j < i + n; ++j)
            bytes += records[j].size() + 2;
    }
    return bytes + emptyReads * qint64(QByteArray("\x02"
                                                  "4ASTO 0 0\x03\r\n")
                                           .size());
}

// `shelf`: where the window's cursors are kept beyond it (none: the window keeps its own).
void download(benchmark::State& state, SimulatedInstrument& instrument, int expected,
              std::shared_ptr<StoreCursorShelf> shelf = {}) {
    PlainWindow window;
    if (shelf)
        window.cursors.setShelf(std::move(shelf));
    DownloadHost host = window.host();
    const DownloadRun run = runDownload(*instrument.link, host);
    if (run.kinds.size() != 1 || run.kinds[0].recordsReceived != expected)
        state.SkipWithError("records lost");
}

void EngineOnUnpacedLine(benchmark::State& state) {
    const int count = int(state.range(0));
    SimulatedInstrument instrument(generated(count), 0);
    if (!instrument.started) {
        state.SkipWithError(instrument.error.toStdString().c_str());
        return;
    }
    for (auto _ : state)
        download(state, instrument, count);
    state.SetItemsProcessed(state.iterations() * count);
    state.SetComplexityN(count);
}
BENCHMARK(EngineOnUnpacedLine)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Complexity(benchmark::oN);

// 1,000 records at 9600 baud: the line carries at most 960 bytes a second. run_over_line is
// the run's time over the time the replies' bytes take on the line (the inverse of
// share_of_960).
void thousandRecordsAt9600Baud(benchmark::State& state, std::shared_ptr<StoreCursorShelf> shelf) {
    const QList<QByteArray> records = generated(1000);
    SimulatedInstrument instrument(records, 9600);
    if (!instrument.started) {
        state.SkipWithError(instrument.error.toStdString().c_str());
        return;
    }
    QElapsedTimer took;
    took.start();
    for (auto _ : state)
        download(state, instrument, int(records.size()), shelf);
    const double seconds = double(took.nsecsElapsed()) / 1e9;
    const qint64 bytes = readReplyBytes(records, 4);
    state.counters["line_bytes_per_s"] =
        benchmark::Counter(double(bytes) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["share_of_960"] =
        benchmark::Counter(double(bytes) * state.iterations() / 960.0, benchmark::Counter::kIsRate);
    state.counters["run_over_line"] = seconds / (double(bytes) * double(state.iterations()) / 960.0);
    state.counters["records_per_s"] =
        benchmark::Counter(double(records.size()) * state.iterations(), benchmark::Counter::kIsRate);
}

void ThousandRecordsAt9600Baud(benchmark::State& state) {
    thousandRecordsAt9600Baud(state, {});
}
BENCHMARK(ThousandRecordsAt9600Baud)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The same with the program's store book over a settings database in a folder of its own: the
// window knows its instrument (model, serial number, connection), so every read waits for its
// cursor to be on disk before it goes out. book_rows: the rows the book left in the database.
void ThousandRecordsAt9600BaudWithBook(benchmark::State& state) {
    talvex::platform::ScriptedMessageBoxes boxes;
    talvex::platform::MessageBoxSeam::Override useBoxes{boxes};
    QTemporaryDir folder;
    talvex::bench::BookRig book(talvex::bench::BookRig::Free,
                                QDir(folder.path()).filePath(QStringLiteral("VQdb.mdb")));
    if (!book.ready()) {
        state.SkipWithError(book.error().toStdString().c_str());
        return;
    }
    int notices = 0;
    ShelfOwner owner;
    owner.model = QStringLiteral("5120FRM");
    owner.serial = [] { return QStringLiteral("20411"); };
    owner.connection = [] { return QStringLiteral("12-01-2026 09:00:00"); };
    owner.tell = [&notices](const QString&) { ++notices; };
    thousandRecordsAt9600Baud(state, bookShelf(std::move(owner)));
    const talvex::bench::BookRows rows = book.end();
    state.counters["book_rows"] = rows.kept;
    state.counters["book_notices"] = notices;
    if (rows.kept < 1)
        state.SkipWithError("the book kept no row");
}
BENCHMARK(ThousandRecordsAt9600BaudWithBook)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
