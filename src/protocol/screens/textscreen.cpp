#include "protocol/screens/textscreen.h"

#include "protocol/akconvert.h"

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

constexpr QChar kQuote = u'"';

// Field `index` (from 0) of a cursor reply; a missing field is a subscript error.
const QString& cursorField(const QStringList& fields, qsizetype index) {
    if (index >= fields.size())
        throw SondexError(
            errSubscriptOutOfRange,
            QStringLiteral("Subscript out of range: cursor reply has %1 fields").arg(fields.size()));
    return fields[index];
}

// The row records start three characters before the first double quote (` 0 "`).
std::optional<QString> rowRecords(const QString& receiveBuffer, ErrorInfo* error) {
    const qsizetype quote = receiveBuffer.indexOf(kQuote);
    if (quote < 0) {
        *error = {errInvalidArgument,
                  QStringLiteral("Invalid procedure call or argument: screen reply holds no row")};
        return std::nullopt;
    }
    if (quote < 3) {
        *error = {errInvalidArgument,
                  QStringLiteral("Invalid procedure call or argument: no row number before the first row")};
        return std::nullopt;
    }
    return receiveBuffer.mid(quote - 3);
}

QString rowMarker(int row) {
    return QLatin1Char(' ') + QString::number(row) + QLatin1String(" \"");
}

QFont defaultScreenFont() {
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
    return qCeil(m_rows * QFontMetricsF(m_font).lineSpacing());
}

int TextScreen::screenWidth() const {
    const qreal w = QFontMetricsF(m_font).horizontalAdvance(QLatin1Char('W'));
    return qCeil(m_cols * w + w / 2);
}

void TextScreen::setFont(const QFont& font) {
    m_font = font;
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
    m_screen->setPlainText(text);
}

QString TextScreen::textScreen(const QString& delimiter) const {
    return m_lines.join(delimiter);
}

void TextScreen::showLines() {
    m_screen->setPlainText(m_lines.join(QLatin1Char('\n')));
}

ScreenOutcome TextScreen::applyScrf(const QString& receiveBuffer) {
    ErrorInfo error;
    const std::optional<QString> records = rowRecords(receiveBuffer, &error);
    if (!records)
        return ScreenOutcome::failed(error);
    const QString& s = *records;

    // Row markers ` n "` in row order; each search starts at the marker before it.
    QList<qsizetype> starts;
    qsizetype from = 0;
    for (int row = 0;; ++row) {
        const qsizetype at = s.indexOf(rowMarker(row), from);
        if (at < 0)
            break;
        starts.append(at);
        from = at;
    }
    if (starts.size() < 2)
        return ScreenOutcome::failed(
            errSubscriptOutOfRange,
            QStringLiteral("Subscript out of range: screen reply holds fewer than two rows"));
    const qsizetype length = starts[1] - starts[0] - rowMarker(0).size() - 1;
    if (length < 0)
        return ScreenOutcome::failed(
            errInvalidArgument,
            QStringLiteral("Invalid procedure call or argument: screen rows without text"));

    for (int row = 0; row < starts.size(); ++row) {
        if (row >= m_rows)
            return ScreenOutcome::failed(
                errSubscriptOutOfRange,
                QStringLiteral("Subscript out of range: screen reply has more than %1 rows").arg(m_rows));
        // The text follows the marker's quote; with numbers of two digits it starts one later.
        m_lines[row] = s.mid(starts[row] + rowMarker(row).size(), length);
    }
    showLines();
    return ScreenOutcome::complete();
}

ScreenOutcome TextScreen::applyScup(const QString& receiveBuffer) {
    ErrorInfo error;
    const std::optional<QString> records = rowRecords(receiveBuffer, &error);
    if (!records)
        return ScreenOutcome::failed(error);

    // Odd pieces are row texts; the piece before each holds its row number.
    const QStringList pieces = records->split(kQuote);
    for (qsizetype i = 1; i <= pieces.size() - 2; i += 2) {
        qint16 row = 0;
        try {
            row = convert::leadingInt16(pieces[i - 1]);
        } catch (const SondexError& e) {
            return ScreenOutcome::failed(e.info());
        }
        if (row < 0 || row >= m_rows)
            return ScreenOutcome::failed(
                errSubscriptOutOfRange,
                QStringLiteral("Subscript out of range: screen update for row %1 of %2")
                    .arg(row)
                    .arg(m_rows));
        m_lines[row] = pieces[i];
    }
    showLines();
    return ScreenOutcome::complete();
}

ScreenOutcome TextScreen::applyCrsr(const QString& frameText, int stationNumber) {
    const QString word = QString::number(stationNumber) + QLatin1String("CRSR");
    if (frameText.section(QLatin1Char(' '), 0, 0) != word)
        return ScreenOutcome::foreign();

    // Pairs of blanks become one blank, scanning once over the original length: a run of
    // three or more blanks is not fully reduced and leaves an empty field.
    QString reduced = frameText;
    const qsizetype length = reduced.size();
    for (qsizetype i = 0; i < length; ++i) {
        if (i + 1 < reduced.size() && reduced[i] == QLatin1Char(' ') && reduced[i + 1] == QLatin1Char(' '))
            reduced.remove(i, 1);
    }
    const QStringList fields = reduced.split(QLatin1Char(' '));

    // Each value is kept as soon as it is read; a later bad field does not undo it.
    ScreenOutcome outcome = ScreenOutcome::complete();
    try {
        outcome.replyStatus = convert::toInt32(cursorField(fields, 1));
        m_cursorOn = convert::variantToBool(cursorField(fields, 2));
        m_cursorEdit = convert::variantToBool(cursorField(fields, 3));
        m_cursorCX = convert::toInt16(cursorField(fields, 4));
        m_cursorCY = convert::toInt16(cursorField(fields, 5));
    } catch (const SondexError& e) {
        outcome.kind = ScreenOutcome::Kind::Failed;
        outcome.error = e.description();
        outcome.errorNumber = e.number();
        return outcome;
    }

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
    const int end = document->characterCount() - 1;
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
        mark.setProperty(CursorMarkProperty, true);
        mark.setBackground(m_screen->palette().text());
        mark.setForeground(m_screen->palette().base());
        if (cell.hasSelection())
            cell.mergeCharFormat(mark);
        cell.setPosition(cell.selectionStart());
        m_screen->setTextCursor(cell);
    }
    return ScreenOutcome::complete();
}

} // namespace sondex
