#pragma once

#include "platform/line/modemconfig.h"
#include "platform/line/serialline.h"
#include "protocol/vqsondex.h"
#include "support/waituntil.h"
#include "windows/framework/instrumentwindow.h"

#include <QString>

namespace talvex::testing {

// Opens the window's own line (SaxComm2) on `device` at 9600 baud, as a connection does:
// straight to the device, or, with `modemName`, through a modem entry of that name that dials
// it; then hands the line to the window's protocol control. Whether the line opened within
// `maxMs` (PortStatus says why not).
inline bool openWindowLine(windows::InstrumentWindow& window, const QString& device,
                           const QString& modemName = QString(), int maxMs = 30000) {
    platform::SerialLine& line = *window.SaxComm2();
    line.setSettings(QStringLiteral("9600,n,8,1"));
    line.setRThreshold(1);
    if (!modemName.isEmpty()) {
        platform::setModemEntries({{modemName, device, QStringLiteral("AT&F")}});
        line.setCommport(modemName);
        line.setPhoneNumber(QStringLiteral("5550100"));
        line.setDialTimeOut(20000);
    } else {
        line.setCommport(device);
    }
    line.setPortOpen(true);
    if (!waitUntil([&] { return line.PortOpen(); }, maxMs))
        return false;
    window.VQSondex1()->CommControl(&line);
    return true;
}

} // namespace talvex::testing
