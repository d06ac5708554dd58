// Modem calls whose endings take real seconds: the hang-up with its guard times, and a
// modem that never answers.
#include "qtprint.h"
#include "simfixture.h"

using namespace talvex::platform;
using namespace talvex::testing;

TEST_F(SimulatedLine, LineReleaseHangsUpTheCall) {
    start(modemInstrument());
    SerialLine line;
    configure(line, "Sim modem", "5551234");
    line.setPortOpen(true);
    ASSERT_TRUE(waitUntil([&] { return line.PortOpen(); }, 30000));
    SignalCount changed(&line, &SerialLine::lineStateChanged);

    EXPECT_FALSE(line.releaseLine()); // the hang-up ends through events
    EXPECT_FALSE(line.PortOpen());
    ASSERT_TRUE(waitUntil([&] { return line.PortStatus() == "Hung up"; }, 30000))
        << line.PortStatus().toStdString();
    EXPECT_EQ(changed.count, 1);
    const QStringList commands = sim->modemCommands();
    ASSERT_FALSE(commands.isEmpty());
    EXPECT_EQ(commands.last(), "ATH0");

    // The modem is back in command mode and the device free: a new call connects.
    line.setPortOpen(true);
    EXPECT_TRUE(waitUntil([&] { return line.PortOpen(); }, 30000)) << line.PortStatus().toStdString();
}

TEST_F(SimulatedLine, SilentModemIsNotResponding) {
    // A serial device with nothing answering AT commands behind it.
    talvex::testing::PtyPair pty;
    setModemEntries({{"Dead modem", pty.slaveDevice(), ""}});
    SerialLine line;
    configure(line, "Dead modem", "5551234");
    line.setPortOpen(true);
    EXPECT_EQ(line.PortStatus(), "Initializing modem");
    EXPECT_EQ(pty.read(2000, [](const QByteArray& got) { return got.endsWith('\r'); }), "ATZ\r");
    ASSERT_TRUE(waitUntil([&] { return line.PortStatus() == "Modem not responding"; }, 30000))
        << line.PortStatus().toStdString();
    EXPECT_FALSE(line.PortOpen());
    EXPECT_TRUE(line.releaseLine());
}
