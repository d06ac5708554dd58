#pragma once

#include "aksim/screenprovider.h"

#include <QList>

namespace aksim {

// A character screen of rows x cols cells, registered as screen type "text".
//
// Settings: "rows" (default 8), "cols" (default 40), "lines" (initial row texts, cut or padded
// with blanks to the width).
// Keys: every key code writes "KEY " and its decimal code, padded with blanks, into the bottom
// row; key 16 (ESC) restores the initial screen instead.
// SCRF answers every row, SCUP the rows that differ from what the last SCRF or SCUP sent
// (all rows before the first screen request, none when nothing changed). A row record is a
// blank, the row number, a blank and the row text in double quotes.
class TextScreen : public ScreenProvider {
public:
    explicit TextScreen(const QJsonObject& settings);
    ScreenReply fullScreen() override;
    ScreenReply update() override;
    void key(int code) override;

    QList<QByteArray> lines() const { return m_lines; }

private:
    QByteArray fitted(const QByteArray& text) const;
    static QByteArray rowRecord(int row, const QByteArray& text);

    int m_cols = 40;
    QList<QByteArray> m_initial;
    QList<QByteArray> m_lines;
    QList<QByteArray> m_sent; // empty until the first screen request
};

} // namespace aksim
