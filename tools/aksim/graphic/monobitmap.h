#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace aksim {

// The front panel of a graphic instrument: 320 x 240 pixels, one bit each, rows of 40
// bytes from the top, the most significant bit the leftmost pixel, 1 black.
class MonoBitmap {
public:
    static constexpr int Width = 320;
    static constexpr int Height = 240;
    static constexpr int BytesPerRow = Width / 8;
    static constexpr int Bytes = BytesPerRow * Height;

    MonoBitmap() : m_bytes(Bytes, '\0') {}
    explicit MonoBitmap(const QByteArray& bytes);

    // A portable bitmap file (P1 text or P4 binary) of exactly 320 x 240 pixels.
    static bool loadPbm(const QString& path, MonoBitmap* out, QString* error = nullptr);
    static bool parsePbm(const QByteArray& file, MonoBitmap* out, QString* error = nullptr);
    // A generated picture: "blank", "checker" (8-pixel squares), "stripes" (alternate
    // rows), "random" (every pixel from `seed`), "panel" (a typical instrument screen:
    // frame, title bar, bars and a curve).
    static bool pattern(const QString& name, quint32 seed, MonoBitmap* out, QString* error = nullptr);
    // From a screen's settings: "image" (a PBM path) or "pattern" with "seed".
    static bool fromSettings(const QJsonObject& settings, MonoBitmap* out, QString* error = nullptr);

    const QByteArray& bytes() const { return m_bytes; }
    QByteArray rows(int first, int count) const {
        return m_bytes.mid(first * BytesPerRow, count * BytesPerRow);
    }
    bool pixel(int x, int y) const;
    void setPixel(int x, int y, bool black);
    // Turns black to white and back in rows first..last (clipped to the screen).
    void invertRows(int first, int last);

    friend bool operator==(const MonoBitmap& a, const MonoBitmap& b) { return a.m_bytes == b.m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace aksim
