/*
 * Tests the data-file conversion dialog and its two helpers: convertedFileName derives the output
 * path from the source, and convertLine turns each comma into a semicolon and each point into a
 * comma. The fixture gives each test its own temporary folder and a scripted message-box seam that
 * records every box instead of showing it. convert() then fills the dialog's name field and
 * presses Ok. The tests check the bytes written, the single box reported for each attempt, and
 * that a failed attempt leaves no output file behind.
 */
#include "app/convert.h"
#include "platform/dialogs.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "platform/text.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace talvex;

namespace {

// Writes the bytes to a fresh file at the path. The ASSERT only leaves this helper, not the
// calling test. The file is flushed and closed when the QFile goes out of scope.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// boxes is declared before useBoxes, so the recorder exists before the override installs it and is
// still alive when the override is removed. The temporary folder and everything in it are deleted
// after each test.
class ConversionTest : public ::testing::Test {
protected:
    // Joins a bare file name onto the test's temporary folder.
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    // Runs the dialog's Ok on `source`, as the operator would.
    void convert(const QString& source) {
        app::DataFileConversionDialog dialog;
        dialog.show();
        dialog.txtFileName()->setText(source);
        dialog.cmdOk_Click();
        // Every attempt, successful or not, must close the dialog.
        EXPECT_FALSE(dialog.isVisible());
    }
    QTemporaryDir folder;
    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxSeam::Override useBoxes{boxes};
};

} // namespace

// The ".TXT" cut is made only in the last path element and is case-sensitive. A folder named
// "X.TXT" is left alone, and a lower-case "readings.txt" gets the whole suffix appended.
// "A.TXT.TXT" gives "A_Converted.TXT", so everything from the first ".TXT" onward is replaced. A
// name that already ends in "_Converted" is converted again, not recognised.
TEST(ConversionNames, TheCutIsLookedForInTheFileNameOnly) {
    const struct {
        const char* source;
        const char* output;
    } cases[] = {
        {"C:\\Data\\12345F1.TXT", "C:\\Data\\12345F1_Converted.TXT"},
        {"/data/12345F1_Converted.TXT", "/data/12345F1_Converted_Converted.TXT"},
        {"/data/X.TXT/12345F1.TXT", "/data/X.TXT/12345F1_Converted.TXT"},
        {"/data/X.TXT/readings.txt", "/data/X.TXT/readings.txt_Converted.TXT"},
        {"/data/A.TXT.TXT", "/data/A_Converted.TXT"},
        {"plain", "plain_Converted.TXT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::convertedFileName(c.source), c.output) << c.source;
    // Points inside text fields are turned into commas too: "Temp.C" becomes "Temp,C".
    EXPECT_EQ(app::convertLine("12.5,-3.25,OK"), "12,5;-3,25;OK");
    EXPECT_EQ(app::convertLine("Temp.C,Flow.lpm"), "Temp,C;Flow,lpm");
}

// The first source line is dropped. The column-name line and the data lines are converted, and
// their CR LF endings are kept.
TEST_F(ConversionTest, HeaderDroppedFieldsAndDecimalsConvertedAndReportedAfterWriting) {
    const QString source = path("12345F1.TXT");
    writeBytes(source, "5125 1.000 F\r\nTime,Temp.C\r\n12.5,-3.25,OK\r\n1,2\r\n");
    // A stale output with unrelated content must be replaced whole, not appended to.
    writeBytes(path("12345F1_Converted.TXT"), "an older conversion, replaced");
    convert(source);
    EXPECT_EQ(talvex::testing::readFileBytes(path("12345F1_Converted.TXT")),
              QByteArray("Time;Temp,C\r\n12,5;-3,25;OK\r\n1;2\r\n"));
    // The success box is shown only once the file is written, and it names both paths.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              source + " is converted successfully and saved as " + path("12345F1_Converted.TXT"));
    EXPECT_EQ(boxes.shown()[0].title, "Talvex");

    // A one-line source is no data file: reported, and no empty copy is written.
    writeBytes(path("ONE.TXT"), "header only\r\n");
    // "header only" passes the CR LF rule but has no second line, so it is refused.
    convert(path("ONE.TXT"));
    EXPECT_FALSE(QFile::exists(path("ONE_Converted.TXT")));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[1].text.startsWith(path("ONE.TXT") + " could not be converted: "));
}

// Makes the source's folder readable and enterable but not writable, so creating the output file
// fails.
TEST_F(ConversionTest, AnUnwritableTargetIsReportedAndLeavesNoFile) {
    const QString sub = path("locked");
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString source = QDir(sub).filePath("12345F1.TXT");
    writeBytes(source, "h\r\n1.5,2\r\n");
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner);
    // A process with full rights can still write to the folder. The probe detects that, and the
    // test is skipped because the failure cannot be produced.
    if (QFile(QDir(sub).filePath("probe")).open(QIODevice::WriteOnly))
        GTEST_SKIP() << "the folder stays writable (running with full rights)";
    convert(source);
    // Write permission is given back before any ASSERT can end the test, so the temporary folder
    // can still be deleted.
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(source + " could not be converted: "));
    EXPECT_EQ(boxes.shown()[0].title, "Talvex");
    // Only the source remains: no partial or temporary output was left behind.
    EXPECT_EQ(QDir(sub).entryList(QDir::Files), QStringList({"12345F1.TXT"}));
}

// A folder under the output's name cannot be replaced by a file write.
TEST_F(ConversionTest, AFailingWriteKeepsTheOldOutputAndNoHalfFile) {
    // The target's name is taken by a folder: the write cannot replace it.
    const QString source = path("12345F1.TXT");
    writeBytes(source, "h\r\n1.5,2\r\n");
    ASSERT_TRUE(QDir().mkpath(path("12345F1_Converted.TXT")));
    convert(source);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.contains("could not be converted"));
    // QDir::Files leaves out the blocking folder, so any leftover file written beside the source
    // would show here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"12345F1.TXT"}));
}

// An empty name closes the dialog without a box. A missing source is reported, and the folder
// stays empty.
TEST_F(ConversionTest, AnEmptyNameClosesSilentlyAndAMissingSourceIsReported) {
    convert("");
    EXPECT_TRUE(boxes.shown().isEmpty());
    convert(path("missing.TXT"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(path("missing.TXT") + " could not be converted: "));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

// The scripted open dialog returns no answer on the first Browse, which counts as Cancel, so the
// typed name stays. The queued answer on the second Browse replaces it.
TEST_F(ConversionTest, BrowseStartsInTheDataFolderAndCancelKeepsTheName) {
    platform::ScriptedDialogs dialogs;
    platform::DialogSeam::Override useDialogs(dialogs);
    app::DataFileConversionDialog dialog;
    dialog.txtFileName()->setText("typed");
    dialog.cmdBrowse_Click();
    EXPECT_EQ(dialog.txtFileName()->text(), "typed");
    dialogs.openAnswers.append(path("12345F1.TXT"));
    dialog.cmdBrowse_Click();
    EXPECT_EQ(dialog.txtFileName()->text(), path("12345F1.TXT"));
    // startedIn.first() is the folder offered by the first Browse: the program folder's Data
    // subfolder.
    EXPECT_EQ(dialogs.startedIn.first(), QDir(platform::programFolder()).filePath("Data"));
}

// Each source is refused before any conversion, with a reason in the box. The pipe and the device
// must be recognised without being read.
TEST_F(ConversionTest, ASourceThatIsNoDataFileOrNoRegularFileIsReportedAndWritesNothing) {
    writeBytes(path("HEADER.TXT"), "5125 1.040 F D\r\n");
    writeBytes(path("UNIX.TXT"), "h\nA,B\n");
    // A FIFO with no writer would block a reader, so it must be classified from its type alone.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("PIPE.TXT")).constData(), 0600), 0);
    // A symbolic link to /dev/zero: following it reaches a character device that never ends.
    ASSERT_TRUE(QFile::link("/dev/zero", path("ZERO.TXT")));
    QFile huge(path("HUGE.TXT"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(app::DataFileMaxBytes + 1)); // sparse: refused by its size, unread
    huge.close();
    const struct {
        const char* name;
        const char* says;
    } cases[] = {
        {"HEADER.TXT", "no column-name line"},
        {"UNIX.TXT", "do not end with CR LF"},
        {"PIPE.TXT", "named pipe"}, // not waited on
        {"ZERO.TXT", "character device"},
        {"HUGE.TXT", "larger than 64 MB"},
    };
    // The boxes are cleared per case, so the count and lastText refer to this case only.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const QString source = path(c.name);
        convert(source);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.lastText().startsWith(source + " could not be converted: "))
            << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains(c.says)) << boxes.lastText().toStdString();
        // No output appears under the name the source would have converted to.
        EXPECT_FALSE(QFileInfo::exists(app::convertedFileName(source)));
    }
    // FileExists accepts only regular files after following links. A source with no data line
    // still passes it and is refused later, by its content.
    EXPECT_FALSE(app::DataFileConversionDialog::FileExists(path("PIPE.TXT")));
    EXPECT_FALSE(app::DataFileConversionDialog::FileExists(path("ZERO.TXT")));
    EXPECT_TRUE(app::DataFileConversionDialog::FileExists(path("HEADER.TXT")));
}
