// Text screen replies (full screen, update, cursor) on arbitrary text: every outcome is a
// result, never a crash, and TextLines keeps exactly Rows rows.
#include "platform/text.h"
#include "protocol/screens/textscreen.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    static sondex::TextScreen screen;
    // Byte 0 picks the reply, bytes 1 and 2 the screen size; the rest is the reply text.
    screen.setRows(static_cast<qint16>(1 + data[1] % 24));
    screen.setCols(static_cast<qint16>(1 + data[2] % 80));
    const QString reply = talvex::platform::fromAnsi(
        QByteArray(reinterpret_cast<const char*>(data) + 3, static_cast<qsizetype>(size - 3)));
    sondex::ScreenOutcome outcome;
    switch (data[0] % 3) {
    case 0:
        outcome = screen.applyScrf(reply);
        break;
    case 1:
        outcome = screen.applyScup(reply);
        break;
    default:
        outcome = screen.applyCrsr(reply, 4);
        break;
    }
    if (screen.textLines().size() != screen.rows())
        std::abort();
    if (outcome.isFailed() && outcome.error.isEmpty())
        std::abort();
    return 0;
}
