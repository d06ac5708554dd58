#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Text as the instruments and the program's files hold it: 8-bit Windows-1252 with CR LF
// line ends, numbers with "." as decimal point whatever the locale.
namespace talvex::platform {

// Windows-1252 <-> Unicode. The five bytes the code page leaves undefined map to the
// control characters of the same number, so every byte 0-255 round-trips. A character
// the code page cannot hold becomes "?".
QString fromAnsi(const QByteArray& bytes);
QByteArray toAnsi(const QString& text);

// A single character by its code 0-255 and back (out-of-range codes and characters give -1/"?").
QChar ansiChar(int code);
int ansiCode(QChar ch);

// Splits text into lines at CR LF or at a lone CR; a lone LF is an ordinary character.
// A final line without an ending is kept; an ending at the very end adds no empty line.
QStringList splitAnsiLines(const QString& text);

// Reads a regular file of at most `maxBytes` bytes as Windows-1252 lines (CR or CR LF).
// False, with what is wrong in `error`, when it cannot be read (platform/regularfile.h).
bool readAnsiLines(const QString& path, qint64 maxBytes, QStringList* lines, QString* error = nullptr);

// Joins the lines, each ended by CR LF, in Windows-1252.
QByteArray joinAnsiLines(const QStringList& lines);

// Writes `bytes` to a temporary file beside `path` and renames it over `path` only when
// complete. A failed write leaves the old file and says why.
// The new file is synced to disk before the rename, and its folder after it (syncFolderOf).
bool safeWriteFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Syncs the entries of the folder that holds `path` to disk, so that a file just renamed
// into place (or removed) stays so through a power cut. A failure is logged, not returned:
// the file itself is whole either way, and the program goes on.
void syncFolderOf(const QString& path);

// Appends `bytes` to the end of `path` in one write, creating the file when it is missing;
// a file in the way that is not a regular file is refused. False says why.
bool appendFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The classic number formats the files and the instruments use: a pattern of "0" digits
// with an optional "." and more "0"s ("0.000", "00000", "0000000"). Rounds half away
// from zero; always "." as decimal point.
QString formatNumber(double value, const QString& pattern);

// The classic leading-number parse: skips blanks, tabs and line feeds (also between
// digits), takes a sign, digits, one decimal point and an exponent (E or D); stops at the
// first other character; "&H" and "&O" prefixes read hex and octal. No number gives 0.
double leadingNumber(const QString& text);

// The system's general date and time format, e.g. "12/9/2026 5:07:04 PM".
QString generalDateTime(const QDateTime& time);

} // namespace talvex::platform
