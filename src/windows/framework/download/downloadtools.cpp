/*
 * Adapts the instrument window to the download engine's host interfaces and wires up its Download
 * tools. WindowRunControls, WindowProgress and WindowReporting forward to the window's fields and
 * widgets, and WindowHost bundles them for one run with a RecordGridTarget over the window's G1
 * grids. A Start or Continue press submits downloadJob to the window's request queue; the job
 * builds a fresh WindowHost and awaits RunDownload. Abort builds only the controls and calls
 * AbortDownload without entering the queue. endWindowDownload builds another WindowHost to run
 * EndDownload, or only marks the window idle when it has no profile.
 */
#include "windows/framework/download/downloadtools.h"

#include "app/downloadprogress.h"
#include "platform/line/serialline.h"
#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/download/downloadengine.h"
#include "windows/framework/download/recordgridtarget.h"
#include "windows/framework/linewatch.h"
#include "windows/framework/mainwindowlink.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/tabs/tabpages.h"
#include "windows/framework/windowcontext.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>

#include <optional>

namespace talvex::windows {

namespace {

const QString kStart = QStringLiteral("ID_Start");
const QString kContinue = QStringLiteral("ID_Continue");
const QString kAbort = QStringLiteral("ID_Abort");

// One entry per G1 control in index order, so entry g is whatever window.G1(g) returns, as
// RecordGridTarget expects.
QList<platform::RecordGrid*> gridsOf(const WindowContext& window) {
    QList<platform::RecordGrid*> grids;
    for (int g = 0; g < window.controls().G1.size(); ++g)
        grids << window.G1(g);
    return grids;
}

// The window as the engine drives it.
class WindowRunControls final : public DownloadControls {
public:
    explicit WindowRunControls(WindowContext& window) : m_window(window) {}
    bool downloadIdle() const override { return m_window.DownloadIdle; }
    void setDownloadIdle(bool idle) override { m_window.DownloadIdle = idle; }
    bool toolDown(const QString& id) const override {
        const platform::Tool* tool = m_window.ATB1()->tool(id);
        // Any state other than 0 counts as down; a tool the toolbar lacks reads as up.
        return tool && tool->state() != 0;
    }
    void setToolEnabled(const QString& id, bool enabled) override {
        if (platform::Tool* tool = m_window.ATB1()->tool(id))
            tool->setEnabled(enabled);
    }
    // Without SSTab2 the shown sub-tab reads as 0, and the setters below do nothing.
    int shownSubTab() const override { return m_window.SSTab2() ? m_window.SSTab2()->currentIndex() : 0; }
    void showSubTab(int index) override {
        if (QTabWidget* tabs = m_window.SSTab2())
            selectPage(*tabs, index);
    }
    void setSubTabEnabled(int index, bool enabled) override {
        if (QTabWidget* tabs = m_window.SSTab2())
            tabs->setTabEnabled(index, enabled);
    }
    void setMainTabEnabled(int index, bool enabled) override {
        if (QTabWidget* tabs = m_window.SSTab1())
            tabs->setTabEnabled(index, enabled);
    }
    int portType() const override {
        const platform::SerialLine* line = m_window.SaxComm2();
        // Without a serial line the port type is 0, so it never reads as the modem type 2.
        return line ? line->GetPortType(line->Commport()) : 0;
    }
    int reconnectCount() const override { return m_window.state().ReconnectCount; }
    LineOutlook lineOutlook() const override {
        const platform::SerialLine* line = m_window.SaxComm2();
        // An open port wins over whatever the line watch reports; otherwise the watch's return
        // state picks the outlook, and None falls through to Gone.
        if (line && line->PortOpen())
            return LineOutlook::Open;
        switch (m_window.lineWatch().lineReturn()) {
        case LineWatch::Return::Reopening:
            return LineOutlook::Reopening;
        case LineWatch::Return::NextTick:
            return LineOutlook::Retrying;
        case LineWatch::Return::None:
            break;
        }
        return LineOutlook::Gone;
    }
    // Whether the run is scheduled is asked of the main window link, not of this window.
    bool scheduled() const override { return mainWindowLink().ScheduledDownload(); }

private:
    WindowContext& m_window;
};

// One progress window per run, owned by the instrument window.
class WindowProgress final : public DownloadProgress {
public:
    explicit WindowProgress(WindowContext& window) : m_window(window) {}
    // Releasing on destruction ties the progress window to this object, that is, to the WindowHost
    // of a single job.
    ~WindowProgress() override { release(); }
    void show() override {
        // Created on the first show and parented to the window's widget; showing it while visible
        // neither shows nor activates it again.
        if (!m_progress)
            m_progress = new app::DownloadProgressWindow(&m_window.widget());
        if (!m_progress->isVisible()) {
            m_progress->show();
            m_progress->activateWindow();
        }
    }
    void hide() override {
        if (m_progress)
            m_progress->hide();
    }
    void release() override {
        // deleteLater removes it once control returns to the event loop; the QPointer also goes
        // null if the parent deletes it first.
        if (m_progress)
            m_progress->deleteLater();
        m_progress = nullptr;
    }
    void setValue(int value) override {
        // Values set before the first show or after release are dropped.
        if (m_progress)
            m_progress->pbCount1()->setValue(value);
    }
    void setCountText(const QString& text) override {
        if (m_progress)
            m_progress->lblCount()->setText(text);
    }

private:
    WindowContext& m_window;
    QPointer<app::DownloadProgressWindow> m_progress;
};

class WindowReporting final : public DownloadReporting {
public:
    WindowReporting(WindowContext& window, DownloadProgress& progress)
        : m_window(window), m_progress(progress) {}
    void post(const QString& message, bool beep) override {
        // Every post selects the new message-list entry; only the beep depends on the caller.
        m_window.PostToMessageList(message, PostOptions{.select = true, .beep = beep});
    }
    void addErrorToDownloadLog(const QString& text) override { m_window.AddErrorToDownloadLog(text); }
    Task<void> prepareHeadings() override { return prepareWindowHeadings(m_window); }
    Task<void> finishKind(const KindOutcome& outcome) override {
        // storeEmpty is set only for a StoreEmpty end, and the not-placed reason is passed only
        // when the kind ended as NotPlaced, else an empty string.
        const FinishedKind finished{
            .k = outcome.k,
            .grid = outcome.grid,
            .lastReply = outcome.lastReply,
            .aborted = outcome.aborted,
            .storeEmpty = outcome.end == KindEnd::StoreEmpty,
            .reconnectsEnded = outcome.reconnectsEnded,
            .batchLost = outcome.batchLost,
            .notPlaced = outcome.end == KindEnd::NotPlaced ? outcome.notPlaced : QString(),
            .rows = outcome.recordRows,
            .firstRecordFields = outcome.firstRecordFields,
        };
        // If finishWindowKind throws, the count text is not set and the exception leaves this
        // task.
        const QString count = co_await finishWindowKind(m_window, finished);
        m_progress.setCountText(count);
    }

private:
    WindowContext& m_window;
    DownloadProgress& m_progress;
};

// Everything a run of the window talks to, for the run's length.
struct WindowHost {
    // progress is declared before reporting, so it is built first and reporting can hold a
    // reference to it.
    explicit WindowHost(WindowContext& window)
        : window(window), controls(window), grids(gridsOf(window)), progress(window),
          reporting(window, progress) {}
    DownloadHost host() {
        // The store cursors belong to the window's state, not to this host, so they persist after
        // the host is destroyed.
        return DownloadHost{controls, grids, progress, reporting, window.state().storeCursors};
    }

    WindowContext& window;
    WindowRunControls controls;
    RecordGridTarget grids;
    WindowProgress progress;
    WindowReporting reporting;
};

// The run as a job of the window's queue. The queue is the window's: a closing window ends
// the job at its next await before it goes, so the window outlives the job.
Task<void> downloadJob(WindowContext& window, bool fromStart) {
    // Without a profile no run starts: the job ends at once and DownloadIdle is left as it is.
    const WindowProfile* profile = window.profile();
    if (!profile)
        co_return;
    // parts lives in the coroutine frame, so the references held by host stay valid across every
    // await of RunDownload.
    WindowHost parts(window);
    DownloadHost host = parts.host();
    co_await RunDownload(*profile, window.requests(), host, fromStart);
}

void pressDownload(WindowContext& window, bool fromStart) {
    // A press during a run does nothing; one pressed after ID_Abort, while the aborted run
    // still ends, starts after it.
    if (!window.DownloadIdle)
        return;
    // Captured by pointer so the job can be built later, when the queue reaches it.
    WindowContext* target = &window;
    // Submitted as a Command job under the key "download"; fromStart tells Start from Continue.
    window.requests().submit(QStringLiteral("download"), RequestQueue::JobKind::Command,
                             [target, fromStart] { return downloadJob(*target, fromStart); });
}

} // namespace

void installDownloadTools(WindowContext& window) {
    // The tool units are the window's own: they go with it.
    WindowContext* target = &window;
    // The handler dispatches on the tool id; any other tool of the Download unit is ignored.
    window.toolUnits().fill(ToolUnit::Download, [target](platform::Tool& tool) {
        if (tool.id() == kAbort) {
            // Only a running download is stopped: the await in flight is then its own.
            if (target->DownloadIdle)
                return;
            // A temporary WindowRunControls is enough here: it reads and writes the window's state
            // directly.
            WindowRunControls controls(*target);
            AbortDownload(controls, target->requests());
        } else if (tool.id() == kStart || tool.id() == kContinue) {
            // ID_Start passes fromStart true, ID_Continue false.
            pressDownload(*target, tool.id() == kStart);
        }
    });
}

void endWindowDownload(WindowContext& window) {
    const WindowProfile* profile = window.profile();
    if (!profile) {
        // Nothing is there for EndDownload to use, so only the idle flag is restored, which lets a
        // later press start a run.
        window.DownloadIdle = true;
        return;
    }
    // Built afresh, so its WindowProgress holds no progress window of its own.
    WindowHost parts(window);
    DownloadHost host = parts.host();
    EndDownload(*profile, host);
}

} // namespace talvex::windows
