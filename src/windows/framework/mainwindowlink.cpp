/*
 * Resolves the main-window link the instrument windows use. When setMainWindowLink has installed a
 * pointer, mainWindowLink returns it; otherwise it returns one detached link that remembers what
 * is written to it. The check runs on every call, so installing or clearing a link takes effect at
 * the next call.
 */
#include "windows/framework/mainwindowlink.h"

#include <QHash>

namespace talvex::windows {

namespace {

// Without a main window: keeps what is written so that a window can run on its own.
class DetachedLink : public MainWindowLink {
public:
    ConnectionItemRef CurrentListItem() const override { return m_current; }
    void setCurrentListItem(const ConnectionItemRef& item) override { m_current = item; }
    // Always window number 0; no key lookup finds an item, and no scheduled download or save
    // folder is reported.
    int CurrentWindowNumber() const override { return 0; }
    ConnectionItemRef findListItem(const QString&) const override { return nullptr; }
    QString statusText() const override { return m_status; }
    void setStatusText(const QString& text) override { m_status = text; }
    // QHash::value yields 0 for a model never written, so every model reads 0 until a value is set
    // for it.
    int firmwareVersionMismatch(const QString& model) const override { return m_flags.value(model); }
    void setFirmwareVersionMismatch(const QString& model, int value) override { m_flags[model] = value; }
    bool ScheduledDownload() const override { return false; }
    QString ScheduledSaveFolder() const override { return QString(); }

private:
    ConnectionItemRef m_current;
    QString m_status;
    QHash<QString, int> m_flags;
};

MainWindowLink* g_link = nullptr;

} // namespace

MainWindowLink& mainWindowLink() {
    if (g_link)
        return *g_link;
    // Built on first use and shared by every caller while no link is installed; values written to
    // it survive an installation and reappear once the link is cleared again.
    static DetachedLink detached;
    return detached;
}

void setMainWindowLink(MainWindowLink* link) {
    g_link = link;
}

} // namespace talvex::windows
