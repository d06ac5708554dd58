/*
 * Converts text byte for byte between Unicode and the 8-bit code page, going through the kHigh
 * table only for bytes 0x80-0x9F, and splits and joins CR LF lines. readAnsiLines chains
 * readRegularFile, fromAnsi and splitAnsiLines, and joinAnsiLines gives bytes in the shape
 * readAnsiLines takes back. safeWriteFile writes through a temporary file and then syncs the
 * folder; appendFile adds to the end. Numbers are formatted and parsed with "." as decimal point
 * whatever the locale.
 */
#include "platform/text.h"

#include "platform/regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QSaveFile>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// Category for the warnings syncFolderOf logs when a folder cannot be opened or synced.
Q_LOGGING_CATEGORY(lcFiles, "talvex.platform.files")

namespace talvex::platform {

namespace {

// Unicode of the bytes 0x80-0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QChar ansiChar(int code) {
    if (code < 0 || code > 255)
        return QChar(u'?');
    // Only codes 0x80-0x9F go through kHigh, indexed from 0; every other code in range is the
    // Unicode character of the same number.
    if (code >= 0x80 && code <= 0x9F)
        return QChar(kHigh[static_cast<size_t>(code - 0x80)]);
    return QChar(static_cast<char16_t>(code));
}

int ansiCode(QChar ch) {
    const char16_t u = ch.unicode();
    // The inverse: a character in 0-0x7F or 0xA0-0xFF is its own code, the others are searched for
    // in kHigh, and one found nowhere gives -1.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == u)
            return static_cast<int>(0x80 + i);
    return -1;
}

QString fromAnsi(const QByteArray& bytes) {
    // One character per byte, so the length is unchanged; the cast to unsigned char keeps bytes
    // 0x80-0xFF at 128-255 instead of negative codes that ansiChar would turn into "?".
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = ansiChar(static_cast<unsigned char>(bytes[i]));
    return text;
}

QByteArray toAnsi(const QString& text) {
    // One byte per UTF-16 unit, so a character outside the basic plane, held as two surrogates,
    // gives two "?" bytes.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = ansiCode(text[i]);
        bytes[i] = static_cast<char>(code < 0 ? '?' : code);
    }
    return bytes;
}

QStringList splitAnsiLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Example: "a\r\nb\rc\nd" gives "a", "b" and "c\nd"; "a\r" gives only "a", since start then
    // equals the length.
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'\r') {
            lines.append(text.mid(start, i - start));
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool readAnsiLines(const QString& path, qint64 maxBytes, QStringList* lines, QString* error) {
    // Uses the default Refuse, so a file over maxBytes is an error; on any failure `lines` is left
    // as it was.
    const FileContents file = readRegularFile(path, maxBytes);
    if (!file.ok()) {
        if (error)
            *error = file.error;
        return false;
    }
    *lines = splitAnsiLines(fromAnsi(file.bytes));
    return true;
}

// Every line, the last too, gets CR LF: "a" and "b" give "a\r\nb\r\n", which splitAnsiLines splits
// back into the same two lines.
QByteArray joinAnsiLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += toAnsi(line);
        bytes += "\r\n";
    }
    return bytes;
}

bool safeWriteFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // The checks short-circuit, so the message of the first failing step is kept; cancelWriting
    // then discards the temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    // The folder is synced only after commit has renamed the new file into place.
    syncFolderOf(path);
    return true;
}

void syncFolderOf(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray name = QFile::encodeName(folder);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcFiles).noquote() << "the folder" << folder << "could not be opened to sync it:"
                                     << QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    int result = 0;
    // An fsync interrupted by a signal is retried; any other error is logged below.
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        qCWarning(lcFiles).noquote() << "the folder" << folder << "could not be synced:"
                                     << QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
}

bool appendFile(const QString& path, const QByteArray& bytes, QString* error) {
    const QFileInfo info(path);
    // A missing path passes this check and open creates the file; a folder or device in its place
    // is refused before any open.
    if (info.exists() && !info.isFile()) {
        if (error)
            *error = QStringLiteral("Not a regular file: ") + path;
        return false;
    }
    QFile file(path);
    // Append mode puts the bytes at the current end; flush makes a failure of the buffered write
    // show up here rather than at close.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString formatNumber(double value, const QString& pattern) {
    const qsizetype point = pattern.indexOf(u'.');
    // Decimals are the characters after the point and integer digits those before it: "00.000"
    // gives 3 and 2, "00000" gives 0 and 5.
    const int decimals = point < 0 ? 0 : static_cast<int>(pattern.size() - point - 1);
    const int intDigits = static_cast<int>(point < 0 ? pattern.size() : point);
    // Round half away from zero at the wanted decimals.
    const double scale = std::pow(10.0, decimals);
    // The tiny relative nudge carries halves that binary floating point holds just below: 2.675 at
    // two decimals scales to 267.4999…, which the nudge lifts past 267.5 so it rounds to 268.
    double scaled = std::round(std::fabs(value) * scale + 1e-9 * std::fabs(value) * scale);
    // A value that rounds to zero drops its sign: -0.004 with "0.00" gives "0.00", not "-0.00".
    const bool negative = value < 0 && scaled != 0;
    QString digits = QString::number(scaled, 'f', 0);
    // Pads so there is at least one whole digit: 0.05 at two decimals scales to "5", padded to
    // "005", giving whole "0" and fraction "05".
    if (digits.size() <= decimals)
        digits = QString(decimals - digits.size() + 1, u'0') + digits;
    QString whole = digits.left(digits.size() - decimals);
    const QString frac = digits.right(decimals);
    if (whole.size() < intDigits)
        whole = QString(intDigits - whole.size(), u'0') + whole;
    // A pattern with nothing before the point, such as ".00", prints 0.5 as ".50".
    if (intDigits == 0 && whole == u"0")
        whole.clear();
    QString result = whole;
    if (decimals > 0)
        result += u'.' + frac;
    return negative ? u'-' + result : result;
}

double leadingNumber(const QString& text) {
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && blank(text[i]))
        ++i;
    // Hex or octal after "&": "&HFF" gives 255 and "&O17" gives 15; digits stop at the first one
    // invalid for the base, and any other letter after "&" falls through to the decimal parse.
    if (i + 1 < n && text[i] == u'&') {
        const QChar kind = text[i + 1].toUpper();
        int base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
        if (base) {
            qint64 v = 0;
            for (i += 2; i < n; ++i) {
                const int d = text[i].isDigit() ? text[i].digitValue()
                              : (base == 16 && text[i].toUpper() >= u'A' && text[i].toUpper() <= u'F')
                                  ? text[i].toUpper().unicode() - u'A' + 10
                                  : -1;
                if (d < 0 || d >= base)
                    break;
                v = v * base + d;
                // Reading stops once the value passes 0xFFFFFFFF.
                if (v > 0xFFFFFFFFLL)
                    break;
            }
            return static_cast<double>(v);
        }
    }
    QByteArray number;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        number += static_cast<char>(text[i++].unicode());
    bool point = false, digit = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        // Blanks between digits are skipped: " 1 2.5" reads as 12.5.
        if (blank(c))
            continue;
        if (c >= u'0' && c <= u'9') {
            number += static_cast<char>(c.unicode());
            digit = true;
        } else if (c == u'.' && !point) {
            number += '.';
            point = true;
        } else {
            break;
        }
    }
    // An exponent is read only after a mantissa digit and kept only when it has a digit of its
    // own: "12.5E3" gives 12500, "1E" gives 1; blanks may sit between the E and its digits.
    if (digit && i < n && (text[i].toUpper() == u'E' || text[i].toUpper() == u'D')) {
        QByteArray exponent = "e";
        qsizetype j = i + 1;
        while (j < n && blank(text[j]))
            ++j;
        if (j < n && (text[j] == u'-' || text[j] == u'+'))
            exponent += static_cast<char>(text[j++].unicode());
        bool expDigit = false;
        for (; j < n; ++j) {
            if (blank(text[j]))
                continue;
            if (text[j] < u'0' || text[j] > u'9')
                break;
            exponent += static_cast<char>(text[j].unicode());
            expDigit = true;
        }
        if (expDigit)
            number += exponent;
    }
    // A sign or point with no digit, such as "-" or ".", gives 0.
    if (!digit)
        return 0.0;
    // Never the C library's strtod: the process locale may use a decimal comma.
    return QLocale::c().toDouble(QString::fromLatin1(number));
}

QString generalDateTime(const QDateTime& time) {
    // The C locale keeps the order and the AM/PM markers fixed whatever the system locale.
    return QLocale::c().toString(time, QStringLiteral("M/d/yyyy h:mm:ss AP"));
}

} // namespace talvex::platform
