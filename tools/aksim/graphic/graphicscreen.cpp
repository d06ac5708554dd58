/*
 * Registers a "graphic" screen provider whose factory builds a GraphicScreen from its settings and
 * logs the reason when it cannot. A GraphicScreen holds three pictures: the initial one, the
 * current one that keys change, and the one last sent. fullScreen and update each choose runs of
 * rows, and encode turns these runs into bitmap blocks for the LZW encoder. encode also records
 * what was sent, so the next update compares against it. Keys only change the current picture;
 * nothing goes out until the next screen request.
 */
#include "aksim/graphic/graphicscreen.h"

#include <QJsonArray>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAksimGraphic, "talvex.aksim.graphic")

namespace aksim {

namespace {

constexpr int EscKey = 16;
constexpr int BandRows = 8;

// Built during static initialisation, so the "graphic" type is known before any scenario is read;
// a null result leaves the scenario without this screen.
const ScreenProviderRegistration
    graphicRegistration(QStringLiteral("graphic"), [](const QJsonObject& settings) {
        QString error;
        std::unique_ptr<ScreenProvider> screen = GraphicScreen::create(settings, &error);
        if (!screen)
            qCWarning(lcAksimGraphic) << "graphic screen:" << error;
        return screen;
    });

} // namespace

// An empty name and "natural" both give Natural, so a missing "endCode" is accepted; any other
// unknown name gives nullopt.
std::optional<EndAlignment> GraphicScreen::alignmentNamed(const QString& name) {
    if (name.isEmpty() || name == QLatin1String("natural"))
        return EndAlignment::Natural;
    if (name == QLatin1String("first"))
        return EndAlignment::FirstOfGroup;
    if (name == QLatin1String("second"))
        return EndAlignment::SecondOfGroup;
    return std::nullopt;
}

std::unique_ptr<GraphicScreen> GraphicScreen::create(const QJsonObject& settings, QString* error) {
    MonoBitmap picture;
    if (!MonoBitmap::fromSettings(settings, &picture, error))
        return nullptr;
    // Rejecting an unknown endCode here means the constructor's value_or fallback is only reached
    // when a GraphicScreen is built directly.
    if (!alignmentNamed(settings.value(QStringLiteral("endCode")).toString())) {
        if (error)
            *error = QStringLiteral("endCode is \"natural\", \"first\" or \"second\"");
        return nullptr;
    }
    return std::make_unique<GraphicScreen>(picture, settings);
}

// "blocks" is clamped to 1 .. MonoBitmap::Height, and a missing or non-numeric value gives 1. A
// "keys" entry is skipped unless its name is an integer and its value is an array of exactly two
// rows.
GraphicScreen::GraphicScreen(const MonoBitmap& picture, const QJsonObject& settings)
    : m_initial(picture), m_picture(picture),
      m_blocks(qBound(1, settings.value(QStringLiteral("blocks")).toInt(1), MonoBitmap::Height)),
      m_encoder(alignmentNamed(settings.value(QStringLiteral("endCode")).toString())
                    .value_or(EndAlignment::Natural)) {
    const QJsonObject keys = settings.value(QStringLiteral("keys")).toObject();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        bool ok = false;
        const int code = it.key().toInt(&ok);
        const QJsonArray rows = it.value().toArray();
        if (ok && rows.size() == 2)
            m_keyRows.insert(code, {rows.at(0).toInt(), rows.at(1).toInt()});
    }
}

QByteArray GraphicScreen::encode(const QList<QPair<int, int>>& runs) {
    QList<BitmapBlock> blocks;
    for (const auto& [first, count] : runs)
        blocks.append({first, m_picture.rows(first, count)});
    // The whole current picture becomes the sent one, even when only some rows were encoded. Rows
    // left out already matched it.
    m_sent = m_picture;
    return m_encoder.encode(blocks);
}

ScreenReply GraphicScreen::fullScreen() {
    // The screen in `m_blocks` bands of (nearly) equal height.
    QList<QPair<int, int>> runs;
    // For a 240-row screen and 7 blocks, the bands start at 0, 34, 68, 102, 137, 171 and 205,
    // giving 34 or 35 rows each.
    for (int b = 0; b < m_blocks; ++b) {
        const int first = b * MonoBitmap::Height / m_blocks;
        const int next = (b + 1) * MonoBitmap::Height / m_blocks;
        if (next > first)
            runs.append({first, next - first});
    }
    ScreenReply reply;
    reply.tail = encode(runs);
    return reply;
}

ScreenReply GraphicScreen::update() {
    QList<QPair<int, int>> runs;
    for (int row = 0; row < MonoBitmap::Height; ++row) {
        // Before the first screen request m_sent is empty, so every row counts as changed and the
        // update covers the whole screen.
        if (m_sent && m_sent->rows(row, 1) == m_picture.rows(row, 1))
            continue;
        // A changed row right after the last run lengthens it. Changed rows 5, 6, 7 and 20 give
        // the runs (5, 3) and (20, 1).
        if (!runs.isEmpty() && runs.last().first + runs.last().second == row)
            ++runs.last().second;
        else
            runs.append({row, 1});
    }
    // A block with row 0 alone keeps the reply from being empty when nothing changed.
    if (runs.isEmpty())
        runs.append({0, 1});
    // Only update() sets the runs that lastUpdateRuns reports; fullScreen leaves them as they
    // were.
    m_lastRuns = runs;
    ScreenReply reply;
    reply.tail = encode(runs);
    return reply;
}

void GraphicScreen::key(int code) {
    if (code == EscKey) {
        m_picture = m_initial;
        return;
    }
    const auto rows = m_keyRows.constFind(code);
    if (rows != m_keyRows.constEnd()) {
        m_picture.invertRows(rows->first, rows->second);
        return;
    }
    // The fallback band depends only on the code, so the same key always toggles the same rows.
    // Code 35 gives 35 mod 30 = 5, which inverts rows 40 to 47.
    const int first = BandRows * (code % (MonoBitmap::Height / BandRows));
    m_picture.invertRows(first, first + BandRows - 1);
}

} // namespace aksim
