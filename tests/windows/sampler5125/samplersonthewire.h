#pragma once

// Both sampler windows on their simulators over a pseudo-terminal, identified as an operator
// opens them: the fixture and its helpers.
#include "windows/framework/display/displayfixture.h"
#include "windows/framework/download/gridcells.h"

#include "support/downloadlogtext.h"

#include "aksim/aksim.h"
#include "app/connectionsettings.h"
#include "app/programstate.h"
#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/grid/recordgrid.h"
#include "platform/line/serialline.h"
#include "platform/toolbar/toolbarhost.h"
#include "platform/waiter.h"
#include "protocol/protocoltest.h"
#include "protocol/vqsondex.h"
#include "windows/framework/profile/downloadlog.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/screen/keypadscreen.h"
#include "windows/framework/simrequests.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace talvex::testing {

using namespace talvex::windows;

// Real time, plus what the sleeps of the identification added: the settle wait after the
// connection command passes at once while the line and the control keep real time. Unlike
// the fake clocks of the other windows' tests, the time of day stays close to the real one.
class SteppedClock : public platform::Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime().addMSecs(offsetMs); }
    double seconds() const override { return platform::Clock::production().seconds() + offsetMs / 1000.0; }
    qint64 offsetMs = 0;
};

class SteppedWaiter : public platform::Waiter {
public:
    explicit SteppedWaiter(SteppedClock& clock) : m_clock(clock) {}
    void sleep(int ms) override {
        if (!stepping) {
            platform::Waiter::production().sleep(ms);
            return;
        }
        m_clock.offsetMs += ms;
        if (onSleep)
            onSleep();
    }
    void pumpEvents() override { platform::Waiter::production().pumpEvents(); }
    void waitEvents(int maxMs) override { platform::Waiter::production().waitEvents(maxMs); }
    std::function<void()> onSleep;
    bool stepping = true; // else a sleep takes its real time (the screen's quiet-line polls)

private:
    SteppedClock& m_clock;
};

class SamplersOnTheWire : public ::testing::Test {
protected:
    void SetUp() override {
        setMainWindowLink(&main);
        app::InitPlotColors();
        talvex::testing::putPrcFiles("VQ51251.110", {"VQ51251.110"});
        QFile::copy(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc/VQ51301.020"),
                    platform::programFile(QStringLiteral("VQ51301.020")));
        QFile::remove(logPath());
        main.folder = folder.path();
    }
    void TearDown() override {
        app::ConnectionSlots()[3].AutoConnectTime.clear();
        window.reset();
        wire.stop();
        setMainWindowLink(nullptr);
    }
    // A window of `model` on its simulator (whose scenario `vary` may change), identified.
    void open(const QString& model, const std::function<void(aksim::Scenario&)>& vary = {}) {
        start(model, vary);
        if (::testing::Test::HasFatalFailure())
            return;
        identify();
        ASSERT_FALSE(window->DisplayFailed) << window->Caption().toStdString();
    }
    // The window of `model` on its simulator, not yet identified.
    void start(const QString& model, const std::function<void(aksim::Scenario&)>& vary = {}) {
        window.reset();
        const QString error = wire.start(model, vary);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        stores.clear();
        for (const aksim::RecordStore& store : sim->scenario().stores)
            stores << store.records;
        window.reset(createInstrumentWindow(model));
        ASSERT_NE(window, nullptr);
        window->setInstrumentLink(std::make_unique<SondexLink>(*control));
        main.current = std::make_shared<talvex::testing::TestItem>("K1", "Roof", model);
        main.statuses.clear();
    }
    void identify() {
        waiter.stepping = true;
        EXPECT_TRUE(talvex::testing::displayWindow(*window));
        waiter.stepping = false;
        window->show();
    }
    static QString logPath() { return platform::programFile(kDownloadLogName); }
    QStringList receivedFrom(qsizetype from) const {
        return talvex::testing::receivedRequests(*sim).mid(from);
    }
    qsizetype mark() const { return sim->requests().size(); }
    void press(const char* id) { ASSERT_TRUE(window->pressTool(QString::fromLatin1(id))) << id; }
    platform::RecordGrid& kindGrid(int k) { return *window->G1(findKind(*window->profile(), k)->grid); }
    platform::RecordGrid& filterGrid() { return *window->controls().gFilter; }
    // The operator clicks a cell of the filter grid and types into the editor laid over it.
    void typeInto(int row, int col, const QString& text) {
        filterGrid().setRow(row);
        filterGrid().setCol(col);
        Q_EMIT filterGrid().Click();
        for (QLineEdit* editor : window->controls().MaskEdBox2) {
            if (editor && editor->isVisible()) {
                editor->selectAll();
                QTest::keyClick(editor, Qt::Key_Delete);
                QTest::keyClicks(editor, text);
                return;
            }
        }
        ADD_FAILURE() << "no editor over " << row << "," << col;
    }

    // The filter list file at `path` loaded over emptied rows 1 to `rows` gives the grid back.
    void expectLoadsBack(const QString& path, int rows) {
        const QList<QStringList> shown = cellsOf(filterGrid());
        for (int row = 1; row <= rows; ++row)
            for (int col = 1; col <= 4; ++col)
                filterGrid().setTextMatrix(row, col, QString());
        dialogs.openAnswers = {path};
        press("ID_FilterLoad");
        EXPECT_TRUE(waitForToolWork(*window));
        EXPECT_EQ(cellsOf(filterGrid()), shown);
    }

    TestMainWindow main;
    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxSeam::Override useBoxes{boxes};
    platform::ScriptedDialogs dialogs;
    platform::DialogSeam::Override useDialogs{dialogs};
    SteppedClock clock;
    SteppedWaiter waiter{clock};
    platform::ClockSeam::Override useClock{clock};
    platform::WaiterSeam::Override useWaiter{waiter};
    QTemporaryDir folder;
    ControlOnSimulator wire;
    std::unique_ptr<aksim::Simulator>& sim = wire.sim;
    std::unique_ptr<sondex::VQSondex>& control = wire.control;
    std::unique_ptr<InstrumentWindow> window;
    QList<QList<QByteArray>> stores;
};

} // namespace talvex::testing
