// Input that stands on the line when a request is written, against the instrument simulator on
// a pseudo-terminal: it is thrown away with the write and never taken for the request's reply,
// and throwing it away leaves the line open. The port may have found the device readable in the
// very turn of the event loop that writes, its read of those bytes still to come in that turn;
// emptied behind its back, the device would give that read nothing, which the port reports as a
// read error and the line as a lost line.
#include "aksim/instrument.h"
#include "platform/text.h"
#include "simulatedcontrol.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <optional>

using namespace sondex;

namespace {

// Only a run that has hung waits this long, in real time.
constexpr int kHungMs = 30000;

// The frame of the first request, AREG 12 (station 4, channel K0).
const QByteArray kFirstFrame = QByteArrayLiteral("\x02"
                                                 "4AREG K0 12\x03");

// The bytes the simulator writes for its instrument's answer to `frame` (STX, text, ETX,
// ending, tail).
QByteArray replyBytes(const aksim::Scenario& scenario, const QByteArray& frame) {
    aksim::Instrument instrument(scenario);
    const aksim::Reply reply = instrument.answer(aksim::parseRequest(frame));
    return '\x02' + reply.frameText() + '\x03' + scenario.replyEnding + reply.tail;
}

class StaleInput : public sondex::testing::SimulatedControl {
protected:
    void TearDown() override { stop(); }

    void startWatched() {
        startSimulator();
        // A second descriptor on the line's device, opened before the line takes it, only to
        // see how many bytes wait in it: it never reads.
        m_watch = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(m_watch, 0);
        line = sondex::testing::openLine(device);
        ASSERT_TRUE(line->PortOpen()) << line->PortStatus().toStdString();
        control.reset(VQSondex::create({}));
        control->CommControl(line.get());
    }

    void stop() {
        SimulatedControl::TearDown();
        if (m_watch >= 0)
            ::close(m_watch);
        m_watch = -1;
    }

    // The bytes that wait in the device, unread by the line.
    int waitingInDevice() const {
        // poll() first moves what is still in the terminal's buffers into the device's input
        // queue, whose count FIONREAD then gives.
        pollfd readable{m_watch, POLLIN, 0};
        ::poll(&readable, 1, 0);
        int waiting = 0;
        return ::ioctl(m_watch, FIONREAD, &waiting) == 0 ? waiting : -1;
    }

    // Holds the thread until `size` bytes wait in the device; false when they never came.
    bool holdUntilInDevice(qsizetype size) const {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kHungMs) {
            if (waitingInDevice() >= size)
                return true;
            QThread::msleep(1);
        }
        return false;
    }

    int m_watch = -1;
};

// The first request's reply comes in two writes: the reply, then, a moment later, bytes that
// would pass for the second request's reply with another value. The thread is held from the end
// of the first request until those bytes wait in the device, and the second request is started
// from the turn of the event loop that follows. In that turn the dispatcher delivers posted
// events, then the device's read notification, then due timers: started from a queued call, as
// a window starts its next request, the request is written while the device holds the bytes and
// the port's read of them is due next; started from a timer, it is written once the port has
// read them and before they are handed on.
TEST_F(StaleInput, WhatStoodOnTheLineAtTheWriteIsThrownAwayAndTheLineStaysOpen) {
    if (!QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib"))
        GTEST_SKIP() << "the order of a turn of the event loop is the one of the glib dispatcher";
    // A reply to the second request (register 38) that the instrument never gave.
    const QByteArray stale = talvex::platform::toAnsi(sondex::testing::reply("4AREG 0 38 99"));
    const struct {
        const char* name;
        bool queued;    // started from a queued call; otherwise from a timer
        int inDeviceAt; // bytes waiting in the device when the second request is written
    } cases[] = {
        {"in the device, the port's read of them due", true, int(stale.size())},
        {"read by the port, not yet handed on", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startWatched();
        if (HasFatalFailure())
            return;
        aksim::Fault trailing;
        trailing.textAfter = stale;
        // The reply alone is the first write; the bytes after it come far enough behind it that
        // the thread has ended the first request before they are there.
        trailing.chunkSize = static_cast<int>(replyBytes(sim->scenario(), kFirstFrame).size());
        trailing.chunkGapMs = 300;
        fault(1, trailing);

        bool held = false;
        int inDeviceAtWrite = -1;
        std::optional<QString> second;
        int lineEvents = 0;
        QObject::connect(line.get(), &talvex::platform::SerialLine::lineStateChanged, line.get(),
                         [&] { ++lineEvents; });
        const auto startSecond = [&] {
            QObject::connect(control.get(), &VQSondex::requestFinished, control.get(),
                             [&](int, const QString& word) { second = word; });
            inDeviceAtWrite = waitingInDevice();
            EXPECT_TRUE(control->start({akAREG, 38, {}}));
        };
        QObject::connect(
            control.get(), &VQSondex::requestFinished, control.get(),
            [&](int, const QString& word) {
                EXPECT_EQ(word, "OK");
                if (!c.queued)
                    QTimer::singleShot(1, control.get(), startSecond);
                held = holdUntilInDevice(stale.size());
                if (c.queued)
                    QMetaObject::invokeMethod(control.get(), startSecond, Qt::QueuedConnection);
            },
            Qt::SingleShotConnection);
        ASSERT_TRUE(control->start({akAREG, 12, {}}));
        ASSERT_TRUE(sondex::testing::runUntil([&] { return second.has_value(); }, kHungMs))
            << "the second request never ended";
        ASSERT_TRUE(held) << "the trailing bytes never reached the device";
        EXPECT_EQ(inDeviceAtWrite, c.inDeviceAt);

        EXPECT_EQ(*second, "OK");
        EXPECT_EQ(control->PRCValue().toString(), "1");
        EXPECT_TRUE(line->PortOpen());
        EXPECT_EQ(line->PortStatus(), "Open");
        EXPECT_EQ(lineEvents, 0);
        EXPECT_EQ(sim->requests().size(), 2);
        stop();
    }
}

} // namespace
