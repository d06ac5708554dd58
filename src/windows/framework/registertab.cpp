#include "windows/framework/registertab.h"

#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/gate/requestgate.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/registers/registerview.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <memory>

namespace talvex::windows {

namespace {

void updateRegisters(InstrumentWindow& window) {
    const QPointer<InstrumentWindow> alive(&window);
    auto deferred = std::make_shared<bool>(false);
    // The update reads over the line, so it waits for a tick or tool already using it.
    const RequestGate::Outcome outcome =
        window.gate().runWhenFree(QStringLiteral("ID_UpdateRegisters"), [alive, deferred] {
            if (!alive)
                return;
            InstrumentWindow::Busy busy(*alive);
            const auto update = [&] {
                ID_UpdateRegisters(*alive->Grid1(), *alive->List1(), alive->gate().link(),
                                   alive->profile()->graphs.registerPumpPauseMs);
            };
            if (!*deferred)
                return update(); // a failure goes to the tool's failure handler
            // Run later from the gate, where no tool handler is left to report a failure.
            try {
                update();
            } catch (const std::exception& failure) {
                alive->PostToMessageList(QString::fromUtf8(failure.what()) + QLatin1Char(' '));
            }
        });
    *deferred = outcome == RequestGate::Outcome::Deferred;
}

// Where the common dialog opens: the file it holds from its last use, in the folder it was
// last pointed at when that file names none.
QString dialogStart(const CommonDialog& CD1) {
    if (CD1.InitDir.isEmpty() || QFileInfo(CD1.FileName).isAbsolute())
        return CD1.FileName;
    return CD1.FileName.isEmpty() ? CD1.InitDir : QDir(CD1.InitDir).filePath(CD1.FileName);
}

void saveRegisters(InstrumentWindow& window) {
    const RegisterSaveResult result = ID_RSave(
        &window, *window.Grid1(), RegisterReport::forModel(window.model()), dialogStart(*window.CD1()));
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
