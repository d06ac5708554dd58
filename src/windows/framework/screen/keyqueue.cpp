/*
 * Stores each key as one character and trims a finished send's keys from the front of the queue.
 */
#include "windows/framework/screen/keyqueue.h"

#include "platform/text.h"

namespace talvex::windows {

int KeyQueue::Send::firstCode() const {
    return keys.isEmpty() ? -1 : platform::ansiCode(keys.front());
}

bool KeyQueue::append(int code) {
    if (code < 0 || code > 255)
        return false;
    m_keys += platform::ansiChar(code);
    return true;
}

void KeyQueue::finishSend(const Send& send, bool acknowledged, KeyTrim trim) {
    // An unacknowledged send under AcknowledgedOnly leaves the queue whole, so its keys lead the
    // next tick's send.
    if (acknowledged || trim == KeyTrim::Always)
        m_keys.remove(0, send.keys.size());
}

} // namespace talvex::windows
