// The line over a pseudo-terminal of the test's own: opening, sending, receiving, the
// receive threshold, a vanishing device and the refusals of bad input.
#include "cleanconfig.h"
#include "platform/line/serialline.h"
#include "platform/programfolder.h"
#include "platform/text.h"
#include "ptypair.h"
#include "qtprint.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace talvex::platform;
using talvex::testing::PtyPair;
using talvex::testing::runEventsFor;
using talvex::testing::SignalCount;
using talvex::testing::waitUntil;

namespace {

using LineTest = talvex::testing::CleanLineConfig;

void openOn(SerialLine& line, const PtyPair& pty, qint16 threshold = 1) {
    line.setSettings("9600,n,8,1");
    line.setCommport(pty.slaveDevice());
    line.setRThreshold(threshold);
    line.setPortOpen(true);
}

} // namespace

TEST_F(LineTest, ModemEntriesAndLocationsLiveInUserSettings) {
    setModemEntries({{"Field modem", "/dev/ttyUSB7", "AT&F"}, {"Spare", "ttyS1", ""}});
    setDialingLocations({{"Office", "9,", true}, {"Home", "", false}});

    SerialLine line;
    EXPECT_EQ(line.GetPortType("Field modem"), 2);
    EXPECT_EQ(line.GetPortType("Spare"), 2);
    EXPECT_EQ(line.GetPortType("field modem"), 1); // names compare exactly
    EXPECT_EQ(line.GetPortType("/dev/ttyUSB7"), 1);
    EXPECT_EQ(line.GetPortType(""), 1);
    EXPECT_TRUE(SerialLine::deviceNames().contains("Field modem"));
    EXPECT_TRUE(SerialLine::deviceNames().contains("Spare"));

    EXPECT_EQ(line.Locations(1), "Office");
    EXPECT_EQ(line.Locations(2), "Home");
    EXPECT_EQ(line.Locations(3), "");
    EXPECT_EQ(line.Locations(0), "");
    EXPECT_EQ(line.Locations(51), "");

    // Another store object (another window, the next run) sees the same lists.
    auto settings = userSettings();
    EXPECT_EQ(settings->value("Modems/1/device").toString(), "/dev/ttyUSB7");
    ASSERT_EQ(modemEntries().size(), 2);
    EXPECT_EQ(modemEntries()[0].init, "AT&F");
    EXPECT_FALSE(dialingLocations()[1].toneDialing);
}

TEST_F(LineTest, AtMostFiftyDialingLocations) {
    QList<DialingLocation> many;
    for (int i = 1; i <= 52; ++i)
        many.append({QStringLiteral("Place %1").arg(i), QString(), true});
    setDialingLocations(many);
    SerialLine line;
    EXPECT_EQ(dialingLocations().size(), 50);
    EXPECT_EQ(line.Locations(50), "Place 50");
    EXPECT_EQ(line.Locations(51), "");
}

TEST_F(LineTest, SerialPortOpensAtOnceAndCarriesBytesBothWays) {
    PtyPair pty;
    ASSERT_TRUE(pty.isOpen());
    SerialLine line;
    EXPECT_FALSE(line.PortOpen());
    EXPECT_EQ(line.PortStatus(), "Closed");
    openOn(line, pty);
    ASSERT_TRUE(line.PortOpen()) << line.PortStatus().toStdString();
    EXPECT_EQ(line.PortStatus(), "Open");
    EXPECT_EQ(line.GetPortType(line.Commport()), 1);

    // The AK request for register 12 leaves as exactly these bytes.
    const QByteArray frame = QByteArray::fromHex("02344152454720"
                                                 "4B30"
                                                 "203132"
                                                 "03");
    line.setSendTimeOut(30);
    line.output(fromAnsi(frame));
    EXPECT_EQ(pty.read(2000, [&](const QByteArray& got) { return got.size() >= frame.size(); }), frame);

    // Every byte 0..255 goes out as itself and comes back as one Windows-1252 character.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    line.output(fromAnsi(all));
    EXPECT_EQ(pty.read(2000, [&](const QByteArray& got) { return got.size() >= 256; }), all);

    pty.write(all);
    ASSERT_TRUE(waitUntil([&] { return line.InBufferCount() == 256; }, 30000));
    const QString text = line.input();
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text[0x80], QChar(0x20AC)); // the euro sign of the code page
    EXPECT_EQ(toAnsi(text), all);
    EXPECT_EQ(line.InBufferCount(), 0);
    EXPECT_TRUE(line.input().isEmpty());

    line.setPortOpen(false);
    EXPECT_FALSE(line.PortOpen());
    EXPECT_EQ(line.PortStatus(), "Closed");
}

TEST_F(LineTest, ReceiveThresholdGatesTheDataEvent) {
    for (const qint16 threshold : {qint16(1), qint16(0), qint16(5)}) {
        SCOPED_TRACE(threshold);
        PtyPair pty;
        SerialLine line;
        openOn(line, pty, threshold);
        ASSERT_TRUE(line.PortOpen());
        SignalCount received(&line, &SerialLine::dataReceived);
        for (const QByteArray& chunk : {QByteArray("\x02"
                                                   "4AR"),
                                        QByteArray("EG 0 12 "), QByteArray("21.5\x03\r\n")}) {
            const int before = line.InBufferCount();
            pty.write(chunk);
            ASSERT_TRUE(waitUntil([&] { return line.InBufferCount() == before + chunk.size(); }, 30000));
            runEventsFor(30);
        }
        const int expected = threshold == 1 ? 3 : threshold == 0 ? 0 : 2; // 5: once 5 or more are waiting
        EXPECT_EQ(received.count, expected);
        EXPECT_EQ(line.input(), QString("\x02"
                                        "4AREG 0 12 21.5\x03\r\n"));
    }
}

TEST_F(LineTest, AHandlerThatWaitsInsideTheEventStillHearsLaterArrivals) {
    PtyPair pty;
    SerialLine line;
    openOn(line, pty);
    ASSERT_TRUE(line.PortOpen());
    QString collected;
    int events = 0;
    bool nestedSawMore = false;
    QObject::connect(&line, &SerialLine::dataReceived, [&] {
        ++events;
        collected += line.input();
        if (events == 1) {
            pty.write("second");
            nestedSawMore = waitUntil([&] { return events >= 2; }, 30000);
        }
    });
    pty.write("first");
    ASSERT_TRUE(waitUntil([&] { return collected.size() >= 11; }, 30000));
    EXPECT_TRUE(nestedSawMore);
    EXPECT_EQ(collected, "firstsecond");
}

// What stands in the device when the received input is thrown away never reaches the reader,
// and nothing that comes after it is lost: the bytes are left to the port's own read (which may
// be due already) and dropped as it reads them, whether it reads them alone or with what
// follows, and however many discards came before it read.
TEST_F(LineTest, DiscardedInputNeverReachesTheReaderAndWhatFollowsIsKept) {
    const struct {
        const char* name;
        QList<QByteArray> stale; // each written, then discarded while it waits in the device
        bool readFirst;          // the port reads the stale bytes before the next bytes come
    } cases[] = {
        {"read with what follows", {"old"}, false},
        {"read alone", {"old"}, true},
        {"two discards, read with what follows", {"old1", "old22"}, false},
        {"two discards, read alone", {"old1", "old22"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        // A second descriptor on the device, opened before the line takes it, only to see how
        // many bytes wait in it: it never reads.
        const int watch =
            ::open(QFile::encodeName(pty.slaveDevice()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(watch, 0);
        const auto waiting = [watch] {
            // poll() first moves what the terminal has received into its input queue.
            pollfd readable{watch, POLLIN, 0};
            ::poll(&readable, 1, 0);
            int count = 0;
            return ::ioctl(watch, FIONREAD, &count) == 0 ? count : -1;
        };
        // The thread is held, as the program's would be between two turns of its event loop.
        const auto holdUntilWaiting = [&](int count) {
            QElapsedTimer held;
            held.start();
            while (waiting() < count && held.elapsed() < 30000)
                QThread::msleep(1);
            return waiting() >= count;
        };
        SerialLine line;
        openOn(line, pty);
        ASSERT_TRUE(line.PortOpen());
        SignalCount received(&line, &SerialLine::dataReceived);

        int unread = 0;
        for (const QByteArray& bytes : c.stale) {
            pty.write(bytes);
            unread += static_cast<int>(bytes.size());
            ASSERT_TRUE(holdUntilWaiting(unread));
            line.discardInput();
            EXPECT_EQ(line.InBufferCount(), 0);
        }
        if (c.readFirst) {
            ASSERT_TRUE(waitUntil([&] { return line.takeArrived(); }, 30000));
            unread = 0;
            EXPECT_EQ(line.InBufferCount(), 0);
        }
        pty.write("fresh");
        ASSERT_TRUE(holdUntilWaiting(unread + 5));
        ASSERT_TRUE(waitUntil([&] { return line.takeArrived(); }, 30000));
        EXPECT_EQ(line.input(), "fresh");
        // One arrival, the fresh bytes; the stale ones raised nothing.
        EXPECT_EQ(received.count, 1);
        EXPECT_TRUE(line.PortOpen());
        ::close(watch);
    }
}

TEST_F(LineTest, VanishingDeviceRaisesTheLineStateEventAndReleasesThePort) {
    // The device's name is the test's own and goes with it: a freed pseudo-terminal's number
    // may be another test's device by the time the line opens it again.
    auto pty = std::make_unique<PtyPair>();
    const QString device = pty->slaveDevice();
    SerialLine line;
    openOn(line, *pty);
    ASSERT_TRUE(line.PortOpen()) << line.PortStatus().toStdString();
    SignalCount changed(&line, &SerialLine::lineStateChanged);
    bool openInHandler = true;
    QObject::connect(&line, &SerialLine::lineStateChanged, [&] { openInHandler = line.PortOpen(); });

    pty->closeMaster();
    ASSERT_TRUE(waitUntil([&] { return changed.count > 0; }, 30000));
    EXPECT_FALSE(openInHandler);
    EXPECT_FALSE(line.PortOpen());
    EXPECT_EQ(line.PortStatus(), "Disconnected");
    EXPECT_EQ(line.InBufferCount(), 0);

    // Sending on the dead line is absorbed; the event came once.
    line.output("\x02"
                "4AREG K0 12\x03");
    runEventsFor(100);
    EXPECT_EQ(changed.count, 1);

    // The device is gone for good: opening again reports it unavailable.
    pty.reset();
    EXPECT_FALSE(QFileInfo(device).isSymLink());
    line.setPortOpen(true);
    EXPECT_FALSE(line.PortOpen());
    EXPECT_EQ(line.PortStatus(), "Connection unavailable");
    EXPECT_TRUE(line.releaseLine());
}

TEST_F(LineTest, ClosingReleasesTheDeviceForTheNextOpener) {
    PtyPair pty;
    SerialLine first;
    SerialLine second;
    openOn(first, pty);
    ASSERT_TRUE(first.PortOpen());
    SignalCount changed(&first, &SerialLine::lineStateChanged);

    openOn(second, pty); // held by the first line
    EXPECT_FALSE(second.PortOpen());
    EXPECT_EQ(second.PortStatus(), "Connection unavailable");

    EXPECT_TRUE(first.releaseLine()); // a serial port is simply closed
    EXPECT_FALSE(first.PortOpen());
    EXPECT_EQ(changed.count, 0); // closed by its owner: no line-state event
    second.setPortOpen(true);
    EXPECT_TRUE(second.PortOpen()) << second.PortStatus().toStdString();
}

TEST_F(LineTest, BadInputLeavesTheLineClosedWithAClearStatus) {
    PtyPair pty;
    setModemEntries(
        {{"No number modem", pty.slaveDevice(), ""}, {"Missing modem", "/dev/talvex-no-such-tty", ""}});
    struct Case {
        const char* name;
        QString device;
        QString settings;
        qint32 handShaking;
        QString phone;
        const char* status;
    };
    const Case cases[] = {
        {"empty device", "", "9600,n,8,1", 0, "", "No device selected"},
        {"unknown device", "/dev/talvex-no-such-tty", "9600,n,8,1", 0, "", "Connection unavailable"},
        {"not a device", "/etc/hostname", "9600,n,8,1", 0, "", "Connection unavailable"},
        {"malformed settings", pty.slaveDevice(), "9600,q,8,1", 0, "", "Invalid port settings"},
        {"empty settings", pty.slaveDevice(), ",,,", 0, "", "Invalid port settings"},
        {"unknown handshaking", pty.slaveDevice(), "9600,n,8,1", 9, "", "Invalid port settings"},
        {"modem without a number", "No number modem", "9600,n,8,1", 0, " ( ) ", "No phone number"},
        {"modem on a missing device", "Missing modem", "9600,n,8,1", 0, "5551234", "Connection unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerialLine line;
        SignalCount changed(&line, &SerialLine::lineStateChanged);
        line.setCommport(c.device);
        line.setSettings(c.settings);
        line.setHandShaking(c.handShaking);
        line.setPhoneNumber(c.phone);
        line.setPortOpen(true);
        EXPECT_FALSE(line.PortOpen());
        EXPECT_EQ(line.PortStatus(), c.status);
        runEventsFor(20);
        EXPECT_FALSE(line.PortOpen());
        EXPECT_EQ(changed.count, 0);
        line.output("ignored");
        EXPECT_TRUE(line.releaseLine());
    }
    // After all those refusals the device itself is free.
    SerialLine line;
    openOn(line, pty);
    EXPECT_TRUE(line.PortOpen());
}

TEST_F(LineTest, PropertiesKeepWhatTheOwnerSets) {
    SerialLine line;
    EXPECT_EQ(line.Settings(), "9600,n,8,1");
    EXPECT_EQ(line.DialTimeOut(), 60000);
    line.setSettings("19200,e,7,2");
    line.setCommport("Field modem");
    line.setPhoneNumber("+1 (123) 456-7890");
    line.setHandShaking(2);
    line.setLocation("Office");
    line.setConfig("ATM0");
    line.setSThreshold(0);
    line.setRThreshold(1);
    line.setDialTimeOut(60000);
    line.setVisible(true);
    EXPECT_EQ(line.Settings(), "19200,e,7,2");
    EXPECT_EQ(line.Commport(), "Field modem");
    EXPECT_EQ(line.PhoneNumber(), "+1 (123) 456-7890");
    EXPECT_EQ(line.HandShaking(), 2);
    EXPECT_EQ(line.Location(), "Office");
    EXPECT_EQ(line.Config(), "ATM0");
    EXPECT_EQ(line.SThreshold(), 0);
    EXPECT_EQ(line.RThreshold(), 1);
    EXPECT_TRUE(line.Visible());
}
