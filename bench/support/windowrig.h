#pragma once

// What the window programs of bench/ set up around their instrument windows: the program
// folder's PRC files, the main window stand-in, seams that answer without a person, and a
// window's line opened on a simulated instrument's device and bound to its control.
// Header-only: include it with the source root and `tests` on the include path and
// TALVEX_SOURCE_DIR defined.
#include "platform/beep.h"
#include "platform/dialogs.h"
#include "platform/line/serialline.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "protocol/vqsondex.h"
#include "support/mainwindowstub.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/mainwindowlink.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace talvex::bench {

// Every sample PRC file in the program folder, as an installation has them, and the main
// window stand-in; the seams answer as an unattended run would, counting what they were asked.
struct WindowRig {
    testing::MainWindowStub main;
    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxSeam::Override useBoxes{boxes};
    platform::CountingBeeper beeper;
    platform::BeepSeam::Override useBeeper{beeper};
    platform::ScriptedDialogs dialogs;
    platform::DialogSeam::Override useDialogs{dialogs};

    WindowRig() {
        const QDir samples(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc"));
        for (const QString& name : samples.entryList(QDir::Files))
            QFile::copy(samples.filePath(name), QDir(platform::programFolder()).filePath(name));
        windows::setMainWindowLink(&main);
    }
    ~WindowRig() { windows::setMainWindowLink(nullptr); }
    WindowRig(const WindowRig&) = delete;
    WindowRig& operator=(const WindowRig&) = delete;
};

// Opens the window's line on `device` at 9600 baud and binds it to the window's control, as
// Connect does; false when the line did not open.
inline bool openWindowLine(windows::InstrumentWindow& window, const QString& device) {
    platform::SerialLine* line = window.SaxComm2();
    line->setSettings(QStringLiteral("9600,n,8,1"));
    line->setCommport(device);
    line->setRThreshold(1);
    line->setPortOpen(true);
    if (!line->PortOpen())
        return false;
    window.VQSondex1()->CommControl(line);
    window.DisplayOnly = false;
    return true;
}

} // namespace talvex::bench
