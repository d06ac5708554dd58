#pragma once

// A model's window downloading from the simulator over its own line in real time, with the
// control's usual time-out, so that a loaded machine does not make an answered request look
// lost; and the checks of what an operator finds afterwards: the grid, the saved file, the
// count, the message list and the download-log block.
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
#include "support/windowline.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/profile/downloadlog.h"
#include "windows/framework/profile/windowprofile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}

namespace talvex::testing {

// Records of a store as the cases make them: date, time, number and three values.
inline QList<QByteArray> generatedRecords(int count, int first = 0) {
    return aksim::generateRecords({count, "{date},{time},{i},{seq:3}", first});
}

// A read whose request the instrument answers on a line that loses the reply.
inline aksim::Fault unansweredFault() {
    aksim::Fault fault;
    fault.noReply = true;
    return fault;
}

// A read the instrument never hears: nothing moves, nothing answers.
inline aksim::Fault unheardFault() {
    aksim::Fault fault;
    fault.unheard = true;
    return fault;
}

// Why a kind's pointer could not be placed, as the download names it.
inline const QString kPointerNotKnownText =
    QStringLiteral("Storage pointer not known after the last download: press Start to download again ");
inline const QString kCannotTellText = QStringLiteral(
    "A read was lost and the records held cannot tell where it ended: press Start to download again ");
inline const QString kChangedSinceText =
    QStringLiteral("Stored records changed since the last download: press Start to download again ");

// A model a table of cases runs in.
struct ModelCase {
    const char* model;
};

inline void PrintTo(const ModelCase& c, std::ostream* out) {
    *out << c.model;
}

inline std::string modelCaseName(const ::testing::TestParamInfo<ModelCase>& info) {
    return info.param.model;
}

// The line and instrument a window of DownloadOnTheWire downloads from.
struct DownloadLine {
    bool modem = false;
    QString kindTool; // the kind downloaded; empty: the model's first
    int pointer = 0;  // where the store's pointer stands at the start
    std::function<void(aksim::Scenario&)> vary;

    static DownloadLine onModem(bool modem) {
        DownloadLine line;
        line.modem = modem;
        return line;
    }
    static DownloadLine pointerAt(int pointer) {
        DownloadLine line;
        line.pointer = pointer;
        return line;
    }
    static DownloadLine varied(std::function<void(aksim::Scenario&)> vary) {
        DownloadLine line;
        line.vary = std::move(vary);
        return line;
    }
};

class DownloadOnTheWire : public ::testing::Test {
protected:
    static constexpr int kTimeOutMs = 3000; // the control's usual time-out
    static constexpr int kLateMs = 3600;    // answered after the time-out, within the next one
    // Long enough for any run on a loaded machine; only a run that hangs meets it.
    static constexpr int kRunBoundMs = 300000;
    inline static const QString kSerial = QStringLiteral("12345");
    inline static const QString kModemName = QStringLiteral("Night modem");

    void SetUp() override {
        windows::setMainWindowLink(&main);
        folder = std::make_unique<QTemporaryDir>();
        main.folder = folder->path();
        QFile::remove(platform::programFile(windows::kDownloadLogName));
    }
    void TearDown() override {
        window.reset();
        sim.reset();
        platform::setModemEntries({});
        windows::setMainWindowLink(nullptr);
    }
    // Between the cases of a table: a new folder, log, simulator and window.
    void startOver() {
        TearDown();
        SetUp();
    }

    // The simulator of `model`, whose store of the downloaded kind holds `records`, and the
    // window on its own line to it.
    using Line = DownloadLine;
    void open(const QString& model, const QList<QByteArray>& records, const Line& line = Line()) {
        const windows::WindowProfile* p = windows::windowProfile(model);
        ASSERT_NE(p, nullptr);
        profile = p;
        kind = windows::findKind(*p, p->coverage.download.first());
        for (const windows::RecordKind& k : p->kinds)
            if (!line.kindTool.isEmpty() && k.kindTool == line.kindTool)
                kind = &k;
        ASSERT_NE(kind, nullptr);
        aksim::Scenario scenario;
        ASSERT_TRUE(aksim::loadScenario(
            QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/scenarios/%1.json").arg(model), &scenario));
        scenario.baud = 0;
        scenario.modem.enabled = line.modem;
        // The store the kind's select makes current (the mass monitors have one).
        store = 0;
        for (int i = 0; i < scenario.stores.size(); ++i)
            if (kind->storageKindValue && scenario.stores[i].select == *kind->storageKindValue)
                store = i;
        scenario.stores[store].records = records;
        scenario.stores[store].pointer = line.pointer;
        if (line.vary)
            line.vary(scenario);
        sim = std::make_unique<aksim::Simulator>(scenario);
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
        device = linkedDevice(*sim);
        modem = line.modem;
        openWindow();
    }

    // A window of the same model on the same instrument, as the next connection makes one.
    void openWindow() {
        window.reset();
        window = downloadWindow(
            profile->model, kind->kindTool.isEmpty() ? QStringList() : QStringList{kind->kindTool}, kSerial);
        window->selectTab(windows::TabControl::Kinds, kind->subTab);
        // As the scheduler does before a Continue: a new grid holds an empty row.
        window->pressTool(QStringLiteral("ID_Clear"));
        ASSERT_EQ(window->G1(kind->grid)->Rows(), 1);
        ASSERT_TRUE(openWindowLine(*window, device, modem ? kModemName : QString()))
            << window->SaxComm2()->PortStatus().toStdString();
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

    // Presses a tool and waits until the work it started has ended.
    void run(const char* tool) {
        ASSERT_TRUE(window->pressTool(QString::fromLatin1(tool)));
        ASSERT_TRUE(waitForToolWork(*window, kRunBoundMs)) << tool;
    }

    // ID_Save as the scheduler presses it, into a folder of the files of this save alone.
    void save() {
        for (const QString& name : QDir(folder->path()).entryList(QDir::Files))
            QFile::remove(folder->filePath(name));
        main.scheduled = true;
        run("ID_Save");
        main.scheduled = false;
    }
    // ID_Start (or ID_Continue), then the save.
    void downloadAndSave(const char* tool = "ID_Start") {
        run(tool);
        save();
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

    // How many of the grid's rows are `expected`'s records in order, up to the first that is
    // not; each row as wide as the grid, its cells beyond the record empty.
    int rowsInOrder(const QList<QByteArray>& expected) const {
        const QList<QStringList> rows = cellsOf(*window->G1(kind->grid), 1);
        int matching = 0;
        while (matching < expected.size() && matching < rows.size()) {
            const QStringList record = rowsOf({expected[matching]}).first();
            if (rows[matching].mid(0, record.size()) != record)
                break;
            ++matching;
        }
        return matching;
    }
    int gridRecords() const { return window->G1(kind->grid)->Rows() - 1; }

    // What the operator finds after the run saved: every one of `expected` once in grid, file
    // and count, reported as completed; or, with `complete` false, only the first of them,
    // each once, and the failure named in the message list and the block: as a line fault,
    // or, where `notPlaced` gives why the pointer could not be placed, as an error with that
    // reason. `logged` is the log as it was before the run.
    void expectOutcome(const QList<QByteArray>& expected, bool complete, const QByteArray& logged = {},
                       const QString& notPlaced = {}) {
        const int arrived = rowsInOrder(expected);
        EXPECT_EQ(arrived, gridRecords()) << "a row that is no record, or one twice";
        if (complete) {
            EXPECT_EQ(arrived, expected.size());
        } else {
            EXPECT_LT(arrived, expected.size());
        }
        EXPECT_EQ(savedRecords(), expected.mid(0, arrived));

        const QString count = QStringLiteral("Downloaded %1 records").arg(arrived);
        const QString first = newestMessage();
        if (complete) {
            EXPECT_TRUE(
                first.startsWith(profile->kindEnd.countPosted + QStringLiteral("%1 records ").arg(arrived)))
                << first.toStdString();
            if (profile->kindEnd.writesReport) {
                EXPECT_EQ(logWithoutTimes(),
                          logged + logBlock(window->Caption(), {count, profile->kindEnd.completionLine}));
            }
        } else if (!notPlaced.isEmpty()) {
            EXPECT_TRUE(first.startsWith(profile->kindEnd.errorPosted)) << first.toStdString();
            EXPECT_TRUE(messagesContain(notPlaced));
            EXPECT_FALSE(messagesContain(QStringLiteral("Communication Error")));
            if (profile->kindEnd.writesReport) {
                EXPECT_EQ(logWithoutTimes(),
                          logged + logBlock(window->Caption(), {count, notPlaced.trimmed()}));
            }
        } else {
            EXPECT_TRUE(first.startsWith(QStringLiteral("Communication Error "))) << first.toStdString();
            if (profile->kindEnd.writesReport) {
                EXPECT_EQ(logWithoutTimes(),
                          logged + logBlock(window->Caption(), {count, profile->kindEnd.timeOutLine}));
            }
        }
        EXPECT_TRUE(window->DownloadIdle);
    }

    QString newestMessage() const { return window->messageList().value(0); }
    bool messagesContain(const QString& start) const {
        for (const QString& message : window->messageList())
            if (message.startsWith(start))
                return true;
        return false;
    }

    // The command words and arguments the instrument received after the `from`-th request.
    QStringList receivedFrom(int from) const {
        QStringList received;
        for (const aksim::LoggedRequest& request : sim->requests()) {
            if (request.number <= from)
                continue;
            QByteArray text = request.bytes.mid(2, request.bytes.size() - 3); // without STX, station, ETX
            text.remove(4, 3);                                                // the blank and channels
            received << QString::fromLatin1(text.trimmed());
        }
        return received;
    }

    MainWindowStub main;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<aksim::Simulator> sim;
    std::unique_ptr<windows::InstrumentWindow> window;
    const windows::WindowProfile* profile = nullptr;
    const windows::RecordKind* kind = nullptr;
    int store = 0;
    QString device;
    bool modem = false;
};

} // namespace talvex::testing
