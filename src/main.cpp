#include "app/startup.h"
#include "connections/mainwindow/mainwindow.h"
#include "platform/line/modemhangup.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvex"));
    QApplication::setOrganizationName(QStringLiteral("Talvex"));
    // The instrument windows may outlive the main window's close; the quit sequence ends all.
    QApplication::setQuitOnLastWindowClosed(false);
    // The whole command line after the program's name is a group name.
    const QStringList arguments = QApplication::arguments().mid(1);
    talvex::app::StartupResult started = talvex::app::Main(arguments, [] {
        auto window = std::make_unique<talvex::connections::MainWindow>();
        QObject::connect(window.get(), &talvex::connections::MainWindow::programEnding, qApp, [] {
            // A modem call let go just before still ends properly.
            talvex::platform::ModemHangUp::whenAllEnded([] { QCoreApplication::exit(0); });
        });
        return window;
    });
    if (!started.started())
        return started.exitCode;
    return QApplication::exec();
}
