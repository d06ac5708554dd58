// Faults, output pacing and the line's life, seen from the slave side.
#include "ptyline.h"
#include "testscenario.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace aksimtest;

namespace {

const QByteArray Areg1 = "4AREG K0 1";
const QByteArray Areg1Reply = reply("4AREG 0 1 1.100");

aksim::Scenario withFaults(const QByteArray& faultsJson) {
    return baseScenarioWith("faults", faultsJson);
}

TEST(AksimFaults, ReplyShapes) {
    struct Case {
        const char* fault;
        QByteArray expected; // empty: no reply at all
    };
    const Case cases[] = {
        {R"({"noReply": true})", {}},
        {R"({"syntaxError": true})", reply("4AREG 0 SE")},
        {R"({"station": 5})", reply("5AREG 0 1 1.100")},
        {R"({"commandWord": "EREG"})", reply("4EREG 0 1 1.100")},
        {R"({"status": "x"})", reply("4AREG x 1 1.100")},
        {R"({"missingFields": 2})", reply("4AREG 0")},
        {R"({"missingFields": 9})", reply("4AREG")},
        {R"({"garbageBefore": "zz\u0003\r\n"})", "zz\x03\r\n" + Areg1Reply},
        {R"({"textAfter": "junk"})", Areg1Reply + "junk"},
        {R"({"status": "7", "textAfter": "\u0002"})", reply("4AREG 7 1 1.100") + "\x02"},
    };
    for (const Case& c : cases) {
        auto sim = startSimulator(withFaults(QByteArray("[") + c.fault + "]"));
        PtyLine line(sim->slaveDevice());
        ASSERT_TRUE(line.write(frame(Areg1)));
        if (c.expected.isEmpty()) {
            EXPECT_EQ(line.readFor(200), QByteArray()) << c.fault;
        } else {
            EXPECT_EQ(line.read(c.expected.size()), c.expected) << c.fault;
        }
        EXPECT_EQ(line.readFor(30), QByteArray()) << c.fault;
    }
}

TEST(AksimFaults, ChosenByRequestNumberAndCommand) {
    // The scenario's fault hits every ASTO; one added later hits request 3 only.
    auto sim = startSimulator(withFaults(R"([{"command": "ASTO", "syntaxError": true}])"));
    aksim::Fault noReply;
    noReply.noReply = true;
    sim->addFault(3, noReply);
    PtyLine line(sim->slaveDevice());
    EXPECT_EQ(line.exchange("4ASTO K0 1", reply("4ASTO 0 SE").size()), reply("4ASTO 0 SE"));
    EXPECT_EQ(line.exchange(Areg1, Areg1Reply.size()), Areg1Reply);
    EXPECT_EQ(line.exchange(Areg1, 1, 200), QByteArray());
    EXPECT_EQ(line.exchange("4ASTO K0 1", reply("4ASTO 0 SE").size()), reply("4ASTO 0 SE"));
    EXPECT_EQ(line.exchange(Areg1, Areg1Reply.size()), Areg1Reply);
}

TEST(AksimFaults, DelayBeforeTheReply) {
    auto sim = startSimulator(withFaults(R"([{"delayMs": 300}])"));
    PtyLine line(sim->slaveDevice());
    const double sent = line.now();
    ASSERT_TRUE(line.write(frame(Areg1)));
    EXPECT_EQ(line.read(Areg1Reply.size()), Areg1Reply);
    ASSERT_FALSE(line.arrivals().isEmpty());
    EXPECT_GE(line.arrivals().first().seconds - sent, 0.28);
}

TEST(AksimFaults, ChunksWithGaps) {
    // Lower bounds only: a reader the machine lets run late may merge pieces, never see
    // them early.
    auto sim = startSimulator(withFaults(R"([{"chunkSize": 5, "chunkGapMs": 150}])"));
    PtyLine line(sim->slaveDevice());
    const double sent = line.now();
    ASSERT_TRUE(line.write(frame(Areg1)));
    EXPECT_EQ(line.read(Areg1Reply.size()), Areg1Reply);
    const QList<Arrival> arrivals = line.arrivals();
    EXPECT_GE(arrivals.size(), 2);
    EXPECT_GE(arrivals.last().seconds - sent, 3 * 0.14); // 19 bytes in 4 pieces: 3 gaps
    qsizetype received = 0;
    for (const Arrival& a : arrivals) {
        received += a.bytes.size();
        EXPECT_TRUE(received % 5 == 0 || received == Areg1Reply.size()) << received;
    }
}

TEST(AksimFaults, PacedOutputTakesTheLineTime) {
    aksim::Scenario s = scenarioFrom(BaseScenario);
    s.baud = 1200; // 8.3 ms a byte
    auto sim = startSimulator(s);
    PtyLine line(sim->slaveDevice());
    const QByteArray expected = reply("4LPRC 0 5", "1,2,5,6,38\r\n"); // 26 bytes: about 0.21 s
    const double sent = line.now();
    ASSERT_TRUE(line.write(frame("4LPRC K0")));
    EXPECT_EQ(line.read(expected.size()), expected);
    const double took = line.arrivals().last().seconds - sent;
    EXPECT_GT(took, 0.15);
    EXPECT_GE(line.arrivals().size(), 2); // the bytes trickle in
}

TEST(AksimFaults, FirstOpenSeesNoHangUpAndStopDropsTheLine) {
    auto sim = startSimulator(scenarioFrom(BaseScenario));
    PtyLine line(sim->slaveDevice());
    ASSERT_TRUE(line.isOpen());
    pollfd p{line.fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 100), 0);
    EXPECT_EQ(line.exchange(Areg1, Areg1Reply.size()), Areg1Reply);
    EXPECT_TRUE(sim->isServing());

    sim->stop();
    EXPECT_FALSE(sim->isServing());
    EXPECT_TRUE(line.sawHangUp());
    const ssize_t n = ::write(line.fd(), "x", 1);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(errno, EIO);
}

TEST(AksimFaults, LineDrops) {
    {
        // The line drops right after the reply to request 2.
        aksim::Scenario s = scenarioFrom(BaseScenario);
        s.dropAfterRequests = 2;
        auto sim = startSimulator(s);
        PtyLine line(sim->slaveDevice());
        EXPECT_EQ(line.exchange(Areg1, Areg1Reply.size()), Areg1Reply);
        EXPECT_EQ(line.exchange(Areg1, Areg1Reply.size()), Areg1Reply);
        EXPECT_TRUE(line.sawHangUp());
    }
    {
        // A dropLine fault drops it instead of replying.
        auto sim = startSimulator(withFaults(R"([{"request": 2, "dropLine": true}])"));
        PtyLine line(sim->slaveDevice());
        EXPECT_EQ(line.exchange(Areg1, Areg1Reply.size()), Areg1Reply);
        ASSERT_TRUE(line.write(frame(Areg1)));
        EXPECT_TRUE(line.sawHangUp());
        EXPECT_EQ(line.readFor(50), QByteArray());
        for (int i = 0; i < 500 && sim->isServing(); ++i)
            usleep(10000);
        EXPECT_FALSE(sim->isServing());
    }
}

TEST(AksimFaults, LinkToTheSlave) {
    QTemporaryDir dir;
    const QString link = dir.filePath("line");
    auto sim = startSimulator(scenarioFrom(BaseScenario));
    ASSERT_TRUE(sim->linkSlave(link));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim->slaveDevice());
    {
        PtyLine line(link);
        EXPECT_EQ(line.exchange(Areg1, Areg1Reply.size()), Areg1Reply);
    }
    sim->stop();
    EXPECT_FALSE(QFileInfo::exists(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

} // namespace
