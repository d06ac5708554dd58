#include "windows/framework/registertab.h"

#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/gate/requestgate.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/registers/registerview.h"

#include <QPointer>

namespace talvex::windows {

namespace {

void updateRegisters(InstrumentWindow& window) {
    const QPointer<InstrumentWindow> alive(&window);
    RequestGate& gate = window.requestGate();
    // The update reads over the line, so it waits for a tick or tool already using it.
    gate.runWhenFree(QStringLiteral("ID_UpdateRegisters"), [alive] {
        if (!alive)
            return;
        InstrumentWindow::Busy busy(*alive);
        ID_UpdateRegisters(*alive->Grid1(), *alive->List1(), alive->requestGate().link(),
                           alive->profile()->graphs.registerPumpPauseMs);
    });
}

void saveRegisters(InstrumentWindow& window) {
    const RegisterSaveResult result =
        ID_RSave(&window, *window.Grid1(), RegisterReport::forModel(window.model()), window.CD1()->FileName);
    switch (result.outcome) {
    case RegisterSaveResult::Cancelled:
        throw DialogCancelled();
    case RegisterSaveResult::Failed:
        throw ToolFailure(result.error);
    case RegisterSaveResult::Written:
        // The common dialog keeps what was chosen, for its next use in this window.
        window.CD1()->FileName = result.fileName;
        break;
    }
}

} // namespace

void wireRegisterTab(InstrumentWindow& window) {
    platform::CheckList* List1 = window.List1();
    platform::RecordGrid* Grid1 = window.Grid1();
    if (!List1 || !Grid1 || !window.profile())
        return;
    QObject::connect(List1, &platform::CheckList::Click, Grid1,
                     [List1, Grid1] { ShowTickedRegisters(*Grid1, *List1); });
    window.toolUnits().fill(ToolUnit::Registers, [&window](platform::Tool& tool) {
        const QString id = tool.id();
        if (id == u"ID_UpdateRegisters")
            updateRegisters(window);
        else if (id == u"ID_RSelectAll")
            ID_RSelectAll(*window.Grid1(), *window.List1());
        else if (id == u"ID_RSave")
            saveRegisters(window);
    });
}

} // namespace talvex::windows
