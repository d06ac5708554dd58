// The 5125 window against the instrument simulator on a pseudo-terminal: a filter-list
// read and send, checked from the simulator's request log and its registers.
#include "windows/framework/display/displayfixture.h"

#include "aksim/aksim.h"
#include "platform/dialogs.h"
#include "platform/grid/recordgrid.h"
#include "protocol/vqsondex.h"
#include "support/testenv.h"
#include "windows/framework/modelhooks.h"
#include "windows/framework/simrequests.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::areg;
using talvex::testing::putPrcFiles;

namespace {

class FilterListOnTheWire : public ::testing::Test {
protected:
    void SetUp() override {
        setMainWindowLink(&main);
        putPrcFiles("VQ51251.110", {"VQ51251.110"});
        const QString error = wire.start("5125");
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        window.reset(createInstrumentWindow("5125"));
        ASSERT_NE(window, nullptr);
        window->setInstrumentLink(std::make_unique<SondexLink>(*wire.control));
        main.current = std::make_shared<talvex::testing::TestItem>("K1", "Roof", "5125");
        EXPECT_TRUE(talvex::testing::displayWindow(*window));
        ASSERT_FALSE(window->DisplayFailed);
    }
    void TearDown() override {
        window.reset();
        wire.stop();
        setMainWindowLink(nullptr);
    }
    // What the simulator received from request `from` on.
    QStringList receivedFrom(qsizetype from) const {
        return talvex::testing::receivedRequests(*wire.sim).mid(from);
    }
    qsizetype receivedCount() const { return wire.sim->requests().size(); }
    platform::RecordGrid& grid() { return *window->controls().gFilter; }
    // An action runs as a job of the window's queue: it has ended once the queue is idle.
    void action(int code) {
        window->hooks().filterListAction(*window, code);
        EXPECT_TRUE(talvex::testing::waitForRequests(*window));
    }

    talvex::testing::TestMainWindow main;
    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxSeam::Override useBoxes{boxes};
    platform::ScriptedDialogs dialogs;
    platform::DialogSeam::Override useDialogs{dialogs};
    talvex::testing::ControlOnSimulator wire;
    std::unique_ptr<InstrumentWindow> window;
};

TEST_F(FilterListOnTheWire, ReadThenSendAnEditedRowAndAnSTXNeverReachesTheLine) {
    // Display asked the filter exchange setting after the serial.
    EXPECT_EQ(receivedFrom(0), (QStringList{"AREG 1", "AREG 2", "AREG 128"}));
    EXPECT_EQ(window->Caption(), "Roof Model 5125  Version 1.110  Instrument Serial 25077");

    qsizetype mark = receivedCount();
    action(0);
    EXPECT_EQ(receivedFrom(mark), areg(187, 202) + areg(219, 234) + areg(251, 266) + areg(283, 298));
    EXPECT_EQ(grid().TextMatrix(3, 2), QString::fromLatin1(wire.sim->registerValue(221)).trimmed());
    EXPECT_TRUE(window->messageList().value(0).startsWith("Filter list retrieved "));

    grid().setTextMatrix(3, 2, "0000012");
    grid().setTextMatrix(3, 4, "Yes");
    mark = receivedCount();
    action(1);
    EXPECT_EQ(receivedFrom(mark).size(), 64);
    EXPECT_EQ(wire.sim->registerValue(221), "0000012");
    EXPECT_EQ(wire.sim->registerValue(285), "1");
    EXPECT_TRUE(window->messageList().value(0).startsWith("Filter list sent "));

    // A loaded file with an STX in a Filt ID: the send stops before that register.
    QTemporaryDir dir;
    const QString path = dir.filePath("forged.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Filter List\r\nA,0000001,000000,No,\r\nA,00\x02"
               "0001,000000,No,\r\n");
    file.close();
    dialogs.openAnswers = {path};
    action(3);
    mark = receivedCount();
    action(1);
    const QStringList sent = receivedFrom(mark);
    EXPECT_EQ(sent.size(), 16 + 1);
    EXPECT_EQ(sent.last(), "EREG 219 0000001");
    for (qsizetype i = mark; i < receivedCount(); ++i)
        EXPECT_EQ(wire.sim->requests().at(i).bytes.count('\x02'), 1);
    EXPECT_TRUE(window->messageList().value(0).startsWith("Error send filter list "));
}

// The window closed while the instrument is silent on a write of the send: the send ends
// there, and the next request on that line (a probe of the test's own) is the first thing the
// instrument hears after the unanswered write. The window goes away afterwards.
TEST_F(FilterListOnTheWire, ACloseDuringASendEndsItAtItsNextRequest) {
    aksim::Fault silent;
    silent.command = "EREG";
    silent.argument = "225";
    silent.noReply = true;
    silent.times = 1;
    wire.sim->addFault(0, silent);
    const qsizetype mark = receivedCount();
    window->hooks().filterListAction(*window, 1);
    // 16 types, then the Filt IDs of positions 1 to 7.
    ASSERT_TRUE(talvex::testing::waitUntil([&] { return receivedCount() - mark == 16 + 7; }, 30000));
    EXPECT_EQ(receivedFrom(mark).last(), "EREG 225 0000000");
    const QStringList messages = window->messageList();
    QPointer<InstrumentWindow> alive(window.release());
    EXPECT_TRUE(alive->close());
    EXPECT_FALSE(alive->requests().busy());
    EXPECT_EQ(alive->messageList(), messages);
    EXPECT_TRUE(talvex::testing::waitUntil([&] { return alive.isNull(); }, 30000));

    const sondex::Request probe{sondex::akAREG, 1, {}};
    ASSERT_TRUE(wire.control->start(probe));
    ASSERT_TRUE(talvex::testing::waitUntil([&] { return receivedCount() - mark >= 16 + 7 + 1; }, 30000));
    EXPECT_EQ(receivedFrom(mark + 16 + 7), QStringList{"AREG 1"});
}

} // namespace
