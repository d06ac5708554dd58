// A night cut off at any moment, as a power cut cuts it: the program gone mid-read, between two
// kinds, after the last kind before the save, or during the save; a night after one that filed
// its records, and the instrument's first night. What it left on disk (the
// settings database with the store book, the rows the database refused beside it, the data
// files) is taken at that very moment and is all the next program run finds; the instrument
// heard what was sent until then. The next night's Continue makes the night good: over the
// nights every record from where the pointer first stood is in some file exactly once, and the
// night says it completed.
#include "onthewire.h"

#include "platform/db/database.h"
#include "support/diskatcut.h"
#include "support/programstorebook.h"
#include "support/waituntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

using namespace talvex;
using namespace talvex::windows;
using namespace talvex::testing;

namespace {

// Where the night is cut off.
enum class CutAt {
    SecondRead,       // the instrument heard the kind's second read; its reply never came
    SecondKindSelect, // the first kind read, the second kind's store being selected
    BeforeSave,       // every kind read, nothing saved
    FileNoted,        // the first data file noted as about to go in place, not there yet
    FileInPlace,      // the first data file in place, the records it holds not yet kept
    BetweenFiles,     // the first data file in place and kept, the second not yet
};

struct CutCase {
    const char* what;
    const char* name;
    CutAt at;
};

void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.what;
}

class NightCutOff : public DownloadOnTheWire, public ::testing::WithParamInterface<CutCase> {
protected:
    static constexpr const char* kModel = "5120FRM";

    void SetUp() override {
        DownloadOnTheWire::SetUp();
        program = std::make_unique<ProgramStoreBook>();
        ASSERT_TRUE(program->created());
        main.scheduled = true; // the scheduler drives every night
    }
    void TearDown() override {
        if (sim)
            sim->setRequestObserver({});
        if (program)
            program->book().writer().setObserver({});
        DownloadOnTheWire::TearDown();
        program.reset();
    }

    // The instrument: both kinds' stores, the pointers after their first records.
    void openInstrument() {
        for (const RecordKind& k : windows::windowProfile(kModel)->kinds)
            if (!k.kindTool.isEmpty() && !k.dataFileLetter.isNull())
                kinds << &k;
        ASSERT_EQ(kinds.size(), 2);
        stored = {aksim::generateRecords({25, "{date},{time},{i},F{seq:3}"}),
                  aksim::generateRecords({31, "{date},{time},{i},I{seq:4}"})};
        open(QString::fromLatin1(kModel), stored[0], Line::varied([this](aksim::Scenario& scenario) {
                 scenario.stores[0].pointer = 4;
                 scenario.stores[1].records = stored[1];
                 scenario.stores[1].pointer = 2;
             }));
        from = {4, 2};
    }

    // The window of a night, as the scheduler leaves it before its Continue: both kinds
    // chosen, their grids cleared, its line open.
    void openNightWindow() {
        window.reset();
        window = downloadWindow(profile->model, {kinds[0]->kindTool, kinds[1]->kindTool}, kSerial);
        for (const RecordKind* k : kinds) {
            window->selectTab(TabControl::Kinds, k->subTab);
            window->pressTool(QStringLiteral("ID_Clear"));
        }
        window->selectTab(TabControl::Kinds, 0);
        ASSERT_TRUE(openWindowLine(*window, device)) << window->SaxComm2()->PortStatus().toStdString();
        window->VQSondex1()->setTimeOut(kTimeOutMs);
    }

    // Presses a tool and waits until its work has ended or the window is gone.
    void pressAndWait(const char* tool) {
        if (!window)
            return;
        bool done = false;
        window->pressTool(QString::fromLatin1(tool));
        if (window)
            window->whenRequestsIdle([&done] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done || !window; }, kRunBoundMs)) << tool;
        QCoreApplication::processEvents();
    }

    // A night: Continue, then the save; `cut` (if any) ends it where its case says, and the
    // program starts again on what the disk held then.
    void night(std::optional<CutAt> cut = std::nullopt) {
        logged = logWithoutTimes();
        openNightWindow();
        if (HasFatalFailure())
            return;
        if (cut)
            watchFor(*cut);
        pressAndWait("ID_Continue");
        if (cut == CutAt::BeforeSave)
            takeDisk();
        // What the run wrote is on disk before the save begins, so that the save's own
        // writes are counted from here.
        program->book().writer().runNow([](platform::Database&) {});
        QCoreApplication::processEvents();
        saveStarted = true;
        pressAndWait("ID_Save");
        saveStarted = false;
        sim->setRequestObserver({});
        program->book().writer().setObserver({});
        if (cut) {
            ASSERT_TRUE(disk.taken());
            window.reset();
            program->stop();
            disk.restore(program->path(), folder->path());
            program->start();
        }
    }

    void takeDisk() { disk.take(program->path(), folder->path()); }

    // The cut as the instrument or the writer thread meets it: the disk is taken there, and
    // where the instrument waits for the reply, the program ends before it comes.
    void watchFor(CutAt at) {
        auto reads = std::make_shared<std::atomic<int>>(0);
        // "EREG 38 2": the store select of the second kind.
        const QByteArray secondSelect =
            " " + QByteArray::number(profile->storageKindPrc) + " " +
            QByteArray::number(StorageKindValue(*profile, kinds[1]->k).value_or(0)) + " ";
        switch (at) {
        case CutAt::SecondRead:
        case CutAt::SecondKindSelect:
            sim->setRequestObserver([this, at, reads, secondSelect](const aksim::LoggedRequest& request) {
                const bool now =
                    at == CutAt::SecondRead
                        ? request.command == QLatin1String("ASTO") && ++*reads == 2
                        : request.command == QLatin1String("EREG") && request.bytes.contains(secondSelect);
                if (!now || disk.taken())
                    return;
                takeDisk();
                QMetaObject::invokeMethod(
                    qApp, [this] { window.reset(); }, Qt::BlockingQueuedConnection);
            });
            break;
        case CutAt::BeforeSave:
            break;
        case CutAt::FileNoted:
        case CutAt::FileInPlace:
        case CutAt::BetweenFiles: {
            // The save's transactions, counted from the first after the run's own.
            auto saving = std::make_shared<std::atomic<int>>(0);
            program->book().writer().setObserver(
                [this, at, saving](platform::DatabaseWriter::Moment moment, int) {
                    if (!saveStarted)
                        return;
                    using Moment = platform::DatabaseWriter::Moment;
                    const int n = moment == Moment::BeforeTransaction ? ++*saving : saving->load();
                    const bool now =
                        (at == CutAt::FileNoted && moment == Moment::AfterTransaction && n == 1) ||
                        (at == CutAt::FileInPlace && moment == Moment::BeforeTransaction && n == 2) ||
                        (at == CutAt::BetweenFiles && moment == Moment::AfterTransaction && n == 2);
                    if (now)
                        takeDisk();
                });
            break;
        }
        }
    }

    // Every record of kind `i` in the folder's data files, file after file.
    QList<QByteArray> filed(int i) const {
        const QRegularExpression name(
            QStringLiteral("^%1%2(\\d+)\\.TXT$").arg(kSerial, kinds[i]->dataFileLetter));
        std::map<int, QString> files;
        for (const QString& file : QDir(folder->path()).entryList(QDir::Files)) {
            const QRegularExpressionMatch m = name.match(file);
            if (m.hasMatch())
                files[m.captured(1).toInt()] = file;
        }
        QList<QByteArray> records;
        for (const auto& [number, file] : files) {
            QFile data(folder->filePath(file));
            EXPECT_TRUE(data.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = data.readAll().split('\n');
            for (qsizetype l = 2; l + 1 < lines.size(); ++l)
                records << lines[l].chopped(1);
        }
        return records;
    }

    // The instrument stores `n` more records of each kind.
    void storeMore(int n) {
        for (int i = 0; i < 2; ++i) {
            const int first = int(stored[i].size());
            const QList<QByteArray> more = aksim::generateRecords(
                {n, i == 0 ? "{date},{time},{i},F{seq:3}" : "{date},{time},{i},I{seq:4}", first});
            ASSERT_TRUE(sim->appendRecords(i, more));
            stored[i] += more;
        }
    }

    // The case's cut, after a night that filed both kinds' records or on the instrument's first
    // night, and the night after it.
    void cutOffAndMadeGood(bool afterAFiledNight) {
        openInstrument();
        if (HasFatalFailure())
            return;
        if (afterAFiledNight) {
            night();
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(filed(i), stored[i].mid(from[i]));
            storeMore(12);
        }
        night(GetParam().at);
        if (HasFatalFailure())
            return;

        storeMore(7);
        night();
        expectMadeGood();
    }

    // The night after the cut: every record of both kinds from where the pointers first stood is
    // in some file exactly once, and the night says it completed both kinds, naming no fault.
    void expectMadeGood() {
        const QByteArray nextNight = logWithoutTimes().mid(logged.size());
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(kinds[i]->kindTool.toStdString());
            EXPECT_EQ(filed(i), stored[i].mid(from[i])) << "every record from where the pointer stood, once";
        }
        EXPECT_FALSE(nextNight.contains("Time Out Error")) << nextNight.toStdString();
        EXPECT_FALSE(nextNight.contains("press Start")) << nextNight.toStdString();
        EXPECT_EQ(nextNight.count(profile->kindEnd.completionLine.toLatin1() + "\r\n"), 2)
            << nextNight.toStdString();
        for (const QString& message : window->messageList()) {
            EXPECT_FALSE(message.startsWith(QStringLiteral("Communication Error"))) << message.toStdString();
            EXPECT_FALSE(message.contains(QStringLiteral("press Start"))) << message.toStdString();
        }
    }

    std::unique_ptr<ProgramStoreBook> program;
    QList<const RecordKind*> kinds;
    QList<QList<QByteArray>> stored;
    QList<int> from;
    QByteArray logged;
    DiskAtCut disk;
    std::atomic<bool> saveStarted = false;
};

TEST_P(NightCutOff, TheNextNightMakesItGood) {
    cutOffAndMadeGood(true);
}

// The same cut on the instrument's first night, nothing of either kind kept or filed before it:
// the next night reads again from where the cut night began.
TEST_P(NightCutOff, AFirstNightIsMadeGoodTheNextNight) {
    cutOffAndMadeGood(false);
}

std::string cutCaseName(const ::testing::TestParamInfo<CutCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    CutAt, NightCutOff,
    ::testing::Values(CutCase{"during a read", "DuringARead", CutAt::SecondRead},
                      CutCase{"between two kinds", "BetweenTwoKinds", CutAt::SecondKindSelect},
                      CutCase{"after the last kind, before the save", "BeforeTheSave", CutAt::BeforeSave},
                      CutCase{"during the save, the first file noted and not yet there", "FileNotedNotThere",
                              CutAt::FileNoted},
                      CutCase{"during the save, the first file there and not yet kept", "FileThereNotKept",
                              CutAt::FileInPlace},
                      CutCase{"during the save, between the two files", "BetweenTheFiles",
                              CutAt::BetweenFiles}),
    cutCaseName);

} // namespace
