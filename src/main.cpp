#include "app/settingsdb.h"
#include "app/startup.h"
#include "connections/mainwindow/mainwindow.h"
#include "platform/line/modemhangup.h"
#include "windows/framework/download/storebook.h"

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
    // Where each instrument's stores were left outlives the windows and the run, beside the
    // settings; without the database the windows keep their own.
    std::unique_ptr<talvex::windows::StoreBook> book;
    if (talvex::app::settingsDb().isOpen()) {
        book = std::make_unique<talvex::windows::StoreBook>(talvex::app::settingsDb().database().path());
        talvex::windows::setStoreBook(book.get());
    }
    const int exitCode = QApplication::exec();
    talvex::windows::setStoreBook(nullptr);
    return exitCode;
}
