/*
 * Tests the main window's smaller toolbar commands one at a time. The font command is checked for
 * how it writes the Font row and every AKSettings row, and the help command for how it opens the
 * program's HTML page. The system-information line, the About box and the non-modal data-file
 * conversion dialog are covered too. Font and folder dialogs are answered through a
 * ScriptedDialogs override and message boxes through the fixture's boxes. Modal boxes are handled
 * by a zero-delay timer that runs inside their event loop.
 */
#include "app/about.h"
#include "app/connectionsettings.h"
#include "app/convert.h"
#include "app/help.h"
#include "app/programstate.h"
#include "mainwindowfixture.h"
#include "platform/dialogs.h"
#include "platform/line/serialline.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>

using namespace talvex;
using namespace talvex::testing;

namespace {

// Holds the font columns read back from one row, so a test can compare them field by field.
struct FontValues {
    QString name;
    bool bold, italic;
    float size;
    bool strike, underline;
};

// MoveFirst makes the values come from the first row, wherever the cursor stood before.
FontValues readFont(platform::Recordset& row) {
    row.MoveFirst();
    return {row.value("FontName").toString(),     row.value("FontBold").toBool(),
            row.value("FontItalic").toBool(),     row.value("FontSize").toFloat(),
            row.value("FontStrikeThru").toBool(), row.value("FontUnderline").toBool()};
}

// Each row is built from its own second within the same minute, so the saved rows are told apart;
// i must stay below 60 for the QTime to be valid.
void addConnectionRows(int count) {
    for (int i = 0; i < count; ++i) {
        app::ConnectionSettings settings =
            app::defaultConnectionSettings(QDateTime(QDate(2026, 12, 9), QTime(17, 7, i)));
        app::SaveConnectionSettings(settings);
    }
}

} // namespace

using SmallCommandsTest = MainWindowTest;

TEST_F(SmallCommandsTest, FontChoiceGoesToTheFontRowAndEveryConnectionRow) {
    addConnectionRows(2);
    platform::ScriptedDialogs dialogs;
    platform::DialogSeam::Override useDialogs(dialogs);
    QFont chosen("Courier O'Neil");
    chosen.setBold(true);
    chosen.setPointSizeF(9.75);
    chosen.setStrikeOut(true);
    // The scripted dialog returns this font: bold, 9.75 points and strikeout.
    dialogs.fontAnswers.append(chosen);
    press("ID_Font");
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();

    const FontValues font = readFont(app::settingsDb().FontCursor());
    EXPECT_EQ(font.name, chosen.family());
    EXPECT_TRUE(font.bold);
    EXPECT_FALSE(font.italic);
    EXPECT_FLOAT_EQ(font.size, 9.75f);
    EXPECT_FALSE(font.strike); // the Font row never keeps strikethrough or underline
    EXPECT_FALSE(font.underline);
    // Unlike the Font row, every AKSettings row keeps strikethrough as chosen.
    auto all = app::settingsDb().database().OpenRecordset("AKSettings", platform::RecordsetAccess::ReadOnly);
    int seen = 0;
    for (all->MoveFirst(); !all->Eof(); all->MoveNext(), ++seen) {
        EXPECT_EQ(all->value("FontName").toString(), chosen.family());
        EXPECT_TRUE(all->value("FontBold").toBool());
        EXPECT_FLOAT_EQ(all->value("FontSize").toFloat(), 9.75f);
        EXPECT_TRUE(all->value("FontStrikeThru").toBool());
        EXPECT_FALSE(all->value("FontUnderline").toBool());
    }
    // addConnectionRows(2) added two rows, so the loop saw each of them.
    EXPECT_EQ(seen, 2);
}

TEST_F(SmallCommandsTest, CancelledFontDialogWritesItsPresetsBack) {
    addConnectionRows(1);
    platform::Recordset& fontRow = app::settingsDb().FontCursor();
    fontRow.MoveFirst();
    // The Font row is preset with underline set before the command runs.
    fontRow.Edit();
    fontRow.setValue("FontName", "Terminal");
    fontRow.setValue("FontSize", 12.0f);
    fontRow.setValue("FontUnderline", true);
    fontRow.Update();
    platform::ScriptedDialogs dialogs; // no answer: cancelled
    platform::DialogSeam::Override useDialogs(dialogs);
    press("ID_Font");
    // Cancelling still writes: the Font row keeps its name and size but drops underline, while the
    // connection row receives the preset's underline.
    EXPECT_EQ(dialogs.shownCount, 1);
    const FontValues font = readFont(app::settingsDb().FontCursor());
    EXPECT_EQ(font.name, "Terminal");
    EXPECT_FLOAT_EQ(font.size, 12.0f);
    EXPECT_FALSE(font.underline);
    auto all = app::settingsDb().database().OpenRecordset("AKSettings", platform::RecordsetAccess::ReadOnly);
    all->MoveFirst();
    EXPECT_EQ(all->value("FontName").toString(), "Terminal");
    EXPECT_TRUE(all->value("FontUnderline").toBool()); // the dialog's preset
}

TEST_F(SmallCommandsTest, FontCommandWithoutAFontRowIsReported) {
    app::settingsDb().database().Execute(R"(DELETE FROM "Font")");
    app::OpenSettingsDatabase(); // fresh cursors; the upgrade puts a default row back
    // The rows are deleted again after the reopen and the cursor is closed, so the command finds
    // no Font row at all.
    app::settingsDb().database().Execute(R"(DELETE FROM "Font")");
    app::settingsDb().FontCursor().Close();
    platform::ScriptedDialogs dialogs;
    platform::DialogSeam::Override useDialogs(dialogs);
    press("ID_Font");
    // One box, titled like the window, reports the missing row, and the font dialog is never
    // opened.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, window->windowTitle());
    EXPECT_EQ(dialogs.shownCount, 0);
}

TEST_F(SmallCommandsTest, HelpOpensTheProgramsHtmlPageOnF1) {
    const QString page = platform::programFile("Talvex.html");
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><h1>Talvex help</h1></body></html>");
    file.close();
    // The help file points at a page written into the program folder for this test.
    app::setHelpFile(page);
    window->show();
    press("ID_Index");
    EXPECT_EQ(app::helpWindow(), nullptr); // the key is sent, not handled at once
    // Processing events lets the posted F1 key reach the window, which then opens help.
    QCoreApplication::processEvents();
    ASSERT_NE(app::helpWindow(), nullptr);
    EXPECT_TRUE(app::helpWindow()->isVisible());
    EXPECT_TRUE(app::helpWindow()->toPlainText().contains("Talvex help"));
    QTextBrowser* first = app::helpWindow();
    press("ID_Index");
    QCoreApplication::processEvents();
    EXPECT_EQ(app::helpWindow(), first); // one help window, reused

    // A missing page says so instead of showing nothing.
    app::setHelpFile(platform::programFile("missing.html"));
    // showHelp is called directly here, with the help file set to a page that does not exist.
    app::showHelp(window.get());
    EXPECT_TRUE(app::helpWindow()->toPlainText().contains("could not be opened"));
}

TEST_F(SmallCommandsTest, SystemInformationUsesOneLineOfItsOwn) {
    press("ID_ShowInfo");
    platform::SerialLine* line = window->informationLine();
    ASSERT_NE(line, nullptr);
    // A second press reuses the line made by the first instead of making another.
    press("ID_ShowInfo");
    EXPECT_EQ(window->informationLine(), line);
    EXPECT_NE(line->informationWindow(), nullptr);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(SmallCommandsTest, AboutBoxShowsVersionAndClosesOnAKey) {
    const QString number = QStringLiteral("%1.%2.%3")
                               .arg(TALVEX_VERSION_MAJOR)
                               .arg(TALVEX_VERSION_MINOR)
                               .arg(TALVEX_VERSION_REVISION);
    // Both beta settings are tried, because the version label adds " Beta" only when IsBeta is
    // set.
    for (const bool beta : {false, true}) {
        app::IsBeta = beta;
        QString product, version;
        bool closedByTheKey = false;
        // The About box is modal, so press() blocks in its exec(); this zero-delay timer runs
        // inside that loop to read the labels and send a key.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* about = qobject_cast<app::AboutDialog*>(modal);
            if (!about) {
                if (modal)
                    modal->close(); // not the About box: end the wait all the same
                return;
            }
            product = about->lblProductName()->text();
            version = about->lblCompanyProduct()->text();
            QTest::keyClick(about, Qt::Key_A);
            // This is read straight after the key, so the box has to close synchronously on the
            // key press.
            closedByTheKey = !about->isVisible();
        });
        press("ID_AboutTalvex");
        EXPECT_EQ(product, "Talvex");
        EXPECT_EQ(version, "Version " + number + (beta ? " Beta" : ""));
        EXPECT_TRUE(closedByTheKey);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // IsBeta is restored for later tests from the build's own numbers: it is set whenever the
    // revision is not 0.
    app::IsBeta = TALVEX_VERSION_REVISION != 0;
    // Plain integers, whatever the numbers.
    EXPECT_EQ(app::versionText(2, 1, 0, false), "Version 2.1.0");
    EXPECT_EQ(app::versionText(10, 0, 13, true), "Version 10.0.13 Beta");
}

TEST_F(SmallCommandsTest, ConversionDialogIsShownWithoutBlocking) {
    press("ID_ConvertDataFile");
    auto* dialog = window->findChild<app::DataFileConversionDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The dialog is not modal, so press() returns while it stays open and findChild can reach it
    // under the window.
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), "Convert Data File");
}
