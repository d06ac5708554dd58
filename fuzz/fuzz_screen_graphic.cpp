// Whole graphic screen replies, full screens and updates, on arbitrary bytes: decoding and
// drawing must stay inside the reply, the decoded bytes and the picture.
#include "protocol/screens/graphicscreen.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The full-screen reply lets pending events run once.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static sondex::GraphicScreen screen;
    // The first byte picks the reply; the rest is the received buffer.
    const QByteArrayView buffer(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const sondex::ScreenOutcome outcome =
        (data[0] & 1) ? screen.applyScupBytes(buffer) : screen.applyScrfBytes(buffer);
    if (outcome.isFailed() && outcome.error.isEmpty())
        std::abort();
    if (screen.image().width() != sondex::GraphicScreen::Width ||
        screen.image().height() != sondex::GraphicScreen::Height)
        std::abort();
    return 0;
}
