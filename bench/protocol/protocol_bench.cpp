// Costs of the protocol control: one register request against the simulator answering at
// once, and the parse of a stored-records reply delivered whole or byte by byte.
#include "aksim/aksim.h"
#include "platform/line/serialline.h"
#include "protocol/protocolprobe.h"
#include "protocol/vqsondex.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>

using sondex::VQSondex;

namespace {

QString astoReply(int records) {
    QString text = QChar(2) + QStringLiteral("4ASTO 0 %1").arg(records) + QChar(3) + QStringLiteral("\r\n");
    for (int i = 0; i < records; ++i)
        text += QStringLiteral("01/05/2026,%1:00:00,0,0,18.00,0,410.0,0,3.00,0,13.67,0,50.0,0,154.2800,0\r\n")
                    .arg(i, 2, 10, QLatin1Char('0'));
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

void ParseAstoReply(benchmark::State& state) {
    const bool byteByByte = state.range(0) != 0;
    const QString reply = astoReply(10);
    std::unique_ptr<VQSondex> control(VQSondex::create({}));
    sondex::ProtocolProbe probe(*control);
    for (auto _ : state) {
        probe.setCurrentCommand(sondex::akASTO);
        probe.setComplete(false);
        if (byteByByte) {
            for (QChar c : reply)
                probe.receive(QString(c));
        } else {
            probe.receive(reply);
        }
        if (!control->Complete()) {
            state.SkipWithError("not complete");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * reply.size());
    state.SetLabel(byteByByte ? "byte by byte" : "one chunk");
}
BENCHMARK(ParseAstoReply)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
