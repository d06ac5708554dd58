#pragma once

#include <QListWidget>
#include <QString>
#include <QTableWidget>

namespace talvex::connections {

// The connection command of a connection: up to 200 characters of any code 0-255, edited
// as one row of one-character cells. A cell is empty, one character, or a backslash and
// the three-digit code (for characters that cannot be typed or shown).
namespace command {

constexpr int CellCount = 200;
constexpr int ShownCells = 100; // cells 100-199 have no width but still belong to the command
constexpr int MapEntries = 256;

// The text of a cell that holds the character with this code when it comes from the
// character map or from a stored command: the character itself for 33-126, else "\NNN".
QString cellForCode(int code);

// The character a cell stands for, or an empty string for an empty cell.
QString characterOfCell(const QString& cell);

// The text of character-map entry `code`: a blank, the code, then three blanks and the
// character (33-255) or the four-character name of a control character (0-32).
QString mapEntryText(int code);

} // namespace command

// The one-row grid of command cells. Typing overwrites and moves right (never past cell
// 99), Delete removes the selected cells and closes the gap, and the character map inserts.
class CommandGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit CommandGrid(QWidget* parent = nullptr);

    QString TextMatrix(int col) const;
    void setTextMatrix(int col, const QString& text);

    // The current cell and the other end of the selection (equal when nothing is selected).
    int currentCol() const;
    int selectionEndCol() const;
    void setCurrentCol(int col);
    void selectCols(int current, int end);

    // Column widths: "WWW" in the grid's font for the shown cells, 0 for the others.
    void setColumnWidths();

    // The editing operations behind the grid's key events and the character map.
    void typeCharacter(int code);
    void deleteSelectedCells();
    void insertFromMap(int code);

    QString GridToString() const;
    void StringtoGrid(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};

// The character map: all 256 codes in code order; a click or double click inserts the
// entry's character at the grid's current cell.
class CharacterMap : public QListWidget {
    Q_OBJECT
public:
    explicit CharacterMap(QWidget* parent = nullptr);
    void fill();
    void attach(CommandGrid* grid);
};

} // namespace talvex::connections
