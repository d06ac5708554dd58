#pragma once

// A model's window made ready to download, as Display leaves it: its caption, serial number
// and versions set, only the kinds asked for selected, the first sub-tab shown.
#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/windowfactory.h"

#include <QStringList>

#include <memory>

namespace talvex::testing {

inline std::unique_ptr<windows::InstrumentWindow>
downloadWindow(const QString& model, const QStringList& down, const QString& serial) {
    std::unique_ptr<windows::InstrumentWindow> made(windows::createInstrumentWindow(model));
    made->setCaption(QStringLiteral("Roof ") + model);
    made->state().InstrumentSerial = serial;
    made->state().FirmwareVersion = QStringLiteral("1.04");
    made->state().PrcVersion = QStringLiteral("1.04");
    made->state().OwnPrcName = QStringLiteral("1.04");
    QStringList kindTools{QStringLiteral("ID_All")};
    for (const windows::RecordKind& kind : made->profile()->kinds)
        kindTools << kind.kindTool;
    for (const QString& id : kindTools) {
        if (platform::Tool* tool = made->ATB1()->tool(id))
            tool->setState(down.contains(id) ? 1 : 0);
    }
    made->selectTab(windows::TabControl::Kinds, 0);
    return made;
}

} // namespace talvex::testing
