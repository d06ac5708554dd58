/*
 * Keeps a window's message list and its combo tool in step, and appends report blocks to the
 * shared download log.
 */
#include "windows/framework/reporting.h"

#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/text.h"
#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/profile/downloadlog.h"

namespace talvex::windows {

void MessageListView::post(const QString& message, PostOptions options) {
    const QDateTime now = platform::currentClock().now();
    m_list.post(message, now, options.select);
    // Inserted at combo index 0 to match the list's newest-first order, with the same time stamp
    // the list stored.
    m_combo->addItem(MessageList::entryText(message, now), QVariant(), 0);
    if (options.select)
        m_combo->setListIndex(0);
    if (options.beep)
        platform::beep();
}

void MessageListView::trimForCommand() {
    m_list.trimForCommand();
    // Removes from the bottom, where the oldest entries are, until the combo holds as many items
    // as the list kept.
    while (m_combo->listCount() > m_list.count())
        m_combo->removeItem(m_combo->listCount() - 1);
}

bool appendToDownloadLog(const QString& caption, const QStringList& lines, QString* error) {
    const QByteArray block = downloadLogBlock(platform::currentClock().now(), caption, lines);
    return platform::appendFile(platform::programFile(kDownloadLogName), block, error);
}

} // namespace talvex::windows
