/*
 * Finds the open window of a connection by its key and wraps it in a ScheduledWindow that the
 * scheduler drives: its tabs, its save folder, tool presses and waiting until its requests are
 * idle. A finder set through setScheduledWindowFinder takes the place of the built-in search. The
 * built-in search looks first through loadedWindows() and then through all top-level widgets.
 */
#include "connections/scheduledwindow.h"

#include "connections/mainwindow/mainwindow.h"
#include "windows/framework/drivablewindow.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace talvex::connections {

namespace {

// A function-local static, created on first use; while it tests false the built-in search runs.
ScheduledWindowFinder& customFinder() {
    static ScheduledWindowFinder finder;
    return finder;
}

// A window driven through its typed interface; a window that has gone, or has given up its
// connection's key on closing, is passed over.
class TypedWindow : public ScheduledWindow {
public:
    // The key is taken once, so isOpen can notice when the window's tag later differs from it.
    TypedWindow(QWidget* window, windows::DrivableWindow* driven)
        : m_window(window), m_driven(driven), m_key(driven->Tag()) {}

    // The QPointer check comes first, so m_driven is read only while the widget still exists.
    bool isOpen() const override { return !m_window.isNull() && m_driven->Tag() == m_key; }

    void setDownloadTab(int tab) override {
        if (m_window)
            m_driven->selectTab(windows::TabControl::Main, tab);
    }
    void setKindTab(int tab) override {
        if (m_window)
            m_driven->selectTab(windows::TabControl::Kinds, tab);
    }
    void setInitDir(const QString& folder) override {
        if (m_window)
            m_driven->setSaveFolder(folder);
    }
    // `ended` runs in both branches: after the press, or through whenIdle once the window is no
    // longer open.
    void pressTool(const QString& id, std::function<void()> ended) override {
        if (isOpen())
            m_driven->pressToolThen(id, std::move(ended));
        else
            whenIdle(std::move(ended));
    }
    void whenIdle(std::function<void()> done) override {
        if (m_window)
            m_driven->whenRequestsIdle(std::move(done));
        else
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
    }

private:
    QPointer<QWidget> m_window;
    windows::DrivableWindow* m_driven;
    QString m_key;
};

std::unique_ptr<ScheduledWindow> findByTag(const QString& key) {
    // Widgets that are not drivable have an empty tag, so an empty key would match them; it is
    // refused here.
    if (key.isEmpty())
        return nullptr;
    for (QWidget* window : loadedWindows()) {
        if (windowTag(window) == key)
            return driveWindow(window);
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (windowTag(window) == key)
            return driveWindow(window);
    }
    return nullptr;
}

} // namespace

QString windowTag(QWidget* window) {
    const windows::DrivableWindow* driven = windows::drivableWindow(window);
    return driven ? driven->Tag() : QString();
}

std::unique_ptr<ScheduledWindow> driveWindow(QWidget* window) {
    windows::DrivableWindow* driven = windows::drivableWindow(window);
    return driven ? std::make_unique<TypedWindow>(window, driven) : nullptr;
}

std::unique_ptr<ScheduledWindow> findScheduledWindow(const QString& key) {
    if (customFinder())
        return customFinder()(key);
    return findByTag(key);
}

// Passing a finder that tests false brings back the built-in search by tag.
void setScheduledWindowFinder(ScheduledWindowFinder finder) {
    customFinder() = std::move(finder);
}

} // namespace talvex::connections
