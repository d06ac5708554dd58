// What an unattended night meets on the line, in a window of every family and in the 3350 and
// 6650: stored-record reads lost, answered late, answered for another station, and the line
// itself lost, on a serial line and on a modem. The window talks over its own line to the
// simulator in real time, with the control's usual time-out, so that a loaded machine does
// not make an answered request look lost. Whatever happens, every record is in the grid, the
// saved file and the count exactly once, and no row is anything but a record; or the records
// that arrived are there once each and the report block and the message list name the failure.
#include "downloadwindow.h"
#include "gridcells.h"

#include "aksim/aksim.h"
#include "platform/grid/recordgrid.h"
#include "platform/line/modemconfig.h"
#include "platform/line/serialline.h"
#include "platform/programfolder.h"
#include "protocol/vqsondex.h"
#include "support/downloadlogtext.h"
#include "support/mainwindowstub.h"
#include "support/simdevice.h"
#include "support/taskrun.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/profile/downloadlog.h"
#include "windows/framework/profile/windowprofile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace talvex;
using namespace talvex::windows;
using namespace talvex::testing;

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}

namespace {

const QString kSerial = QStringLiteral("12345");
const QString kModemName = QStringLiteral("Night modem");
constexpr int kTimeOutMs = 3000; // the control's usual time-out
constexpr int kLateMs = 3600;    // answered after the time-out, within the next one

// A window of one model, downloading the first kind it reads.
struct ModelCase {
    const char* model;
};

void PrintTo(const ModelCase& c, std::ostream* out) {
    *out << c.model;
}

class LostReadsOnTheWire : public ::testing::TestWithParam<ModelCase> {
protected:
    void SetUp() override {
        setMainWindowLink(&main);
        folder = std::make_unique<QTemporaryDir>();
        main.folder = folder->path();
        QFile::remove(platform::programFile(kDownloadLogName));
    }
    void TearDown() override {
        window.reset();
        sim.reset();
        platform::setModemEntries({});
        setMainWindowLink(nullptr);
    }

    // The window of `model` on its own line to the simulator, whose store of the window's
    // first kind holds `stored`; a modem line when `modem` is set.
    void open(const QString& model, bool modem = false) {
        const WindowProfile* p = windowProfile(model);
        ASSERT_NE(p, nullptr);
        profile = p;
        kind = findKind(*p, p->coverage.download.first());
        ASSERT_NE(kind, nullptr);
        aksim::Scenario scenario;
        ASSERT_TRUE(aksim::loadScenario(
            QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/scenarios/%1.json").arg(model), &scenario));
        scenario.baud = 0;
        scenario.modem.enabled = modem;
        // The store the kind's select makes current (the mass monitors have one).
        int store = 0;
        for (int i = 0; i < scenario.stores.size(); ++i)
            if (kind->storageKindValue && scenario.stores[i].select == *kind->storageKindValue)
                store = i;
        scenario.stores[store].records = stored;
        scenario.stores[store].pointer = 0;
        sim = std::make_unique<aksim::Simulator>(scenario);
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();

        window = downloadWindow(model, kind->kindTool.isEmpty() ? QStringList() : QStringList{kind->kindTool},
                                kSerial);
        platform::SerialLine& line = *window->SaxComm2();
        line.setSettings(QStringLiteral("9600,n,8,1"));
        line.setRThreshold(1);
        if (modem) {
            platform::setModemEntries({{kModemName, linkedDevice(*sim), QStringLiteral("AT&F")}});
            line.setCommport(kModemName);
            line.setPhoneNumber(QStringLiteral("5550100"));
            line.setDialTimeOut(20000);
        } else {
            line.setCommport(linkedDevice(*sim));
        }
        line.setPortOpen(true);
        ASSERT_TRUE(waitUntil([&] { return line.PortOpen(); }, 20000)) << line.PortStatus().toStdString();
        window->VQSondex1()->CommControl(&line);
        window->VQSondex1()->setTimeOut(kTimeOutMs);
    }

    // `fault` on the `read`-th stored-record read from now on and the `times` - 1 reads after
    // it (a read tried again is one of them).
    void faultOnRead(int read, aksim::Fault fault, int times = 1) {
        fault.command = "ASTO";
        fault.times = times;
        if (read == 1) {
            sim->addFault(0, fault);
            return;
        }
        auto reads = std::make_shared<int>(0);
        aksim::Simulator* target = sim.get();
        sim->setRequestObserver([target, reads, read, fault](const aksim::LoggedRequest& request) {
            if (request.command == QLatin1String("ASTO") && ++*reads == read - 1)
                target->addFault(0, fault);
        });
    }

    // ID_Start, then ID_Save as the scheduler presses it.
    void downloadAndSave() {
        ASSERT_TRUE(window->pressTool(QStringLiteral("ID_Start")));
        ASSERT_TRUE(waitForToolWork(*window, 180000));
        main.scheduled = true;
        ASSERT_TRUE(window->pressTool(QStringLiteral("ID_Save")));
        ASSERT_TRUE(waitForToolWork(*window, 30000));
        main.scheduled = false;
    }

    QList<QByteArray> savedRecords() const {
        QFile file(folder->filePath(kSerial + kind->dataFileLetter + QStringLiteral("1.TXT")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> lines = file.readAll().split('\n');
        QList<QByteArray> records;
        for (qsizetype i = 2; i + 1 < lines.size(); ++i)
            records << lines[i].chopped(1); // without its CR
        return records;
    }

    // Every record once in grid, file and count, reported as completed; or, with `complete`
    // false, the records before the failure once each and the failure named.
    void expectOutcome(bool complete) {
        const platform::RecordGrid& grid = *window->G1(kind->grid);
        const QList<QStringList> rows = cellsOf(grid, 1);
        int arrived = 0;
        while (arrived < stored.size() && arrived < rows.size() &&
               rows[arrived].mid(0, rowsOf({stored[arrived]}).first().size()) ==
                   rowsOf({stored[arrived]}).first())
            ++arrived;
        EXPECT_EQ(arrived, rows.size()) << "a row that is no record, or one twice";
        if (complete) {
            EXPECT_EQ(arrived, stored.size());
        } else {
            EXPECT_LT(arrived, stored.size());
        }
        const QList<QByteArray> saved = savedRecords();
        EXPECT_EQ(saved.size(), arrived);
        EXPECT_EQ(saved, stored.mid(0, arrived));

        const QString first = window->messageList().value(0);
        const QString count = QStringLiteral("Downloaded %1 records").arg(arrived);
        if (complete) {
            EXPECT_TRUE(
                first.startsWith(profile->kindEnd.countPosted + QStringLiteral("%1 records ").arg(arrived)))
                << first.toStdString();
            if (profile->kindEnd.writesReport) {
                EXPECT_EQ(logWithoutTimes(),
                          logBlock(window->Caption(), {count, profile->kindEnd.completionLine}));
            }
        } else {
            EXPECT_TRUE(first.startsWith(QStringLiteral("Communication Error "))) << first.toStdString();
            if (profile->kindEnd.writesReport) {
                EXPECT_EQ(logWithoutTimes(),
                          logBlock(window->Caption(), {count, profile->kindEnd.timeOutLine}));
            }
        }
        EXPECT_TRUE(window->DownloadIdle);
    }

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

    MainWindowStub main;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<aksim::Simulator> sim;
    std::unique_ptr<InstrumentWindow> window;
    const WindowProfile* profile = nullptr;
    const RecordKind* kind = nullptr;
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
        TearDown();
        SetUp();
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
        TearDown();
        SetUp();
    }
}

INSTANTIATE_TEST_SUITE_P(Families, LostReadsOnTheWire,
                         ::testing::Values(ModelCase{"3310"}, ModelCase{"3350"}, ModelCase{"5120FRM"},
                                           ModelCase{"5110"}, ModelCase{"5125"}, ModelCase{"6630"},
                                           ModelCase{"6610"}, ModelCase{"6650"}),
                         [](const auto& info) { return std::string(info.param.model); });

} // namespace
