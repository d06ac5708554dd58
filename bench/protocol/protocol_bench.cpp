// Costs of the protocol control: one register request against the simulator answering at
// once, and the parse of a stored-records reply as the control runs it on every arrival.
#include "aksim/aksim.h"
#include "platform/line/serialline.h"
#include "protocol/replyparse.h"
#include "protocol/vqsondex.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>

using sondex::VQSondex;

namespace {

QString astoReply(int records) {
    QString text = QChar(2) + QStringLiteral("4ASTO 0 %1").arg(records) + QChar(3) + QStringLiteral("\r\n");
    for (int i = 0; i < records; ++i)
        text += QStringLiteral("01/05/2026,%1:%2:00,0,0,18.00,0,410.0,0,3.00,0,13.67,0,50.0,0,154.2800,0\r\n")
                    .arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'));
    return text;
}

void AregRoundTrip(benchmark::State& state) {
    aksim::Scenario scenario;
    scenario.baud = 0;
    scenario.registers.insert(12, aksim::Register{"Mass concentration", "21.5"});
    aksim::Simulator sim(scenario);
    QString error;
    if (!sim.start(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    talvex::platform::SerialLine line;
    line.setCommport(sim.slaveDevice());
    line.setRThreshold(1);
    line.setPortOpen(true);
    std::unique_ptr<VQSondex> control(VQSondex::create({}));
    control->CommControl(&line);
    for (auto _ : state) {
        if (control->AREG(12) != QLatin1String("OK")) {
            state.SkipWithError("no reply");
            break;
        }
    }
}
BENCHMARK(AregRoundTrip)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A stored-records reply arriving in chunks of state.range(1) characters; every arrival is
// appended and parsed as the control's receive path does. The cost per record should stay
// flat from 100 to 10,000 records.
void ParseAstoReply(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const qsizetype chunk = state.range(1);
    const QString reply = astoReply(records);
    sondex::replyparse::Expectation expected;
    expected.command = sondex::akASTO;
    expected.replyEnding = QStringLiteral("\r\n");
    for (auto _ : state) {
        QString buffer;
        sondex::replyparse::Scan scan;
        sondex::replyparse::Outcome outcome;
        for (qsizetype at = 0; at < reply.size(); at += chunk) {
            buffer += QStringView(reply).mid(at, chunk);
            outcome = sondex::replyparse::parse(buffer, expected, scan);
            scan = outcome.scan;
        }
        if (outcome.kind != sondex::replyparse::Outcome::Kind::Complete || !outcome.results.records) {
            state.SkipWithError("not complete");
            break;
        }
        benchmark::DoNotOptimize(outcome);
    }
    state.SetBytesProcessed(state.iterations() * reply.size());
    state.counters["records"] = records;
}
BENCHMARK(ParseAstoReply)
    ->ArgNames({"records", "chunk"})
    ->ArgsProduct({{100, 1000, 10000}, {1, 16}})
    ->Unit(benchmark::kMillisecond);

} // namespace
