#include "windows/framework/registers/registertab.h"

#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/registers/registerview.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/windowcontext.h"

#include <QDir>
#include <QFileInfo>

namespace talvex::windows {

namespace {

// The update reads over the line, so it waits its turn behind a tick or tool using it.
Task<void> updateRegisters(WindowContext& window) {
    try {
        co_await ID_UpdateRegisters(*window.Grid1(), *window.List1(), window.requests(),
                                    window.profile()->graphs.registerPumpPauseMs);
    } catch (const std::exception& failure) {
        // No tool handler is left to report it: the update runs after the press returned.
        window.PostToMessageList(QString::fromUtf8(failure.what()) + QLatin1Char(' '));
    }
}

// Where the common dialog opens: the file it holds from its last use, in the folder it was
// last pointed at when that file names none.
QString dialogStart(const CommonDialog& CD1) {
    if (CD1.InitDir.isEmpty() || QFileInfo(CD1.FileName).isAbsolute())
        return CD1.FileName;
    return CD1.FileName.isEmpty() ? CD1.InitDir : QDir(CD1.InitDir).filePath(CD1.FileName);
}

void saveRegisters(WindowContext& window) {
    const RegisterSaveResult result =
        ID_RSave(&window.widget(), *window.Grid1(), RegisterReport::forModel(window.model()),
                 dialogStart(*window.CD1()));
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

void wireRegisterTab(WindowContext& window) {
    platform::CheckList* List1 = window.List1();
    platform::RecordGrid* Grid1 = window.Grid1();
    if (!List1 || !Grid1 || !window.profile())
        return;
    QObject::connect(List1, &platform::CheckList::Click, Grid1,
                     [List1, Grid1] { ShowTickedRegisters(*Grid1, *List1); });
    window.toolUnits().fill(ToolUnit::Registers, [&window](platform::Tool& tool) {
        const QString id = tool.id();
        if (id == u"ID_UpdateRegisters")
            window.requests().submit(id, RequestQueue::JobKind::Command,
                                     [&window] { return updateRegisters(window); });
        else if (id == u"ID_RSelectAll")
            ID_RSelectAll(*window.Grid1(), *window.List1());
        else if (id == u"ID_RSave")
            saveRegisters(window);
    });
}

} // namespace talvex::windows
