// ID_Save and ID_Load of the instrument windows: the kinds' grids to numbered data files and
// one data file back into the grid of its kind.
#include "windows/framework/datafiles/datafiletools.h"

#include "app/models/modelprofile.h"
#include "app/prcfile.h"
#include "app/prcreader.h"
#include "platform/dialogs.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/text.h"
#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/datafiles/datafilecontent.h"
#include "windows/framework/datafiles/datafilename.h"
#include "windows/framework/identify/display.h"
#include "windows/framework/mainwindowlink.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/storecursor.h"
#include "windows/framework/tabs/tabpages.h"
#include "windows/framework/windowcontext.h"
#include "windows/framework/windowtables.h"

#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTabWidget>

namespace talvex::windows {

namespace {

const QString kSave = QStringLiteral("ID_Save");
const QString kLoad = QStringLiteral("ID_Load");
const QString kTextFiles = QStringLiteral("Text files (*.TXT *.txt);;All files (*)");

// The save does nothing on the download graph; windows whose graph follows their five kinds
// also not on the sub-tabs after it.
bool saveBlockedOn(const WindowProfile& profile, int shownSubTab) {
    const int graph = profile.layout.graphSubTab;
    return shownSubTab == graph || (graph > 4 && shownSubTab > graph);
}

QString lineOneVersion(const WindowProfile& profile, const WindowState& state) {
    switch (profile.lineOneVersion) {
    case VersionSource::PrcVersion:
        return state.PrcVersion;
    case VersionSource::OwnPrcName:
        return state.OwnPrcName;
    case VersionSource::FirmwareVersion:
        break;
    }
    return state.FirmwareVersion;
}

QStringList gridRow(const platform::RecordGrid& grid, int row) {
    QStringList cells;
    for (int c = 0; c < grid.Cols(); ++c)
        cells << grid.TextMatrix(row, c);
    return cells;
}

// The whole file or nothing: a failed write leaves an earlier file of the name as it was.
void writeDataFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ToolFailure(file.errorString());
    // The file's name in its folder, too, survives a power cut once it is counted as filed.
    platform::syncFolderOf(path);
}

void saveDataFiles(WindowContext& window) {
    const WindowProfile& profile = *window.profile();
    const int shown = window.SSTab2() ? window.SSTab2()->currentIndex() : 0;
    if (saveBlockedOn(profile, shown))
        return;
    WindowState& state = window.state();
    const bool unattended = mainWindowLink().ScheduledDownload();
    const QString folder = unattended ? mainWindowLink().ScheduledSaveFolder() : state.LastSaveFolder;
    if (!unattended)
        window.CD1()->InitDir = folder;
    const QList<PlannedDataFile> plan =
        planDataFileSave(profile, folder, dataFolderEntries(folder), state.InstrumentSerial,
                         lineOneVersion(profile, state), unattended);
    for (const PlannedDataFile& file : plan) {
        const RecordKind* kind = findKind(profile, file.kind);
        const platform::RecordGrid* grid = kind ? window.G1(kind->grid) : nullptr;
        if (!grid || grid->Rows() < 1)
            continue;
        CommonDialog& dialog = *window.CD1();
        dialog.FileName = file.path;
        dialog.DialogTitle = file.dialogTitle;
        if (!unattended) {
            // The dialog asks before it replaces a file.
            const QString chosen = platform::DialogSeam::get().saveFileName(
                &window.widget(), dialog.DialogTitle, dialog.FileName, kTextFiles);
            if (chosen.isEmpty())
                throw DialogCancelled();
            dialog.FileName = chosen;
            dialog.InitDir = QFileInfo(chosen).absolutePath();
            state.LastSaveFolder = dialog.InitDir;
        }
        QList<QStringList> rows;
        for (int r = 1; r < grid->Rows(); ++r)
            rows << gridRow(*grid, r);
        const QByteArray bytes = dataFileBytes(file.lineOne, gridRow(*grid, 0), rows);
        // An unattended run's records count as received once they are in its file: what the
        // file holds is kept before it goes in place, so that a run cut off in between tells
        // afterwards whether it is there.
        const int key = storeCursorKey(profile, file.kind);
        const bool filing = unattended && state.storeCursors.unfiled(key);
        if (filing)
            state.storeCursors.fileAhead(key, dialog.FileName, bytes);
        writeDataFile(dialog.FileName, bytes);
        if (filing)
            state.storeCursors.filed(key);
    }
    if (profile.repaintsAfterSave)
        window.widget().repaint();
}

// An older file names the PRC version its columns were named by: the register list, the
// register grid and the column names come from that file, when it is there.
void reloadOlderFileNames(WindowContext& window, const DataFileContents& contents) {
    const WindowProfile& profile = *window.profile();
    WindowState& state = window.state();
    QString version;
    switch (profile.olderDataFiles) {
    case OlderDataFiles::NotRecognised:
    case OlderDataFiles::NothingRead:
        return;
    case OlderDataFiles::ReloadNamedVersion:
        if (!contents.prcVersion)
            return;
        version = *contents.prcVersion;
        break;
    case OlderDataFiles::ReloadCurrentVersion:
        version = state.PrcVersion;
        break;
    }
    const app::ModelProfile* model = window.traits().profile;
    const app::PrcModel* prc = app::findPrcModel(profile.model);
    if (!model || !prc || !window.List1() || !window.Grid1())
        return;
    const QString path = app::prcFilePath(prc->prefix.toString(), version, prc->anyLengthBeforePoint);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    readPrcIntoWindow(window, version,
                      profile.fieldCountHeadings.currentVersionInSecondTable ? state.PrcHeaders1060
                                                                             : state.PrcHeaders);
    state.PrcVersion = version;
}

void loadDataFile(WindowContext& window) {
    const WindowProfile& profile = *window.profile();
    CommonDialog& dialog = *window.CD1();
    dialog.DialogTitle = QStringLiteral("Load File");
    const QString path = platform::DialogSeam::get().openFileName(&window.widget(), dialog.DialogTitle,
                                                                  dialog.InitDir, kTextFiles);
    if (path.isEmpty())
        throw DialogCancelled();
    dialog.FileName = path;
    const DataFileContents contents = readDataFile(profile, path);
    switch (contents.result) {
    case DataFileLoad::Loaded:
        break;
    case DataFileLoad::NotThisWindow:
        window.PostToMessageList(profile.refusalText);
        return;
    case DataFileLoad::KindWithoutGrid:
        if (profile.gridlessKindRefused)
            window.PostToMessageList(profile.refusalText);
        return;
    case DataFileLoad::Unreadable:
        throw ToolFailure(contents.message);
    }
    const RecordKind* kind = findKind(profile, contents.kind);
    platform::RecordGrid* grid = kind ? window.G1(kind->grid) : nullptr;
    if (!grid) {
        window.PostToMessageList(profile.refusalText);
        return;
    }
    if (QTabWidget* tabs = window.SSTab2())
        selectPage(*tabs, kind->subTab);
    if (contents.olderFile)
        reloadOlderFileNames(window, contents);

    const app::PrcHeaderTable headers = prcHeaderTable(window.state().PrcHeaders);
    const app::PrcHeaderTable headers1060 = prcHeaderTable(window.state().PrcHeaders1060);
    const HeadingSources sources{.prcHeaders = &headers,
                                 .prcHeaders1060 = &headers1060,
                                 .fieldCount =
                                     contents.rows.isEmpty() ? 0 : int(contents.rows.first().size())};
    grid->setRows(1);
    if (const auto headings = loadedHeadings(profile, contents, sources))
        writeHeadings(*grid, *headings);
    for (const QStringList& row : contents.rows)
        grid->AddItem(row.join(QLatin1Char('\t')));
    fitRecordColumns(*grid);
    grid->Refresh();
}

} // namespace

void installDataFileTools(WindowContext& window) {
    // The tool units are the window's own: they go with it.
    WindowContext* target = &window;
    window.toolUnits().fill(ToolUnit::DataFiles, [target](platform::Tool& tool) {
        if (!target->profile())
            return;
        WindowContext::Busy busy(*target);
        if (tool.id() == kSave)
            saveDataFiles(*target);
        else if (tool.id() == kLoad)
            loadDataFile(*target);
    });
}

} // namespace talvex::windows
