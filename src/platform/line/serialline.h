#pragma once

#include "platform/line/modemconfig.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

class QSerialPort;
class QWidget;

namespace talvex::platform {

class ModemHangUp;
class ModemLineReader;

// The serial or modem line of one instrument window. The owner configures it and sets
// PortOpen; the protocol control sends and receives through it. A device name that is a
// configured modem entry is dialed with Hayes commands; any other name is a serial device
// ("ttyUSB0" or a full path such as "/dev/pts/7").
//
// PortStatus texts: "Closed" (never opened, or closed by the owner), "Open" (a serial
// port), "Initializing modem", "Dialing <number>", "Connected" (a modem line), "Hanging
// up" and then "Hung up" (a modem line released by the owner), "Disconnected" (an open line was lost: the
// device vanished or the far end hung up; opening again may succeed), "Connection unavailable" (the device
// could not be opened; opening again may succeed later), "Invalid port settings", "No device selected", "No
// phone number", "Modem not responding", "Dial timed out", and the modem's own refusal: "BUSY", "NO CARRIER",
// "NO DIALTONE", "NO ANSWER", "ERROR".
class SerialLine : public QObject {
    Q_OBJECT
public:
    explicit SerialLine(QObject* parent = nullptr);
    ~SerialLine() override;

    QString Settings() const { return m_settings; }
    void setSettings(const QString& settings) { m_settings = settings; }
    QString Commport() const { return m_commport; }
    void setCommport(const QString& device) { m_commport = device; }
    QString PhoneNumber() const { return m_phoneNumber; }
    void setPhoneNumber(const QString& number) { m_phoneNumber = number; }
    qint32 HandShaking() const { return m_handShaking; }
    void setHandShaking(qint32 mode) { m_handShaking = mode; }
    // n = 1..50: the names of the dialing locations; "" beyond those defined.
    QString Locations(int n) const;
    QString Location() const { return m_location; }
    void setLocation(const QString& name) { m_location = name; }
    // One modem command line sent after the modem's initialisation, before dialing; a
    // serial port ignores it.
    QString Config() const { return m_config; }
    void setConfig(const QString& config) { m_config = config; }
    qint16 SThreshold() const { return m_sThreshold; }
    void setSThreshold(qint16 value) { m_sThreshold = value; }
    // 0: no dataReceived; n > 0: dataReceived on an arrival that leaves n or more bytes waiting.
    qint16 RThreshold() const { return m_rThreshold; }
    void setRThreshold(qint16 value) { m_rThreshold = value; }
    // Milliseconds from the dial command to CONNECT; 0 or less waits without limit.
    qint32 DialTimeOut() const { return m_dialTimeOut; }
    void setDialTimeOut(qint32 ms) { m_dialTimeOut = ms; }

    // True while a serial port is open or a modem line is connected. Setting true opens a
    // serial port at once or starts dialing (PortOpen turns true when the modem connects);
    // setting false closes the port or hangs up a modem line (as releaseLine()).
    bool PortOpen() const;
    void setPortOpen(bool open);
    QString PortStatus() const { return m_status; }

    // 2 for a configured modem entry, 1 for anything else (a serial device).
    int GetPortType(const QString& device) const;
    // The serial ports of this machine followed by the configured modem entries.
    static QStringList deviceNames();

    // The port settings dialog; true when the operator pressed OK.
    bool showPortDialog(QWidget* parent);
    // The line's system information, in a window of its own (not modal).
    void showInformation(QWidget* parent);
    // The dialing locations editor; on OK, Location is the location chosen there.
    bool showDialingRules(QWidget* parent);

    // Stops a dial in progress or closes a serial port at once; hangs up a connected modem
    // line through events: PortOpen reads false at once, the status reads "Hanging up", and
    // once the modem has left the call (or stayed silent too long) the device is released,
    // the status reads "Hung up" and lineStateChanged is raised. True when the line is
    // released on return, false while a hang-up goes on. The hang-up goes on when the line
    // is deleted meanwhile.
    bool releaseLine();

    int InBufferCount() const;
    // Hands on what the port has read from the device and its queued notification has not
    // yet (dataReceived at the threshold), without letting events run. True when that is all;
    // false while the device holds bytes the port has yet to read: those only the event loop
    // reads (read here, they would leave the port's pending read notification nothing to
    // read, which the port reports as a read error).
    bool takeArrived();
    // Throws away the received input and what the device holds already, without letting
    // events run and without reading the device: the bytes it holds are counted, and the
    // first that many the port reads later are dropped (read here, they would leave the port's
    // pending read notification nothing to read).
    void discardInput();
    // Removes and returns every waiting byte, one Windows-1252 character per byte.
    QString input();
    // Sends one byte per character; nothing is sent while the line is not open.
    void output(const QString& text);
    // Assigned before every send by the protocol; the driver needs no send time-out.
    void setSendTimeOut(int value) { m_sendTimeOut = value; }
    int sendTimeOut() const { return m_sendTimeOut; }

    bool Visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    // The information window while it is shown (tests, a second showInformation).
    QWidget* informationWindow() const;

signals:
    void dataReceived();
    // The line came up (a modem connected) or went down (dropped, hung up); read PortOpen.
    void lineStateChanged();
    // The owner closed the line or stopped its dial (releaseLine, PortOpen false): no
    // line-state event follows, since the line did not drop, but what waits for it is over.
    void released();

private:
    enum class Phase { Closed, SerialOpen, ModemCommands, ModemDialing, ModemConnected, HangingUp };

    void openSerial();
    void startModem(const ModemEntry& entry);
    bool openDevice(const QString& device);
    void nextModemStep();
    void handleModemLine(const QByteArray& line);
    void failAttempt(const QString& status);
    void onReadyRead();
    void onPortError(int error);
    void lineLost();
    void routeArrivals(const QByteArray& bytes);
    // The first `discarded` bytes are only watched for the modem's NO CARRIER.
    void takeConnectedData(QByteArray bytes, qsizetype discarded = 0);
    // Whether the device holds bytes the port has yet to read, and how many.
    bool deviceReadable() const;
    qsizetype bytesInDevice() const;
    void appendData(const QByteArray& bytes);
    void closeDevice();
    void startHangUp();
    void hangUpEnded(bool raiseEvent);
    void writeRaw(const QByteArray& bytes);

    QString m_settings = QStringLiteral("9600,n,8,1");
    QString m_commport;
    QString m_phoneNumber;
    qint32 m_handShaking = 0;
    QString m_location;
    QString m_config;
    qint16 m_sThreshold = 0;
    qint16 m_rThreshold = 0;
    qint32 m_dialTimeOut = 60000;
    int m_sendTimeOut = 0;
    bool m_visible = false;
    QString m_status = QStringLiteral("Closed");

    QSerialPort* m_port = nullptr;
    Phase m_phase = Phase::Closed;
    QByteArray m_input;            // received data waiting for input()
    qsizetype m_beforeDiscard = 0; // bytes the device held at the last discard, not yet read
    std::unique_ptr<ModemLineReader> m_replies;
    QStringList m_modemCommands; // still to send before dialing
    QString m_dialCommand;
    bool m_dropLeadingLf = false;
    QByteArray m_carrierWatch; // tail of the data, to see NO CARRIER across chunks
    double m_lastTraffic = 0;  // clock seconds of the last byte sent or received
    QTimer m_commandTimer;
    QTimer m_dialTimer;
    QPointer<ModemHangUp> m_hangUp; // while hanging up
    QPointer<QWidget> m_information;
};

} // namespace talvex::platform
