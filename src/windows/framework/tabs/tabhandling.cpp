#include "windows/framework/tabs/tabhandling.h"

#include "platform/toolbar/toolbarhost.h"
#include "protocol/vqsondex.h"
#include "windows/framework/graphs/graphtabs.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/storage/storageplan.h"
#include "windows/framework/storage/storagetools.h"
#include "windows/framework/storecursor.h"
#include "windows/framework/tabs/tabhandlers.h"
#include "windows/framework/windowcontext.h"
#include "windows/framework/windowstate.h"

#include <QMap>
#include <QTabWidget>
#include <QTimer>

namespace talvex::windows {

namespace {

// The registers a tab reads when it shows; their values are not shown.
Task<void> readRegisters(WindowContext& window, QList<int> prcs) {
    for (const int prc : prcs) {
        const sondex::Request read{sondex::akAREG, prc, {}};
        co_await window.requests().request(read);
    }
}

// One record at each storage kind's pointer, each line shown as soon as it is read. The read
// may leave a kind's pointer a record on where a reply is lost: that is kept beyond the window
// before anything goes out, and where the pointers stand once the read is over.
Task<void> readStorageLines(WindowContext& window) {
    const WindowProfile& profile = *window.profile();
    StoreCursors& cursors = window.state().storeCursors;
    const StoragePlan plan = storagePointerReadPlan(profile);
    struct Kind {
        StoreCursor received;
        StoreCursor kept;
        qint64 least = 0;
        qint64 most = 0;
    };
    QMap<int, Kind> kinds;
    for (const StorageStep& step : plan) {
        const int key = storeCursorKey(profile, step.k);
        if (step.op == StorageStep::Op::ReadOne && !kinds.contains(key))
            kinds.insert(key, Kind{cursors.value(key), cursors.kept(key)});
    }
    for (auto kind = kinds.cbegin(); kind != kinds.cend(); ++kind) {
        StoreCursor ahead = kind->kept;
        ahead.moved(0, 1);
        co_await whenKept(window.requests(), cursors, cursors.keepAhead(kind.key(), ahead));
    }
    StoragePlanView view;
    view.showLine = [&window](int recData, const QString& text) { showStorageLine(window, recData, text); };
    view.repaint = [&window] { window.widget().repaint(); };
    view.pointerMoved = [&kinds, &profile](int k, int least, int most) {
        Kind& kind = kinds[storeCursorKey(profile, k)];
        kind.least += least;
        kind.most += most;
    };
    co_await runStoragePlan(window.requests(), plan, view);
    for (auto kind = kinds.begin(); kind != kinds.end(); ++kind) {
        kind->received.moved(kind->least, kind->most);
        kind->kept.moved(kind->least, kind->most);
        cursors.insert(kind.key(), kind->received, kind->kept);
    }
}

void setTimer(QTimer* timer, const std::optional<bool>& on) {
    if (!timer || !on)
        return;
    if (*on)
        timer->start();
    else
        timer->stop();
}

} // namespace

void applyTabEffect(WindowContext& window, const TabEffect& effect) {
    platform::ToolBarHost& host = *window.ATB1();
    for (const BarChange& change : effect.bars)
        host.setBarVisible(change.bar, change.visible);
    setTimer(window.Timer1(), effect.timer1);
    setTimer(window.Timer2(), effect.timer2);
    // Undoing a zoom on the real-time graph returns to the view shown on entering the tab.
    if (effect.saveActiveGraphRange && window.graphTabs() && window.graphTabs()->viewTools())
        window.graphTabs()->viewTools()->keepActiveGraphRange();
    if (effect.graphToolEnabled)
        if (platform::Tool* graph = host.tool(QStringLiteral("ID_Graph")))
            graph->setEnabled(*effect.graphToolEnabled);
    if (effect.readStoragePointers)
        readStoragePointers(window);
    if (!effect.registerReads.isEmpty())
        window.requests().submit(
            QStringLiteral("TabReads"), RequestQueue::JobKind::Tick,
            [&window, prcs = effect.registerReads] { return readRegisters(window, prcs); });
}

void ShowMainTab(WindowContext& window) {
    const WindowProfile* profile = window.profile();
    if (profile && window.displayRunning()) {
        window.runWhenDisplayEnds(ShowMainTab);
        return;
    }
    if (!profile || !mainTabHandled(*profile, window.DisplayFailed))
        return;
    applyTabEffect(window,
                   mainTabEffect(*profile, window.SSTab1()->currentIndex(), window.SSTab2()->currentIndex()));
}

void ShowDownloadTab(WindowContext& window) {
    const WindowProfile* profile = window.profile();
    if (profile && window.displayRunning()) {
        window.runWhenDisplayEnds(ShowDownloadTab);
        return;
    }
    if (!profile || !downloadTabHandled(*profile, window.DisplayFailed))
        return;
    applyTabEffect(window, downloadTabEffect(*profile, window.SSTab2()->currentIndex(), window.DisplayOnly));
}

void ReapplyMainTab(WindowContext& window) {
    if (window.profile() && reappliesMainTab(*window.profile()))
        ShowMainTab(window);
}

bool readStoragePointers(WindowContext& window) {
    const WindowProfile* profile = window.profile();
    if (!profile)
        return false;
    return window.requests().submit(QStringLiteral("StorageRead"), RequestQueue::JobKind::Tick, [&window] {
        return readStorageLines(window);
    }) != RequestQueue::Outcome::Dropped;
}

void wireTabHandlers(WindowContext& window) {
    const WindowProfile* profile = window.profile();
    QTabWidget* main = window.SSTab1();
    QTabWidget* sub = window.SSTab2();
    if (!profile || !main || !sub)
        return;
    // The opening tabs get their tool bars only: their timers wait until Display is done.
    applyTabEffect(window, openingTabEffect(*profile));
    QObject::connect(main, &QTabWidget::currentChanged, &window.widget(), [&window] { ShowMainTab(window); });
    QObject::connect(sub, &QTabWidget::currentChanged, &window.widget(),
                     [&window] { ShowDownloadTab(window); });
    // Qt's tab control has no event for a click on the tab already on show: a click on it
    // is taken as that event.
    QObject::connect(main, &QTabWidget::tabBarClicked, &window.widget(), [&window, main](int index) {
        if (index == main->currentIndex())
            ReapplyMainTab(window);
    });
}

} // namespace talvex::windows
