// Night after night of unattended Continue downloads, end to end, for every model: the
// scheduler connects the real window to the simulated instrument, clears the kinds' grids,
// chooses the first kind and presses ID_Continue (the schedule's Storage box off), saves and
// disconnects.
// Each night's window is new; where the last night left the instrument's storage pointer
// reaches it only through the program's store book in the settings database. Every record
// stored after where the pointer first stood is saved once, over the nights, and a night
// reported completed lacks none; a night that cannot have them names its failure.
#include "aksim/aksim.h"
#include "app/connectionsettings.h"
#include "app/settingsdb.h"
#include "connections/instrumentwindows.h"
#include "connections/scheduleprofile.h"
#include "connections/scheduler/nightlyprogram.h"
#include "connections/scheduler/scheduledrun.h"
#include "connections/scheduler/watchedwindow.h"
#include "platform/programfolder.h"
#include "protocol/akenums.h"
#include "protocol/vqsondex.h"
#include "support/diskatcut.h"
#include "support/downloadlogtext.h"
#include "support/modelsimulator.h"
#include "support/testenv.h"
#include "windows/framework/download/storebook.h"
#include "windows/framework/drivablewindow.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/profile/downloadlog.h"
#include "windows/framework/profile/windowprofile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

// Readable records in the failure messages.
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}

namespace talvex::testing {
namespace {

const QString kKey = QStringLiteral("12-01-2026 09:00:00");
const QDate kFirstNight(2026, 12, 9);
// Only a run that hangs meets it: a night with two unanswered reads takes some fifteen
// seconds of the control's time-outs, far more on a loaded machine with sanitizers.
constexpr int kNightBoundMs = 10 * 60 * 1000;
// The store's pointer stands after its first records when the first night comes.
constexpr int kPointerAtStart = 3;
constexpr int kStoredAtStart = 25;
// Records a stored-record read of the download asks for.
constexpr int kBatch = 10;

struct NightlyModel {
    const char* model;
    // How the night's lost read is lost: the instrument never hears it (its pointer stays),
    // or hears it and its reply never comes (its pointer moved a batch on).
    bool unheard;
};

void PrintTo(const NightlyModel& c, std::ostream* out) {
    *out << c.model << (c.unheard ? " (read unheard)" : " (read unanswered)");
}

std::string nightlyCaseName(const ::testing::TestParamInfo<NightlyModel>& info) {
    return std::string(info.param.model) + (info.param.unheard ? "_Unheard" : "_Unanswered");
}

// What one night left behind.
struct Night {
    bool ran = false;          // a run started, ended and disconnected within the bound
    QStringList files;         // the data files of the downloaded kind it saved
    QList<QByteArray> records; // the records of that file
    QByteArray log;            // what it added to the download log, block times left out
    QString caption;           // its window's, at the end of the save
    QStringList messages;      // its window's message list then, newest first
    QStringList commands;      // the command words the instrument received
};

class ScheduledNights : public NightlyProgramTest, public ::testing::WithParamInterface<NightlyModel> {
protected:
    void SetUp() override {
        NightlyProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        watchScheduledWindows([this](WatchedWindow::Step step, const QString& id, QWidget* widget) {
            auto* window = qobject_cast<windows::InstrumentWindow*>(widget);
            if (!window)
                return;
            // The window as the run leaves it after its save, before it disconnects.
            if (step == WatchedWindow::Step::Ended && id == QLatin1String("ID_Save")) {
                m_caption = window->Caption();
                m_messages = window->messageList();
            }
        });
        m_folder = std::make_unique<QTemporaryDir>();
    }
    void TearDown() override {
        NightlyProgramTest::TearDown();
        sim.reset();
    }
    // Between the cases of a table: a new settings database, book, instrument and folder.
    void startOver() {
        TearDown();
        SetUp();
    }

    // The model's instrument, its first kind's store holding kStoredAtStart records with the
    // pointer after the first few, on connection "North", scheduled every day at noon to
    // download that kind from the storage pointer (Storage off) into the save folder.
    void scheduleNightly() {
        model = QString::fromLatin1(GetParam().model);
        profile = windows::windowProfile(model);
        const app::ScheduleProfile* schedule = connections::scheduleProfile(model);
        ASSERT_TRUE(profile && schedule);
        // The kind the schedule's first box chooses; a single-store model's shown sub-tab.
        kind = nullptr;
        for (const windows::RecordKind& k : profile->kinds)
            if (!k.loadOnly && (schedule->kindTools[0] ? k.kindTool == QLatin1String(schedule->kindTools[0])
                                                       : k.subTab == 0))
                kind = &k;
        ASSERT_NE(kind, nullptr);

        QString error;
        sim = startModelSimulator(model, &error, [this](aksim::Scenario& scenario) {
            store = 0;
            for (int i = 0; i < scenario.stores.size(); ++i)
                if (kind->storageKindValue && scenario.stores[i].select == *kind->storageKindValue)
                    store = i;
            fields = int(scenario.stores[store].records.value(0).count(',')) + 1;
            stored = instrumentRecords(fields, kStoredAtStart, 0);
            scenario.stores[store].records = stored;
            scenario.stores[store].pointer = kPointerAtStart;
        });
        ASSERT_NE(sim, nullptr) << error.toStdString();

        addConnection(QStringLiteral("North"), kKey, model);
        app::ConnectionSettings settings = app::defaultConnectionSettings(QDateTime::currentDateTime());
        settings.Key = kKey;
        settings.ModemName = linkedDevice(*sim);
        app::SaveConnectionSettings(settings);
        writeScheduleRow(ScheduleRow{"North",
                                     kKey,
                                     {1, 1, 1, 1, 1, 1, 1},
                                     {dayFraction(12, 0), 0, 0, 0},
                                     {1, 0, 0, 0},
                                     {1, 0, 0, 0, 0, 0},
                                     false,
                                     m_folder->path()});
        app::ScheduleChanged = true;
    }

    // The instrument stores `count` new records.
    void storeNewRecords(int count) {
        const QList<QByteArray> more = instrumentRecords(fields, count, int(stored.size()));
        ASSERT_TRUE(sim->appendRecords(store, more));
        stored += more;
    }
    // After the next `answered` batch reads, `times` are lost: never heard, or unanswered.
    void loseReads(int times, bool unheard, int answered = 0) {
        aksim::Fault lost;
        lost.command = "ASTO";
        lost.argument = QByteArray::number(kBatch);
        lost.unheard = unheard;
        lost.noReply = !unheard;
        lost.times = times;
        sim->addFault(0, lost);
        if (answered > 0) {
            // Added last, it comes first.
            aksim::Fault passed;
            passed.command = lost.command;
            passed.argument = lost.argument;
            passed.times = answered;
            sim->addFault(0, passed);
        }
    }

    // The night's program ends, as a power cut ends it, once the instrument has heard the
    // download's first read: what the disk held then is taken, and the download is stopped
    // before the reply comes, so that the instrument hears nothing more. What the program does
    // after that is undone when it starts again on the disk taken.
    void cutAtFirstRead() {
        const QString settings = app::settingsDb().database().path();
        sim->setRequestObserver([this, settings](const aksim::LoggedRequest& request) {
            if (request.command != QLatin1String("ASTO") || m_disk.taken())
                return;
            m_disk.take(settings, m_folder->path());
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    if (windows::DrivableWindow* window =
                            windows::drivableWindow(connections::findOpenWindow(kKey)))
                        window->pressTool(QStringLiteral("ID_Abort"));
                },
                Qt::BlockingQueuedConnection);
        });
    }
    // The program starts again on what the disk held at the cut.
    void startProgramAfterTheCut() {
        sim->setRequestObserver({});
        NightlyProgramTest::startProgramAfterTheCut(m_disk, m_folder->path());
    }

    // Night `night` cut off at its first read, the program started again on the disk as it was
    // then, and the next night: it saves what the cut night lacked and the records stored since,
    // each once, and says it completed.
    void cutAtFirstReadAndMadeGood(int night) {
        cutAtFirstRead();
        ASSERT_TRUE(runNight(night).ran);
        startProgramAfterTheCut();
        if (HasFatalFailure())
            return;

        storeNewRecords(13);
        const Night next = runNight(night + 1);
        expectCompleted(next, stored.mid(saved));
        // The cut batch was read again from where it began.
        EXPECT_TRUE(next.commands.contains(QStringLiteral("SSTO"))) << next.commands.join(' ').toStdString();
    }

    // The scheduler's ticks before and after noon of the night's day, and its run to its end.
    Night runNight(int night) {
        Night result;
        const QDir folder(m_folder->path());
        const QStringList before = folder.entryList(QDir::Files);
        const QByteArray logged = logWithoutTimes();
        const qsizetype requested = sim->requests().size();
        m_caption.clear();
        m_messages.clear();

        const QDate date = kFirstNight.addDays(night);
        shifted.setNow(QDateTime(date, QTime(11, 59, 59)));
        connections::SchedulerTick(*window);
        shifted.setNow(QDateTime(date, QTime(12, 0, 3)));
        connections::SchedulerTick(*window);
        const bool started = scheduler().runInProgress();
        result.ran =
            started &&
            waitUntil(
                [&] { return !scheduler().runInProgress() && connections::findOpenWindow(kKey) == nullptr; },
                kNightBoundMs);

        const QRegularExpression kindFile(QRegularExpression::escape(QString(kind->dataFileLetter)) +
                                              QStringLiteral("\\d+\\.TXT$"),
                                          QRegularExpression::CaseInsensitiveOption);
        for (const QString& name : folder.entryList(QDir::Files))
            if (!before.contains(name) && kindFile.match(name).hasMatch())
                result.files << name;
        if (result.files.size() == 1)
            result.records = dataFileRecords(folder.filePath(result.files.first()));
        const QByteArray log = logWithoutTimes();
        EXPECT_TRUE(log.startsWith(logged)) << "the download log was rewritten";
        result.log = log.mid(logged.size());
        result.caption = m_caption;
        result.messages = m_messages;
        const QList<aksim::LoggedRequest> requests = sim->requests();
        for (qsizetype i = requested; i < requests.size(); ++i)
            result.commands << requests[i].command;
        // Nobody is at the desk: nothing may ask.
        EXPECT_EQ(dialogs.shownCount, 0);
        EXPECT_TRUE(boxes.shown().isEmpty());
        return result;
    }

    // The message a completed kind posts first: its count.
    QString completedMessage(qsizetype count) const {
        return profile->kindEnd.countPosted + QStringLiteral("%1 records ").arg(count);
    }
    static bool anyStartsWith(const QStringList& messages, const QString& start) {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const QString& message) { return message.startsWith(start); });
    }

    // The night saved exactly `expected`, each once, and reported the kind completed, in its
    // block (windows that write one) and its message list; nothing says a record is lacking.
    void expectCompleted(const Night& night, const QList<QByteArray>& expected) {
        ASSERT_TRUE(night.ran);
        ASSERT_EQ(night.files.size(), 1) << night.files.join(' ').toStdString();
        EXPECT_EQ(night.records, expected);
        const QString count = QStringLiteral("Downloaded %1 records").arg(expected.size());
        if (profile->kindEnd.writesReport)
            EXPECT_EQ(night.log, logBlock(night.caption, {count, profile->kindEnd.completionLine}));
        else
            EXPECT_EQ(night.log, QByteArray());
        EXPECT_TRUE(night.messages.value(0).startsWith(completedMessage(expected.size())))
            << night.messages.join(" | ").toStdString();
        EXPECT_FALSE(anyStartsWith(night.messages, QStringLiteral("Communication Error")));
        EXPECT_FALSE(night.messages.join(' ').contains(QStringLiteral("press Start")))
            << night.messages.join(" | ").toStdString();
    }

    // The night named its failure: no completion in its block, its message list or its log,
    // and its file holds only the first of the records it lacks, each once. How many it holds.
    qsizetype expectFailureNamed(const Night& night, const QList<QByteArray>& lacking) {
        EXPECT_TRUE(night.ran);
        EXPECT_EQ(night.files.size(), 1) << night.files.join(' ').toStdString();
        const qsizetype arrived = night.records.size();
        EXPECT_LT(arrived, lacking.size());
        EXPECT_EQ(night.records, lacking.mid(0, arrived));
        if (profile->kindEnd.writesReport) {
            const QByteArray timedOut = QStringLiteral("Downloaded %1 records\r\n%2\r\n")
                                            .arg(arrived)
                                            .arg(profile->kindEnd.timeOutLine)
                                            .toLatin1();
            EXPECT_EQ(night.log.count(timedOut), 1) << night.log.toStdString();
            EXPECT_FALSE(night.log.contains(profile->kindEnd.completionLine.toLatin1()))
                << night.log.toStdString();
        }
        EXPECT_TRUE(night.messages.value(0).startsWith(QStringLiteral("Communication Error ")))
            << night.messages.join(" | ").toStdString();
        EXPECT_FALSE(anyStartsWith(night.messages, completedMessage(arrived)))
            << night.messages.join(" | ").toStdString();
        return arrived;
    }

    // The connection scheduled and its first night: a Continue reads on from where the
    // pointer stands, once, without moving it first. False when that could not be set up.
    bool firstNightDone() {
        scheduleNightly();
        if (HasFatalFailure())
            return false;
        const Night first = runNight(0);
        expectCompleted(first, stored.mid(kPointerAtStart));
        EXPECT_FALSE(first.commands.contains(QStringLiteral("SSTO")))
            << first.commands.join(' ').toStdString();
        saved = stored.size();
        return !HasFatalFailure();
    }
    // New records stored, then a night whose read after `answered` ones and that read again
    // go unanswered: it names its failure. How many records it saved.
    qsizetype failedNight(int night, int answered = 0) {
        storeNewRecords(12);
        loseReads(2, false, answered);
        const qsizetype arrived = expectFailureNamed(runNight(night), stored.mid(saved));
        saved += arrived;
        return arrived;
    }

    QString model;
    const windows::WindowProfile* profile = nullptr;
    const windows::RecordKind* kind = nullptr;
    std::unique_ptr<aksim::Simulator> sim;
    int store = 0;
    int fields = 0;           // of each record the store holds
    QList<QByteArray> stored; // every record the kind's store holds, in order
    qsizetype saved = 0;      // the nights' files hold stored's records up to here

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    DiskAtCut m_disk;
    QString m_caption;
    QStringList m_messages;
};

// The night's first read is lost; the window is new and its Continue never placed the
// pointer: only the records the last night kept place the read again. The night saves
// exactly the records stored since, each once, and says it completed.
TEST_P(ScheduledNights, AFirstReadLostIsPlacedByLastNightsRecords) {
    if (!firstNightDone())
        return;
    storeNewRecords(15);
    loseReads(1, GetParam().unheard);
    const Night second = runNight(1);
    expectCompleted(second, stored.mid(saved));
    // The lost batch was read again from where it began.
    EXPECT_TRUE(second.commands.contains(QStringLiteral("SSTO"))) << second.commands.join(' ').toStdString();
}

// After a night that lost a read and that read again, the next night, new records stored
// before each, saves what the failed night lacked and the new records, each once, and says
// it completed. Also when the program was started again in between, when the failed night
// saved its first batch, and after two such nights in a row (the pointer may then stand
// further back than the records kept reach).
TEST_P(ScheduledNights, AFailedNightIsMadeGoodTheNextNight) {
    struct Case {
        const char* what;
        int answered; // batch reads the failed night had answered before the lost one
        bool restarted;
        int failedNights = 1;
    };
    for (const Case& c : {Case{"the first read lost", 0, false},
                          Case{"the first read lost, the program started again in between", 0, true},
                          Case{"the second read lost", 1, false}, Case{"two nights in a row", 0, false, 2}}) {
        SCOPED_TRACE(c.what);
        if (!firstNightDone())
            return;
        for (int night = 1; night <= c.failedNights; ++night)
            EXPECT_EQ(failedNight(night, c.answered), qsizetype(kBatch) * c.answered);
        if (c.restarted) {
            startProgramAgain();
            if (HasFatalFailure())
                return;
        }
        storeNewRecords(13);
        expectCompleted(runNight(c.failedNights + 1), stored.mid(saved));
        startOver();
    }
}

// The program ends during a night's download, as a power cut ends it, once the instrument heard
// the kind's first read: what the disk held then is all the program finds when it starts again.
// The next night saves what the cut night lacked and the records stored since, each once, and
// says it completed.
TEST_P(ScheduledNights, ANightCutOffIsMadeGoodTheNextNight) {
    if (!firstNightDone())
        return;
    storeNewRecords(12);
    cutAtFirstReadAndMadeGood(1);
}

// The instrument's first night ends at its first read, as a power cut ends it, nothing of the
// kind kept or filed before: the next night reads again from where the cut night began, and
// saves every record from there and the records stored since, each once, and says it completed.
TEST_P(ScheduledNights, AFirstNightCutOffAtItsFirstReadIsMadeGoodTheNextNight) {
    scheduleNightly();
    if (HasFatalFailure())
        return;
    saved = kPointerAtStart;
    cutAtFirstReadAndMadeGood(0);
}

// The night after a failed night begins by reading the lost batch again; a loss of that read
// is read again, as a first read lost on any other night is.
TEST_P(ScheduledNights, AFirstReadLostTheNightAfterAFailedNightIsReadAgain) {
    if (!firstNightDone())
        return;
    failedNight(1);
    storeNewRecords(13);
    loseReads(1, GetParam().unheard);
    expectCompleted(runNight(2), stored.mid(saved));
}

INSTANTIATE_TEST_SUITE_P(Models, ScheduledNights,
                         ::testing::Values(NightlyModel{"3310", true}, NightlyModel{"3315", false},
                                           NightlyModel{"3350", true}, NightlyModel{"5120FRM", false},
                                           NightlyModel{"5120D", true}, NightlyModel{"5120HUB", false},
                                           NightlyModel{"5110", true}, NightlyModel{"5125", false},
                                           NightlyModel{"5130", true}, NightlyModel{"6630", false},
                                           NightlyModel{"6610", true}, NightlyModel{"6650", false}),
                         nightlyCaseName);

} // namespace
} // namespace talvex::testing
