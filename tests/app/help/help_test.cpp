// The help window reads its page as any file of the program: a pipe in the page's place is
// reported, never waited on, and a page in another code page than UTF-8 shows as written.
// The page delivered beside the program describes the instrument windows as they are.
#include "app/help.h"
#include "app/models/modelprofile.h"
#include "windows/framework/profile/windowprofile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

namespace {

// Captions are compared as words: "Down load Graph" is named by "Download Graph".
QString words(const QString& text) {
    QString folded = text.toLower();
    folded.remove(QRegularExpression(QStringLiteral("\\s")));
    return folded;
}

QStringList shownCaptions(const windows::TabControlLayout& tabs) {
    QStringList shown;
    for (int i = 0; i < tabs.captions.size(); ++i)
        if (!tabs.hidden.contains(i))
            shown << tabs.captions[i].trimmed();
    return shown;
}

} // namespace

TEST(HelpWindow, TheDeliveredPageNamesEveryModelAndEveryTabOfTheInstrumentWindows) {
    const QString page = QDir(QStringLiteral(TALVEX_PROGRAM_FOLDER)).filePath("Talvex.html");
    ASSERT_TRUE(QFileInfo(page).isFile()) << page.toStdString();

    QWidget owner;
    app::setHelpFile(page);
    app::showHelp(&owner);
    ASSERT_NE(app::helpWindow(), nullptr);
    const QString text = app::helpWindow()->toPlainText();
    const QString folded = words(text);
    for (const windows::WindowProfile& profile : windows::windowProfiles()) {
        SCOPED_TRACE(profile.model.toStdString());
        const QStringList tabs =
            shownCaptions(profile.layout.mainTabs) + shownCaptions(profile.layout.subTabs);
        for (const QString& caption : tabs)
            EXPECT_TRUE(folded.contains(words(caption))) << caption.toStdString();
    }
    // Each model by the name the operator chose it by.
    for (const app::ModelProfile& model : app::modelProfiles())
        EXPECT_TRUE(text.contains(QString::fromLatin1(model.choice.caption))) << model.choice.caption;
    EXPECT_FALSE(text.contains("not built", Qt::CaseInsensitive));
}
