#include "sweeprun.h"

#include "platform/grid/recordgrid.h"
#include "platform/line/modemconfig.h"
#include "platform/line/modemhangup.h"
#include "platform/programfolder.h"
#include "protocol/akenums.h"
#include "protocol/vqsondex.h"
#include "support/diskatcut.h"
#include "support/mainwindowstub.h"
#include "support/programstorebook.h"
#include "support/waituntil.h"
#include "support/windowline.h"
#include "windows/framework/download/downloadwindow.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/mainwindowlink.h"
#include "windows/framework/profile/downloadlog.h"
#include "windows/framework/profile/messagelist.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/storecursor.h"
#include "windows/framework/windowstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <memory>
#include <mutex>

namespace talvex::faultsweep {

namespace {

constexpr int kTimeOutMs = 1000; // the control's least time-out: short cases
// Bounds that only a hung run meets.
constexpr int kStepBoundMs = 240000;
constexpr int kLineBoundMs = 20000;
constexpr int kCloseBoundMs = 30000;
constexpr int kLineLookMs = 50;
constexpr int kRedialMs = 3000;
const QString kSerial = QStringLiteral("12345");
const QString kConnection = QStringLiteral("Roof");
const QString kModemName = QStringLiteral("Sweep modem");

QByteArray wordOf(int command) {
    switch (command) {
    case sondex::akASTO:
        return "ASTO";
    case sondex::akSSTO:
        return "SSTO";
    case sondex::akEREG:
        return "EREG";
    default:
        return "other";
    }
}

// A request's arguments: its frame without STX, station, word, channels and ETX.
QByteArray argumentsOf(const QByteArray& frame) {
    return frame.mid(9, frame.size() - 10).trimmed();
}

// A grid row or a file line as a record: without the empty fields a wider row ends with.
QString asRecord(QString text) {
    while (text.endsWith(u','))
        text.chop(1);
    return text;
}

QByteArray downloadLog() {
    QFile file(platform::programFile(windows::kDownloadLogName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CaseRunner {
public:
    explicit CaseRunner(const SweepCase& c)
        : m_case(c), m_profile(windows::windowProfile(c.model)),
          m_kind(windows::findKind(*m_profile, c.kind)) {}
    ~CaseRunner() {
        closeWindow();
        m_book.reset();
        if (m_sim)
            m_sim->setRequestObserver({});
        windows::setMainWindowLink(nullptr);
        platform::setModemEntries({});
    }

    CaseRecord run() {
        CaseRecord record;
        windows::setMainWindowLink(&m_main);
        m_main.folder = m_saveFolder.path();
        m_device = QDir(m_lines.path()).filePath(QStringLiteral("line"));
        QFile::remove(platform::programFile(windows::kDownloadLogName));
        // The store book over a settings database of the case's own, set before any window as
        // the program sets it: no earlier case left a pointer in it.
        m_book = std::make_unique<testing::ProgramStoreBook>();
        if (!m_book->created()) {
            record.error = QStringLiteral("the settings database was not made");
            return record;
        }
        if (!prepareScenario(&record.error) || !startSimulator(&record.error))
            return record;
        QTimer lineLook;
        QObject::connect(&lineLook, &QTimer::timeout, [this] { restoreWhenDropped(); });
        lineLook.start(kLineLookMs);
        for (int i = 0; i < m_case.steps.size(); ++i) {
            if (!runStep(i, &record))
                break;
        }
        lineLook.stop();
        closeWindow();
        record.steps = QList<StepRecord>(m_steps.begin(), m_steps.end());
        {
            std::lock_guard lock(m_shared.mutex);
            record.store = m_shared.records;
            record.requests = m_shared.log;
        }
        return record;
    }

private:
    // What the simulator's thread and this one share.
    struct Shared {
        std::mutex mutex;
        QList<QByteArray> records; // the kind's store as the instrument holds it
        QHash<QByteArray, int> seen;
        int total = 0;
        int run = -1;
        QList<SeenRequest> log;
    };

    bool prepareScenario(QString* error) {
        if (!aksim::loadScenario(
                QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/scenarios/%1.json").arg(m_case.model), &m_base,
                error))
            return false;
        m_base.baud = m_case.baud;
        m_base.modem.enabled = m_case.modem;
        m_base.modem.dialDelayMs = 50;
        m_base.modem.guardTimeMs = 200;
        // The store the kind's select makes current (the mass monitors have one).
        for (int i = 0; i < m_base.stores.size(); ++i)
            if (m_kind->storageKindValue && m_base.stores[i].select == *m_kind->storageKindValue)
                m_store = i;
        m_shared.records = storedRecords(m_case);
        m_base.stores[m_store].records = m_shared.records;
        m_base.stores[m_store].pointer = m_case.pointer;
        return true;
    }

    // The instrument on the line: at the start as the case has it, after a dropped serial line
    // as it was when the line dropped (its records, pointers, store select), with the faults
    // still to come.
    bool startSimulator(QString* error) {
        aksim::Scenario scenario = m_base;
        if (m_sim) {
            m_sim->setRequestObserver({});
            for (int i = 0; i < scenario.stores.size(); ++i)
                scenario.stores[i].pointer = m_sim->storePointer(i);
            scenario.currentStore = m_sim->currentStore();
            if (scenario.storeRegister >= 0)
                scenario.registers[scenario.storeRegister].value =
                    m_sim->registerValue(scenario.storeRegister);
            std::lock_guard lock(m_shared.mutex);
            scenario.stores[m_store].records = m_shared.records;
        }
        m_sim.reset();
        auto sim = std::make_unique<aksim::Simulator>(scenario);
        if (!sim->start(error))
            return false;
        if (!sim->linkSlave(m_device)) {
            *error = QStringLiteral("cannot link the simulator's device");
            return false;
        }
        aksim::Simulator* target = sim.get();
        sim->setRequestObserver([this, target](const aksim::LoggedRequest& r) { observe(*target, r); });
        QHash<QByteArray, int> seen;
        {
            std::lock_guard lock(m_shared.mutex);
            seen = m_shared.seen;
        }
        for (const PlannedFault& planned : m_case.faults) {
            const int before = seen.value(planned.command);
            if (planned.occurrence <= before + 1 && planned.last() > before)
                target->addFault(0, armed(planned, planned.last() - before));
        }
        m_sim = std::move(sim);
        return true;
    }

    static aksim::Fault armed(const PlannedFault& planned, int times) {
        aksim::Fault fault = planned.fault;
        fault.command = planned.command;
        fault.times = times;
        return fault;
    }

    // On the simulator's thread, after each request was answered: the log, the faults of the
    // next request of its word, the records stored after it.
    void observe(aksim::Simulator& sim, const aksim::LoggedRequest& request) {
        const int pointer = sim.storePointer(m_store);
        const QByteArray command = request.command.toLatin1();
        QList<PlannedFault> next;
        QList<QByteArray> more;
        int occurrence = 0;
        {
            std::lock_guard lock(m_shared.mutex);
            SeenRequest seen;
            seen.number = ++m_shared.total;
            seen.run = m_shared.run;
            seen.command = command;
            seen.arguments = argumentsOf(request.bytes);
            seen.occurrence = ++m_shared.seen[command];
            occurrence = seen.occurrence;
            seen.recordsVisible = int(m_shared.records.size());
            seen.pointerAfter = pointer;
            for (const PlannedFault& planned : m_case.faults) {
                if (planned.command != command)
                    continue;
                if (planned.occurrence <= seen.occurrence && seen.occurrence <= planned.last())
                    seen.fault += (seen.fault.isEmpty() ? QString() : QStringLiteral(" or ")) +
                                  faultText(planned.fault);
                if (planned.occurrence == seen.occurrence + 1)
                    next << planned;
            }
            for (const Appended& a : m_case.appended)
                if (a.afterRequest == seen.number)
                    more += appendedRecords(m_shared.records + more, a);
            m_shared.records += more;
            m_shared.log << seen;
        }
        for (const PlannedFault& planned : next)
            sim.addFault(0, armed(planned, planned.times));
        if (!more.isEmpty())
            sim.appendRecords(m_store, more);
        if (m_case.cut && command == m_case.cut->command && occurrence == m_case.cut->occurrence &&
            !m_disk.taken())
            cutOff();
    }

    // On the simulator's thread, as the instrument heard the request: the disk as it stands is
    // taken, and the program ends before it hears the reply (its window goes, with whatever it
    // was about to do).
    void cutOff() {
        m_disk.take(m_book->path(), m_saveFolder.path());
        QMetaObject::invokeMethod(
            qApp,
            [this] {
                m_cutNow = true;
                delete m_window.data();
            },
            Qt::BlockingQueuedConnection);
    }

    // The program starts again on the disk as the cut left it.
    void startAfterTheCut() {
        m_book->stop();
        m_disk.restore(m_book->path(), m_saveFolder.path());
        m_book->start();
        m_cutNow = false;
    }

    void appendBetweenSteps(const Appended& a) {
        QList<QByteArray> more;
        {
            std::lock_guard lock(m_shared.mutex);
            more = appendedRecords(m_shared.records, a);
            m_shared.records += more;
        }
        m_sim->appendRecords(m_store, more);
    }

    // A serial line that dropped comes back after the case's while (the window's line watch
    // may find it), or with the next window.
    void restoreWhenDropped() {
        if (m_case.modem || m_restoring || m_case.restoreMs < 0 || !m_sim || m_sim->isServing())
            return;
        m_restoring = true;
        QTimer::singleShot(m_case.restoreMs, [this, at = m_sim.get()] {
            m_restoring = false;
            QString error;
            if (m_sim.get() == at && !m_sim->isServing() && !startSimulator(&error))
                qWarning("faultsweep: the simulator did not restart: %s", qPrintable(error));
        });
    }

    bool openWindow(QString* error) {
        if (!m_sim->isServing() && !startSimulator(error))
            return false;
        std::unique_ptr<windows::InstrumentWindow> made = testing::downloadWindow(
            m_profile->model, m_kind->kindTool.isEmpty() ? QStringList() : QStringList{m_kind->kindTool},
            kSerial);
        m_window = made.release();
        // The connection's key, as Display leaves it: the book keeps it beside each pointer.
        m_window->setTag(kConnection);
        m_window->selectTab(windows::TabControl::Kinds, m_kind->subTab);
        // As the scheduler does before a Continue: a new grid holds an empty row.
        m_window->pressTool(QStringLiteral("ID_Clear"));
        if (!testing::openWindowLine(*m_window, m_device, m_case.modem ? kModemName : QString(),
                                     kLineBoundMs)) {
            *error = QStringLiteral("the window's line did not open: ") + m_window->SaxComm2()->PortStatus();
            return false;
        }
        sondex::VQSondex* control = m_window->VQSondex1();
        control->setTimeOut(kTimeOutMs);
        QObject::connect(control, &sondex::VQSondex::requestStarted, m_window,
                         [this](int command) { requestStarted(command); });
        ++m_windowIndex;
        return true;
    }

    void closeWindow() {
        if (!m_window)
            return;
        m_window->close();
        if (!testing::waitUntil([&] { return m_window.isNull(); }, kCloseBoundMs))
            qWarning("faultsweep: a window did not go");
        // A modem's hang-up outlives its window; the next window dials once it has ended.
        bool hungUp = false;
        platform::ModemHangUp::whenAllEnded([&hungUp] { hungUp = true; });
        testing::waitUntil([&] { return hungUp; }, kCloseBoundMs);
    }

    void requestStarted(int command) {
        const QByteArray word = wordOf(command);
        if (m_current && m_current->abortPressed)
            m_current->sentAfterAbort << QString::fromLatin1(word);
        if (!m_case.abort || m_abortArmed)
            return;
        if (!m_case.abort->command.isEmpty() && m_case.abort->command != word)
            return;
        if (++m_abortCount < m_case.abort->occurrence)
            return;
        m_abortArmed = true;
        QTimer::singleShot(m_case.abort->delayMs, m_window, [this] { pressAbort(); });
    }

    void pressAbort() {
        if (!m_window || !m_current)
            return;
        StepRecord& step = *m_current;
        step.abortPressed = true;
        step.abortWhileRunning = !m_window->DownloadIdle;
        QElapsedTimer since;
        since.start();
        m_window->pressTool(QStringLiteral("ID_Abort"));
        // The run has ended once the window's queue has nothing in flight or to do.
        m_window->requests().whenIdle([since, &step] { step.abortToEndMs = since.elapsed(); });
    }

    bool runStep(int index, CaseRecord* record) {
        const Step& step = m_case.steps[index];
        for (const Appended& a : m_case.appended)
            if (a.beforeStep == index + 1)
                appendBetweenSteps(a);
        if (index == 0 || step.newWindow || m_cutNow) {
            closeWindow();
            // The program ends and starts again: what the book kept is read from the file, as
            // a cut left it where the program was cut off.
            if (m_cutNow)
                startAfterTheCut();
            else if (step.restarted)
                m_book->start();
            // A modem still sending what an earlier call left may answer the dial with the
            // hang-up's words: the operator dials once more.
            if (!openWindow(&record->error)) {
                closeWindow();
                testing::waitUntil([] { return false; }, kRedialMs);
                if (!openWindow(&record->error))
                    return false;
                record->error.clear();
            }
        }
        // Kept where an Abort's late look still finds it.
        m_steps.emplace_back();
        StepRecord& done = m_steps.back();
        m_current = &done;
        done.step = step;
        done.window = m_windowIndex - 1;
        done.pointerBefore = m_sim->storePointer(m_store);
        {
            std::lock_guard lock(m_shared.mutex);
            done.recordsBefore = int(m_shared.records.size());
            m_shared.run = index;
        }
        // The press keeps the newest entries only.
        const int messagesBefore =
            std::min<int>(int(m_window->messageList().size()), windows::MessageList::kKeptAtCommand);
        const QByteArray logBefore = downloadLog();
        m_main.scheduled = m_case.unattended;
        QElapsedTimer took;
        took.start();
        m_window->pressTool(QLatin1String(step.start ? "ID_Start" : "ID_Continue"));
        done.ended = waitForToolWork();
        done.ms = took.elapsed();
        m_main.scheduled = false;
        if (m_cutNow) {
            done.cut = true;
            done.pointerAfter = m_sim->storePointer(m_store);
            std::lock_guard lock(m_shared.mutex);
            m_shared.run = -1;
            m_current = nullptr;
            return true;
        }
        // An Abort pressed late may still be on its way: it belongs to this step.
        testing::waitUntil([&] { return !done.abortPressed || done.abortToEndMs >= 0; }, 2000);

        done.idle = m_window->DownloadIdle;
        done.lineOpen = m_window->SaxComm2()->PortOpen();
        done.pointerAfter = m_sim->storePointer(m_store);
        const windows::StoreCursor cursor =
            m_window->state().storeCursors.value(windows::storeCursorKey(*m_profile, m_kind->k));
        if (cursor.readsOn())
            done.cursor = QStringLiteral("as left");
        else if (cursor.pointer)
            done.cursor =
                QStringLiteral("from %1 to %2").arg(cursor.pointer->least).arg(cursor.pointer->most);
        else
            done.cursor = QStringLiteral("not known");
        done.cursorCount = cursor.count ? int(*cursor.count) : -1;
        done.cursorSkip = cursor.readsOn() ? int(-cursor.pointer->least) : 0;
        if (cursor.pointer)
            done.cursorSpan = {int(cursor.pointer->least), int(cursor.pointer->most)};
        const platform::RecordGrid& grid = *m_window->G1(m_kind->grid);
        for (int r = 1; r < grid.Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid.Cols(); ++c)
                cells << grid.TextMatrix(r, c);
            done.rows << asRecord(cells.join(u','));
        }
        const QStringList messages = m_window->messageList();
        for (int i = int(messages.size()) - messagesBefore - 1; i >= 0; --i)
            done.messages << messages[i];
        done.log = QString::fromLatin1(downloadLog().mid(logBefore.size()));
        if (done.ended)
            save(&done);
        {
            std::lock_guard lock(m_shared.mutex);
            m_shared.run = -1;
        }
        m_current = nullptr;
        return done.ended;
    }

    // Whether the work of the tools pressed so far has ended within the bound.
    bool waitForToolWork() {
        auto told = std::make_shared<bool>(false);
        if (m_window)
            m_window->requests().whenIdle([told] { *told = true; });
        return testing::waitUntil([&] { return *told || m_cutNow; }, kStepBoundMs);
    }

    // ID_Save as the scheduler presses it, into a folder of this save's files alone.
    void save(StepRecord* done) {
        const QDir folder(m_saveFolder.path());
        for (const QString& name : folder.entryList(QDir::Files))
            QFile::remove(folder.filePath(name));
        m_main.scheduled = true;
        m_window->pressTool(QStringLiteral("ID_Save"));
        waitForToolWork();
        m_main.scheduled = false;
        // Every kind of the window is saved: the kind's file bears its letter.
        QStringList files;
        for (const QString& name : folder.entryList(QDir::Files))
            if (name.startsWith(kSerial + m_kind->dataFileLetter) || name.startsWith(m_kind->dataFileLetter))
                files << name;
        if (files.size() != 1)
            return;
        QFile file(folder.filePath(files.first()));
        if (!file.open(QIODevice::ReadOnly))
            return;
        done->savedFile = true;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = 2; i + 1 < lines.size(); ++i)
            done->saved << asRecord(QString::fromLatin1(lines[i].chopped(1)));
    }

    const SweepCase& m_case;
    const windows::WindowProfile* m_profile;
    const windows::RecordKind* m_kind;
    testing::MainWindowStub m_main;
    QTemporaryDir m_saveFolder;
    QTemporaryDir m_lines;
    QString m_device;
    aksim::Scenario m_base;
    int m_store = 0;
    Shared m_shared;
    std::unique_ptr<aksim::Simulator> m_sim;
    std::unique_ptr<testing::ProgramStoreBook> m_book;
    bool m_restoring = false;
    QPointer<windows::InstrumentWindow> m_window;
    int m_windowIndex = 0;
    std::deque<StepRecord> m_steps;
    StepRecord* m_current = nullptr;
    int m_abortCount = 0;
    bool m_abortArmed = false;
    testing::DiskAtCut m_disk;
    bool m_cutNow = false; // the program was cut off, and has not started again yet
};

} // namespace

CaseRecord runCase(const SweepCase& c) {
    CaseRunner runner(c);
    return runner.run();
}

} // namespace talvex::faultsweep
