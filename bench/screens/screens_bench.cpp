// Decoding and drawing a whole graphic screen, which the control does inside one reply parse
// on the user-interface thread: the goal is well under 1 ms per screen.
#include "aksim/graphic/lzwencoder.h"
#include "aksim/graphic/monobitmap.h"
#include "protocol/screens/graphicscreen.h"
#include "protocol/screens/lzwdecoder.h"
#include "protocol/screens/textscreen.h"

#include <QApplication>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

const QByteArray Header("\x02"
                        "4SCRF 0\x03\r\n");

// A full-screen reply of a generated picture, in one block.
QByteArray screenReply(const char* pattern) {
    aksim::MonoBitmap picture;
    aksim::MonoBitmap::pattern(QString::fromLatin1(pattern), 11, &picture);
    aksim::LzwEncoder encoder;
    return Header + encoder.encode({{0, picture.bytes()}});
}

void decode(benchmark::State& state, const char* pattern) {
    const QByteArray reply = screenReply(pattern);
    sondex::LzwDecoder decoder;
    for (auto _ : state) {
        const auto result = decoder.decompress(reply);
        if (!result.ok() || result.output.size() != sondex::GraphicScreen::ScreenBytes)
            state.SkipWithError("screen did not decode");
        benchmark::DoNotOptimize(result.output.constData());
    }
    state.counters["reply bytes"] = double(reply.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * sondex::GraphicScreen::ScreenBytes);
}

// A typical instrument screen: frame, title bar, bars and a curve.
void BM_DecodeTypicalScreen(benchmark::State& state) {
    decode(state, "panel");
}
// The worst case: every pixel random, the dictionary full long before the end.
void BM_DecodeRandomScreen(benchmark::State& state) {
    decode(state, "random");
}

// The whole full-screen reply: completeness test, decoding and drawing into the picture.
void BM_ApplyFullScreen(benchmark::State& state) {
    const QByteArray reply = screenReply(state.range(0) ? "random" : "panel");
    sondex::GraphicScreen screen;
    for (auto _ : state) {
        if (!screen.applyScrfBytes(reply).isComplete())
            state.SkipWithError("screen not applied");
    }
}

// A text screen of 8 x 40 as the control receives it, parsed and shown.
void BM_ApplyTextScreen(benchmark::State& state) {
    QString reply = QStringLiteral("\x02"
                                   "4SCRF 0");
    for (int r = 0; r < 8; ++r)
        reply += QStringLiteral(" %1 \"%2\"").arg(r).arg(QString(40, QChar(u'A' + r)));
    reply += QStringLiteral("\x03\r\n");
    sondex::TextScreen screen;
    for (auto _ : state) {
        if (!screen.applyScrf(reply).isComplete())
            state.SkipWithError("screen not applied");
    }
}

} // namespace

BENCHMARK(BM_DecodeTypicalScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeRandomScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyFullScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyTextScreen)->Unit(benchmark::kMicrosecond);
