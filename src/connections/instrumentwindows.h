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

// The connection-list item and the window number of the window being opened: set by
// Connect and Display only just before the window's Display, which takes them over; a
// closing window hands its item back in CurrentListItem.
inline ListItem CurrentListItem;
inline int CurrentWindowNumber = 0;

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

// The main window as the instrument windows reach it (its list, status panel, the current
// item and window number, the mismatch flags, the scheduler's flags).
windows::MainWindowLink& mainWindowLinkForWindows();

} // namespace talvex::connections
