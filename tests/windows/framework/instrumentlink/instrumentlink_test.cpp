// The program's link on a control without a line: nothing is sent, and a request ends when
// its wait is over on the fake clock. The link must hand each request's end to that request's
// `done` only, and a dropped request must leave nothing behind that a later end could reach.
#include "windows/framework/instrumentlink.h"

#include "platform/clock.h"
#include "protocol/vqsondex.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <utility>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

using namespace talvex;
using namespace talvex::windows;

namespace {

struct Rig {
    Rig() {
        QObject::connect(control.get(), &sondex::VQSondex::requestFinished, &witness,
                         [this](int, const QString& word) { raised << word; });
    }
    // Moves the clock on by `ms` in small steps, running what falls due at each.
    void pass(int ms) {
        for (int at = 0; at <= ms; at += 100) {
            clock.advanceMs(at == 0 ? 0 : 100);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
    }
    InstrumentLink::Done record(const QString& name) {
        return [this, name](const QString& word) { ended << name + u' ' + word; };
    }
    // A request of another caller of the control, past the link.
    bool startOnControl() {
        const sondex::Request read{sondex::akAKID, {}, {}};
        return control->start(read);
    }

    platform::FakeClock clock;
    platform::ClockSeam::Override useClock{clock};
    std::unique_ptr<sondex::VQSondex> control{sondex::VQSondex::create({})};
    SondexLink link{*control};
    QObject witness;
    QStringList ended;  // what reached the link's `done`s
    QStringList raised; // what the control raised
    const sondex::Request areg{sondex::akAREG, 12, {}};
};

TEST(SondexLink, ARefusedRequestEndsWithErrorUnlessDroppedAndLeavesTheControlsRequestAlone) {
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "kept");
        Rig rig;
        ASSERT_TRUE(rig.startOnControl());
        rig.link.start(rig.areg, rig.record("refused"));
        if (dropped)
            rig.link.abandon();
        rig.pass(0);
        const QStringList refusal = dropped ? QStringList() : QStringList{"refused Error"};
        EXPECT_EQ(rig.ended, refusal);

        // The request that held the control was not the link's to drop: it ends as it would.
        rig.pass(rig.control->TimeOut());
        EXPECT_EQ(rig.raised, QStringList{"Time Out"});
        EXPECT_EQ(rig.ended, refusal);
    }
}

TEST(SondexLink, ARequestDroppedWhileItsFrameGoesOutLeavesNoCallbackForALaterEnd) {
    Rig rig;
    // The line lost during the write: the window's queue drops its request there and then.
    bool dropOnWrite = true;
    QObject::connect(rig.control.get(), &sondex::VQSondex::requestStarted, &rig.witness, [&](int) {
        if (std::exchange(dropOnWrite, false))
            rig.link.abandon();
    });
    rig.link.start(rig.areg, rig.record("dropped"));
    EXPECT_FALSE(rig.control->requestPending());

    // Another caller's request ends: nothing of the dropped one hears of it. (It goes out once
    // the line has been quiet: the dropped frame may still be answered.)
    ASSERT_TRUE(rig.startOnControl());
    rig.pass(2 * rig.control->TimeOut());
    EXPECT_EQ(rig.raised, QStringList{"Time Out"});
    EXPECT_EQ(rig.ended, QStringList());

    // The link's next request ends with its own word (once the line has been quiet).
    rig.link.start(rig.areg, rig.record("next"));
    rig.pass(2 * rig.control->TimeOut());
    EXPECT_EQ(rig.ended, QStringList{"next Time Out"});
}

} // namespace
