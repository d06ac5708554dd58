#include "connections/commandeditor.h"

#include "platform/text.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include <array>

namespace talvex::connections {

using platform::ansiChar;
using platform::ansiCode;

namespace command {

namespace {

// Names of the control characters and the blank, as the map shows them.
constexpr std::array<const char*, 33> kControlNames = {
    " Nul", " Sch", " STX", " ETX", " EOI", " ENQ", " ACK", " BEL", " BS ", " TAB", " LF ",
    " VI ", " FF ", " CR ", " SO ", " SI ", " SLE", " CSI", " DC2", " DC3", " DC4", " NAK",
    " SYN", " EIB", " CAN", " EM ", " SIB", " ESC", " FS ", " GS ", " RS ", " US ", " SPC"};

} // namespace

QString cellForCode(int code) {
    if (code >= 33 && code <= 126)
        return QString(ansiChar(code));
    return QStringLiteral("\\%1").arg(code, 3, 10, QLatin1Char('0'));
}

QString characterOfCell(const QString& cell) {
    if (cell.size() == 1)
        return cell;
    if (cell.size() == 4 && cell[0] == u'\\') {
        bool ok = false;
        const int code = cell.mid(1).toInt(&ok);
        if (ok && code >= 0 && code <= 255)
            return QString(ansiChar(code));
    }
    return QString();
}

QString mapEntryText(int code) {
    QString text = QStringLiteral(" %1").arg(code);
    if (code >= 0 && code <= 32)
        return text + QLatin1String(kControlNames[static_cast<size_t>(code)]);
    return text + QStringLiteral("   ") + ansiChar(code);
}

} // namespace command

CommandGrid::CommandGrid(QWidget* parent) : QTableWidget(1, command::CellCount, parent) {
    setToolTip(QStringLiteral("Additional connection command"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabKeyNavigation(false);
    // The grid scrolls by its own rule (the column before the current one first).
    setAutoScroll(false);
    setColumnWidths();
    setCurrentCol(0);
}

QString CommandGrid::TextMatrix(int col) const {
    const QTableWidgetItem* cell = item(0, col);
    return cell ? cell->text() : QString();
}

void CommandGrid::setTextMatrix(int col, const QString& text) {
    if (col < 0 || col >= command::CellCount)
        return;
    if (QTableWidgetItem* cell = item(0, col)) {
        cell->setText(text);
        return;
    }
    if (!text.isEmpty())
        setItem(0, col, new QTableWidgetItem(text));
}

int CommandGrid::currentCol() const {
    return qMax(0, currentColumn());
}

int CommandGrid::selectionEndCol() const {
    const int current = currentCol();
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    for (const QTableWidgetSelectionRange& range : ranges) {
        if (current < range.leftColumn() || current > range.rightColumn())
            continue;
        return current == range.leftColumn() ? range.rightColumn() : range.leftColumn();
    }
    return current;
}

void CommandGrid::setCurrentCol(int col) {
    setCurrentCell(0, qBound(0, col, command::CellCount - 1), QItemSelectionModel::ClearAndSelect);
}

void CommandGrid::selectCols(int current, int end) {
    setCurrentCol(current);
    const int lo = qMin(current, end), hi = qMax(current, end);
    setRangeSelected(QTableWidgetSelectionRange(0, lo, 0, hi), true);
}

void CommandGrid::setColumnWidths() {
    const int shown = QFontMetrics(font()).horizontalAdvance(QStringLiteral("WWW"));
    for (int c = 0; c < command::CellCount; ++c)
        setColumnWidth(c, c < command::ShownCells ? shown : 0);
}

void CommandGrid::typeCharacter(int code) {
    if (code < 32 || code > 126)
        return;
    const int col = currentCol();
    setTextMatrix(col, QString(ansiChar(code)));
    // Typing never reaches the hidden cells: it keeps overwriting the last shown one.
    setCurrentCol(qMin(col + 1, command::ShownCells - 1));
}

void CommandGrid::deleteSelectedCells() {
    const int current = currentCol();
    const int end = selectionEndCol();
    const int lo = qMin(current, end);
    const int count = qAbs(current - end) + 1;
    // The cells after the selection move left over the whole row, and the cells they
    // leave at the end are emptied, so no character of a long command is duplicated.
    for (int i = lo; i < command::CellCount; ++i)
        setTextMatrix(i, i + count < command::CellCount ? TextMatrix(i + count) : QString());
    setCurrentCol(current);
}

void CommandGrid::insertFromMap(int code) {
    const int col = currentCol();
    for (int i = command::CellCount - 2; i >= col; --i)
        setTextMatrix(i + 1, TextMatrix(i));
    setTextMatrix(col, command::cellForCode(code));
    if (col < command::CellCount - 1)
        setCurrentCol(col + 1);
}

QString CommandGrid::GridToString() const {
    QString text;
    for (int c = 0; c < command::CellCount; ++c)
        text += command::characterOfCell(TextMatrix(c));
    return text;
}

void CommandGrid::StringtoGrid(const QString& text) {
    // Only what fits: characters after the 200th are neither shown nor kept.
    const int n = static_cast<int>(qMin<qsizetype>(text.size(), command::CellCount));
    for (int p = 0; p < n; ++p) {
        const int code = ansiCode(text[p]);
        setTextMatrix(p, command::cellForCode(code < 0 ? '?' : code));
    }
}

void CommandGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        event->accept(); // acted on when the key comes up
        return;
    }
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab || event->text().isEmpty()) {
        QTableWidget::keyPressEvent(event); // arrows and other moves: the grid's own handling
        return;
    }
    // Any key that gives a character is a key press of the command: printable ones
    // overwrite the current cell, the others (Backspace, Enter, ...) do nothing.
    // Ctrl with a letter gives a control character, never the letter itself.
    const bool control =
        (event->modifiers() & Qt::ControlModifier) && !(event->modifiers() & Qt::AltModifier);
    const QString text = event->text();
    if (text.size() == 1 && !control)
        typeCharacter(ansiCode(text[0]));
    event->accept();
}

void CommandGrid::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
        deleteSelectedCells();
        event->accept();
        return;
    }
    QTableWidget::keyReleaseEvent(event);
}

void CommandGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableWidget::currentChanged(current, previous);
    if (!current.isValid() || current.column() == 0)
        return;
    const QRect cell = visualRect(current);
    if (cell.width() > 0 && cell.left() >= 0 && cell.right() < viewport()->width())
        return;
    // Per-item scrolling: the scroll bar's value is the first column shown.
    horizontalScrollBar()->setValue(horizontalHeader()->visualIndex(current.column() - 1));
}

CharacterMap::CharacterMap(QWidget* parent) : QListWidget(parent) {
    setToolTip(QStringLiteral("Connection command charactor map"));
    setSortingEnabled(false);
}

void CharacterMap::fill() {
    clear();
    for (int code = 0; code < command::MapEntries; ++code)
        addItem(command::mapEntryText(code));
}

void CharacterMap::attach(CommandGrid* grid) {
    const auto insert = [this, grid](QListWidgetItem* entry) {
        grid->insertFromMap(row(entry));
        grid->setFocus();
    };
    connect(this, &QListWidget::itemClicked, grid, insert);
    connect(this, &QListWidget::itemDoubleClicked, grid, insert);
}

} // namespace talvex::connections
