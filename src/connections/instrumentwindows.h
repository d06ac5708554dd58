#pragma once

#include "connections/mainwindow/connectionlist.h"

#include <QPointer>
#include <QString>

#include <array>

namespace talvex::windows {
class InstrumentWindow;
class MainWindowLink;
} // namespace talvex::windows

namespace talvex::connections {

// The connection-list item of the window being opened: set by Connect and Display only,
// with app::CurrentWindowNumber, just before the window's Display, which takes it over; a
// closing window hands its item back here. The rest of the program state is in
// app/programstate.h; this member stays with the list because its type belongs here.
inline ListItem CurrentListItem;

// The window most recently created for each window slot (0 to 100). Entries are weak: a
// closed window leaves a null entry, never a dangling one.
class InstrumentWindowTable {
public:
    static constexpr int Count = 101;
    QPointer<windows::InstrumentWindow>& operator[](int slot);
    windows::InstrumentWindow* at(int slot) const;

private:
    std::array<QPointer<windows::InstrumentWindow>, Count> m_windows{};
};

InstrumentWindowTable& InstrumentWindows();

// The first loaded instrument window (in load order) whose Tag equals `key`; null when
// there is none or the key is empty.
QWidget* findOpenWindow(const QString& key);

// Creates and loads, hidden, a new instrument window of the model's type through the windows
// layer's factory; null for a model string the registry does not hold. The window enters the
// program's loaded windows and reaches the main window through its link.
windows::InstrumentWindow* loadInstrumentWindow(const QString& model, QWidget* parent = nullptr);

// The main window as the instrument windows reach it (its list, status panel, the current
// item and window number, the mismatch flags, the scheduler's flags).
windows::MainWindowLink& mainWindowLinkForWindows();

} // namespace talvex::connections
