#pragma once

#include "support/testenv.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

namespace talvex::testing {

// A pseudo-terminal pair for tests that need a real serial device without the simulator:
// the line under test opens the slave, the test reads and writes the master.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isOpen() const { return m_master >= 0; }
    // The slave device, by a name of the test's own that goes with the master.
    QString slaveDevice() const { return m_link; }
    // Sends bytes to the line under test.
    void write(const QByteArray& bytes);
    // Collects what the line under test sent, running events, until `enough` holds for
    // everything collected so far or maxMs have passed.
    QByteArray read(int maxMs, const std::function<bool(const QByteArray&)>& enough = {});
    // Closes the master side: the line under test sees its device vanish, name and all.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1; // held open so the master never reports a hang-up of its own
    QString m_slavePath;
    QString m_link;
};

// Counts the emissions of one signal.
struct SignalCount {
    template <typename Sender, typename Signal> SignalCount(Sender* sender, Signal signal) {
        QObject::connect(sender, signal, &context, [this] { ++count; });
    }
    QObject context; // ends the connection with the counter
    int count = 0;
};

// Runs events for ms milliseconds.
void runEventsFor(int ms);

} // namespace talvex::testing
