#pragma once

#include "platform/graph/plotgraph.h"
#include "windows/framework/storecursor.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace talvex::windows {

struct WindowProfile;

// A table of texts indexed (kind, column), as the PRC reader fills the column names.
class HeaderTable {
public:
    HeaderTable() = default;
    HeaderTable(int kinds, int columns) : m_columns(columns), m_cells(kinds * columns) {}

    int kinds() const { return m_columns ? int(m_cells.size()) / m_columns : 0; }
    int columns() const { return m_columns; }
    bool contains(int kind, int column) const {
        return kind >= 0 && kind < kinds() && column >= 0 && column < m_columns;
    }
    // An index outside the table reads as empty and writes nothing.
    QString at(int kind, int column) const {
        return contains(kind, column) ? m_cells[index(kind, column)] : QString();
    }
    void set(int kind, int column, const QString& text) {
        if (contains(kind, column))
            m_cells[index(kind, column)] = text;
    }
    void clear() { m_cells.fill(QString()); }

private:
    qsizetype index(int kind, int column) const { return qsizetype(kind) * m_columns + column; }
    int m_columns = 0;
    QStringList m_cells;
};

// The window's own variables, which the behaviour units read and write. At creation every
// text is empty, every number 0, every Boolean false and every array unallocated; the
// first writers (Display, the download, the tools) put their values there. A member the
// model's profile does not list is present all the same and stays unused.
struct WindowState {
    QString KeyQueue; // key codes waiting for the screen poll
    bool FontChanged = false;
    int ReconnectCount = 0; // re-opens of a dropped line, never reset
    QString PrcVersion;
    QString FirmwareVersion;
    QString OwnPrcName;
    // The PRC name prefix the identification chose among the model's (empty: its first).
    QString ChosenPrcPrefix;
    // The PRC file chosen from the program folder's listing, as the folder spells its name
    // (empty where no listing was chosen from: the file is named by prefix and version).
    QString PrcFileName;
    QString InstrumentSerial;
    // The instrument splits each sample into two filters: the PRC file's dichotomous
    // sections name the columns, whenever the file is read (Display, an older data file).
    bool IsDichotomous = false;
    HeaderTable PrcHeaders;     // kinds by 101 columns, as the profile gives them
    HeaderTable PrcHeaders1060; // only where the profile lists it
    QList<QDateTime> GraphX;    // the download graph's X values
    QStringList GraphXText;     // the same, where the profile keeps them as texts
    QList<QVariant> GraphY;
    QString LastSaveFolder;
    int PlotIndex = 0;
    int ScreenTick = 0;
    // Where each kind's storage pointer stands after the downloads so far.
    StoreCursors storeCursors;
};

// The state of a new window of the profile: the header tables sized by the profile's state
// table, everything else at its creation value.
WindowState initialWindowState(const WindowProfile& profile);

} // namespace talvex::windows
