#pragma once

#include "platform/line/hayes.h"

#include <QObject>
#include <functional>

class QSerialPort;

namespace talvex::platform {

// Ends a modem call on an open device, step by step from the event loop: it waits for the
// escape guard's silence (ending early when the far end hangs up first), sends "+++", waits
// for the modem's OK, sends "ATH0" and waits for its confirmation. While it runs it reads
// the device itself; the device stays open until the owner closes it on `ended`.
class ModemHangUp : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Confirmed,   // the modem confirmed, or the far end had hung up already
        Unconfirmed, // the modem stayed silent; the call may still be up
        LineLost,    // the device failed or vanished meanwhile
    };

    // `lastTraffic`: clock seconds of the last byte sent or received on the call.
    ModemHangUp(QSerialPort& port, double lastTraffic, QObject* parent);
    ~ModemHangUp() override;

    void start();

    // The owner is going away: the hang-up takes the device over, carries on alone and,
    // once it has ended, closes the device and deletes itself.
    void carryOnAlone();

    // Runs `done` from a later turn of the event loop once no hang-up of any line runs (at
    // once when none does), so that the program ends its calls before it quits.
    static void whenAllEnded(std::function<void()> done);

signals:
    void ended(talvex::platform::ModemHangUp::Outcome outcome);

private:
    enum class Step { Guard, Escape, Hang, Done };

    void onReadyRead();
    void onPortError(int error);
    void checkGuard();
    void sendEscape();
    void sendHang();
    void await(int ms);
    void finish(Outcome outcome);
    void closeAlone();
    void write(const QByteArray& bytes);

    QSerialPort& m_port;
    ModemLineReader m_replies;
    Step m_step = Step::Guard;
    double m_lastTraffic;
    double m_guardEnd = 0; // clock seconds after which "+++" goes out through any chatter
    int m_turn = 0;        // stale time-outs of earlier steps are ignored by this
    bool m_alone = false;
};

} // namespace talvex::platform
