// Twelve instruments, one of every model, on a nightly Continue of every record kind the schedule
// offers, each on its own line, saving into a folder of its own. The first night the program is
// cut off a third of the way, as a power cut cuts it: four instruments saved, the fifth in the
// middle of a read. The second night, in the program started again on the disk as the cut left
// it, every kind of every instrument is whole over the two nights: every record from where its
// pointer first stood is in some file exactly once, and the night says it completed each.
#include "aksim/aksim.h"
#include "app/connectionsettings.h"
#include "app/models/modelprofile.h"
#include "connections/instrumentwindows.h"
#include "connections/scheduleprofile.h"
#include "connections/scheduler/nightlyprogram.h"
#include "support/diskatcut.h"
#include "support/downloadlogtext.h"
#include "support/modelsimulator.h"
#include "support/simdevice.h"
#include "windows/framework/drivablewindow.h"
#include "windows/framework/profile/windowprofile.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>

// Readable records in the failure messages.
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}

namespace talvex::testing {
namespace {

const QDate kFirstNight(2026, 12, 9);
// Only a run that hangs meets it.
constexpr int kRunBoundMs = 5 * 60 * 1000;
// Every store's pointer stands after its first records when the first night comes.
constexpr int kPointerAtStart = 3;
constexpr int kStoredAtStart = 25;
// The instrument whose night is cut off, in the schedule's order (from 0), and its read the
// instrument hears last.
constexpr int kCutInstrument = 4;
constexpr int kCutRead = 2;

// The models in the order the schedule runs them; the fifth, cut off, reads two kinds.
const QStringList kModels = {"3310", "5120D", "6610", "5125", "5120FRM", "3315",
                             "5110", "3350",  "5130", "6630", "6650",    "5120HUB"};

struct Kind {
    const windows::RecordKind* kind = nullptr;
    int store = 0;
    QList<QByteArray> stored; // every record its store holds, in order
};

struct Instrument {
    QString model;
    QString key;
    std::unique_ptr<aksim::Simulator> sim;
    std::unique_ptr<QTemporaryDir> folder;
    QList<Kind> kinds;
};

class TwelveNights : public NightlyProgramTest {
protected:
    void TearDown() override {
        NightlyProgramTest::TearDown();
        instruments.clear();
    }

    // Instrument i of `model` on connection "Station i", every kind the schedule offers chosen,
    // every store holding kStoredAtStart records with the pointer after the first few.
    void addInstrument(int i, const QString& model) {
        Instrument instrument;
        instrument.model = model;
        instrument.key = QStringLiteral("12-01-2026 09:00:%1").arg(i, 2, 10, QLatin1Char('0'));
        instrument.folder = std::make_unique<QTemporaryDir>();
        const windows::WindowProfile* profile = windows::windowProfile(model);
        const app::ScheduleProfile* schedule = connections::scheduleProfile(model);
        ASSERT_TRUE(profile && schedule);
        std::array<int, 6> boxes{};
        for (const windows::RecordKind& k : profile->kinds) {
            if (k.loadOnly)
                continue;
            for (int box = 0; box < int(schedule->kindTools.size()); ++box)
                if (schedule->kindTools[box] ? k.kindTool == QLatin1String(schedule->kindTools[box])
                                             : box == 0 && k.subTab == 0) {
                    boxes[box] = 1;
                    instrument.kinds << Kind{&k, 0, {}};
                }
        }
        ASSERT_FALSE(instrument.kinds.isEmpty()) << model.toStdString();

        QString error;
        instrument.sim = startModelSimulator(model, &error, [&instrument](aksim::Scenario& scenario) {
            for (Kind& kind : instrument.kinds) {
                for (int s = 0; s < scenario.stores.size(); ++s)
                    if (kind.kind->storageKindValue &&
                        scenario.stores[s].select == *kind.kind->storageKindValue)
                        kind.store = s;
                auto& store = scenario.stores[kind.store];
                const int fields = int(store.records.value(0).count(',')) + 1;
                kind.stored = instrumentRecords(fields, kStoredAtStart, 0);
                store.records = kind.stored;
                store.pointer = kPointerAtStart;
            }
        });
        ASSERT_NE(instrument.sim, nullptr) << error.toStdString();

        const QString name = QStringLiteral("Station %1").arg(i, 2, 10, QLatin1Char('0'));
        addConnection(name, instrument.key, model);
        app::ConnectionSettings settings = app::defaultConnectionSettings(QDateTime::currentDateTime());
        settings.Key = instrument.key;
        settings.ModemName = linkedDevice(*instrument.sim);
        app::SaveConnectionSettings(settings);
        writeScheduleRow(ScheduleRow{name,
                                     instrument.key,
                                     {1, 1, 1, 1, 1, 1, 1},
                                     {dayFraction(12, 0), 0, 0, 0},
                                     {1, 0, 0, 0},
                                     boxes,
                                     false,
                                     instrument.folder->path()});
        instruments.push_back(std::move(instrument));
    }

    // Every instrument stores `count` new records in each store it is read from.
    void storeNewRecords(int count) {
        for (Instrument& instrument : instruments)
            for (Kind& kind : instrument.kinds) {
                const int fields = int(kind.stored.value(0).count(',')) + 1;
                const QList<QByteArray> more = instrumentRecords(fields, count, int(kind.stored.size()));
                ASSERT_TRUE(instrument.sim->appendRecords(kind.store, more));
                kind.stored += more;
            }
    }

    // The program ends, as a power cut ends it, once instrument kCutInstrument has heard its
    // kCutRead-th stored-record read: the disk is taken then, and the run stopped before the
    // reply comes; the scheduler starts nothing more. What the program does after that is
    // undone when it starts again on the disk taken.
    void cutOffThere() {
        Instrument& cut = instruments[kCutInstrument];
        auto reads = std::make_shared<int>(0);
        cut.sim->setRequestObserver([this, reads, &cut](const aksim::LoggedRequest& request) {
            if (request.command != QLatin1String("ASTO") || ++*reads != kCutRead || disk.taken())
                return;
            disk.take(app::settingsDb().database().path(), cut.folder->path());
            QMetaObject::invokeMethod(
                qApp,
                [&cut] {
                    if (windows::DrivableWindow* window =
                            windows::drivableWindow(connections::findOpenWindow(cut.key)))
                        window->pressTool(QStringLiteral("ID_Abort"));
                },
                Qt::BlockingQueuedConnection);
        });
    }

    // The scheduler's runs of the night's noon, one after the other, each to its end, until
    // none is due or, where the night is `cut`, the program was cut off. How many ran.
    int runNight(int night, bool cut = false) {
        const QDate date = kFirstNight.addDays(night);
        shifted.setNow(QDateTime(date, QTime(11, 59, 59)));
        connections::SchedulerTick(*window);
        shifted.setNow(QDateTime(date, QTime(12, 0, 3)));
        int runs = 0;
        for (;;) {
            connections::SchedulerTick(*window);
            if (!scheduler().runInProgress())
                return runs;
            ++runs;
            const bool ended = waitUntil(
                [&] {
                    return !scheduler().runInProgress() &&
                           std::none_of(instruments.begin(), instruments.end(), [](const Instrument& i) {
                               return connections::findOpenWindow(i.key) != nullptr;
                           });
                },
                kRunBoundMs);
            EXPECT_TRUE(ended) << "run " << runs << " of night " << night;
            if (!ended || (cut && disk.taken()))
                return runs;
        }
    }

    // Every record of `kind` in the instrument's data files, file after file.
    static QList<QByteArray> filed(const Instrument& instrument, const Kind& kind) {
        const QRegularExpression name(QRegularExpression::escape(QString(kind.kind->dataFileLetter)) +
                                          QStringLiteral("(\\d+)\\.TXT$"),
                                      QRegularExpression::CaseInsensitiveOption);
        std::map<int, QString> files;
        const QDir folder(instrument.folder->path());
        for (const QString& file : folder.entryList(QDir::Files)) {
            const QRegularExpressionMatch m = name.match(file);
            if (m.hasMatch())
                files[m.captured(1).toInt()] = file;
        }
        QList<QByteArray> records;
        for (const auto& [number, file] : files)
            records += dataFileRecords(folder.filePath(file));
        return records;
    }

    std::vector<Instrument> instruments;
    DiskAtCut disk;
};

TEST_F(TwelveNights, ANightCutOffAThirdOfTheWayIsMadeGoodForEveryKindTheNextNight) {
    for (int i = 0; i < kModels.size(); ++i) {
        addInstrument(i, kModels[i]);
        if (HasFatalFailure())
            return;
    }
    app::ScheduleChanged = true;

    cutOffThere();
    EXPECT_EQ(runNight(0, true), kCutInstrument + 1);
    ASSERT_TRUE(disk.taken());
    for (Instrument& instrument : instruments)
        instrument.sim->setRequestObserver({});
    startProgramAfterTheCut(disk, instruments[kCutInstrument].folder->path());
    if (HasFatalFailure())
        return;

    storeNewRecords(7);
    const QByteArray before = logWithoutTimes();
    aksim::Simulator& cut = *instruments[kCutInstrument].sim;
    const qsizetype heard = cut.requests().size();
    EXPECT_EQ(runNight(1), int(kModels.size()));
    const QByteArray nextNight = logWithoutTimes().mid(before.size());
    // The cut kind was read again from where the cut night began.
    const QList<aksim::LoggedRequest> requests = cut.requests().mid(heard);
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const aksim::LoggedRequest& r) {
        return r.command == QLatin1String("SSTO");
    }));

    for (const Instrument& instrument : instruments)
        for (const Kind& kind : instrument.kinds) {
            SCOPED_TRACE(instrument.model.toStdString() + " " + kind.kind->kindTool.toStdString());
            EXPECT_EQ(filed(instrument, kind), kind.stored.mid(kPointerAtStart))
                << "every record from where the pointer stood, once";
        }
    EXPECT_FALSE(nextNight.contains("press Start")) << nextNight.toStdString();
    EXPECT_FALSE(nextNight.contains("Time Out")) << nextNight.toStdString();
}

} // namespace
} // namespace talvex::testing
