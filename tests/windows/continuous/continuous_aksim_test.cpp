// The 6610 and 6650 windows' Display against the simulator on a pseudo-terminal: what
// crosses the wire, and the caption and statuses it leaves, with the simulator's
// configuration and identification varied.
#include "windows/framework/display/displayfixture.h"

#include "aksim/aksim.h"
#include "app/programstate.h"
#include "platform/grid/checklist.h"
#include "protocol/protocoltest.h"
#include "protocol/vqsondex.h"
#include "windows/framework/simrequests.h"

#include <QStatusBar>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::putPrcFiles;

namespace {

// start() brings up the simulator for a model, creates that model's window and links it to the
// simulator's control; received() reads back what the simulator was sent.
class ContinuousOnTheWire : public ::testing::Test {
protected:
    // A window of `model` on its simulator, whose identification texts `change` may alter.
    void start(const QString& model, const std::function<void(aksim::Scenario&)>& change = {}) {
        // Tearing down first lets one test call start() again with a new scenario; the old window
        // goes before the wire it talks through.
        stop();
        const QString error = wire.start(model, change);
        // An empty error means the simulator came up; otherwise the text is printed with the
        // failure.
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        window.reset(createInstrumentWindow(model));
        ASSERT_NE(window, nullptr);
        window->setInstrumentLink(std::make_unique<SondexLink>(*control));
        // The main window's current item is named "Roof", which is why every caption below begins
        // with "Roof".
        main.current = std::make_shared<talvex::testing::TestItem>("K1", "Roof", model);
        // Statuses and boxes are cleared so that each start()'s checks see only that run.
        main.statuses.clear();
        boxes.clear();
    }
    void stop() {
        window.reset();
        wire.stop();
    }
    void SetUp() override {
        // The main-window link is set before any window exists and, in TearDown, removed only
        // after stop().
        setMainWindowLink(&main);
        app::InitPlotColors();
    }
    void TearDown() override {
        stop();
        setMainWindowLink(nullptr);
    }
    QStringList received() const { return talvex::testing::receivedRequests(*sim); }
    QString windowStatus() const { return window->controls().StatusBar1->currentMessage(); }

    talvex::testing::TestMainWindow main;
    platform::ScriptedMessageBoxes boxes;
    // Members are built in declaration order, so the scripted boxes exist before the override
    // sends every message box to them.
    platform::MessageBoxSeam::Override useBoxes{boxes};
    talvex::testing::ControlOnSimulator wire;
    // References to the wire's own members, so they follow the simulator and control each start()
    // makes.
    std::unique_ptr<aksim::Simulator>& sim = wire.sim;
    std::unique_ptr<sondex::VQSondex>& control = wire.control;
    std::unique_ptr<InstrumentWindow> window;
};

// Sets one named identification text of the scenario, e.g. "lcfg" or "akid", to the reply the
// simulator gives.
void setText(aksim::Scenario& scenario, const char* name, const QByteArray& text) {
    scenario.texts[QString::fromLatin1(name)] = text;
}

TEST_F(ContinuousOnTheWire, The6610Display) {
    putPrcFiles("VQ66101.100", {"VQ66101.100"});
    start("6610");
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    // Identification, then configuration, then register 2 for the serial number that ends the
    // caption.
    EXPECT_EQ(received(), (QStringList{"AKID", "LCFG", "AREG 2"}));
    EXPECT_FALSE(window->DisplayFailed);
    EXPECT_EQ(window->Caption(), "Roof 6610  Version 1.100  Instrument Serial 66102");
    EXPECT_EQ(windowStatus(), "VQ66101.100");
    EXPECT_EQ(main.statuses.mid(main.statuses.size() - 2),
              (QStringList{"Creating User Interface", "Connected"}));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Configuration "1" on the 6610 changes only the status to "VQ6610?1.100"; the caption stays
    // the same.
    start("6610", [](aksim::Scenario& s) { setText(s, "lcfg", "1"); });
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    EXPECT_EQ(windowStatus(), "VQ6610?1.100");
    EXPECT_EQ(window->Caption(), "Roof 6610  Version 1.100  Instrument Serial 66102");

    // "-1.100" reads 1.1: the only file is used with the mismatch report.
    start("6610", [](aksim::Scenario& s) { setText(s, "akid", "6610 -1.100"); });
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    // The stored PRC name is the prefix with the version read, "1.1", not the file's "1.100".
    EXPECT_EQ(window->state().OwnPrcName, "VQ66101.1");
    EXPECT_EQ(windowStatus(), "VQ66101.100");
    EXPECT_EQ(boxes.lastText(), "PRC file does not match current instrument!");

    // Without a PRC file nothing is asked.
    putPrcFiles("VQ66101.100", {});
    start("6610");
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    // With no file the window sends nothing and fails, telling the user there is no valid PRC.
    EXPECT_TRUE(received().isEmpty());
    EXPECT_TRUE(window->DisplayFailed);
    EXPECT_EQ(boxes.lastText(), "No Valid PRC Found!!");
}

TEST_F(ContinuousOnTheWire, The6650Display) {
    putPrcFiles("VQ6650N1.200", {"VQ6650N1.200"});
    start("6650");
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    EXPECT_EQ(received(), (QStringList{"AKID", "LCFG", "AREG 2"}));
    EXPECT_FALSE(window->DisplayFailed);
    EXPECT_EQ(window->Caption(), "Roof VQ6650N  Version 1.200  Instrument Serial 66507");
    EXPECT_EQ(windowStatus(), "VQ6650N1.200");
    EXPECT_EQ(main.statuses.mid(main.statuses.size() - 2),
              (QStringList{"Creating User Interface", "Connected"}));
    EXPECT_TRUE(window->isVisible());

    // LCFG 1 asks for the S files: with only N files there is none.
    start("6650", [](aksim::Scenario& s) { setText(s, "lcfg", "1"); });
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    // The failed file search stops Display before the serial read, so "AREG 2" is never sent.
    EXPECT_EQ(received(), (QStringList{"AKID", "LCFG"}));
    EXPECT_TRUE(window->DisplayFailed);
    EXPECT_EQ(boxes.lastText(), "No Valid PRC Found!!");

    // The S window reads its registers from the S file, also when no N file is there.
    QFile::copy(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc/VQ6650S1.200"),
                platform::programFile("VQ6650S1.200"));
    // Only the S file is left, to show the S window needs no N file.
    QFile::remove(platform::programFile("VQ6650N1.200"));
    start("6650", [](aksim::Scenario& s) { setText(s, "lcfg", "1"); });
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    EXPECT_FALSE(window->DisplayFailed);
    // More than one register listed shows the S file was read.
    EXPECT_GT(window->List1()->ListCount(), 1);
    EXPECT_EQ(window->Caption(), "Roof VQ6650S  Version 1.200  Instrument Serial 66507");
    EXPECT_EQ(windowStatus(), "VQ6650S1.200");

    // A silent instrument: F2, and no LCFG.
    start("6650");
    aksim::Fault silent;
    silent.noReply = true;
    // A no-reply fault added at 0 leaves AKID unanswered, so AKID is the only request the
    // simulator gets.
    sim->addFault(0, silent);
    EXPECT_TRUE(talvex::testing::displayWindow(*window));
    EXPECT_EQ(received(), QStringList{"AKID"});
    EXPECT_TRUE(window->DisplayFailed);
    EXPECT_EQ(window->Caption(), "Roof 6650    Error - Unable to Communicate!!");
    EXPECT_EQ(boxes.lastText(), "Unable to Communicate with Instrument");
}

} // namespace
