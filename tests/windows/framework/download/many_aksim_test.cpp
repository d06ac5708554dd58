// Twelve windows, one of every model, each on its own simulated instrument over a
// pseudo-terminal, downloading all their kinds at once: every record of every store read
// arrives, and each window's grids, saved files and report blocks are those it gives when it
// downloads alone.
#include "downloadwindow.h"
#include "gridcells.h"
#include "simulatedline.h"
#include "support/downloadlogtext.h"
#include "support/mainwindowstub.h"
#include "support/taskrun.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/profile/downloadlog.h"
#include "windows/framework/profile/windowprofile.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace talvex;
using namespace talvex::windows;
using namespace talvex::testing;

namespace {

const QStringList kModels = {"3310", "5120FRM", "6630", "5125", "6610", "5130",
                             "3350", "5120D",   "6650", "3315", "5110", "5120HUB"};

// What a download left: the record grids, the saved files and the report blocks of the window.
struct Outcome {
    QMap<int, QList<QStringList>> grids; // by kind
    QMap<QString, QByteArray> files;     // by name
    QList<QByteArray> blocks;
};

struct Instrument {
    SimulatedLine line;
    std::unique_ptr<InstrumentWindow> window;
    QString model;

    // Every store of the instrument holds records of its own.
    void start(const QString& name) {
        model = name;
        line.start(model, {}, [](aksim::Scenario& s) {
            for (int i = 0; i < s.stores.size(); ++i) {
                s.stores[i].records =
                    aksim::generateRecords({23 + 9 * i, "{date},{time},{i},{seq:4},7", 100 * i});
                s.stores[i].pointer = 0;
            }
        });
    }
    void open() {
        // Twelve lines served at once on a loaded machine: a reply may be slow to start.
        line.control->setTimeOut(10000);
        window = downloadWindow(model, {QStringLiteral("ID_All")}, QStringLiteral("S") + model);
        window->setInstrumentLink(std::make_unique<SondexLink>(*line.control));
    }
    // The store that serves kind k: the one its select addresses, the only one of a mass monitor.
    QList<QByteArray> storeOf(int k) const {
        const WindowProfile& profile = *window->profile();
        const std::optional<int> value = StorageKindValue(profile, k);
        for (const aksim::RecordStore& store : line.scenario.stores)
            if (profile.coverage.downloadShownSubTab || (value && store.select == *value))
                return store.records;
        return {};
    }
    QList<int> kinds() const {
        const WindowProfile& profile = *window->profile();
        return profile.coverage.downloadShownSubTab ? QList<int>{0} : profile.coverage.download;
    }
    Outcome outcome(const QString& folder) const {
        Outcome o;
        for (int k : kinds())
            if (const RecordKind* kind = findKind(*window->profile(), k))
                o.grids[k] = cellsOf(*window->G1(kind->grid));
        const QDir saved(folder);
        for (const QString& name : saved.entryList({QStringLiteral("S") + model + u'*'}, QDir::Files))
            o.files[name] = readFileBytes(saved.filePath(name));
        const QString header = QStringLiteral("[Download Report for ") + window->Caption() + u']';
        static const QRegularExpression blocks(QStringLiteral("\\[Download Report for [^\\]]*\\][\\s\\S]*?"
                                                              "\\[End Download Report for [^\\]]*\\]\\r\\n"));
        const QString log = QString::fromLatin1(logWithoutTimes());
        for (auto match = blocks.globalMatch(log); match.hasNext();) {
            const QString block = match.next().captured();
            if (block.startsWith(header))
                o.blocks << block.toLatin1();
        }
        return o;
    }
};

class ManyDownloads : public ::testing::Test {
protected:
    void SetUp() override {
        setMainWindowLink(&main);
        main.scheduled = true;
        QFile::remove(platform::programFile(kDownloadLogName));
    }
    void TearDown() override {
        for (auto& instrument : instruments) {
            instrument->window.reset();
            instrument->line.stop();
        }
        setMainWindowLink(nullptr);
    }
    // Saves every window's grids, unattended, into `folder`.
    void saveAll(const QString& folder) {
        main.folder = folder;
        for (auto& instrument : instruments) {
            ASSERT_TRUE(instrument->window->pressTool(QStringLiteral("ID_Save")));
            ASSERT_TRUE(waitForToolWork(*instrument->window));
        }
    }

    MainWindowStub main;
    std::vector<std::unique_ptr<Instrument>> instruments;
};

TEST_F(ManyDownloads, TwelveWindowsDownloadingAtOnceGetWhatEachGetsAlone) {
    for (const QString& model : kModels) {
        instruments.push_back(std::make_unique<Instrument>());
        ASSERT_NO_FATAL_FAILURE(instruments.back()->start(model));
    }

    // Alone, one window after the other.
    QTemporaryDir aloneFolder;
    QMap<QString, Outcome> alone;
    for (auto& instrument : instruments) {
        SCOPED_TRACE(instrument->model.toStdString());
        instrument->open();
        ASSERT_TRUE(instrument->window->pressTool(QStringLiteral("ID_Start")));
        ASSERT_TRUE(waitForToolWork(*instrument->window, 120000));
        for (int k : instrument->kinds()) {
            const QList<QByteArray> store = instrument->storeOf(k);
            ASSERT_FALSE(store.isEmpty()) << "kind " << k;
            EXPECT_EQ(
                cellsOf(*instrument->window->G1(findKind(*instrument->window->profile(), k)->grid)).mid(1),
                rowsOf(store))
                << "kind " << k;
        }
    }
    ASSERT_NO_FATAL_FAILURE(saveAll(aloneFolder.path()));
    for (auto& instrument : instruments)
        alone[instrument->model] = instrument->outcome(aloneFolder.path());

    // All at once: new windows, the instruments' pointers as the rewind leaves them anyway.
    QFile::remove(platform::programFile(kDownloadLogName));
    for (auto& instrument : instruments) {
        instrument->window.reset();
        instrument->open();
    }
    for (auto& instrument : instruments)
        ASSERT_TRUE(instrument->window->pressTool(QStringLiteral("ID_Start")));
    for (auto& instrument : instruments)
        ASSERT_TRUE(waitForToolWork(*instrument->window, 300000)) << instrument->model.toStdString();
    QTemporaryDir togetherFolder;
    ASSERT_NO_FATAL_FAILURE(saveAll(togetherFolder.path()));

    for (auto& instrument : instruments) {
        SCOPED_TRACE(instrument->model.toStdString());
        const Outcome together = instrument->outcome(togetherFolder.path());
        const Outcome& reference = alone[instrument->model];
        EXPECT_EQ(together.grids, reference.grids)
            << instrument->window->messageList().join(" | ").toStdString();
        EXPECT_EQ(together.files, reference.files);
        EXPECT_FALSE(reference.files.isEmpty());
        EXPECT_EQ(together.blocks, reference.blocks);
        const bool reports = instrument->window->profile()->kindEnd.writesReport;
        EXPECT_EQ(reference.blocks.size(), reports ? instrument->kinds().size() : 0);
    }
}

} // namespace
