#pragma once

// The run's window driven as the scheduler drives it, with a look at it at each press and at
// the press's end: a test watches what the pressed tool's work does (the requests it starts),
// reads what the window shows once that work has ended (its messages, its caption), or acts
// on the window then, before the run goes on.
#include "connections/instrumentwindows.h"
#include "connections/scheduledwindow.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace talvex::testing {

class WatchedWindow : public connections::ScheduledWindow {
public:
    enum class Step {
        Pressed, // just before the press
        Ended,   // its work has ended; the run has not heard of it yet
    };
    // Called with the step, the tool's ID and the window (null once it has gone).
    using Watch = std::function<void(Step step, const QString& id, QWidget* window)>;

    WatchedWindow(QWidget* window, Watch watch)
        : m_window(window), m_inner(connections::driveWindow(window)), m_watch(std::move(watch)) {}

    bool isOpen() const override { return m_window && m_inner->isOpen(); }
    void setDownloadTab(int tab) override { m_inner->setDownloadTab(tab); }
    void setKindTab(int tab) override { m_inner->setKindTab(tab); }
    void setInitDir(const QString& folder) override { m_inner->setInitDir(folder); }
    void pressTool(const QString& id, std::function<void()> ended) override {
        m_watch(Step::Pressed, id, m_window.data());
        m_inner->pressTool(id, [id, window = m_window, watch = m_watch, ended = std::move(ended)] {
            watch(Step::Ended, id, window.data());
            ended();
        });
    }
    void whenIdle(std::function<void()> done) override { m_inner->whenIdle(std::move(done)); }

private:
    QPointer<QWidget> m_window;
    std::unique_ptr<connections::ScheduledWindow> m_inner;
    Watch m_watch;
};

// Every run from now on drives its window through a WatchedWindow (until the finder is reset).
inline void watchScheduledWindows(WatchedWindow::Watch watch) {
    connections::setScheduledWindowFinder(
        [watch](const QString& key) -> std::unique_ptr<connections::ScheduledWindow> {
            QWidget* found = connections::findOpenWindow(key);
            if (!found)
                return nullptr;
            return std::make_unique<WatchedWindow>(found, watch);
        });
}

} // namespace talvex::testing
