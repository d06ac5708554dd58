/*
 * Keeps the rows and cursor a text instrument last reported and shows them in the read-only
 * Screen1 box. Replies go through the textreply readers, and their rows are stored in TextLines.
 * Only a complete reply joins TextLines with LF into the box and marks the cursor again. The box's
 * own text cursor is shared state: it records the cell last shown, and showCursor unmarks that
 * cell before showing the new one. TextLines must keep exactly Rows entries, since the readers
 * check row numbers against Rows and applyRows indexes TextLines with them.
 */
#include "protocol/screens/textscreen.h"

#include "protocol/screens/textreply.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtMath>

#include <algorithm>
#include <limits>
#include <optional>

namespace sondex {

namespace {

QFont defaultScreenFont() {
    // The Terminal family is taken at 9 points when installed, matched without regard to case;
    // otherwise the generic fixed font is taken when it really resolves to fixed pitch.
    if (QFontDatabase::families().contains(QStringLiteral("Terminal"), Qt::CaseInsensitive)) {
        QFont terminal(QStringLiteral("Terminal"), 9);
        terminal.setWeight(QFont::Normal);
        return terminal;
    }
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontInfo(fixed).fixedPitch())
        return fixed;
    // Some font set-ups resolve the generic fixed font to a family whose cells are not all
    // one width; the screen's columns need one that is.
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (QFontDatabase::isFixedPitch(family)) {
            QFont candidate(family, fixed.pointSize() > 0 ? fixed.pointSize() : 9);
            if (QFontInfo(candidate).fixedPitch())
                return candidate;
        }
    }
    return fixed;
}

} // namespace

TextScreen::TextScreen(QWidget* host) : m_screen(new QTextEdit(host)), m_font(defaultScreenFont()) {
    m_screen->setObjectName(QStringLiteral("Screen1"));
    m_screen->setReadOnly(true);
    m_screen->setAcceptRichText(false);
    m_screen->setUndoRedoEnabled(false);
    m_screen->setLineWrapMode(QTextEdit::NoWrap);
    m_screen->setFrameShape(QFrame::NoFrame);
    m_screen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_screen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_screen->document()->setDocumentMargin(0);
    m_screen->setFont(m_font);
    m_screen->setPlainText(designText());
    clearLines();
}

TextScreen::~TextScreen() {
    // The QPointer is null once a parent has deleted the box; only a box without a parent is the
    // screen's to delete.
    if (m_screen && !m_screen->parent())
        delete m_screen;
}

QString TextScreen::designText() {
    return QStringLiteral("1234567890123456789012345678901234567890");
}

bool TextScreen::setRows(qint16 rows) {
    if (rows < 1)
        return false;
    m_rows = rows;
    // TextLines is resized with Rows so that any row number the readers accept indexes an existing
    // entry.
    clearLines();
    return true;
}

bool TextScreen::setCols(qint16 cols) {
    if (cols < 1)
        return false;
    m_cols = cols;
    return true;
}

void TextScreen::clearLines() {
    m_lines = QStringList();
    m_lines.resize(m_rows);
}

// Fractional metrics, rounded up, so that the whole grid fits in whole pixels.
int TextScreen::screenHeight() const {
    // Example: 8 rows at a line spacing of 15.3 give 122.4, so 123 pixels.
    return qCeil(m_rows * QFontMetricsF(m_font).lineSpacing());
}

int TextScreen::screenWidth() const {
    const qreal w = QFontMetricsF(m_font).horizontalAdvance(QLatin1Char('W'));
    // Example: 40 columns of a 7.0-pixel W give 280 + 3.5 = 283.5, so 284 pixels.
    return qCeil(m_cols * w + w / 2);
}

void TextScreen::setFont(const QFont& font) {
    m_font = font;
    // Only the font is set; the caller resizes, since screenHeight and screenWidth now measure
    // with it.
    m_screen->setFont(m_font);
}

void TextScreen::setFontFamily(const QString& family) {
    QFont font = m_font;
    font.setFamily(family);
    setFont(font);
}

bool TextScreen::setScreenControl(QObject* control) {
    auto* box = qobject_cast<QTextEdit*>(control);
    if (!box)
        return false;
    m_screenControl = box;
    setFont(box->font());
    return true;
}

QString TextScreen::text() const {
    QString shown = m_screen->document()->toRawText();
    shown.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    shown.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return shown;
}

void TextScreen::setText(const QString& text) {
    writePlain(text);
}

QString TextScreen::textScreen(const QString& delimiter) const {
    return m_lines.join(delimiter);
}

void TextScreen::writePlain(const QString& text) {
    // The text box gives a new text the character format at its cursor, which on the
    // cursor's cell is the mark: the text is written from a plain cursor instead.
    QTextCursor plain(m_screen->document());
    plain.setCharFormat(QTextCharFormat());
    m_screen->setTextCursor(plain);
    m_screen->setPlainText(text);
}

void TextScreen::showLines() {
    // One LF per row makes each row one block of the box, which the (Cols + 1) x Y + X offset of
    // the cursor relies on.
    writePlain(m_lines.join(QLatin1Char('\n')));
    // The instrument's cursor has not moved: it stays shown until the next cursor reply.
    if (m_cursorOn)
        showCursor();
}

ScreenOutcome TextScreen::applyRows(const textreply::Rows& read) {
    // Rows read before a failure are stored too; only a complete reply redraws the box, so after a
    // failure it still shows the earlier text.
    for (const textreply::Row& row : read.rows)
        m_lines[row.row] = row.text;
    if (read.outcome.isComplete())
        showLines();
    return read.outcome;
}

ScreenOutcome TextScreen::applyScrf(const QString& receiveBuffer) {
    return applyRows(textreply::readFullScreen(receiveBuffer, m_rows));
}

ScreenOutcome TextScreen::applyScup(const QString& receiveBuffer) {
    return applyRows(textreply::readUpdate(receiveBuffer, m_rows));
}

ScreenOutcome TextScreen::applyCrsr(const QString& frameText, int stationNumber) {
    const textreply::Cursor read = textreply::readCursor(frameText, stationNumber);
    // Fields not read keep their old values: if the fifth field fails, On and Edit change while CX
    // and CY stay, and the failure is returned without redrawing the cursor. A foreign reply
    // changes nothing.
    m_cursorOn = read.on.value_or(m_cursorOn);
    m_cursorEdit = read.edit.value_or(m_cursorEdit);
    m_cursorCX = read.cx.value_or(m_cursorCX);
    m_cursorCY = read.cy.value_or(m_cursorCY);
    if (!read.outcome.isComplete())
        return read.outcome;
    // The read outcome is kept so that its reply status survives when showing the cursor fails.
    ScreenOutcome outcome = read.outcome;
    const ScreenOutcome shown = showCursor();
    if (shown.isFailed()) {
        outcome.kind = ScreenOutcome::Kind::Failed;
        outcome.error = shown.error;
        outcome.errorNumber = shown.errorNumber;
    }
    return outcome;
}

ScreenOutcome TextScreen::showCursor() {
    QTextDocument* document = m_screen->document();
    // The character count includes the final paragraph separator, so end is the last valid cursor
    // position.
    const int end = document->characterCount() - 1;
    // Both ends are clamped: at end the cell selects nothing, for example at offset 3 of the text
    // abc.
    auto selectCell = [document, end](int at) {
        QTextCursor cell(document);
        cell.setPosition(std::clamp(at, 0, end));
        cell.setPosition(std::clamp(at + 1, 0, end), QTextCursor::KeepAnchor);
        return cell;
    };

    // Unmark the cell of the previous cursor first, whatever comes now.
    const int previous = m_screen->textCursor().selectionStart();
    QTextCursor old = selectCell(previous);
    if (old.hasSelection())
        old.setCharFormat(QTextCharFormat());

    if (!m_cursorOn) {
        // With the cursor off, the box keeps a collapsed cursor at the old cell, so no selection
        // is shown.
        QTextCursor collapsed(document);
        collapsed.setPosition(std::clamp(previous, 0, end));
        m_screen->setTextCursor(collapsed);
        return ScreenOutcome::complete();
    }

    // The offset is 16-bit arithmetic: any step past 32767 cannot be shown, and neither
    // can a cell before the start.
    auto fits = [](qint64 v) {
        return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max();
    };
    // Example: Cols 40, CY 5, CX 2 give stride 41, row start 205 and offset 207; CY 800 gives
    // 32800 and fails with Overflow.
    const qint64 stride = qint64(m_cols) + 1;
    const qint64 rowStart = stride * m_cursorCY;
    const qint64 offset = rowStart + m_cursorCX;
    if (!fits(stride) || !fits(rowStart) || !fits(offset))
        return ScreenOutcome::failed(errOverflow, QStringLiteral("Overflow: cursor offset past 32767"));
    if (offset < 0)
        return ScreenOutcome::failed(
            errInvalidArgument,
            QStringLiteral("Invalid procedure call or argument: cursor before the screen"));

    QTextCursor cell = selectCell(static_cast<int>(offset));
    if (m_cursorEdit) {
        // Edit mode: the cell is shown as the selection, not marked.
        if (cell.hasSelection())
            cell.setCharFormat(QTextCharFormat());
        m_screen->setTextCursor(cell);
    } else {
        // Display mode: the cell is marked and stays marked with nothing selected.
        QTextCharFormat mark;
        // The property lets the mark be recognised; text and base colours are swapped for reverse
        // video.
        mark.setProperty(CursorMarkProperty, true);
        mark.setBackground(m_screen->palette().text());
        mark.setForeground(m_screen->palette().base());
        if (cell.hasSelection())
            cell.mergeCharFormat(mark);
        // Collapsing onto the cell's start leaves nothing selected and lets the next call find
        // this cell again.
        cell.setPosition(cell.selectionStart());
        m_screen->setTextCursor(cell);
    }
    return ScreenOutcome::complete();
}

} // namespace sondex
