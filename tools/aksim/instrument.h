#pragma once

#include "aksim/aksim.h"
#include "aksim/screenprovider.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAksim)

namespace aksim {

constexpr char Stx = 2;
constexpr char Etx = 3;

// A request frame taken apart: STX, station digit, command word, blank, two channel
// characters, optionally a blank and the arguments, ETX.
struct Request {
    QByteArray frame;
    char station = 0;
    QByteArray command;
    QByteArray channel;
    QByteArray args;
    bool wellFormed = false;
};

Request parseRequest(const QByteArray& frame);

// One reply before it is framed: STX, station, command word, blank, status, blank, data, ETX,
// the reply ending, and for some commands a tail after the ending.
struct Reply {
    bool silent = false;
    QByteArray station;
    QByteArray word;
    QByteArray status;
    QByteArray data;
    QByteArray tail;

    // The text between STX and ETX.
    QByteArray frameText() const;
};

// The instrument's state and its answer to each request. Not thread-safe: the simulator
// serialises the calls.
class Instrument {
public:
    explicit Instrument(const Scenario& scenario);
    ~Instrument();

    Reply answer(const Request& request);

    QByteArray registerValue(int prc) const;
    void setRegisterValue(int prc, const QByteArray& value);
    int storePointer(int store) const;
    int currentStore() const { return m_currentStore; }
    int recordCount(int store) const;
    bool appendRecords(int store, const QList<QByteArray>& records);
    // Adds the stores' records that were waiting for the request of this number.
    void requestAnswered(int number);
    bool hasScreen() const { return m_screen != nullptr; }

private:
    Reply ok(const Request& request, const QByteArray& data = {}) const;
    Reply syntaxError(const Request& request) const;
    Reply text(const Request& request, const char* key) const;
    Reply readRegister(const Request& request);
    Reply writeRegister(const Request& request);
    Reply readRecords(const Request& request);
    Reply movePointer(const Request& request);
    Reply registerList(const Request& request) const;
    Reply headerLine(const Request& request) const;
    Reply screen(const Request& request, bool full);
    Reply keys(const Request& request);
    RecordStore* store();

    Scenario m_scenario;
    int m_currentStore = -1;
    std::unique_ptr<ScreenProvider> m_screen;
};

} // namespace aksim
