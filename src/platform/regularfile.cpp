/*
 * Reads a file only after checking twice that it is a regular file: by path with stat before
 * opening, then on the opened descriptor with fstat, so a swap between the two is caught. Every
 * failure comes back as a FileContents holding a FileProblem and a sentence naming the path with
 * native separators; errno values are sorted into Missing or Unreadable. Descriptor closes the
 * file on each return path.
 */
#include "platform/regularfile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvex::platform {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

FileContents failure(FileProblem problem, const QString& error) {
    FileContents contents;
    contents.problem = problem;
    contents.error = error;
    return contents;
}

FileContents systemFailure(const QString& path, int error) {
    // ENOTDIR counts as missing: a path that runs through something other than a folder names no
    // file.
    if (error == ENOENT || error == ENOTDIR)
        return failure(FileProblem::Missing, QStringLiteral("The file %1 does not exist.").arg(shown(path)));
    return failure(FileProblem::Unreadable,
                   QStringLiteral("The file %1 cannot be read: %2.")
                       .arg(shown(path), QString::fromLocal8Bit(std::strerror(error))));
}

// Empty for a regular file; otherwise why it is refused.
QString notRegular(const QString& path, mode_t mode) {
    if (S_ISREG(mode))
        return {};
    const char* kind = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a named pipe"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "not a plain file";
    return QStringLiteral("The file %1 is %2, not a regular file.").arg(shown(path), QLatin1String(kind));
}

QString sizeText(qint64 bytes) {
    constexpr qint64 mib = 1024 * 1024;
    // Only whole mebibytes read as MB: 1048576 gives "1 MB", 1000 gives "1000 bytes".
    if (bytes >= mib && bytes % mib == 0)
        return QStringLiteral("%1 MB").arg(bytes / mib);
    return QStringLiteral("%1 bytes").arg(bytes);
}

FileContents tooLarge(const QString& path, qint64 maxBytes) {
    return failure(FileProblem::TooLarge,
                   QStringLiteral("The file %1 is larger than %2, more than a file of its kind holds.")
                       .arg(shown(path), sizeText(maxBytes)));
}

class Descriptor {
public:
    // Takes ownership of the descriptor; a negative one, from a failed open, is never closed, and
    // copying is deleted so the descriptor is closed exactly once.
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

FileContents readRegularFile(const QString& path, qint64 maxBytes, BeyondLimit beyond) {
    if (path.isEmpty())
        return failure(FileProblem::Missing, QStringLiteral("No file was named."));
    // A negative limit acts as zero, so with Refuse only an empty file passes.
    maxBytes = qMax<qint64>(0, maxBytes);
    const QByteArray native = QFile::encodeName(path);
    // Looked at before opening: opening a device can already act on it (a serial line).
    struct stat before {};
    if (::stat(native.constData(), &before) != 0)
        return systemFailure(path, errno);
    if (const QString why = notRegular(path, before.st_mode); !why.isEmpty())
        return failure(FileProblem::NotRegular, why);
    // Non-blocking, so that a pipe swapped in meanwhile cannot hold the open; checked again
    // on what was opened.
    Descriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return systemFailure(path, errno);
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0)
        return systemFailure(path, errno);
    if (const QString why = notRegular(path, opened.st_mode); !why.isEmpty())
        return failure(FileProblem::NotRegular, why);
    // Refuse rejects a file whose reported size is already over the limit; Ignore goes on and
    // keeps only the first maxBytes bytes.
    if (beyond == BeyondLimit::Refuse && opened.st_size > maxBytes)
        return tooLarge(path, maxBytes);

    // One byte past the limit tells a file that grew after the size was taken.
    const qint64 wanted = beyond == BeyondLimit::Refuse ? maxBytes + 1 : maxBytes;
    FileContents contents;
    // Reserves the smaller of the read limit and the reported size, so a large limit on a small
    // file allocates little.
    contents.bytes.reserve(static_cast<qsizetype>(qMin<qint64>(wanted, qMax<qint64>(opened.st_size, 0))));
    char buffer[65536];
    while (contents.bytes.size() < wanted) {
        const size_t chunk = static_cast<size_t>(qMin<qint64>(sizeof buffer, wanted - contents.bytes.size()));
        const ssize_t got = ::read(fd.get(), buffer, chunk);
        // A read cut short by a signal is retried rather than taken as a failure; a read of zero
        // bytes below is the end of the file.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return systemFailure(path, errno);
        if (got == 0)
            break;
        contents.bytes.append(buffer, static_cast<qsizetype>(got));
    }
    // Example with maxBytes 100 and Refuse: wanted is 101, so a file that grew to 150 bytes after
    // fstat yields 101 bytes and is refused here; with Ignore, wanted is 100 and this never
    // triggers.
    if (contents.bytes.size() > maxBytes)
        return tooLarge(path, maxBytes);
    return contents;
}

QString regularFileProblem(const QString& path) {
    // A limit of zero with Ignore makes wanted zero, so the read loop never runs and only the
    // stat, open and fstat checks decide the answer.
    return readRegularFile(path, 0, BeyondLimit::Ignore).error;
}

} // namespace talvex::platform
