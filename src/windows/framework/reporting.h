#pragma once

#include "windows/framework/profile/messagelist.h"

#include <QString>
#include <QStringList>

namespace talvex::platform {
class Tool;
}

// How a window tells the operator what happened: its message list, shown in the combo tool
// ID_ErrorList on every tool bar, and the download log shared by all windows.
namespace talvex::windows {

struct PostOptions {
    bool select = true; // the combo shows the new entry
    bool beep = true;   // the system beep sounds
};

// The message list's rules (MessageList) kept in step with the combo that shows them.
class MessageListView {
public:
    // `combo` is the window's ID_ErrorList tool; it outlives the view.
    explicit MessageListView(platform::Tool& combo) : m_combo(&combo) {}

    // The message directly followed by the current date and time, at the top.
    void post(const QString& message, PostOptions options = {});
    // The cut at the start of a tool command: the newest entries remain, in their order.
    void trimForCommand();

    QStringList entries() const { return m_list.entries(); }
    int selectedIndex() const { return m_list.selectedIndex(); }

private:
    MessageList m_list;
    platform::Tool* m_combo;
};

// Appends one block to Download.Log in the program folder (created when missing): header
// with the window's caption, `lines`, end line and an empty line, Windows-1252 with CR LF.
// False when the file cannot be written; the block is then lost and `error` says why.
bool appendToDownloadLog(const QString& caption, const QStringList& lines, QString* error = nullptr);

} // namespace talvex::windows
