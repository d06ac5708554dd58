#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What a Hayes-compatible modem answers to its commands, in words (the factory default).
namespace talvex::platform {

enum class ModemReply { None, Ok, Connect, Ring, NoCarrier, Error, NoDialtone, Busy, NoAnswer };

// Classifies one reply line (without its line ending); echoed commands and anything
// unknown are ModemReply::None.
ModemReply classifyModemReply(const QByteArray& line);

// The modem's own word for a reply that ends a dial attempt ("BUSY", "NO CARRIER", ...).
QString modemReplyText(ModemReply reply);

// True for the replies that refuse or end a dial attempt.
bool isDialRefusal(ModemReply reply);

// Cuts the modem's output into reply lines; lines end with CR, LF or both.
class ModemLineReader {
public:
    void append(const QByteArray& bytes) { buffer_ += bytes; }
    // The next complete non-empty line without its ending; empty while none is complete.
    std::optional<QByteArray> nextLine();
    // Everything after the last line taken (the first data after CONNECT). When the line
    // ended with CR and its LF has not arrived yet, lfPending() tells the caller to drop
    // a LF at the start of the data that follows.
    QByteArray takeRest();
    bool lfPending() const { return lfPending_; }
    void clear();

private:
    QByteArray buffer_;
    qsizetype scanned_ = 0; // leading bytes of buffer_ known to hold no line end
    bool lastEndedWithCr_ = false;
    bool lfPending_ = false;
};

} // namespace talvex::platform
