#include "windows/framework/tabhandling.h"

#include "platform/graph/plotgraph.h"
#include "platform/toolbar/toolbarhost.h"
#include "platform/waiter.h"
#include "windows/framework/gate/requestgate.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/storage/storageplan.h"
#include "windows/framework/storagetools.h"
#include "windows/framework/tabs/tabhandlers.h"

#include <QTabWidget>
#include <QTimer>

namespace talvex::windows {

namespace {

void setTimer(QTimer* timer, const std::optional<bool>& on) {
    if (!timer || !on)
        return;
    if (*on)
        timer->start();
    else
        timer->stop();
}

} // namespace

void applyTabEffect(InstrumentWindow& window, const TabEffect& effect) {
    platform::ToolBarHost& host = *window.ATB1();
    for (const BarChange& change : effect.bars)
        host.setBarVisible(change.bar, change.visible);
    setTimer(window.Timer1(), effect.timer1);
    setTimer(window.Timer2(), effect.timer2);
    // Undoing a zoom on the real-time graph returns to the view shown on entering the tab.
    if (effect.saveActiveGraphRange && window.CWGraph1())
        window.state().ActiveGraphRange = window.CWGraph1()->ranges();
    if (effect.graphToolEnabled)
        if (platform::Tool* graph = host.tool(QStringLiteral("ID_Graph")))
            graph->setEnabled(*effect.graphToolEnabled);
    if (effect.readStoragePointers)
        readStoragePointers(window);
    if (!effect.registerReads.isEmpty()) {
        // As the storage read: a tab change during a request sends nothing.
        window.gate().tryRun([&] {
            InstrumentWindow::Busy busy(window);
            for (const int prc : effect.registerReads)
                window.link().AREG(prc);
        });
    }
    if (effect.letEventsRun)
        platform::currentWaiter().pumpEvents();
}

void ShowMainTab(InstrumentWindow& window) {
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

void ShowDownloadTab(InstrumentWindow& window) {
    const WindowProfile* profile = window.profile();
    if (profile && window.displayRunning()) {
        window.runWhenDisplayEnds(ShowDownloadTab);
        return;
    }
    if (!profile || !downloadTabHandled(*profile, window.DisplayFailed))
        return;
    applyTabEffect(window, downloadTabEffect(*profile, window.SSTab2()->currentIndex(), window.DisplayOnly));
}

void ReapplyMainTab(InstrumentWindow& window) {
    if (window.profile() && reappliesMainTab(*window.profile()))
        ShowMainTab(window);
}

bool readStoragePointers(InstrumentWindow& window) {
    const WindowProfile* profile = window.profile();
    if (!profile)
        return false;
    // A tab change during a request sends nothing: the operator can come back to the tab.
    return window.gate().tryRun([&] {
        InstrumentWindow::Busy busy(window);
        runStoragePlan(
            window.link(), storagePointerReadPlan(*profile), [&] { window.repaint(); },
            storageLineWriter(window));
    });
}

void wireTabHandlers(InstrumentWindow& window) {
    const WindowProfile* profile = window.profile();
    QTabWidget* main = window.SSTab1();
    QTabWidget* sub = window.SSTab2();
    if (!profile || !main || !sub)
        return;
    // The opening tabs get their tool bars only: timers and reads wait for a tab change.
    applyTabEffect(window, openingTabEffect(*profile));
    QObject::connect(main, &QTabWidget::currentChanged, &window, [&window] { ShowMainTab(window); });
    QObject::connect(sub, &QTabWidget::currentChanged, &window, [&window] { ShowDownloadTab(window); });
    // Qt's tab control has no event for a click on the tab already on show: a click on it
    // is taken as that event.
    QObject::connect(main, &QTabWidget::tabBarClicked, &window, [&window, main](int index) {
        if (index == main->currentIndex())
            ReapplyMainTab(window);
    });
}

} // namespace talvex::windows
