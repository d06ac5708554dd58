#include "app/help.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace talvex::app {

namespace {

QString g_helpFile;
QPointer<QTextBrowser> g_helpWindow;

class HelpKeyFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
            watched->isWidgetType()) {
            showHelp(static_cast<QWidget*>(watched)->window());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void setHelpFile(const QString& path) {
    g_helpFile = path;
}

QTextBrowser* helpWindow() {
    return g_helpWindow.data();
}

void showHelp(QWidget* owner) {
    if (!g_helpWindow) {
        g_helpWindow = new QTextBrowser(owner);
        g_helpWindow->setWindowFlag(Qt::Window);
        g_helpWindow->setObjectName(QStringLiteral("HelpWindow"));
        g_helpWindow->setOpenExternalLinks(true);
        g_helpWindow->resize(640, 480);
    }
    g_helpWindow->setWindowTitle(QStringLiteral("Talvex Help"));
    if (QFileInfo(g_helpFile).isReadable())
        g_helpWindow->setSource(QUrl::fromLocalFile(g_helpFile));
    else
        g_helpWindow->setPlainText(QStringLiteral("The help file %1 could not be opened.").arg(g_helpFile));
    g_helpWindow->show();
    g_helpWindow->raise();
}

void installHelpKey() {
    static QPointer<HelpKeyFilter> filter;
    if (!filter && qApp) {
        filter = new HelpKeyFilter;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
}

void sendHelpKey(QWidget* fallback) {
    installHelpKey();
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        target = fallback;
    if (target)
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
}

} // namespace talvex::app
