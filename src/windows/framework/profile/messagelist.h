#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace talvex::windows {

// The rules of a window's message list, without the combo that shows it: the newest entry
// first, each entry the message followed directly by the date and time, and the list cut
// back to its newest entries when a tool command starts. Posting never trims, so the list
// may grow beyond the limit between two commands.
class MessageList {
public:
    static constexpr int kKeptAtCommand = 20;

    // The message directly followed by the date and time; no separator is inserted, so a
    // message without a trailing blank runs into the date.
    static QString entryText(const QString& message, const QDateTime& now);

    // Inserts the entry at the top; selects it unless told not to. The beep that goes with
    // most postings is the caller's.
    void post(const QString& message, const QDateTime& now, bool select = true);

    // Keeps the kKeptAtCommand newest entries in their order; the selection stays as it was
    // unless it pointed at a removed entry.
    void trimForCommand();

    const QStringList& entries() const { return m_entries; }
    int count() const { return static_cast<int>(m_entries.size()); }
    int selectedIndex() const { return m_selected; } // -1: none

private:
    QStringList m_entries;
    int m_selected = -1;
};

} // namespace talvex::windows
