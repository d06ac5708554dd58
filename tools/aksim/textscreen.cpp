/*
 * Keeps three row lists: the initial text, the current text changed by keys, and what the last
 * reply carried; fullScreen answers every row and update only rows that differ from that last
 * reply.
 */
#include "aksim/textscreen.h"

#include <QJsonArray>

namespace aksim {

namespace {
const ScreenProviderRegistration textRegistration(QStringLiteral("text"), [](const QJsonObject& settings) {
    return std::make_unique<TextScreen>(settings);
});
constexpr int EscKey = 16;
} // namespace

TextScreen::TextScreen(const QJsonObject& settings) {
    // Missing or non-numeric settings fall back to the defaults, and qMax keeps at least one row
    // and column.
    const int rows = qMax(1, settings.value(QStringLiteral("rows")).toInt(8));
    m_cols = qMax(1, settings.value(QStringLiteral("cols")).toInt(40));
    const QJsonArray lines = settings.value(QStringLiteral("lines")).toArray();
    for (int r = 0; r < rows; ++r)
        m_initial.append(fitted(r < lines.size() ? lines.at(r).toString().toLatin1() : QByteArray()));
    m_lines = m_initial;
}

QByteArray TextScreen::fitted(const QByteArray& text) const {
    // Truncation is on, so with 5 columns "ab" becomes "ab   " and "abcdefg" becomes "abcde".
    return text.leftJustified(m_cols, ' ', true);
}

QByteArray TextScreen::rowRecord(int row, const QByteArray& text) {
    // Row 2 holding "hi" gives ` 2 "hi"`.
    return ' ' + QByteArray::number(row) + " \"" + text + '"';
}

ScreenReply TextScreen::fullScreen() {
    ScreenReply reply;
    // The reply's blank after the status starts row 0's record, so the data begins without one.
    for (int r = 0; r < m_lines.size(); ++r)
        reply.data += rowRecord(r, m_lines.at(r));
    reply.data.remove(0, 1);
    m_sent = m_lines;
    return reply;
}

ScreenReply TextScreen::update() {
    ScreenReply reply;
    for (int r = 0; r < m_lines.size(); ++r) {
        // The isEmpty test comes first, so at(r) is never called on the empty list.
        if (m_sent.isEmpty() || m_sent.at(r) != m_lines.at(r))
            reply.data += rowRecord(r, m_lines.at(r));
    }
    if (!reply.data.isEmpty())
        reply.data.remove(0, 1);
    m_sent = m_lines;
    return reply;
}

void TextScreen::key(int code) {
    if (code == EscKey) {
        m_lines = m_initial;
        return;
    }
    // The constructor guarantees at least one row, so last() exists.
    m_lines.last() = fitted("KEY " + QByteArray::number(code));
}

} // namespace aksim
