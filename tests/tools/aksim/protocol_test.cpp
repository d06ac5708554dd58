// The AK wire format as the simulator serves it, driven over the slave device.
#include "aksim/screenprovider.h"
#include "ptyline.h"
#include "testscenario.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace aksimtest;

namespace {

// One request and its reply: the request is only the body, because PtyLine::exchange adds STX and
// ETX, while the expected reply is compared byte for byte, framing and ending included.
struct Exchange {
    QByteArray request;  // between STX and ETX
    QByteArray expected; // the whole reply
};

// Each request reads as many bytes as its expected reply holds, waiting up to the default ten
// seconds, so a short reply fails as a mismatch rather than hanging.
void runExchanges(PtyLine& line, const QList<Exchange>& exchanges) {
    for (const Exchange& e : exchanges) {
        const QByteArray got = line.exchange(e.request, e.expected.size());
        EXPECT_EQ(got, e.expected) << "request: " << e.request.toStdString();
    }
    // After the last reply the line must stay silent for 50 ms, so an over-long reply or an answer
    // to a request that should get none fails here.
    EXPECT_EQ(line.readFor(50), QByteArray()) << "bytes beyond the last reply";
}

// The exchanges run in order and share the simulator's state, so each store step depends on the
// pointer the steps before it left.
TEST(AksimProtocol, RegistersStoresAndFixedTexts) {
    auto sim = startSimulator(scenarioFrom(BaseScenario));
    PtyLine line(sim->slaveDevice());
    ASSERT_TRUE(line.isOpen());
    // Store steps, traced: after B the pointer is 0; 2 gives 2; -1 gives 1, so a signed step is
    // relative; 99 stops at the record count 4 and -99 at 0; E gives 3, one before the count, so
    // the next ASTO 1 returns r4. Writing register 5 keeps the inner double blank and drops the
    // blank that ends the request. Selecting 7, which no store carries, leaves no current store,
    // so ASTO and SSTO B both answer 0.
    runExchanges(line, {
                           {"4AREG K0 1", reply("4AREG 0 1 1.100")},
                           {"4AREG K0 6", reply("4AREG 0 6")},
                           {"4EREG K0 5 x  y ", reply("4EREG 0 5")},
                           {"4AREG K0 5", reply("4AREG 0 5 x  y")},
                           {"4AREG K0 99", reply("4AREG 0 SE")},
                           {"4AREG K0 abc", reply("4AREG 0 SE")},
                           {"4EREG K0 99 1 ", reply("4EREG 0 SE")},
                           // Store 1 is current: its records in order, the pointer moving on.
                           {"4ASTO K0 3", reply("4ASTO 0 3", "r1\r\nr2\r\nr3\r\n")},
                           {"4ASTO K0 3", reply("4ASTO 0 1", "r4\r\n")},
                           {"4ASTO K0 3", reply("4ASTO 0 0")},
                           {"4SSTO K0 B", reply("4SSTO 0 0")},
                           {"4SSTO K0 2", reply("4SSTO 0 2")},
                           {"4SSTO K0 -1", reply("4SSTO 0 1")},
                           {"4SSTO K0 99", reply("4SSTO 0 4")},
                           {"4SSTO K0 -99", reply("4SSTO 0 0")},
                           {"4SSTO K0 E", reply("4SSTO 0 3")},
                           {"4ASTO K0 1", reply("4ASTO 0 1", "r4\r\n")},
                           {"4SSTO K0 Q", reply("4SSTO 0 SE")},
                           {"4ASTO K0 x", reply("4ASTO 0 SE")},
                           // Selecting store 2 keeps store 1's pointer where it was.
                           {"4EREG K0 38 2 ", reply("4EREG 0 38")},
                           {"4AREG K0 38", reply("4AREG 0 38 2")},
                           {"4ASTO K0 10", reply("4ASTO 0 2", "i1,1\r\ni2,2\r\n")},
                           {"4LDHD K0", reply("4LDHD 0 H0,H1")},
                           {"4EREG K0 38 1 ", reply("4EREG 0 38")},
                           {"4LDHD K0", reply("4LDHD 0 Date,Time,Volume")},
                           {"4ASTO K0 10", reply("4ASTO 0 0")},
                           {"4EREG K0 38 7 ", reply("4EREG 0 38")},
                           {"4ASTO K0 10", reply("4ASTO 0 0")},
                           {"4SSTO K0 B", reply("4SSTO 0 0")},
                           // Fixed texts and the other commands.
                           {"4AKID K0", reply("4AKID 0 T1 1.100")},
                           {"4LCFG K0", reply("4LCFG 0 1")},
                           {"4LDAT K0", reply("4LDAT 0 31 a,b,c,d")},
                           {"4LSAV K0", reply("4LSAV 0 1,2,3")},
                           {"4CRSR K0", reply("4CRSR 0 1 0 5 2")},
                           {"4LPRC K0", reply("4LPRC 0 5", "1,2,5,6,38\r\n")},
                           {"4SF07 K0 ", reply("4SF07 0")},
                           {"4SF123 K0 ", reply("4SF123 0")},
                           {"4XXXX K0", reply("4XXXX 0 SE")},
                           {"4AREG", reply("4AREG 0 SE")},
                           {"4AREG K01", reply("4AREG 0 SE")},
                       });
    // Store index 0 ended at 4 after r4 was read, and store index 1 at 2 after its two records;
    // the final select of 7 left no current store, reported as -1.
    EXPECT_EQ(sim->storePointer(0), 4);
    EXPECT_EQ(sim->storePointer(1), 2);
    EXPECT_EQ(sim->currentStore(), -1);
    EXPECT_EQ(sim->registerValue(5), QByteArray("x  y"));
}

// A wrong station, a wrong channel and a lowercase channel each get no reply within 150 ms, and
// the correct request that follows is still answered normally.
TEST(AksimProtocol, OtherStationsAndChannelsGetNoReply) {
    auto sim = startSimulator(scenarioFrom(BaseScenario));
    PtyLine line(sim->slaveDevice());
    for (const QByteArray& body :
         {QByteArray("5AREG K0 1"), QByteArray("4AREG K1 1"), QByteArray("4AREG k0 1")}) {
        ASSERT_TRUE(line.write(frame(body)));
        EXPECT_EQ(line.readFor(150), QByteArray()) << body.toStdString();
    }
    EXPECT_EQ(line.exchange("4AREG K0 2", reply("4AREG 0 2 4567").size()), reply("4AREG 0 2 4567"));
    // All four frames are logged, the three unanswered ones as well as the answered one.
    EXPECT_EQ(sim->requests().size(), 4);
}

TEST(AksimProtocol, FramingOfTheInput) {
    auto sim = startSimulator(scenarioFrom(BaseScenario));
    PtyLine line(sim->slaveDevice());
    // Text outside frames is ignored, an unfinished frame is dropped by the next STX, and a
    // request may arrive in pieces.
    ASSERT_TRUE(line.write("ATZ\r\nnoise\x02"
                           "4AR"));
    ASSERT_TRUE(line.write("\x02"
                           "4AREG K0"));
    // Without its ETX the frame is still incomplete, so nothing is answered yet.
    EXPECT_EQ(line.readFor(100), QByteArray());
    ASSERT_TRUE(line.write(" 2\x03"));
    EXPECT_EQ(line.read(reply("4AREG 0 2 4567").size()), reply("4AREG 0 2 4567"));
    // The log holds only the completed frame, starting at its last STX, while received() keeps
    // every byte as written, noise and the dropped fragment included.
    ASSERT_TRUE(sim->waitForRequests(1, 10000));
    const QList<aksim::LoggedRequest> log = sim->requests();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.at(0).number, 1);
    EXPECT_EQ(log.at(0).command, QStringLiteral("AREG"));
    EXPECT_EQ(log.at(0).bytes, frame("4AREG K0 2"));
    EXPECT_GE(log.at(0).seconds, 0.0);
    EXPECT_EQ(sim->received(), QByteArray("ATZ\r\nnoise\x02"
                                          "4AR\x02"
                                          "4AREG K0 2\x03"));
}

TEST(AksimProtocol, RequestLogAndWaiting) {
    auto sim = startSimulator(scenarioFrom(BaseScenario));
    PtyLine line(sim->slaveDevice());
    // With no request sent yet, waiting for one returns false after 50 ms.
    EXPECT_FALSE(sim->waitForRequests(1, 50));
    // The station-5 request gets no reply, but it is still logged and numbered like the others.
    const QList<QByteArray> bodies = {"4AKID K0", "4SF07 K0 ", "5AREG K0 1", "4KEYB K0 \x11"};
    for (const QByteArray& body : bodies)
        ASSERT_TRUE(line.write(frame(body)));
    ASSERT_TRUE(sim->waitForRequests(4, 10000));
    const QList<aksim::LoggedRequest> log = sim->requests();
    ASSERT_EQ(log.size(), 4);
    const QStringList commands = {"AKID", "SF07", "AREG", "KEYB"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(log.at(i).number, i + 1);
        EXPECT_EQ(log.at(i).command, commands.at(i));
        EXPECT_EQ(log.at(i).bytes, frame(bodies.at(i)));
        if (i > 0) {
            // Arrival times in the log never go backwards.
            EXPECT_GE(log.at(i).seconds, log.at(i - 1).seconds);
        }
    }
    // Exactly four requests came, so waiting for a fifth times out.
    EXPECT_FALSE(sim->waitForRequests(5, 50));
}

TEST(AksimProtocol, TextScreenAndKeys) {
    auto sim = startSimulator(scenarioFrom(BaseScenario));
    PtyLine line(sim->slaveDevice());
    // A row is its number followed by its text in quotes, padded to eight characters; the quote
    // inside row 1 is sent as it is.
    const QByteArray row0 = " 0 \"ABC     \"";
    const QByteArray row1 = " 1 \"def \"q\" \"";
    const QByteArray row2 = " 2 \"        \"";
    // SCUP lists only the rows changed since the last screen request, and SCRF always lists all of
    // them. KEYB \x11 makes row 2 show KEY 17. KEYB "12" is two keys, codes 49 and 50, and the row
    // shows the last one. Key 16 brings row 2 back to blanks.
    runExchanges(line, {
                           // Before any screen request every row counts as changed.
                           {"4SCUP K0", reply("4SCUP 0" + row0 + row1 + row2)},
                           {"4SCUP K0", reply("4SCUP 0")},
                           {"4SCRF K0", reply("4SCRF 0" + row0 + row1 + row2)},
                           {"4KEYB K0 \x11", reply("4KEYB 0")},
                           {"4SCUP K0", reply("4SCUP 0 2 \"KEY 17  \"")},
                           {"4KEYB K0 12", reply("4KEYB 0")},
                           {"4SCRF K0", reply("4SCRF 0" + row0 + row1 + " 2 \"KEY 50  \"")},
                           {"4KEYB K0 \x10", reply("4KEYB 0")},
                           {"4SCUP K0", reply("4SCUP 0" + row2)},
                       });
}

TEST(AksimProtocol, ReplyEnding) {
    struct Case {
        const char* ending;
        QByteArray afterEtx;
    };
    // The third ending is built with an explicit length of 3, since a NUL byte would end a plain C
    // string.
    for (const Case& c : {Case{"[10]", "\n"}, Case{"[]", ""}, Case{"[13, 10, 0]", QByteArray("\r\n\0", 3)}}) {
        aksim::Scenario s = scenarioFrom(QByteArray(R"({"baud": 0, "replyEnding": )") + c.ending +
                                         R"(, "registers": {"1": "7"}, "stores": [{"records": ["a"]}]})");
        auto sim = startSimulator(s);
        PtyLine line(sim->slaveDevice());
        // The configured ending follows the ETX and nothing else, so each case expects the frame
        // followed by exactly those bytes.
        runExchanges(line, {
                               {"4AREG K0 1", "\x02"
                                              "4AREG 0 1 7\x03" +
                                                  c.afterEtx},
                               // Records keep their own CR LF whatever the reply ending.
                               {"4ASTO K0 5", "\x02"
                                              "4ASTO 0 1\x03" +
                                                  c.afterEtx + "a\r\n"},
                           });
    }
}

// A provider for a screen type of the test's own, registered as an add-on would be.
class RecordingScreen : public aksim::ScreenProvider {
public:
    // The name comes from the "name" value of the scenario's screen object, as Latin-1 bytes.
    explicit RecordingScreen(const QJsonObject& settings)
        : m_name(settings.value("name").toString().toLatin1()) {}
    // The full screen shows the name and then every key code received so far. Its second part
    // comes after the frame and ending, in the same place where ASTO records go.
    aksim::ScreenReply fullScreen() override { return {m_name + " FULL" + m_keys, "\xff\xf5\x55"}; }
    aksim::ScreenReply update() override { return {m_name + " UP", {}}; }
    // Key codes are appended for as long as the provider lives, with one blank before each.
    void key(int code) override { m_keys += ' ' + QByteArray::number(code); }

private:
    QByteArray m_name;
    QByteArray m_keys;
};

// As a namespace-scope object it is constructed before any test runs, so the type "recording" can
// already be named when a scenario is started.
const aksim::ScreenProviderRegistration recordingRegistration("recording", [](const QJsonObject& settings) {
    return std::make_unique<RecordingScreen>(settings);
});

TEST(AksimProtocol, ScreenProvidersByType) {
    auto sim = startSimulator(scenarioFrom(R"({"baud": 0, "screen": {"type": "recording", "name": "R"}})"));
    PtyLine line(sim->slaveDevice());
    // The two keys A and B arrive as codes 65 and 66 and then appear on the full screen.
    runExchanges(line, {
                           {"4KEYB K0 AB", reply("4KEYB 0")},
                           {"4SCRF K0", reply("4SCRF 0 R FULL 65 66", "\xff\xf5\x55")},
                           {"4SCUP K0", reply("4SCUP 0 R UP")},
                       });

    // With an unknown screen type, SCRF answers SE, but KEYB is still acknowledged.
    auto none = startSimulator(scenarioFrom(R"({"baud": 0, "screen": {"type": "no such screen"}})"));
    PtyLine noneLine(none->slaveDevice());
    runExchanges(noneLine, {
                               {"4SCRF K0", reply("4SCRF 0 SE")},
                               {"4KEYB K0 A", reply("4KEYB 0")},
                           });
}

} // namespace
