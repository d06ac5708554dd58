/*
 * Keeps message entries newest first, with a selection index that follows each posting and trim;
 * every entry carries the date and time.
 */
#include "windows/framework/profile/messagelist.h"

#include "platform/text.h"

namespace talvex::windows {

QString MessageList::entryText(const QString& message, const QDateTime& now) {
    return message + platform::generalDateTime(now);
}

void MessageList::post(const QString& message, const QDateTime& now, bool select) {
    m_entries.prepend(entryText(message, now));
    if (select)
        m_selected = 0;
    else if (m_selected >= 0)
        ++m_selected; // the chosen entry moved down by one
}

void MessageList::trimForCommand() {
    if (m_entries.size() <= kKeptAtCommand)
        return;
    m_entries.resize(kKeptAtCommand);
    // Example: with 25 entries and entry 22 selected, the selection becomes -1 (none); with entry
    // 5 selected it stays 5.
    if (m_selected >= kKeptAtCommand)
        m_selected = -1;
}

} // namespace talvex::windows
