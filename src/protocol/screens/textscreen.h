#pragma once

#include "protocol/screens/screenoutcome.h"
#include "protocol/screens/textreply.h"
#include "protocol/sondex_global.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <QTextFormat>

namespace sondex {

// The character screen of text instruments: the rows as the instrument last reported
// them (`TextLines`), the cursor of the last cursor reply, and the read-only text box
// `Screen1` that shows them in a fixed-pitch font.
//
// Screen1 shows the rows joined with LF, so the character of column X, row Y sits at
// offset (Cols + 1) x Y + X of its text.
class SONDEX_EXPORT TextScreen {
public:
    static constexpr qint16 DefaultRows = 8;
    static constexpr qint16 DefaultCols = 40;
    // Character property that marks the cursor cell in display mode (a Boolean; the cell
    // is also shown in reverse video).
    static constexpr int CursorMarkProperty = QTextFormat::UserProperty + 1;

    // Creates Screen1 as a child of `host` (may be null: the screen then owns it).
    explicit TextScreen(QWidget* host = nullptr);
    ~TextScreen();
    TextScreen(const TextScreen&) = delete;
    TextScreen& operator=(const TextScreen&) = delete;

    // The text box that shows the screen (`Screen1`).
    QTextEdit* screen1() const { return m_screen; }

    // The ruler Screen1 shows before the first screen reply.
    static QString designText();

    // --- Size in character cells ---
    qint16 rows() const { return m_rows; }
    // Ignored (false) below 1; otherwise TextLines becomes `rows` empty rows, while
    // Screen1 keeps its text. The caller then sets its height to screenHeight().
    bool setRows(qint16 rows);
    qint16 cols() const { return m_cols; }
    // Ignored (false) below 1. The caller then sets its width to screenWidth().
    bool setCols(qint16 cols);
    // TextLines := Rows empty rows (a new or loaded control).
    void clearLines();

    // The control's size in text mode, in pixels of the screen font: Rows character
    // heights by Cols and a half character widths of "W".
    int screenHeight() const;
    int screenWidth() const;

    // --- Font ---
    QFont font() const { return m_font; }
    // Takes the whole font (`Font` set).
    void setFont(const QFont& font);
    // Takes only the family name; size, weight and the rest stay (`Font` let).
    void setFontFamily(const QString& family);
    // `ScreenControl`: a rich-text box is remembered and its font becomes the screen
    // font (true: the caller resizes in text mode); any other object is ignored.
    bool setScreenControl(QObject* control);
    QObject* screenControl() const { return m_screenControl; }

    // --- Text ---
    // The whole text Screen1 shows, rows separated by LF (`Text` get).
    QString text() const;
    // Replaces what Screen1 shows; TextLines is left as it is (`Text` let).
    void setText(const QString& text);
    // TextLines, one text per row (`TextScreen` as an array).
    const QStringList& textLines() const { return m_lines; }
    // TextLines joined with `delimiter` (`TextScreen` delimited).
    QString textScreen(const QString& delimiter = QStringLiteral("\n")) const;

    // --- Replies; `receiveBuffer` is the whole received reply ---
    // Full screen: one record per row, ` n "<Cols characters>"`, rows 0, 1, 2, ...
    // The row length is taken from the distance of the first two records, so a row may
    // hold double quotes.
    ScreenOutcome applyScrf(const QString& receiveBuffer);
    // Update: records of the changed rows only, in any order; a row ends at its next
    // double quote.
    ScreenOutcome applyScup(const QString& receiveBuffer);
    // Cursor: `frameText` is the reply between STX and ETX ("4CRSR 0 1 0 5 2").
    ScreenOutcome applyCrsr(const QString& frameText, int stationNumber);

    bool cursorOn() const { return m_cursorOn; }
    bool cursorEdit() const { return m_cursorEdit; }
    qint16 cursorCX() const { return m_cursorCX; }
    qint16 cursorCY() const { return m_cursorCY; }

private:
    ScreenOutcome applyRows(const textreply::Rows& read);
    // Replaces Screen1's text, unmarked whatever the cell its cursor stood on.
    void writePlain(const QString& text);
    // Screen1 := TextLines; the cursor of the last cursor reply stays shown.
    void showLines();
    ScreenOutcome showCursor();

    QPointer<QTextEdit> m_screen;
    QPointer<QObject> m_screenControl;
    QFont m_font;
    qint16 m_rows = DefaultRows;
    qint16 m_cols = DefaultCols;
    QStringList m_lines;
    bool m_cursorOn = false;
    bool m_cursorEdit = false;
    qint16 m_cursorCX = 0;
    qint16 m_cursorCY = 0;
};

} // namespace sondex
