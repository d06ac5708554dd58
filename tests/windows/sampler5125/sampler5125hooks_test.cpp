// The 5125 window with its family's hooks, made by the window factory, on a scripted
// instrument: the filter grid after Display and the four filter-list actions, with the
// files the save writes and the load reads.
#include "windows/framework/display/displayfixture.h"

#include "platform/dialogs.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/programfolder.h"
#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/modelhooks.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/sampler5125/filterlist.h"
#include "windows/sampler5125/sampler5125hooks.h"

#include <QFile>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::areg;
using talvex::testing::putPrcFiles;
using talvex::testing::registerRead;
using talvex::testing::ScriptedLink;

namespace {

class Sampler5125Window : public talvex::testing::ModelWindowTest {
protected:
    InstrumentWindow& displayed() {
        putPrcFiles("VQ51251.110", {"VQ51251.110"});
        InstrumentWindow& w = open("5125");
        link->then(registerRead(1, "1.110")).then(registerRead(2, "25077")).then(registerRead(128, "1"));
        EXPECT_TRUE(talvex::testing::displayWindow(w));
        link->requests.clear();
        return w;
    }
    // The 5130 window after Display, on four channels in groups of two.
    InstrumentWindow& displayedChannels() {
        putPrcFiles("VQ51301.020", {"VQ51301.020"});
        InstrumentWindow& w = open("5130");
        link->then(registerRead(1, "1.020"))
            .then(registerRead(2, "26011"))
            .then(registerRead(157, "0"))
            .then(registerRead(228, "4"))
            .then(registerRead(213, "2"));
        EXPECT_TRUE(talvex::testing::displayWindow(w));
        link->requests.clear();
        return w;
    }
    platform::RecordGrid& grid() { return *window->controls().gFilter; }
    QString newest() const { return window->messageList().value(0); }
    // An action runs as a job of the window's queue: it has ended once the queue is idle.
    void action(int code) {
        window->hooks().filterListAction(*window, code);
        EXPECT_TRUE(talvex::testing::waitForRequests(*window));
    }

    platform::ScriptedDialogs dialogs;
    platform::DialogSeam::Override useDialogs{dialogs};
    QTemporaryDir dir;
};

TEST_F(Sampler5125Window, FactoryGivesTheFamilyHooksAndDisplayLaysOutTheGrid) {
    InstrumentWindow& w = displayed();
    EXPECT_NE(dynamic_cast<Sampler5125Hooks*>(&w.hooks()), nullptr);
    ASSERT_NE(w.controls().gFilter, nullptr);
    EXPECT_FALSE(w.DisplayFailed);
    EXPECT_EQ(grid().Rows(), 33);
    EXPECT_EQ(grid().TextMatrix(0, 3), "Cassette ID");
    EXPECT_EQ(grid().TextMatrix(7, 0), " 7");
    EXPECT_EQ(grid().TextMatrix(32, 2), "0000000");
    EXPECT_EQ(grid().RowHeight(17), 0);
    EXPECT_GT(grid().RowHeight(16), 0);
}

TEST_F(Sampler5125Window, FilterExchangeSettingChoosesTheModelTextOrFails) {
    struct Case {
        const char* value;
        const char* reply;
        bool scheduled;
        const char* caption; // empty: the invalid-setting failure
    };
    const Case cases[] = {
        {"0", "OK", false, "Roof Model 5125  Version 1.110  Instrument Serial 25077"},
        {"2", "OK", false, "Roof Model 5125  Version 1.110  Instrument Serial 25077"},
        {"3", "OK", false, "Roof Model 5125-D  Version 1.110  Instrument Serial 25077"},
        {"-1", "OK", false, "Roof Model 5125  Version 1.110  Instrument Serial 25077"},
        {"2.5", "OK", false, "Roof Model 5125  Version 1.110  Instrument Serial 25077"},
        {"4", "OK", false, ""},
        {"abc", "OK", false, ""},
        {"1", "Time Out", false, ""}, // judged only after "OK"
        {"4", "OK", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.reply + (c.scheduled ? " unattended" : ""));
        main.scheduled = c.scheduled;
        putPrcFiles("VQ51251.110", {"VQ51251.110"});
        InstrumentWindow& w = open("5125");
        QFile::remove(QDir(platform::programFolder()).filePath("Download.Log"));
        link->then(registerRead(1, "1.110"))
            .then(registerRead(2, "25077"))
            .then(registerRead(128, c.value, c.reply));
        const qsizetype boxesBefore = boxes.shown().size();
        EXPECT_TRUE(talvex::testing::displayWindow(w));
        EXPECT_EQ(link->requests, (QStringList{"AREG 1", "AREG 2", "AREG 128"}));
        if (*c.caption) {
            EXPECT_FALSE(w.DisplayFailed);
            EXPECT_EQ(w.Caption(), c.caption);
            EXPECT_EQ(main.statusText(), "Connected");
            EXPECT_EQ(grid().Rows(), 33);
            // The filter records' column names come from the section of its kind of sampler.
            const bool dichotomous = QString(c.caption).contains("5125-D");
            EXPECT_EQ(w.state().PrcHeaders.at(0, 3), dichotomous ? "FineFilterID" : "FilterID");
            continue;
        }
        EXPECT_TRUE(w.DisplayFailed);
        EXPECT_EQ(w.Caption(), "Roof 5125    Invalid 5125 Filter Exchange Setting!");
        EXPECT_EQ(main.statusText(), "Invalid 5125 Filter Exchange Setting!");
        EXPECT_EQ(w.List1()->ListCount(), 0);
        QFile log(QDir(platform::programFolder()).filePath("Download.Log"));
        if (c.scheduled) {
            EXPECT_EQ(boxes.shown().size(), boxesBefore);
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            EXPECT_TRUE(log.readAll().contains("Invalid 5125 Filter Exchange Setting"));
        } else {
            EXPECT_EQ(boxes.lastText(), "Invalid 5125 Filter Exchange Setting");
            EXPECT_FALSE(log.exists());
        }
    }
}

TEST_F(Sampler5125Window, SaveWritesTheShownPositionsAndLoadReadsThemBack) {
    displayed();
    const QString path = dir.filePath("list.txt");
    grid().setTextMatrix(3, 2, "0000012");

    dialogs.saveAnswers = {path};
    action(2);
    EXPECT_TRUE(newest().startsWith("Filter list saved ")) << newest().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count("\r\n"), 17);
    EXPECT_TRUE(bytes.contains("\r\nA,0000012,000000,No,\r\n"));
    // The dialog proposes no name.
    EXPECT_EQ(dialogs.startedIn.value(0), QString());

    // With ID_16/32 pressed the save covers 32 positions.
    window->ATB1()->tool("ID_16/32")->setState(1);
    dialogs.saveAnswers = {dir.filePath("long.txt")};
    action(2);
    QFile longFile(dir.filePath("long.txt"));
    ASSERT_TRUE(longFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(longFile.readAll().count("\r\n"), 33);

    grid().setTextMatrix(3, 2, "0000000");
    dialogs.openAnswers = {path};
    action(3);
    EXPECT_TRUE(newest().startsWith("Filter list loaded "));
    EXPECT_EQ(grid().TextMatrix(3, 2), "0000012");
    EXPECT_TRUE(link->requests.isEmpty());
}

TEST_F(Sampler5125Window, RefusedLoadsAndCancelledDialogs) {
    displayed();
    const int before = int(window->messageList().size());
    action(2); // no answer: cancelled
    action(3);
    EXPECT_EQ(window->messageList().size(), before);

    const QString wrong = dir.filePath("wrong.txt");
    QFile file(wrong);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Filter list\r\nB,1,2,Yes,\r\n");
    file.close();
    for (const QString& path : {wrong, dir.filePath("missing.txt"), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        dialogs.openAnswers = {path};
        action(3);
        EXPECT_TRUE(newest().startsWith("Not a filter list file")) << newest().toStdString();
        EXPECT_EQ(grid().TextMatrix(1, 1), "A");
    }

    // A failed write leaves no "saved" entry.
    dialogs.saveAnswers = {dir.filePath("no/such/folder/list.txt")};
    action(2);
    EXPECT_FALSE(newest().startsWith("Filter list saved")) << newest().toStdString();
}

TEST_F(Sampler5125Window, ReadGoesThroughTheWindowsLinkAndAFailedDisplayDoesNothing) {
    displayed();
    for (int prc = 187; prc <= 298; ++prc)
        if (prc <= 202 || (prc >= 219 && prc <= 234) || (prc >= 251 && prc <= 266) || prc >= 283)
            link->then(registerRead(prc, prc == 221 ? "12" : "1"));
    action(0);
    EXPECT_EQ(link->requests.size(), 64);
    EXPECT_TRUE(link->unexpected.isEmpty());
    EXPECT_EQ(grid().TextMatrix(3, 2), "12");
    EXPECT_TRUE(newest().startsWith("Filter list retrieved "));

    link->requests.clear();
    window->DisplayFailed = true;
    for (int code = 0; code < 4; ++code)
        action(code);
    EXPECT_TRUE(link->requests.isEmpty());
    EXPECT_EQ(dialogs.shownCount, 0);
}

// Another procedure's request on the line (a register update, a screen poll): a job of the
// window's queue awaiting register `prc`.
Task<void> readRegister(RequestQueue& queue, int prc) {
    const sondex::Request read{sondex::akAREG, prc, {}};
    co_await queue.request(read);
}

void submitRegisterRead(InstrumentWindow& w, int prc) {
    w.requests().submit(QStringLiteral("other"), RequestQueue::JobKind::Command,
                        [&w, prc] { return readRegister(w.requests(), prc); });
}

// The scripted steps of a 5125 read of 16 positions, every value "1".
QList<ScriptedLink::Step> sequentialReadSteps() {
    QList<ScriptedLink::Step> steps;
    for (const QString& request : areg(187, 202) + areg(219, 234) + areg(251, 266) + areg(283, 298))
        steps << registerRead(request.mid(5).toInt(), "1");
    return steps;
}

// The scripted steps of a 5130 send of four channels whose cells read "A", "0000001", "1.0".
QList<ScriptedLink::Step> channelSendSteps() {
    QList<ScriptedLink::Step> steps{registerRead(157, "0"), registerRead(228, "4"), registerRead(213, "2")};
    for (const char* request : {"EREG %1 1", "EREG %1 0000001", "EREG %1 1.0"})
        for (int i = 1; i <= 4; ++i) {
            ScriptedLink::Step write;
            write.request = QString(request).arg((steps.size() - 3) / 4 * 12 + 176 + i);
            steps << write;
        }
    return steps;
}

// A filter tool pressed while another procedure's request is in flight waits its turn behind
// it and then runs in full, one request at a time. The window stays locked until the action
// has ended, and a second click on the tool meanwhile adds nothing.
TEST_F(Sampler5125Window, AFilterToolPressedDuringAnotherRequestWaitsItsTurnAndRunsInFull) {
    struct Case {
        const char* model;
        const char* tool;
        const char* message; // the newest entry afterwards
    };
    const Case cases[] = {{"5125", "ID_FilterRetrieve", "Filter list retrieved "},
                          {"5130", "ID_FilterSend", "Filter list sent "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        const bool sequential = QString(c.model) == "5125";
        InstrumentWindow& w = sequential ? displayed() : displayedChannels();
        // The filter tools are on the Filter List tab (the 5130 reads two layout registers there).
        if (!sequential)
            link->then(registerRead(213, "2")).then(registerRead(228, "4"));
        w.SSTab1()->setCurrentIndex(4);
        ASSERT_TRUE(talvex::testing::waitForRequests(w));
        link->requests.clear();
        if (!sequential)
            for (int row = 1; row <= 4; ++row) {
                grid().setTextMatrix(row, 2, "A");
                grid().setTextMatrix(row, 3, "0000001");
                grid().setTextMatrix(row, 4, "1.0");
            }
        ScriptedLink::Step other = registerRead(5, "0");
        other.duringWait = [&] { EXPECT_TRUE(w.pressTool(c.tool)); };
        QList<ScriptedLink::Step> action = sequential ? sequentialReadSteps() : channelSendSteps();
        // Once the action has its turn the other tabs are off, and the tool pressed again
        // starts nothing.
        bool lockedMeanwhile = false;
        action[4].duringWait = [&] {
            lockedMeanwhile = !w.SSTab1()->isTabEnabled(0);
            EXPECT_TRUE(w.pressTool(c.tool));
        };
        link->then(other);
        for (const ScriptedLink::Step& step : action)
            link->then(step);
        submitRegisterRead(w, 5);
        ASSERT_TRUE(talvex::testing::waitForToolWork(w));
        EXPECT_EQ(link->requests.size(), 1 + action.size());
        EXPECT_EQ(link->requests.value(0), "AREG 5");
        EXPECT_EQ(link->pendingSteps(), 0);
        EXPECT_TRUE(link->unexpected.isEmpty()) << link->unexpected.join('|').toStdString();
        EXPECT_EQ(link->overlappingStarts, 0);
        EXPECT_TRUE(lockedMeanwhile);
        EXPECT_TRUE(w.SSTab1()->isTabEnabled(0));
        EXPECT_TRUE(newest().startsWith(c.message)) << newest().toStdString();
    }
}

// A close while a send awaits its reply ends the send there: the queue has nothing left to
// run, nothing more is sent or posted, and the window goes away afterwards. A send still
// waiting its turn behind another procedure never starts.
TEST_F(Sampler5125Window, ACloseEndsTheFilterListSendAtItsNextRequest) {
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "waiting its turn" : "sending");
        InstrumentWindow& w = displayed();
        w.show();
        const QStringList messages = w.messageList();
        struct AfterClose {
            bool closed = false;
            qsizetype sent = -1;
            bool busy = true;
            QStringList messages;
        } after;
        const auto closeNow = [&] {
            after.closed = w.close();
            after.sent = link->requests.size();
            after.busy = w.requests().busy();
            after.messages = w.messageList();
        };
        if (queued) {
            ScriptedLink::Step other = registerRead(5, "0");
            other.duringWait = [&] {
                EXPECT_TRUE(w.pressTool("ID_FilterSend"));
                closeNow();
            };
            link->then(other);
        }
        for (int i = 1; i <= 16; ++i) {
            ScriptedLink::Step write;
            write.request = QStringLiteral("EREG %1 1").arg(186 + i);
            if (!queued && i == 5)
                write.duringWait = closeNow;
            link->then(write);
        }
        QPointer<InstrumentWindow> alive(window.release());
        if (queued)
            submitRegisterRead(w, 5);
        else
            EXPECT_TRUE(w.pressTool("ID_FilterSend"));
        EXPECT_TRUE(talvex::testing::waitUntil([&] { return alive.isNull(); }, 30000));
        EXPECT_TRUE(after.closed);
        EXPECT_EQ(after.sent, queued ? 1 : 5);
        EXPECT_FALSE(after.busy);
        EXPECT_EQ(after.messages, messages);
    }
}

TEST(FilterGroupTable, GroupsOfEveryChannelBySize) {
    const QList<QList<int>> expected{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                                     {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6},
                                     {1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0},
                                     {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}};
    for (int g = 1; g <= 4; ++g)
        for (int channel = 1; channel <= 12; ++channel)
            EXPECT_EQ(filterGroup(g, channel), expected.at(g - 1).at(channel - 1)) << g << " " << channel;
    EXPECT_EQ(filterGroup(0, 1), std::nullopt);
    EXPECT_EQ(filterGroup(5, 1), std::nullopt);
}

TEST_F(Sampler5125Window, SpeciationSamplerGridRowsFollowTheChannelCountAfterOk) {
    struct Case {
        const char* count;
        const char* reply;
        int rows;
    };
    // A text that is no number cannot be compared with 4: four channels.
    const Case cases[] = {
        {"4", "OK", 5}, {"12", "OK", 13}, {"4", "Time Out", 13}, {"x", "OK", 5}, {"", "OK", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " " + c.reply);
        putPrcFiles("VQ51301.020", {"VQ51301.020"});
        InstrumentWindow& w = open("5130");
        link->then(registerRead(1, "1.020"))
            .then(registerRead(2, "26011"))
            .then(registerRead(157, "0"))
            .then(registerRead(228, c.count, c.reply))
            .then(registerRead(213, "2"));
        EXPECT_TRUE(talvex::testing::displayWindow(w));
        EXPECT_EQ(link->requests, (QStringList{"AREG 1", "AREG 2", "AREG 157", "AREG 228", "AREG 213"}));
        EXPECT_FALSE(w.DisplayFailed);
        EXPECT_EQ(grid().Rows(), c.rows);
        EXPECT_EQ(grid().TextMatrix(0, 3), "Cartridge ID");
        EXPECT_EQ(grid().TextMatrix(1, 0), "");
    }
}

TEST_F(Sampler5125Window, SpeciationSamplerReadLabelsGroupsAndSendsItsChannels) {
    displayedChannels();
    link->then(registerRead(157, "0")).then(registerRead(228, "4")).then(registerRead(213, "2"));
    for (int base : {176, 188, 200})
        for (int i = 1; i <= 4; ++i)
            link->then(registerRead(base + i, base == 176 ? "3" : base == 188 ? " 0000042" : "16.7"));
    action(0);
    EXPECT_EQ(link->requests, (QStringList{"AREG 157", "AREG 228", "AREG 213", "AREG 177", "AREG 178",
                                           "AREG 179", "AREG 180", "AREG 189", "AREG 190", "AREG 191",
                                           "AREG 192", "AREG 201", "AREG 202", "AREG 203", "AREG 204"}));
    EXPECT_TRUE(link->unexpected.isEmpty());
    EXPECT_EQ(grid().TextMatrix(4, 0), "1D");
    EXPECT_EQ(grid().TextMatrix(3, 1), "2");
    EXPECT_EQ(grid().TextMatrix(2, 2), "C");
    EXPECT_EQ(grid().TextMatrix(2, 3), "0000042");

    // A failed group size read leaves the Group column; a failed send is reported quietly.
    link->requests.clear();
    grid().setTextMatrix(1, 4, "16.0");
    link->then(registerRead(157, "0")).then(registerRead(228, "4")).then(registerRead(213, "3", "Time Out"));
    for (int n = 0; n < 17; ++n)
        link->then("EREG 177 3", "Time Out");
    action(1);
    EXPECT_EQ(grid().TextMatrix(4, 1), "2");
    EXPECT_EQ(link->requests.size(), 3 + 17);
    EXPECT_TRUE(newest().startsWith("Error send filter list "));

    // A save writes the four channel rows.
    link->then(registerRead(157, "0")).then(registerRead(228, "4")).then(registerRead(213, "2"));
    dialogs.saveAnswers = {dir.filePath("channels.txt")};
    action(2);
    QFile file(dir.filePath("channels.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("\r\n"), 5);
}

// Twelve channels: every pass has a budget of 48 attempts, and a read of Time Outs makes one
// over it. The labels run to "3D"; a group size of 4 puts a bank in one group.
TEST_F(Sampler5125Window, SpeciationSamplerTwelveChannelsAndTheirBudget) {
    putPrcFiles("VQ51301.020", {"VQ51301.020"});
    InstrumentWindow& w = open("5130");
    link->then(registerRead(1, "1.020"))
        .then(registerRead(2, "26011"))
        .then(registerRead(157, "1"))
        .then(registerRead(228, "12"))
        .then(registerRead(213, "1"));
    EXPECT_TRUE(talvex::testing::displayWindow(w));
    ASSERT_EQ(grid().Rows(), 13);
    link->requests.clear();
    link->then(registerRead(157, "1")).then(registerRead(228, "12")).then(registerRead(213, "4"));
    for (int n = 0; n < 49; ++n)
        link->then("AREG 177", "Time Out");
    action(0);
    EXPECT_EQ(link->requests.size(), 3 + 49);
    EXPECT_TRUE(link->unexpected.isEmpty()) << link->unexpected.join('|').toStdString();
    EXPECT_TRUE(newest().startsWith("Error receiving filter list "));
    EXPECT_EQ(grid().TextMatrix(12, 0), "3D");
    EXPECT_EQ(grid().TextMatrix(5, 1), "2");
    EXPECT_EQ(grid().TextMatrix(12, 1), "3");
}

} // namespace
