// The reply parse on arbitrary received text, for every awaited command: every reply ends
// in a reply word or keeps waiting, never in a crash, and the control's state stays sound.
#include "platform/text.h"
#include "protocol/protocolprobe.h"
#include "protocol/vqsondex.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    static std::unique_ptr<sondex::VQSondex> control(sondex::VQSondex::create({}));

    sondex::ProtocolProbe probe(*control);
    // Byte 0: the awaited command (16 and up: a value outside the enumeration).
    const int command = data[0] % 18 <= 15 ? data[0] % 18 : 99;
    // Byte 1: reply ending, record kind, station and how the text arrives.
    const uint8_t flags = data[1];
    // Byte 2: header index (0-12), screen type and the function code of SFXX.
    const uint8_t detail = data[2];
    static const int endings[4][3] = {{13, 10, -1}, {-1, 10, -1}, {-1, -1, -1}, {3, -1, 13}};
    control->setEnd1(endings[flags & 3][0]);
    control->setEnd2(endings[flags & 3][1]);
    control->setEnd3(endings[flags & 3][2]);
    probe.rebuildReplyEnding();
    control->setStationNumber(flags & 4 ? 5 : 4);
    probe.setASTOType(flags & 8 ? sondex::vqContinue : sondex::vqStart);
    probe.setHeaderIndex(static_cast<qint16>(detail % 13));
    control->setScreenType(detail & 0x40 ? sondex::vqGraphic : sondex::vqText);
    probe.setFunctionCode(detail & 0x80 ? QStringLiteral("07") : QStringLiteral("123"));
    probe.setCurrentCommand(command);
    probe.setComplete(false);
    probe.setReceiveBuffer(QString());

    const QString text = talvex::platform::fromAnsi(
        QByteArray(reinterpret_cast<const char*>(data) + 3, static_cast<qsizetype>(size - 3)));
    // Whole, or in chunks of 1 to 4 characters as a slow line delivers it.
    const qsizetype chunk = flags & 0x10 ? 1 + ((flags >> 5) & 3) : text.size();
    for (qsizetype at = 0; at < text.size(); at += chunk) {
        probe.receive(text.mid(at, chunk));
        if (control->Complete())
            check(control->CurrentCommand() == sondex::AKNone);
    }
    // A host may parse at any time.
    if (flags & 0x80)
        control->ParseResponse();

    if (control->Complete()) {
        const QString word = control->response().toString();
        check(word == QLatin1String("OK") || word == QLatin1String("SE") || word == QLatin1String("Error"));
        check(control->CurrentCommand() == sondex::AKNone);
    }
    check(probe.receiveBuffer().size() <= sondex::VQSondex::MaxReceive);
    // The results read back whatever the parse left in them.
    for (qint16 i = 0; i <= 10; ++i)
        control->Headers(i, sondex::vqStringArray);
    control->Records(sondex::vqStringArray);
    control->StorageDefs();
    control->PRCList(sondex::vqStringArray);
    // Records gathered with vqContinue pile up from input to input: start afresh now and then.
    if (control->Records().toString().size() > 1024 * 1024)
        control.reset(sondex::VQSondex::create({}));
    return 0;
}
