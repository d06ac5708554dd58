/*
 * Passes each received chunk of text unchanged to the probe's control.
 */
#include "protocol/protocolprobe.h"

namespace sondex {

void ProtocolProbe::receive(const QString& chunk) {
    m_control.takeArrival(chunk);
}

} // namespace sondex
