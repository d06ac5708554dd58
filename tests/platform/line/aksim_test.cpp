// The line against the instrument simulator: serial lines and modem calls end to end.
#include "qtprint.h"
#include "simfixture.h"

using namespace talvex::platform;
using namespace talvex::testing;

TEST_F(SimulatedLine, RequestLeavesAsThirteenBytesAndTheReplyComesBack) {
    // The size check pins the fixture's request constant, so a changed request fails here rather
    // than in the byte comparisons further down.
    ASSERT_EQ(kRequest12.size(), 13);
    start(instrument());
    SerialLine line;
    configure(line, simDevice);
    line.setPortOpen(true);
    ASSERT_TRUE(line.PortOpen()) << line.PortStatus().toStdString();
    // A plain device configured directly gives port type 1, against 2 for a named modem entry in
    // the modem tests below.
    EXPECT_EQ(line.GetPortType(line.Commport()), 1);

    EXPECT_EQ(askRegister12(line), kReply12);
    // Both the simulator's parsed request list and its raw received bytes are compared, so a
    // request that was split, padded or repeated on the wire shows up in one of them.
    ASSERT_EQ(sim->requests().size(), 1);
    EXPECT_EQ(sim->requests()[0].bytes, kRequest12);
    EXPECT_EQ(sim->received(), kRequest12);
}

TEST_F(SimulatedLine, ReplyInThreeChunksGivesThreeEventsOnlyWithThresholdOne) {
    // Runs once with threshold 1 and once with 0: with 1 every read that arrives raises
    // dataReceived, with 0 none does, while the bytes still collect in the input buffer either
    // way.
    for (const qint16 threshold : {qint16(1), qint16(0)}) {
        SCOPED_TRACE(threshold);
        aksim::Scenario scenario = instrument();
        aksim::Fault chunks;
        // Rounding up keeps the split to three chunks at most: a reply of 10 bytes would give (10
        // + 2) / 3 = 4, so chunks of 4, 4 and 2.
        chunks.chunkSize = (kReply12.size() + 2) / 3;
        // Gaps far longer than a busy machine keeps the reader waiting, so that the chunks
        // arrive as three reads.
        chunks.chunkGapMs = 1000;
        scenario.faults.append(chunks);
        start(scenario);
        SerialLine line;
        configure(line, simDevice);
        line.setRThreshold(threshold);
        line.setPortOpen(true);
        ASSERT_TRUE(line.PortOpen());
        SignalCount received(&line, &SerialLine::dataReceived);

        line.output(fromAnsi(kRequest12));
        // Waiting on the buffer count rather than on signals makes the wait the same for both
        // thresholds; the short event run afterwards delivers any queued dataReceived before it is
        // counted.
        ASSERT_TRUE(waitUntil([&] { return line.InBufferCount() == kReply12.size(); }, 30000));
        runEventsFor(50);
        EXPECT_EQ(received.count, threshold == 1 ? 3 : 0);
        // The whole reply is kept in both rounds, so the threshold changes only the notification
        // and not the data.
        EXPECT_EQ(toAnsi(line.input()), kReply12);
    }
}

TEST_F(SimulatedLine, SimulatorGoingAwayDropsTheLine) {
    start(instrument());
    SerialLine line;
    configure(line, simDevice);
    line.setPortOpen(true);
    ASSERT_TRUE(line.PortOpen());
    // The count starts after the line is open, so only the drop itself is counted.
    SignalCount changed(&line, &SerialLine::lineStateChanged);
    bool openInHandler = true;
    // The handler records PortOpen at the moment the signal is emitted, to check the line is
    // already closed before it announces the change.
    QObject::connect(&line, &SerialLine::lineStateChanged, &line, [&] { openInHandler = line.PortOpen(); });

    sim->stop();
    ASSERT_TRUE(waitUntil([&] { return changed.count > 0; }, 30000));
    EXPECT_FALSE(openInHandler);
    EXPECT_FALSE(line.PortOpen());
    EXPECT_EQ(line.PortStatus(), "Disconnected");
    // Writing after the drop must not raise a second state change, which the count of 1 below
    // checks.
    line.output(fromAnsi(kRequest12)); // absorbed
    runEventsFor(50);
    EXPECT_EQ(changed.count, 1);
}

TEST_F(SimulatedLine, InstrumentDroppingTheLineRightAfterAReply) {
    aksim::Scenario scenario = instrument();
    // The simulator ends the line right after it has answered the first request.
    scenario.dropAfterRequests = 1;
    start(scenario);
    SerialLine line;
    configure(line, simDevice);
    line.setPortOpen(true);
    ASSERT_TRUE(line.PortOpen());
    SignalCount changed(&line, &SerialLine::lineStateChanged);
    QByteArray got;
    // Every arrival is appended, since the reply may come in several reads before the drop.
    QObject::connect(&line, &SerialLine::dataReceived, &line, [&] { got += toAnsi(line.input()); });
    line.output(fromAnsi(kRequest12));
    ASSERT_TRUE(waitUntil([&] { return changed.count > 0; }, 30000));
    EXPECT_FALSE(line.PortOpen());
    EXPECT_EQ(line.PortStatus(), "Disconnected");
    // The hang-up may swallow the reply in flight; what did arrive is intact.
    EXPECT_TRUE(kReply12.startsWith(got)) << got.toStdString();
    // The simulator still saw exactly one request, so the drop did not come from a repeated send.
    EXPECT_EQ(sim->requests().size(), 1);
}

TEST_F(SimulatedLine, ModemEntryDialsConnectsAndCarriesTheProtocol) {
    start(modemInstrument());
    setDialingLocations({{"Office", "9,", true}});
    SerialLine line;
    // The number is reduced to its digits, so "+1 (555) 123-4567" is dialed as 15551234567 after
    // the location's outside-line prefix "9,".
    configure(line, "Sim modem", "+1 (555) 123-4567");
    // Locations counts from 1: index 1 is Office, the only location set above.
    line.setLocation(line.Locations(1));
    // The config string is sent as its own command after the modem's initialization, as the
    // expected command list shows.
    line.setConfig("ATM0");
    EXPECT_EQ(line.GetPortType(line.Commport()), 2);
    SignalCount changed(&line, &SerialLine::lineStateChanged);

    line.setPortOpen(true);
    // setPortOpen only starts the call; PortOpen becomes true once the modem connects, and
    // lineStateChanged fires once for that.
    EXPECT_FALSE(line.PortOpen()); // the call is still being set up
    EXPECT_EQ(line.PortStatus(), "Initializing modem");
    ASSERT_TRUE(waitUntil([&] { return line.PortOpen(); }, 30000)) << line.PortStatus().toStdString();
    EXPECT_EQ(line.PortStatus(), "Connected");
    EXPECT_EQ(changed.count, 1);
    // ATDT rather than a pulse dial follows from the location's tone dialing flag set to true.
    EXPECT_EQ(sim->modemCommands(), QStringList({"AT&F", "ATM0", "ATDT9,15551234567"}));

    EXPECT_EQ(askRegister12(line), kReply12);
    ASSERT_EQ(sim->requests().size(), 1);
    EXPECT_EQ(sim->requests()[0].bytes, kRequest12);
}

TEST_F(SimulatedLine, RefusedDialsLeaveTheLineClosedWithTheModemsWord) {
    start(modemInstrument());
    // The simulator refuses each of these numbers with the paired word, which becomes the line's
    // status as it stands.
    const std::pair<const char*, const char*> cases[] = {
        {"5550001", "BUSY"}, {"5550002", "NO CARRIER"}, {"5550003", "NO DIALTONE"}, {"5550004", "ERROR"}};
    for (const auto& [number, refusal] : cases) {
        SCOPED_TRACE(refusal);
        SerialLine line;
        configure(line, "Sim modem", number);
        SignalCount changed(&line, &SerialLine::lineStateChanged);
        line.setPortOpen(true);
        ASSERT_TRUE(waitUntil([&] { return line.PortStatus() == refusal; }, 30000))
            << line.PortStatus().toStdString();
        EXPECT_FALSE(line.PortOpen());
        // No lineStateChanged is raised for a refused dial, since the line never came up.
        EXPECT_EQ(changed.count, 0);
        // Running events on after the refusal checks that no late modem reply reopens the line.
        runEventsFor(50);
        EXPECT_FALSE(line.PortOpen());
    }
    // Each refusal released the device: the next call gets through.
    SerialLine line;
    configure(line, "Sim modem", "5559999");
    line.setPortOpen(true);
    EXPECT_TRUE(waitUntil([&] { return line.PortOpen(); }, 30000)) << line.PortStatus().toStdString();
}

TEST_F(SimulatedLine, DialWithoutAnswerEndsAtTheDialTimeOut) {
    aksim::Scenario scenario = modemInstrument();
    scenario.modem.dialDelayMs = 3000;
    start(scenario);
    SerialLine line;
    configure(line, "Sim modem", "5551234");
    // The simulator holds its answer for 3000 ms, and the dial time-out set here ends the wait
    // before that answer comes.
    line.setDialTimeOut(300);
    line.setPortOpen(true);
    ASSERT_TRUE(waitUntil([&] { return line.PortStatus() == "Dial timed out"; }, 30000))
        << line.PortStatus().toStdString();
    EXPECT_FALSE(line.PortOpen());
}

TEST_F(SimulatedLine, FarEndHangingUpIsALineDrop) {
    aksim::Scenario scenario = modemInstrument();
    aksim::Fault drop;
    // The fault makes the far end drop the line on the second request instead of answering it; the
    // first request still gets its reply.
    drop.request = 2;
    drop.dropLine = true;
    scenario.faults.append(drop);
    start(scenario);
    SerialLine line;
    configure(line, "Sim modem", "5551234");
    line.setPortOpen(true);
    ASSERT_TRUE(waitUntil([&] { return line.PortOpen(); }, 30000));
    SignalCount changed(&line, &SerialLine::lineStateChanged);
    EXPECT_EQ(askRegister12(line), kReply12);

    QByteArray second;
    QObject::connect(&line, &SerialLine::dataReceived, &line, [&] { second += toAnsi(line.input()); });
    line.output(fromAnsi(kRequest12));
    ASSERT_TRUE(waitUntil([&] { return changed.count > 0; }, 30000));
    EXPECT_FALSE(line.PortOpen());
    EXPECT_EQ(line.PortStatus(), "Disconnected");
    EXPECT_FALSE(second.contains("NO CARRIER")); // the modem's message is not instrument data
    // Once the far end has dropped, releaseLine returns true at once, unlike a connected call,
    // where it returns false and the hang-up goes on through events.
    EXPECT_TRUE(line.releaseLine());
    EXPECT_EQ(changed.count, 1);
}

TEST_F(SimulatedLine, DialEndedEarlyByTheOwnerTheDeviceOrTheOwnersExit) {
    aksim::Scenario scenario = modemInstrument();
    // The 2000 ms dial delay keeps each call unanswered while the test ends it.
    scenario.modem.dialDelayMs = 2000;
    enum class End { Release, DeviceGone, LineDeleted };
    for (const End end : {End::Release, End::DeviceGone, End::LineDeleted}) {
        SCOPED_TRACE(static_cast<int>(end));
        // The simulator is started anew each round because the DeviceGone round stops it.
        start(scenario);
        auto line = std::make_unique<SerialLine>();
        configure(*line, "Sim modem", "5551234");
        SignalCount changed(line.get(), &SerialLine::lineStateChanged);
        line->setPortOpen(true);
        ASSERT_TRUE(waitUntil([&] { return line->PortStatus().startsWith("Dialing"); }, 30000))
            << line->PortStatus().toStdString();
        // While dialing, the status names the number being dialed.
        EXPECT_EQ(line->PortStatus(), "Dialing 5551234");
        switch (end) {
        case End::Release:
            EXPECT_TRUE(line->releaseLine());
            // Releasing during the dial hangs up at once, with no event wait.
            EXPECT_EQ(line->PortStatus(), "Hung up");
            break;
        case End::DeviceGone:
            sim->stop();
            ASSERT_TRUE(waitUntil([&] { return line->PortStatus() == "Connection unavailable"; }, 30000))
                << line->PortStatus().toStdString();
            break;
        case End::LineDeleted:
            line.reset();
            runEventsFor(100); // arrivals queued for the deleted line go nowhere
            // continue skips the checks below, which would use the deleted line.
            continue;
        }
        EXPECT_FALSE(line->PortOpen());
        runEventsFor(100);
        EXPECT_FALSE(line->PortOpen());
        EXPECT_EQ(changed.count, 0); // the line never came up
    }
}
