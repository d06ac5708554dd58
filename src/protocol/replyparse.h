#pragma once

#include "protocol/akenums.h"
#include "protocol/sondex_global.h"
#include "protocol/sondexerror.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Reading replies: pure functions from the received text (and what the awaited command
// expects) to a result value. The control applies the result to its members; tests and the
// fuzz targets call them directly.
namespace sondex::replyparse {

// Where reading a growing receive buffer got to, so that the next arrival resumes there
// instead of reading the whole buffer again. A default value starts from the beginning;
// it is valid only as long as the buffer it came from only grows at its end.
struct Scan {
    qsizetype terminatorSearchedTo = 0; // the reply ending was searched for up to here
    qsizetype terminator = -1;          // start of the first ETX + reply ending, once found
    qsizetype stxSearchedTo = 0;        // STX was searched for up to here (while none was found)
    qsizetype stx = -1;                 // the first STX, once found
    bool frameRead = false;             // the frame of a reply with a tail was read and checked ...
    qint16 announced = 0;               // ... and announced this many pieces of tail
    int countedFor = AKNone;            // the command whose tail separators were counted
    qsizetype tailCountedTo = -1;       // the tail's separators were counted up to here
    qsizetype tailSeparators = 0;
    qsizetype lineEndSearchedTo = -1; // register list: its line ending was searched for up to here
    qsizetype tailEnd = -1;           // where the tail ends, once that is known
};

// The reply text between STX (or the buffer's start) and the first ETX + reply ending, and
// where the rest of the buffer begins.
struct Frame {
    enum class Status { Complete, NoEnding, Failed };
    Status status = Status::NoEnding;
    QString text;
    qsizetype tailStart = -1;
    ErrorInfo error; // Failed
    Scan scan;       // for the next call on the same, grown buffer
};

// Cuts the first reply out of the received text; `scan` continues an earlier call on the
// same buffer.
SONDEX_EXPORT Frame cutFrame(QStringView buffer, QStringView replyEnding, Scan scan = {});

// What the awaited command tells the parse.
struct Expectation {
    int command = AKNone;
    int station = 4;
    QString functionCode;       // SFXX: the code as the request formatted it
    qint16 headerIndex = 0;     // LDHD: the slot the header goes to
    bool graphicScreen = false; // screen replies are graphic (they name station and command)
    QString replyEnding;
    // AREG, EREG: the register asked, which the reply must echo (none: any register is taken).
    std::optional<qint16> prc;
};

// The register number a text gives, read as the reply of AREG (a leading number) or EREG (a
// number) reads its echo; none when it does not convert.
SONDEX_EXPORT std::optional<qint16> registerEcho(int command, const QString& text);

// The values one reply carries; only those the reply set are present. A failed parse keeps
// what it read before the failure.
struct Results {
    std::optional<qint32> status;
    std::optional<QString> instrumentType;
    std::optional<QString> softwareVersion;
    std::optional<qint16> configuration;
    std::optional<QString> prcValue;
    std::optional<qint16> prc;
    std::optional<qint16> recordCount;
    std::optional<QString> records; // every record line of the reply, each ended by CR LF
    std::optional<QString> header;  // for the slot headerIndex
    std::optional<qint16> prcCount;
    std::optional<QString> prcList;
    std::optional<QString> savList;
    std::optional<qint16> storagePRC;
    std::optional<QStringList> storageDefs;

    friend bool operator==(const Results&, const Results&) = default;
};

struct Outcome {
    enum class Kind {
        NoReply,     // no ETX + reply ending yet: nothing to read, the buffer is kept
        Waiting,     // the reply is not complete yet: the buffer is kept
        Ignored,     // no command waits: the buffer is kept for whoever asks next
        Foreign,     // another station's reply (its "SE" too), or another command's or register's:
                     // it is dropped up to `keepFrom`, where the text that follows it is read on;
                     // the command waits on
        SyntaxError, // this instrument's "SE" (its station digit leads the frame): the text from
                     // `keepFrom` on stays for a later parse
        Complete,    // "OK": store the results, empty the buffer
        Failed,      // "Error": store what was read, keep the error, empty the buffer
        Screen,      // a screen reply: the screen components read it (frameText is the frame,
                     // which ends at `keepFrom`)
    };
    Kind kind = Kind::NoReply;
    Results results;
    ErrorInfo error;
    qsizetype keepFrom = -1;
    QString frameText;
    Scan scan;
};

// Reads the first reply in the received text for the awaited command. A reply takes its frame
// and the tail it announces (ASTO: that many record lines, each ended by CR LF; LPRC: the
// list up to its line ending) and never reads past them.
SONDEX_EXPORT Outcome parse(QStringView buffer, const Expectation& expected, Scan scan = {});

} // namespace sondex::replyparse
