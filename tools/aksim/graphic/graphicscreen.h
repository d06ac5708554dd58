#pragma once

#include "aksim/graphic/lzwencoder.h"
#include "aksim/graphic/monobitmap.h"
#include "aksim/screenprovider.h"

#include <QMap>
#include <QPair>

#include <optional>

namespace aksim {

// The pixel screen of a graphic instrument, registered as screen type "graphic".
//
// Settings:
//   "image"   path of a 320 x 240 portable bitmap (P1 or P4), or else
//   "pattern" "panel" (default), "blank", "checker", "stripes" or "random", with "seed";
//   "blocks"  number of row blocks a full screen is sent in (default 1);
//   "endCode" where each block's end code falls: "natural" (default), "first" or
//             "second" code of its group;
//   "keys"    {"<key code>": [first row, last row], ...}: that key inverts those rows.
// Keys: ESC (16) restores the initial picture; a key listed in "keys" inverts its rows;
// any other key inverts the 8-row band starting at row 8 x (code mod 30).
// SCRF answers the whole screen, SCUP one block per run of rows that differ from what the
// last SCRF or SCUP sent (the whole screen before the first screen request; row 0 alone
// when nothing changed, so an update always has a block). The compressed bitmap follows
// the reply's ending.
class GraphicScreen : public ScreenProvider {
public:
    explicit GraphicScreen(const MonoBitmap& picture, const QJsonObject& settings = {});
    // Null (and `error` says why) when the settings name no readable picture.
    static std::unique_ptr<GraphicScreen> create(const QJsonObject& settings, QString* error = nullptr);

    ScreenReply fullScreen() override;
    ScreenReply update() override;
    void key(int code) override;

    const MonoBitmap& picture() const { return m_picture; }
    // The rows of the last update, one (first row, row count) per block.
    const QList<QPair<int, int>>& lastUpdateRuns() const { return m_lastRuns; }
    // Per block of the last reply, whether its end code began a group.
    const QList<bool>& lastEndCodeFirst() const { return m_encoder.endCodeFirst(); }

    static std::optional<EndAlignment> alignmentNamed(const QString& name);

private:
    QByteArray encode(const QList<QPair<int, int>>& runs);

    MonoBitmap m_initial;
    MonoBitmap m_picture;
    std::optional<MonoBitmap> m_sent;
    int m_blocks = 1;
    LzwEncoder m_encoder;
    QMap<int, QPair<int, int>> m_keyRows;
    QList<QPair<int, int>> m_lastRuns;
};

} // namespace aksim
