// What an unattended night meets on the line, in a window of every family and in the 3350 and
// 6650: stored-record reads lost, answered late, answered for another station, and the line
// itself lost, on a serial line and on a modem. The window talks over its own line to the
// simulator in real time, with the control's usual time-out, so that a loaded machine does
// not make an answered request look lost. Whatever happens, every record is in the grid, the
// saved file and the count exactly once, and no row is anything but a record; or the records
// that arrived are there once each and the report block and the message list name the failure.
#include "onthewire.h"

#include <gtest/gtest.h>

using namespace talvex;
using namespace talvex::windows;
using namespace talvex::testing;

namespace {

class LostReadsOnTheWire : public DownloadOnTheWire, public ::testing::WithParamInterface<ModelCase> {
protected:
    // The window of `model` on its own line to the simulator, whose store of the window's
    // first kind holds `stored`; a modem line when `modem` is set.
    void open(const QString& model, bool modem = false) {
        DownloadOnTheWire::open(model, stored, Line::onModem(modem));
    }

    // Every record once in grid, file and count, reported as completed; or, with `complete`
    // false, the records before the failure once each and the failure named.
    void expectOutcome(bool complete) { DownloadOnTheWire::expectOutcome(stored, complete); }

    // Whether the pointer was set back after the first read: the batch was read again.
    bool steppedBack() const {
        bool read = false;
        for (const aksim::LoggedRequest& request : sim->requests()) {
            if (read && request.command == QLatin1String("SSTO"))
                return true;
            read |= request.command == QLatin1String("ASTO");
        }
        return false;
    }

    const QList<QByteArray> stored = aksim::generateRecords({25, "{date},{time},{i},{seq:3}"});
};

// Each fault once per model, a window of its own each time.
TEST_P(LostReadsOnTheWire, EveryRecordOnceOrTheFailureNamed) {
    const QString model = QString::fromLatin1(GetParam().model);
    aksim::Fault unanswered;
    unanswered.noReply = true;
    aksim::Fault otherStation;
    otherStation.station = 5;
    aksim::Fault garbled;
    garbled.missingFields = 1;
    aksim::Fault late;
    late.delayMs = kLateMs;
    aksim::Fault foreignFirst; // another station's reply, then the awaited one, in one write
    foreignFirst.garbageBefore = QByteArray("\x02") + "5ASTO 0 0" + "\x03\r\n";
    struct Case {
        const char* what;
        int read;
        aksim::Fault fault;
        int times;
        bool complete;
    };
    const QList<Case> cases = {
        {"first read unanswered", 1, unanswered, 1, true},
        {"first read for another station", 1, otherStation, 1, true},
        {"first read garbled", 1, garbled, 1, true},
        {"a read mid-store unanswered", 2, unanswered, 1, true},
        {"a read and its second try unanswered", 2, unanswered, 2, false},
        {"a reply later than the time-out", 2, late, 1, true},
        {"two replies in a row later than the time-out", 2, late, 2, false},
        {"another station's reply before the awaited one", 2, foreignFirst, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(model);
        if (HasFatalFailure())
            return;
        faultOnRead(c.read, c.fault, c.times);
        downloadAndSave();
        expectOutcome(c.complete);
        // The awaited reply behind a foreign one is taken: nothing is read again.
        if (c.fault.garbageBefore.size() > 0) {
            EXPECT_FALSE(steppedBack());
        }
        startOver();
    }
}

// The line drops while a read waits. A serial line without a line watch, and a 3310 or 3315
// modem whose watch has used up its re-dials, end the kind as timed out with what arrived;
// a modem the 3310's watch dials again within its limit reads the lost batch again.
TEST_P(LostReadsOnTheWire, ALineDroppedMidDownload) {
    const QString model = QString::fromLatin1(GetParam().model);
    const bool watched = windowProfile(model)->download.reconnectLimit > 0;
    struct Case {
        const char* what;
        bool modem;
        int reconnectsBefore; // the watch's count of re-opens before the drop
        bool complete;
    };
    QList<Case> cases = {{"serial line", false, 0, false}};
    if (watched)
        cases = {{"modem dialled again", true, 0, true}, {"modem at the limit", true, 2, false}};
    aksim::Fault drop;
    drop.dropLine = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(model, c.modem);
        if (HasFatalFailure())
            return;
        window->state().ReconnectCount = c.reconnectsBefore;
        faultOnRead(2, drop);
        downloadAndSave();
        expectOutcome(c.complete);
        EXPECT_EQ(steppedBack(), c.complete);
        startOver();
    }
}

INSTANTIATE_TEST_SUITE_P(Families, LostReadsOnTheWire,
                         ::testing::Values(ModelCase{"3310"}, ModelCase{"3350"}, ModelCase{"5120FRM"},
                                           ModelCase{"5110"}, ModelCase{"5125"}, ModelCase{"6630"},
                                           ModelCase{"6610"}, ModelCase{"6650"}),
                         modelCaseName);

} // namespace
