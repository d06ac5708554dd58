#pragma once

#include <QByteArray>
#include <QString>

// The one way the program reads a file it finds or is given (port defaults, PRC files, data
// files, the help): only a regular file is opened, and only up to a limit that fits its
// format. A pipe, device or socket in a file's place would block the reader or never end.
namespace talvex::platform {

enum class FileProblem { None, Missing, NotRegular, TooLarge, Unreadable };

// What a file longer than the limit gives: a failure, or its first `maxBytes` bytes (for a
// format of fixed size, whose later bytes are not part of it).
enum class BeyondLimit { Refuse, Ignore };

struct FileContents {
    QByteArray bytes;
    FileProblem problem = FileProblem::None;
    // What is wrong with the file, in words that name it; empty when it was read.
    QString error;
    bool ok() const { return problem == FileProblem::None; }
};

// Reads the file at `path` (a link is followed) when it is a regular file, at most
// `maxBytes` bytes. Never waits on a pipe and never opens a device.
FileContents readRegularFile(const QString& path, qint64 maxBytes, BeyondLimit beyond = BeyondLimit::Refuse);

// Empty when `path` is a regular file that can be opened for reading; otherwise what is
// wrong with it. Reads nothing.
QString regularFileProblem(const QString& path);

} // namespace talvex::platform
