// The bounded read of a regular file: pipes, devices and folders are refused without being
// waited on, and no more than the limit is ever read.
#include "platform/regularfile.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace talvex::platform;

namespace {

// Each test gets its own temporary folder, deleted with the fixture.
class RegularFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    // Writes the bytes and returns the path; the QFile closes at scope end, so the bytes are on
    // disk before any read, and EXPECT stands in for ASSERT, which only works in void functions.
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }
    QTemporaryDir folder;
};

} // namespace

TEST_F(RegularFileTest, OnlyARegularFileIsReadAndEveryRefusalSaysWhy) {
    write("data", "0123456789");
    ASSERT_TRUE(QFile::link(path("data"), path("link-to-data")));
    // The link leads to a character device, so the kind must be judged on the link's target.
    ASSERT_TRUE(QFile::link("/dev/zero", path("zero")));
    // Opening a named pipe for reading blocks until a writer opens it, so this case would hang the
    // test if the kind were not checked before any open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder"));

    const struct {
        const char* name;
        FileProblem problem;
        const char* says;
    } cases[] = {
        {"data", FileProblem::None, ""},
        {"link-to-data", FileProblem::None, ""}, // a link is followed to its file
        {"zero", FileProblem::NotRegular, "character device"},
        {"fifo", FileProblem::NotRegular, "named pipe"}, // not waited on for a writer
        {"folder", FileProblem::NotRegular, "folder"},
        {"missing", FileProblem::Missing, "does not exist"},
        {"missing/below", FileProblem::Missing, "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileContents file = readRegularFile(path(c.name), 100);
        EXPECT_EQ(file.problem, c.problem);
        if (c.problem == FileProblem::None) {
            EXPECT_EQ(file.bytes, "0123456789");
            EXPECT_TRUE(file.error.isEmpty());
            // regularFileProblem agrees with the read: empty for a readable file, the very same
            // text otherwise.
            EXPECT_TRUE(regularFileProblem(path(c.name)).isEmpty());
        } else {
            EXPECT_TRUE(file.bytes.isEmpty());
            EXPECT_TRUE(file.error.contains(path(c.name))) << file.error.toStdString();
            EXPECT_TRUE(file.error.contains(c.says)) << file.error.toStdString();
            EXPECT_EQ(regularFileProblem(path(c.name)), file.error);
        }
    }
    // An empty path counts as missing rather than as the current folder.
    EXPECT_EQ(readRegularFile("", 100).problem, FileProblem::Missing);
}

TEST_F(RegularFileTest, TheLimitRefusesALongerFileOrCutsItWhereTheFormatEnds) {
    write("ten", "0123456789");
    const struct {
        qint64 limit;
        BeyondLimit beyond;
        FileProblem problem;
        QByteArray bytes;
    } cases[] = {
        {10, BeyondLimit::Refuse, FileProblem::None, "0123456789"},
        {9, BeyondLimit::Refuse, FileProblem::TooLarge, ""},
        {0, BeyondLimit::Refuse, FileProblem::TooLarge, ""},
        {4, BeyondLimit::Ignore, FileProblem::None, "0123"},
        {20, BeyondLimit::Ignore, FileProblem::None, "0123456789"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        // Refuse turns a file above the limit into TooLarge with no bytes (limits 9 and 0), while
        // Ignore returns the first limit bytes, 4 giving 0123.
        const FileContents file = readRegularFile(path("ten"), c.limit, c.beyond);
        EXPECT_EQ(file.problem, c.problem);
        EXPECT_EQ(file.bytes, c.bytes);
    }
    EXPECT_TRUE(readRegularFile(path("ten"), 9).error.contains("larger than 9 bytes"));

    // A huge file is refused by its size, before a byte of it is read.
    QFile huge(path("huge"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 1 << 40 is 1099511627776 bytes; the file holds only a hole, which reads back as zero bytes.
    ASSERT_TRUE(huge.resize(qint64(1) << 40)); // sparse: takes no room on the disk
    huge.close();
    const FileContents file = readRegularFile(path("huge"), 16 * 1024 * 1024);
    EXPECT_EQ(file.problem, FileProblem::TooLarge);
    // The limit 16 * 1024 * 1024 = 16777216 is written in the message as 16 MB.
    EXPECT_TRUE(file.error.contains("larger than 16 MB")) << file.error.toStdString();
    // Ignore with limit 3 reads the first three bytes of the hole, all zero.
    EXPECT_EQ(readRegularFile(path("huge"), 3, BeyondLimit::Ignore).bytes, QByteArray(3, '\0'));
}

TEST_F(RegularFileTest, AnUnreadableFileSaysSo) {
    write("secret", "x");
    QFile::setPermissions(path("secret"), QFileDevice::Permissions());
    // A process whose rights override the mode bits can still open the file, so the refusal cannot
    // be shown and the test is skipped.
    if (QFile(path("secret")).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the file stays readable (running with full rights)";
    const FileContents file = readRegularFile(path("secret"), 10);
    EXPECT_EQ(file.problem, FileProblem::Unreadable);
    EXPECT_TRUE(file.error.contains("cannot be read")) << file.error.toStdString();
}
