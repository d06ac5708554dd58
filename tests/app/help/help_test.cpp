// The help window reads its page as any file of the program: a pipe in the page's place is
// reported, never waited on, and a page in another code page than UTF-8 shows as written.
#include "app/help.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace talvex;

TEST(HelpWindow, ShowsThePageAndSaysWhatIsWrongWithAFileThatIsNoPage) {
    QTemporaryDir folder;
    const QString page = QDir(folder.path()).filePath("Talvex.html");
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><head><meta charset=\"windows-1252\"></head><body><h1>M\xe4ssigt</h1></body></html>");
    file.close();
    const QString pipe = QDir(folder.path()).filePath("pipe.html");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    QWidget owner;
    app::setHelpFile(page);
    app::showHelp(&owner);
    ASSERT_NE(app::helpWindow(), nullptr);
    EXPECT_TRUE(app::helpWindow()->toPlainText().contains(QStringLiteral("M\u00e4ssigt")))
        << app::helpWindow()->toPlainText().toStdString();

    app::setHelpFile(pipe);
    app::showHelp(&owner);
    const QString shown = app::helpWindow()->toPlainText();
    EXPECT_TRUE(shown.contains("could not be opened")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("named pipe")) << shown.toStdString();
}
