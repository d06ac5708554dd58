/*
 * Holds a 320 x 240 one-bit screen as 9600 bytes and builds it either from a portable bitmap or
 * from a named generated pattern. Loading and parsing go through a small header reader that skips
 * blanks and "#" comments before each number. Every generator and the parser fill a local bitmap
 * and copy it into the caller's object only on success, so a failed call leaves the output
 * unchanged. Pixel access clips coordinates, so the drawing code can step past the edges without
 * harm.
 */
#include "aksim/graphic/monobitmap.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <random>

namespace aksim {

namespace {

// Stores the message only when the caller asked for one, then returns false, so each failure path
// is a single return statement.
bool fail(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads the header tokens of a portable bitmap: blanks and "#" comments between them.
class PbmReader {
public:
    // Keeps a reference to the data, so the reader must not outlive the array it was given;
    // reading starts at offset 0.
    explicit PbmReader(const QByteArray& data) : m_data(data) {}

    // A "#" skips to the end of its line, and that newline is then consumed as a blank on the next
    // pass.
    void skipSpace() {
        while (m_pos < m_data.size()) {
            if (m_data[m_pos] == '#') {
                while (m_pos < m_data.size() && m_data[m_pos] != '\n')
                    ++m_pos;
            } else if (isSpace(m_data[m_pos])) {
                ++m_pos;
            } else {
                break;
            }
        }
    }

    bool number(int* out) {
        skipSpace();
        qsizetype start = m_pos;
        // At most six digits are read, so toInt cannot overflow; any further digits stay unread
        // for the next call.
        while (m_pos < m_data.size() && m_data[m_pos] >= '0' && m_data[m_pos] <= '9' && m_pos - start < 6)
            ++m_pos;
        if (m_pos == start)
            return false;
        *out = m_data.mid(start, m_pos - start).toInt();
        return true;
    }

    // mid() stops at the end of the data, so near the end the part is shorter than n, and the
    // position moves only by what was actually taken.
    QByteArray take(qsizetype n) {
        const QByteArray part = m_data.mid(m_pos, n);
        m_pos += part.size();
        return part;
    }

    bool atEnd() const { return m_pos >= m_data.size(); }
    // Has no bounds check; callers test atEnd() first.
    char next() { return m_data[m_pos++]; }
    void skipOne() { ++m_pos; }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

} // namespace

MonoBitmap::MonoBitmap(const QByteArray& bytes) : m_bytes(bytes) {
    // Shorter data is padded with white bytes and longer data is cut, so the bitmap always holds
    // exactly 9600 bytes.
    m_bytes.resize(Bytes, '\0');
}

bool MonoBitmap::loadPbm(const QString& path, MonoBitmap* out, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return parsePbm(file.readAll(), out, error);
}

bool MonoBitmap::parsePbm(const QByteArray& file, MonoBitmap* out, QString* error) {
    if (file.size() < 2 || file[0] != 'P' || (file[1] != '1' && file[1] != '4'))
        return fail(error, QStringLiteral("not a portable bitmap (P1 or P4)"));
    const bool binary = file[1] == '4';
    PbmReader reader(file);
    reader.take(2);
    int width = 0;
    int height = 0;
    if (!reader.number(&width) || !reader.number(&height))
        return fail(error, QStringLiteral("portable bitmap without its size"));
    if (width != Width || height != Height)
        return fail(
            error,
            QStringLiteral("the screen is 320 x 240 pixels, the bitmap %1 x %2").arg(width).arg(height));

    MonoBitmap bitmap;
    if (binary) {
        reader.skipOne(); // the single blank after the height
        // With 320 pixels per row, each row fills exactly 40 bytes with no padding, so the P4
        // raster already has the screen's byte layout.
        const QByteArray raster = reader.take(Bytes);
        if (raster.size() != Bytes)
            return fail(error, QStringLiteral("portable bitmap ends early"));
        bitmap.m_bytes = raster;
    } else {
        for (int i = 0; i < Width * Height; ++i) {
            reader.skipSpace();
            if (reader.atEnd())
                return fail(error, QStringLiteral("portable bitmap ends early"));
            const char c = reader.next();
            if (c != '0' && c != '1')
                return fail(error, QStringLiteral("portable bitmap has a pixel that is not 0 or 1"));
            // Pixel i lies in row i / 320 at column i % 320; for example, i = 645 is x 5, y 2.
            bitmap.setPixel(i % Width, i / Width, c == '1');
        }
    }
    *out = bitmap;
    return true;
}

bool MonoBitmap::pattern(const QString& name, quint32 seed, MonoBitmap* out, QString* error) {
    MonoBitmap bitmap;
    if (name == QLatin1String("blank")) {
    } else if (name == QLatin1String("checker")) {
        // Eight-pixel squares are black where x / 8 + y / 8 is odd, so (0,0) is white and (8,0) is
        // black.
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                bitmap.setPixel(x, y, ((x / 8) + (y / 8)) % 2 == 1);
    } else if (name == QLatin1String("stripes")) {
        // Inverting every odd row of a white screen gives 120 black rows: 1, 3 and so on up to
        // 239.
        for (int y = 1; y < Height; y += 2)
            bitmap.invertRows(y, y);
    } else if (name == QLatin1String("random")) {
        // The same seed always gives the same bytes; each byte takes the low eight bits of one
        // draw.
        std::mt19937 random(seed);
        for (char& byte : bitmap.m_bytes)
            byte = static_cast<char>(random() & 0xFF);
    } else if (name == QLatin1String("panel")) {
        // Frame, a black title bar, a row of bar-graph columns and a curve.
        for (int x = 0; x < Width; ++x) {
            bitmap.setPixel(x, 0, true);
            bitmap.setPixel(x, Height - 1, true);
        }
        for (int y = 0; y < Height; ++y) {
            bitmap.setPixel(0, y, true);
            bitmap.setPixel(Width - 1, y, true);
        }
        bitmap.invertRows(2, 17);
        std::mt19937 random(seed);
        // Twelve bars 18 pixels wide at a 25-pixel pitch, the last spanning x 287 to 304, each
        // rising from row 119 to a top between 31 and 120; a top of 120 draws nothing.
        for (int bar = 0; bar < 12; ++bar) {
            const int top = 120 - static_cast<int>(random() % 90);
            for (int y = top; y < 120; ++y)
                for (int x = 12 + bar * 25; x < 30 + bar * 25; ++x)
                    bitmap.setPixel(x, y, true);
        }
        for (int x = 4; x < Width - 4; ++x) {
            // The curve swings 40 pixels around row 180, so its two-pixel line stays within rows
            // 140 to 221.
            const int y = 180 + static_cast<int>(std::lround(40 * std::sin(x / 25.0)));
            bitmap.setPixel(x, y, true);
            bitmap.setPixel(x, y + 1, true);
        }
    } else {
        return fail(error, QStringLiteral("unknown screen pattern \"%1\"").arg(name));
    }
    *out = bitmap;
    return true;
}

bool MonoBitmap::fromSettings(const QJsonObject& settings, MonoBitmap* out, QString* error) {
    // A non-empty "image" takes precedence over "pattern" and "seed"; a missing pattern gives
    // "panel" and a missing seed gives 1.
    const QString image = settings.value(QStringLiteral("image")).toString();
    if (!image.isEmpty())
        return loadPbm(image, out, error);
    const QString name = settings.value(QStringLiteral("pattern")).toString(QStringLiteral("panel"));
    const auto seed = static_cast<quint32>(settings.value(QStringLiteral("seed")).toInteger(1));
    return pattern(name, seed, out, error);
}

bool MonoBitmap::pixel(int x, int y) const {
    // Points off the screen read as white.
    if (x < 0 || x >= Width || y < 0 || y >= Height)
        return false;
    // The pixel is in byte y * 40 + x / 8 at bit 7 - x % 8: for x 10, y 2 that is byte 81, bit 5
    // (mask 0x20).
    return (static_cast<unsigned char>(m_bytes[y * BytesPerRow + x / 8]) >> (7 - x % 8)) & 1;
}

void MonoBitmap::setPixel(int x, int y, bool black) {
    // Writes off the screen are ignored.
    if (x < 0 || x >= Width || y < 0 || y >= Height)
        return;
    char& byte = m_bytes[y * BytesPerRow + x / 8];
    const auto bit = static_cast<char>(0x80 >> (x % 8));
    byte = static_cast<char>(black ? (byte | bit) : (byte & ~bit));
}

void MonoBitmap::invertRows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, Height - 1);
    // After clipping, first > last (for example, a range entirely below the screen) inverts
    // nothing; invertRows(2, 17) flips bytes 80 to 719.
    for (int i = first * BytesPerRow; i <= last * BytesPerRow + BytesPerRow - 1 && first <= last; ++i)
        m_bytes[i] = static_cast<char>(~m_bytes[i]);
}

} // namespace aksim
