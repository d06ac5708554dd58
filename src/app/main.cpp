#include <QApplication>
#include <QMainWindow>

// Until the main window lands the program shows an empty frame.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvex"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Talvex"));
    window.resize(640, 400);
    window.show();
    return app.exec();
}
