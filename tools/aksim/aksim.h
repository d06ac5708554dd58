#pragma once

// The instrument simulator: serves the AK request/response protocol on the master side of a
// pseudo-terminal pair, so that clients talk to a real serial device (the slave side).
// The scenario format and the faults are described in tools/aksim/README.md.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace aksim {

// One register of the instrument: AREG reads it, EREG writes it.
struct Register {
    QString name;
    QByteArray value;
};

// Records made from a template, so that a store can hold as many as a real download brings
// without listing them. Record i (from 0) replaces in `pattern`:
//   {i}      i + first          {i:W}   the same, zero-padded to W digits
//   {date}   MM/dd/yyyy and {time} hh:mm:ss of start + i * stepSeconds
//   {seq:K}  K comma-separated numbers (i * K + 1 ... i * K + K), for wide records
// Every record is distinct as long as the pattern holds {i}, {date}/{time} with a step, or {seq}.
struct RecordGenerator {
    int count = 0;
    QByteArray pattern;
    int first = 0;
    QByteArray start = "01/05/2026 00:00:00"; // MM/dd/yyyy hh:mm:ss
    int stepSeconds = 3600;
};

// The records of a generator, in order (empty when the pattern or start cannot be used).
QList<QByteArray> generateRecords(const RecordGenerator& generator, QString* error = nullptr);

// Records that join a store once a request of the given number has been answered.
struct RecordAppend {
    int afterRequest = 0;
    QList<QByteArray> records;
};

// One record store with its own storage pointer (the index of the next record ASTO returns).
struct RecordStore {
    QString name;
    int select = 0;              // value of the store-select register that makes this store current
    int pointer = 0;             // 0 .. records.size()
    QByteArray header;           // LDHD answer while this store is current (empty: the scenario's "ldhd")
    QList<QByteArray> records;   // literal records first, then generated ones
    QList<RecordAppend> appends; // added while serving, after the numbered request
};

// Misbehaviour of one request or its reply. Every member left at its default changes nothing,
// so several kinds combine (for example a delay and chunks).
struct Fault {
    int request = 0;          // request number it applies to (from 1); 0 = every request
    QByteArray command;       // only requests with this command word; empty = any
    bool noReply = false;     // the request is not answered
    bool unheard = false;     // the request is lost on its way: the instrument neither acts on it
                              // nor answers (it is still numbered and logged as received)
    bool dropLine = false;    // instead of replying, the line drops (modem: carrier lost)
    int delayMs = 0;          // silence before the reply starts
    int chunkSize = 0;        // > 0: the reply goes out in pieces of this many bytes ...
    int chunkGapMs = 0;       // ... with this much silence between them
    bool syntaxError = false; // the instrument's "SE" reply instead of the normal one
    int station = -1;         // >= 0: the reply names this station
    QByteArray commandWord;   // not empty: the reply names this command word
    QByteArray status;        // not empty: the reply carries this status text (e.g. "x")
    int missingFields = 0;    // the last n blank-separated fields of the reply are left out
    QByteArray garbageBefore; // bytes sent before the STX
    QByteArray textAfter;     // bytes sent after the reply ending (and after any tail)
    // Keys of a request beyond its number and command word.
    QByteArray argument;          // not empty: only requests whose first argument is exactly this
    int times = -1;               // >= 0: applies to this many more requests it matches (counts down)
    int trickleMs = 0;            // > 0: after the reply (if any), trickleText goes out at this
    QByteArray trickleText = "?"; // interval until the next request arrives
};

// Hayes modem in front of the instrument: AT commands until a call is connected.
struct ModemSettings {
    bool enabled = false;
    QByteArray dialResult = "CONNECT 9600";   // result of every dial unless dialResults names it
    QMap<QByteArray, QByteArray> dialResults; // dialled number -> result ("BUSY", "NO CARRIER" ...)
    int dialDelayMs = 100;                    // time from the dial command to its result
    int guardTimeMs = 1000;                   // silence required before and after "+++"
    bool echo = false;                        // echo of command characters after ATZ
};

struct Scenario {
    QString model;
    int station = 4;                 // the station digit the instrument answers to
    QByteArray channel = "K0";       // the two channel characters it answers to
    QByteArray replyEnding = "\r\n"; // sent after the ETX of every reply
    QByteArray status = "0";         // status field of normal replies
    int baud = 9600;                 // output pacing, 10 bits per byte; 0 = unpaced
    QMap<int, Register> registers;
    int storeRegister = -1; // register whose EREG value selects the current store; -1 none
    QList<RecordStore> stores;
    int currentStore = 0; // index into stores
    // Reply data of the commands that answer fixed texts: "akid", "lcfg", "ldat", "ldhd",
    // "lsav", "lprc" (register list after the ending; default: the register numbers), "crsr".
    QMap<QString, QByteArray> texts;
    QJsonObject screen; // {"type": "text", ...}; the provider reads its own settings
    ModemSettings modem;
    QList<Fault> faults;
    int dropAfterRequests = 0; // > 0: the line drops after the reply to this request
};

bool parseScenario(const QByteArray& json, Scenario* out, QString* error = nullptr);
bool loadScenario(const QString& path, Scenario* out, QString* error = nullptr);

struct LoggedRequest {
    int number = 0;     // from 1, in the order of arrival
    double seconds = 0; // since start()
    QByteArray bytes;   // the whole frame, STX to ETX
    QString command;    // the command word ("AREG", "SF07"); empty when the frame has none
};

class Simulator {
public:
    explicit Simulator(Scenario scenario);
    ~Simulator(); // stops
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the pseudo-terminal pair and serves on a thread of its own.
    bool start(QString* error = nullptr);
    QString slaveDevice() const;
    bool linkSlave(const QString& path);
    // Closes the master side: a client on the slave sees its line drop.
    void stop();
    bool isServing() const;

    QList<LoggedRequest> requests() const;
    QByteArray received() const;
    QStringList modemCommands() const; // AT command lines, as received
    bool waitForRequests(int count, int timeoutMs) const;

    // The scenario as given; changes take effect at start() only.
    Scenario& scenario();

    // Thread-safe while serving.
    void addFault(int requestNumber, Fault fault);
    QByteArray registerValue(int prc) const;
    void setRegisterValue(int prc, const QByteArray& value);
    int storePointer(int store) const;
    int currentStore() const;
    int recordCount(int store) const;
    // Adds records at the end of a store (index into the scenario's stores), as an instrument
    // stores new records while it is read. False when there is no such store.
    bool appendRecords(int store, const QList<QByteArray>& records);
    // Called on the simulator's thread for every request, after it was logged.
    void setRequestObserver(std::function<void(const LoggedRequest&)> observer);

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace aksim
