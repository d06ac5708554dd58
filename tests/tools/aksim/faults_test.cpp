// Faults, output pacing and the line's life, seen from the slave side.
#include "ptyline.h"
#include "testscenario.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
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

// A noisy line: the stray text goes out at its interval after the request (and its reply,
// if any) until the next request arrives.
TEST(AksimFaults, StrayTextTricklesUntilTheNextRequest) {
    auto sim = startSimulator(
        withFaults(R"([{"request": 1, "noReply": true, "trickleMs": 100, "trickleText": "~"}])"));
    PtyLine line(sim->slaveDevice());
    const double sent = line.now();
    ASSERT_TRUE(line.write(frame(Areg1)));
    const QByteArray noise = line.read(3, 5000);
    EXPECT_EQ(noise, "~~~");
    // Spaced out by the interval, not sent in one go: the third comes three intervals after
    // the request. (A reader the machine lets run late may take them together.)
    ASSERT_FALSE(line.arrivals().isEmpty());
    EXPECT_GE(line.arrivals().last().seconds - sent, 3 * 0.095);
    ASSERT_TRUE(line.write(frame(Areg1)));
    EXPECT_TRUE(line.readUntil(Areg1Reply, 5000).endsWith(Areg1Reply));
    EXPECT_EQ(line.readFor(300), QByteArray());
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

TEST(AksimFaults, KeyedByFirstArgumentWithHitCount) {
    // Each case: the scenario's faults, then requests and what each gets (empty: silence).
    struct Exchange {
        QByteArray body;
        QByteArray expected;
    };
    struct Case {
        const char* faults;
        QList<Exchange> exchanges;
    };
    const QByteArray areg2 = reply("4AREG 0 2 4567");
    const QByteArray ereg38 = reply("4EREG 0 38");
    const Case cases[] = {
        // "AREG 2: no reply", every time; other registers and other commands with 2 answered.
        {R"([{"command": "AREG", "argument": "2", "noReply": true}])",
         {{"4AREG K0 2", {}},
          {Areg1, Areg1Reply},
          {"4AREG K0 2", {}},
          {"4ASTO K0 2", reply("4ASTO 0 2", "r1\r\nr2\r\n")}}},
        // "EREG 38: SE once": the first write fails, the next one is taken.
        {R"([{"command": "EREG", "argument": 38, "syntaxError": true, "times": 1}])",
         {{"4EREG K0 38 2 ", reply("4EREG 0 SE")}, {"4EREG K0 38 2 ", ereg38}, {"4EREG K0 38 1 ", ereg38}}},
        // Twice silent, then answered; the count is only used by requests it matches.
        {R"([{"argument": "2", "noReply": true, "times": 2}])",
         {{Areg1, Areg1Reply}, {"4AREG K0 2", {}}, {"4AREG K0 2", {}}, {"4AREG K0 2", areg2}}},
        // Combined with other members, and a counted fault before a general one.
        {R"([{"argument": "1", "status": "x", "textAfter": "!", "times": 1}, {"status": "7"}])",
         {{Areg1, reply("4AREG x 1 1.100") + "!"},
          {Areg1, reply("4AREG 7 1 1.100")},
          {"4AREG K0 2", reply("4AREG 7 2 4567")}}},
        // "only AREG 2": a request number and an argument together.
        {R"([{"request": 2, "argument": "2", "syntaxError": true}])",
         {{"4AREG K0 2", areg2}, {"4AREG K0 2", reply("4AREG 0 SE")}, {"4AREG K0 2", areg2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        auto sim = startSimulator(withFaults(c.faults));
        PtyLine line(sim->slaveDevice());
        for (const Exchange& e : c.exchanges) {
            if (e.expected.isEmpty()) {
                EXPECT_EQ(line.exchange(e.body, 1, 200), QByteArray()) << e.body.toStdString();
            } else {
                EXPECT_EQ(line.exchange(e.body, e.expected.size()), e.expected) << e.body.toStdString();
            }
        }
        EXPECT_EQ(line.readFor(30), QByteArray());
    }
}

TEST(AksimFaults, AddedKeyedFaultCountsDown) {
    auto sim = startSimulator(scenarioFrom(BaseScenario));
    aksim::Fault se;
    se.command = "AREG";
    se.argument = "1";
    se.syntaxError = true;
    se.times = 2;
    sim->addFault(0, se);
    PtyLine line(sim->slaveDevice());
    const QByteArray seReply = reply("4AREG 0 SE");
    EXPECT_EQ(line.exchange("4AREG K0 2", reply("4AREG 0 2 4567").size()), reply("4AREG 0 2 4567"));
    EXPECT_EQ(line.exchange(Areg1, seReply.size()), seReply);
    EXPECT_EQ(line.exchange("4AREG K0  1 ", seReply.size()), seReply); // blanks around the argument
    EXPECT_EQ(line.exchange(Areg1, Areg1Reply.size()), Areg1Reply);
}

// A request lost on its way: the instrument neither acts on it nor answers, yet it reached the
// line and is logged. The requests go out together and the replies are read as one stream,
// so a reply to an unheard request would show where it came, ahead of the next one's.
TEST(AksimFaults, AnUnheardRequestChangesNothingAndGetsNoReply) {
    struct Exchange {
        QByteArray body;
        QByteArray expected; // empty: unheard
    };
    struct Case {
        const char* faults;
        QList<Exchange> exchanges;
        std::function<void(const aksim::Simulator&)> check;
    };
    const Case cases[] = {
        // The pointer stays at the first record: the next read brings it.
        {R"([{"request": 1, "unheard": true}])",
         {{"4ASTO K0 2", {}}, {"4ASTO K0 1", reply("4ASTO 0 1", "r1\r\n")}},
         [](const aksim::Simulator& sim) { EXPECT_EQ(sim.storePointer(0), 1); }},
        // The rewind is lost: the pointer stays past the records read.
        {R"([{"command": "SSTO", "unheard": true}])",
         {{"4ASTO K0 3", reply("4ASTO 0 3", "r1\r\nr2\r\nr3\r\n")},
          {"4SSTO K0 B", {}},
          {"4ASTO K0 1", reply("4ASTO 0 1", "r4\r\n")}},
         [](const aksim::Simulator& sim) { EXPECT_EQ(sim.storePointer(0), 4); }},
        // Neither the register nor the store it selects changes.
        {R"([{"command": "EREG", "unheard": true}])",
         {{"4EREG K0 38 2 ", {}},
          {"4AREG K0 38", reply("4AREG 0 38 1")},
          {"4ASTO K0 1", reply("4ASTO 0 1", "r1\r\n")}},
         [](const aksim::Simulator& sim) {
             EXPECT_EQ(sim.registerValue(38), "1");
             EXPECT_EQ(sim.currentStore(), 0);
         }},
        // No key reaches the screen: the update after it finds nothing changed.
        {R"([{"command": "KEYB", "unheard": true}])",
         {{"4SCRF K0", reply(R"(4SCRF 0 0 "ABC     " 1 "def "q" " 2 "        ")")},
          {"4KEYB K0 \x11", {}},
          {"4SCUP K0", reply("4SCUP 0")}},
         {}},
        // Counted: the first rewind is lost and used up the fault, the second is heard.
        {R"([{"command": "SSTO", "argument": "B", "unheard": true, "times": 1}, {"status": "7"}])",
         {{"4ASTO K0 3", reply("4ASTO 7 3", "r1\r\nr2\r\nr3\r\n")},
          {"4SSTO K0 B", {}},
          {"4SSTO K0 B", reply("4SSTO 7 0")},
          {"4ASTO K0 1", reply("4ASTO 7 1", "r1\r\n")}},
         [](const aksim::Simulator& sim) { EXPECT_EQ(sim.storePointer(0), 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        auto sim = startSimulator(withFaults(c.faults));
        PtyLine line(sim->slaveDevice());
        QByteArray expected;
        for (const Exchange& e : c.exchanges) {
            ASSERT_TRUE(line.write(frame(e.body)));
            expected += e.expected;
        }
        EXPECT_EQ(line.read(expected.size()), expected);
        // Every request reached the line and is logged as received, the unheard ones too.
        ASSERT_TRUE(sim->waitForRequests(static_cast<int>(c.exchanges.size()), 10000));
        const QList<aksim::LoggedRequest> log = sim->requests();
        ASSERT_EQ(log.size(), c.exchanges.size());
        for (qsizetype i = 0; i < log.size(); ++i)
            EXPECT_EQ(log.at(i).bytes, frame(c.exchanges.at(i).body));
        if (c.check)
            c.check(*sim);
    }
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
