/*
 * Keeps the help file path and one help window, and opens that window when F1 is pressed. An
 * application-wide event filter turns any F1 key press aimed at a widget into showHelp on that
 * widget's top-level window, and sendHelpKey posts a synthetic F1 so that the same path runs from
 * the event loop. The window is a QTextBrowser subclass that reads local files only as regular
 * files up to a size cap. showHelp loads whatever path setHelpFile last stored.
 */
#include "app/help.h"

#include "platform/regularfile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QUrl>

namespace talvex::app {

namespace {

// The help page and its pictures are small; the cap keeps a file in their place that is
// something else from filling memory.
constexpr qint64 kHelpFileMaxBytes = 8 * 1024 * 1024;

QString g_helpFile;
// Turns null when the window is deleted, for example with its owner, so that showHelp builds a new
// one.
QPointer<QTextBrowser> g_helpWindow;

// Reads the page and what it refers to as regular files only, each up to the cap.
class HelpBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override {
        // Only local files go through the size-capped read.
        if (!name.isLocalFile())
            return QTextBrowser::loadResource(type, name);
        const platform::FileContents file = platform::readRegularFile(name.toLocalFile(), kHelpFileMaxBytes);
        // A file that cannot be read as a regular file within the cap gives an empty value, so
        // that page or picture is left out.
        if (!file.ok())
            return {};
        if (type == QTextDocument::HtmlResource) {
            // The encoding comes from the page's byte order mark or charset declaration; without a
            // usable one the bytes are read as UTF-8.
            QStringDecoder decoder = QStringDecoder::decoderForHtml(file.bytes);
            return decoder.isValid() ? QString(decoder(file.bytes)) : QString::fromUtf8(file.bytes);
        }
        // Pictures and other resources are handed over as raw bytes.
        return file.bytes;
    }
};

class HelpKeyFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // isWidgetType is checked before the cast; returning true consumes the key, so the focused
        // widget does not also handle F1.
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

QString helpFile() {
    return g_helpFile;
}

QTextBrowser* helpWindow() {
    return g_helpWindow.data();
}

void showHelp(QWidget* owner) {
    // Built once and then reused, keeping the owner it was first given.
    if (!g_helpWindow) {
        g_helpWindow = new HelpBrowser(owner);
        // Qt::Window makes it a separate top-level window even though it has a parent.
        g_helpWindow->setWindowFlag(Qt::Window);
        g_helpWindow->setObjectName(QStringLiteral("HelpWindow"));
        g_helpWindow->setOpenExternalLinks(true);
        g_helpWindow->resize(640, 480);
    }
    g_helpWindow->setWindowTitle(QStringLiteral("Talvex Help"));
    if (const QString problem = platform::regularFileProblem(g_helpFile); problem.isEmpty())
        g_helpWindow->setSource(QUrl::fromLocalFile(g_helpFile));
    else
        g_helpWindow->setPlainText(
            QStringLiteral("The help file %1 could not be opened.\n\n%2").arg(g_helpFile, problem));
    g_helpWindow->show();
    // raise brings an open but covered window to the front.
    g_helpWindow->raise();
}

void installHelpKey() {
    static QPointer<HelpKeyFilter> filter;
    // Does nothing before the QApplication exists; a later call then installs the filter.
    if (!filter && qApp) {
        filter = new HelpKeyFilter;
        // Parented to the application, so it is deleted together with it.
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
}

void sendHelpKey(QWidget* fallback) {
    // The filter must be in place for the posted F1 to open the help.
    installHelpKey();
    // The target is tried in order: the focus widget, then the active window, then fallback; if
    // all are null, nothing is sent.
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        target = fallback;
    if (target)
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
}

} // namespace talvex::app
