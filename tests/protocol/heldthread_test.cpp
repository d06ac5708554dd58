// The window thread held up while a reply arrives (a modal wait elsewhere, a slow disk),
// against the instrument simulator on a pseudo-terminal: however long the hold, a reply that
// is on the line when a wait is judged ends the request, for every kind of wait. A reply that
// does not come still ends "Time Out".
#include "aksim/instrument.h"
#include "protocol/propertybag.h"
#include "simulatedcontrol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>

using namespace sondex;
using sondex::testing::FakeTime;

namespace {

// Only a run that has hung waits this long, in real time.
constexpr int kHungMs = 30000;

// The instrument of the other protocol tests with a text screen, so that the full screen
// shows something.
aksim::Scenario instrumentWithScreen() {
    aksim::Scenario scenario = sondex::testing::instrument();
    scenario.screen = QJsonDocument::fromJson(R"({"type": "text", "rows": 8, "cols": 40,
        "lines": ["Mass concentration", "21.5 mg/m3"]})")
                          .object();
    return scenario;
}

// The bytes the simulator writes for the first request of a fresh run: its instrument's
// answer, framed as it frames a reply (STX, text, ETX, ending, tail); faults that only delay
// or withhold a reply change none of them.
qsizetype replySize(const aksim::Scenario& scenario, const QByteArray& frame) {
    aksim::Instrument instrument(scenario);
    const aksim::Reply reply = instrument.answer(aksim::parseRequest(frame));
    return reply.silent ? 0 : 2 + reply.frameText().size() + scenario.replyEnding.size() + reply.tail.size();
}

// One request held up. `answered`: the simulator answers it; otherwise it stays silent.
struct HeldCase {
    const char* name;
    Request request;
    bool answered;
    QString word; // empty: the full screen's byte count
    std::function<void(VQSondex&)> results;
};

void registerValue(VQSondex& control) {
    EXPECT_EQ(control.PRC().toInt(), 12);
    EXPECT_EQ(control.PRCValue().toString(), "21.5");
}

void twoRecords(VQSondex& control) {
    EXPECT_EQ(control.RecordCount(), 2);
    EXPECT_EQ(control.Records().toString(), "r0,1.5,2.5\r\nr1,1.5,2.5\r\n");
}

void screenShown(VQSondex& control) {
    const QStringList rows = control.TextScreen(vqStringArray).toStringList();
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[0].trimmed(), "Mass concentration");
    EXPECT_EQ(rows[1].trimmed(), "21.5 mg/m3");
}

void registerList(VQSondex& control) {
    EXPECT_EQ(control.PRCList().toString(), "12,38\r\n");
}

void nothing(VQSondex&) {}

class HeldThread : public sondex::testing::SimulatedControl {
protected:
    void TearDown() override {
        closeWatch();
        SimulatedControl::TearDown();
    }

    // A fresh simulator, line and control whose TimeOut is `timeOut` (as a host's stored
    // properties give it, below the range the property takes when set).
    void startWith(const aksim::Scenario& scenario, int timeOut) {
        control.reset();
        line.reset();
        sim.reset();
        closeWatch();
        m_scenario = scenario;
        startSimulator(scenario);
        // A second descriptor on the line's device, opened before the line takes the device,
        // only to see how many bytes wait in it: it never reads.
        m_watch = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(m_watch, 0);
        line = sondex::testing::openLine(device);
        ASSERT_TRUE(line->PortOpen()) << line->PortStatus().toStdString();
        control.reset(VQSondex::create(PropertyBag{{QStringLiteral("g_Timeout"), timeOut}}));
        control->CommControl(line.get());
    }

    // Holds the thread until the simulator has taken the first request and the whole of its
    // reply, if it answers, waits in the line's device; false when that never happened.
    bool holdUntilReplyOnLine(bool answered) {
        if (!sim->waitForRequests(1, kHungMs))
            return false;
        if (!answered)
            return true;
        const qsizetype size = replySize(m_scenario, sim->requests().first().bytes);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kHungMs) {
            // poll() first moves what is still in the terminal's buffers into the device's
            // input queue, whose count FIONREAD then gives.
            pollfd readable{m_watch, POLLIN, 0};
            ::poll(&readable, 1, 0);
            int waiting = 0;
            if (::ioctl(m_watch, FIONREAD, &waiting) == 0 && waiting >= size)
                return true;
            QThread::msleep(2);
        }
        return false;
    }

    // Starts the request and runs `pass` until it has ended; its reply word.
    std::optional<QString> run(const Request& request, const std::function<void()>& pass) {
        std::optional<QString> word;
        const QMetaObject::Connection finished =
            QObject::connect(control.get(), &VQSondex::requestFinished, control.get(),
                             [&word](int, const QString& w) { word = w; });
        EXPECT_TRUE(control->start(request));
        QElapsedTimer waited;
        waited.start();
        while (!word && waited.elapsed() < kHungMs)
            pass();
        QObject::disconnect(finished);
        return word;
    }

    // What every case checks once its request has ended.
    void expectEnded(const HeldCase& c, const std::optional<QString>& word) {
        ASSERT_TRUE(word) << "the request never ended";
        if (c.word.isEmpty()) {
            const qsizetype size = replySize(m_scenario, sim->requests().first().bytes);
            EXPECT_EQ(*word, u' ' + QString::number(size));
        } else {
            EXPECT_EQ(*word, c.word);
        }
        c.results(*control);
        // Nothing was asked again on the line.
        EXPECT_EQ(sim->requests().size(), 1);
        EXPECT_EQ(line->RThreshold(), 1);
    }

    // The next request is answered as usual (after a time-out, once the line is quiet).
    void expectNextAnswered() {
        EXPECT_EQ(control->AREG(38), "OK");
        EXPECT_EQ(control->PRCValue().toString(), "1");
        EXPECT_EQ(sim->requests().size(), 2);
    }

private:
    void closeWatch() {
        if (m_watch >= 0)
            ::close(m_watch);
        m_watch = -1;
    }

    aksim::Scenario m_scenario;
    int m_watch = -1;
};

// On the program's own clock: a blocking event posted right after the request went out holds
// the thread until the reply is on the line and the whole wait has passed (ten TimeOuts of
// 200 ms; the full screen's sixteen quiet polls), as a modal wait elsewhere would.
TEST_F(HeldThread, AHoldRightAfterTheRequestLongerThanTheWholeWaitEndsWithTheReply) {
    constexpr int kTimeOut = 200;
    struct RealCase {
        HeldCase c;
        int waitMs; // the whole wait: the hold lasts longer
    };
    const RealCase cases[] = {
        {{"AREG", {akAREG, 12, {}}, true, "OK", registerValue}, 10 * kTimeOut},
        {{"ASTO", {akASTO, 2, vqStart}, true, "OK", twoRecords}, 10 * kTimeOut},
        {{"SCRF", {akSCRF, {}, {}}, true, {}, screenShown}, 16 * 100},
        {{"no reply", {akAREG, 12, {}}, false, "Time Out", nothing}, 10 * kTimeOut},
    };
    for (const RealCase& rc : cases) {
        const HeldCase& c = rc.c;
        SCOPED_TRACE(c.name);
        startWith(instrumentWithScreen(), kTimeOut);
        if (!c.answered) {
            aksim::Fault silent;
            silent.noReply = true;
            fault(1, silent);
        }
        bool held = false;
        const int holdMs = rc.waitMs + 500;
        QObject::connect(
            control.get(), &VQSondex::requestStarted, control.get(),
            [&] {
                QElapsedTimer sinceWrite;
                sinceWrite.start();
                QMetaObject::invokeMethod(
                    control.get(),
                    [&, sinceWrite] {
                        held = holdUntilReplyOnLine(c.answered);
                        if (const qint64 left = holdMs - sinceWrite.elapsed(); left > 0)
                            QThread::msleep(static_cast<unsigned long>(left));
                    },
                    Qt::QueuedConnection);
            },
            Qt::SingleShotConnection);
        const std::optional<QString> word =
            run(c.request, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
        EXPECT_TRUE(held) << "the simulator did not answer in time";
        expectEnded(c, word);
        // The request ended after the hold, which outlasted its whole wait.
        EXPECT_GE(control->ResponseTime(), holdMs);
        expectNextAnswered();
    }
}

// On a fake clock, the hold placed just before the judgement that would end each wait: the
// silence of the standard wait, the sixteenth quiet poll of the full screen, the poll that
// ends the register list's twenty seconds. The simulator answers late in real time, so that
// the reply arrives during the hold, which then moves the clock ten TimeOuts on: the
// judgements fall due before the thread has looked at the line.
TEST_F(HeldThread, AHoldJustBeforeTheWaitIsJudgedEndsWithTheReply) {
    constexpr int kTimeOut = 1000;
    // The simulator's reply comes this late in real time; the fake clock gets to the hold in
    // a small part of it (the register list's 200 polls take a few tens of milliseconds).
    constexpr int kLateMs = 1000;
    struct FakeCase {
        HeldCase c;
        int holdAtMs; // on the fake clock, from the request
    };
    const FakeCase cases[] = {
        {{"AREG", {akAREG, 12, {}}, true, "OK", registerValue}, kTimeOut},
        {{"ASTO", {akASTO, 2, vqStart}, true, "OK", twoRecords}, kTimeOut},
        {{"SCRF", {akSCRF, {}, {}}, true, {}, screenShown}, 16 * 100},
        {{"LPRC", {akLPRC, {}, {}}, true, "OK", registerList}, 20000 + 100},
        {{"no reply", {akAREG, 12, {}}, false, "Time Out", nothing}, kTimeOut},
    };
    for (const FakeCase& fc : cases) {
        const HeldCase& c = fc.c;
        SCOPED_TRACE(c.name);
        const auto time = std::make_unique<FakeTime>();
        startWith(instrumentWithScreen(), kTimeOut);
        aksim::Fault late;
        late.noReply = !c.answered;
        late.delayMs = kLateMs;
        fault(1, late);
        bool held = false;
        time->waiter.at(time->waiter.nowMs() + fc.holdAtMs, [&] {
            held = holdUntilReplyOnLine(c.answered);
            time->clock.advanceMs(10 * kTimeOut);
        });
        const std::optional<QString> word = run(c.request, [&] { time->waiter.waitEvents(10); });
        EXPECT_TRUE(held) << "the simulator did not answer in time";
        expectEnded(c, word);
        EXPECT_GE(control->ResponseTime(), fc.holdAtMs + 10 * kTimeOut);
        // The fake clock goes before the control does.
        control.reset();
        line.reset();
        sim.reset();
    }
}

} // namespace
