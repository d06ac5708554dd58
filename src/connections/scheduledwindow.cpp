#include "connections/scheduledwindow.h"

#include "connections/fs3310.h"
#include "connections/mainwindow/flist.h"
#include "platform/toolbar/toolbarhost.h"

#include <QApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QWidget>

namespace talvex::connections {

namespace {

ScheduledWindowFinder& customFinder() {
    static ScheduledWindowFinder finder;
    return finder;
}

class ObjectTreeWindow : public ScheduledWindow {
public:
    explicit ObjectTreeWindow(QWidget* window) : m_window(window) {}

    bool isOpen() const override { return !m_window.isNull(); }

    void setDownloadTab(int tab) override { setTab("SSTab1", tab); }
    void setKindTab(int tab) override { setTab("SSTab2", tab); }

    void setInitDir(const QString& folder) override {
        if (QObject* dialog = child("CD1"))
            dialog->setProperty("InitDir", folder);
    }

    void pressTool(const QString& id) override {
        if (!m_window)
            return;
        platform::ToolBarHost* host = m_window->findChild<platform::ToolBarHost*>(QStringLiteral("ATB1"));
        if (!host)
            host = m_window->findChild<platform::ToolBarHost*>(QString(), Qt::FindDirectChildrenOnly);
        platform::Tool* tool = host ? host->tool(id) : nullptr;
        if (!tool) {
            qCDebug(lcSchedule) << "the window has no tool" << id;
            return;
        }
        tool->setState(1);
    }

private:
    QObject* child(const char* name) const {
        return m_window ? m_window->findChild<QObject*>(QString::fromLatin1(name)) : nullptr;
    }

    void setTab(const char* name, int tab) {
        QObject* control = child(name);
        if (!control)
            return;
        const QMetaObject* meta = control->metaObject();
        control->setProperty(meta->indexOfProperty("Tab") >= 0 ? "Tab" : "currentIndex", tab);
    }

    QPointer<QWidget> m_window;
};

std::unique_ptr<ScheduledWindow> findByTag(const QString& key) {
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

QString windowTag(const QWidget* window) {
    if (!window)
        return QString();
    const QVariant tag = window->property("Tag");
    if (tag.isValid())
        return tag.toString();
    const QMetaObject* meta = window->metaObject();
    const int method = meta->indexOfMethod("Tag()");
    if (method < 0)
        return QString();
    QString value;
    meta->method(method).invoke(const_cast<QWidget*>(window), Qt::DirectConnection,
                                Q_RETURN_ARG(QString, value));
    return value;
}

std::unique_ptr<ScheduledWindow> driveWindow(QWidget* window) {
    return window ? std::make_unique<ObjectTreeWindow>(window) : nullptr;
}

std::unique_ptr<ScheduledWindow> findScheduledWindow(const QString& key) {
    if (customFinder())
        return customFinder()(key);
    return findByTag(key);
}

void setScheduledWindowFinder(ScheduledWindowFinder finder) {
    customFinder() = std::move(finder);
}

} // namespace talvex::connections
