#pragma once

#include <QString>

// The keys pressed on the Key Pad tab and not yet sent: one character per key, oldest
// first, each character's Windows-1252 code the key code (0 to 255). The keypads append;
// only the screen poll takes keys off, with one KEYB request per tick.
namespace talvex::windows {

// What happens to the keys of a KEYB request that the instrument did not acknowledge.
enum class KeyTrim {
    AcknowledgedOnly, // they stay queued and go out again with the next tick
    Always,           // they are dropped (resending could press a key twice)
};

class KeyQueue {
public:
    // The keys of one KEYB request: the whole queue as it stood when the request was made.
    struct Send {
        QString keys;
        // The code of the oldest key of the send, -1 for an empty send.
        int firstCode() const;
        bool isEmpty() const { return keys.isEmpty(); }
    };

    // Appends one key; false (nothing appended) for a code outside 0 to 255.
    bool append(int code);

    const QString& text() const { return m_keys; }
    bool isEmpty() const { return m_keys.isEmpty(); }
    int size() const { return static_cast<int>(m_keys.size()); }

    Send beginSend() const { return {m_keys}; }

    // Takes the keys of `send` off the front after its reply: those only, so keys appended
    // while the request waited stay for the next tick.
    void finishSend(const Send& send, bool acknowledged, KeyTrim trim);

private:
    QString m_keys;
};

} // namespace talvex::windows
