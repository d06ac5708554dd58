#include "connections/scheduler.h"

#include "app/programstate.h"
#include "app/settingsdb.h"
#include "connections/mainwindow/connectioncommands.h"
#include "connections/mainwindow/mainwindow.h"
#include "connections/scheduledialog.h"
#include "connections/scheduledwindow.h"
#include "connections/scheduleprofile.h"
#include "platform/clock.h"
#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/reporting.h"

#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>

#include <cmath>

namespace talvex::connections {

namespace {

constexpr int kSecondsPerDay = 24 * 60 * 60;
const QString kSchedList = QStringLiteral("ID_SchedList");
const QString kActive = QStringLiteral("Active");

// Text and key of a pending item, as one value for look-ups.
QString pendingId(const QString& text, const QString& key) {
    return text + QChar(0) + key;
}

// Weekday numbered as the schedule stores it: 1 Sunday .. 7 Saturday.
int scheduleWeekday(const QDate& date) {
    return date.dayOfWeek() % 7 + 1;
}

// Presses a main-window tool as the scheduler does: up, then down (which raises its click).
void pressMainTool(MainWindow& window, const char* id) {
    platform::Tool& tool = window.SSActiveToolBars1().tools(QString::fromLatin1(id));
    tool.setState(0);
    tool.setState(1);
}

// The columns of a Schedule row; the name and key come from the connection list.
ScheduleEntry readEntry(platform::Recordset& row) {
    ScheduleEntry entry;
    auto number = [&row](const QString& column) { return row.value(column).toInt(); };
    for (int i = 0; i < 6; ++i)
        entry.Complete[size_t(i)] = number(QStringLiteral("Complete%1").arg(i + 1)) != 0;
    for (int d = 0; d < 7; ++d)
        entry.Days[size_t(d)] = qint16(number(QStringLiteral("Days%1").arg(d + 1)));
    for (int s = 0; s < 4; ++s) {
        entry.Times[size_t(s)] = row.value(QStringLiteral("Times%1").arg(s + 1)).toDouble();
        entry.TimesC[size_t(s)] = number(QStringLiteral("TimesC%1").arg(s + 1)) != 0;
    }
    entry.Storage = row.value(QStringLiteral("Storage")).toBool();
    entry.Path = row.value(QStringLiteral("Path")).toString();
    return entry;
}

// " MM/dd/yyyy HH:mm Name" from the date already written out.
QString pendingItemText(const QString& date, int secondOfDay, const QString& name) {
    const int hour = secondOfDay / 3600;
    const int minute = secondOfDay / 60 % 60;
    QString text;
    text.reserve(18 + name.size());
    text += QLatin1Char(' ');
    text += date;
    text += QLatin1Char(' ');
    text += QChar(u'0' + hour / 10);
    text += QChar(u'0' + hour % 10);
    text += QLatin1Char(':');
    text += QChar(u'0' + minute / 10);
    text += QChar(u'0' + minute % 10);
    text += QLatin1Char(' ');
    text += name;
    return text;
}

QString dateText(const QDate& date) {
    return date.toString(QStringLiteral("MM/dd/yyyy"));
}

} // namespace

Scheduler::Scheduler(MainWindow& window) : QObject(&window), m_window(window), m_procedures(lcSchedule()) {
    setObjectName(QStringLiteral("Scheduler"));
}

// A run in progress ends with m_procedures, where it waits; the main window's list is going too.
Scheduler::~Scheduler() = default;

Scheduler& Scheduler::of(MainWindow& window) {
    // One scheduler per main window; it goes with its window, and so does its entry here.
    static QHash<const MainWindow*, QPointer<Scheduler>> schedulers;
    QPointer<Scheduler>& scheduler = schedulers[&window];
    if (!scheduler) {
        scheduler = new Scheduler(window);
        QObject::connect(&window, &QObject::destroyed, [key = &window] { schedulers.remove(key); });
    }
    return *scheduler;
}

void SchedulerTick(MainWindow& window) {
    Scheduler::of(window).SchedulerTick();
}

namespace {

class SchedulingCommands : public ConnectionCommands {
public:
    void newConnection(MainWindow&) override {}
    void editConnection(MainWindow&) override {}
    void deleteConnection(MainWindow&) override {}
    void properties(MainWindow&) override {}
    void connect(MainWindow&) override {}
    void display(MainWindow&) override {}
    void disconnect(MainWindow&) override {}
    void schedule(MainWindow& window) override { runScheduleCommand(window); }
    void schedulerTick(MainWindow& window) override { SchedulerTick(window); }
};

} // namespace

std::unique_ptr<ConnectionCommands> makeSchedulingCommands() {
    return std::make_unique<SchedulingCommands>();
}

int Scheduler::slotSecond(double fraction) {
    if (!std::isfinite(fraction))
        return -1;
    if (fraction < 0.0)
        return 0;
    const long long second = std::llround((fraction - std::floor(fraction)) * kSecondsPerDay);
    return int(second % kSecondsPerDay);
}

void Scheduler::SchedulerTick() {
    if (app::SchedulerPaused)
        return;
    if (app::ScheduleChanged)
        rebuild();
    const QDateTime now = platform::currentClock().now();
    updatePendingList(now);
    keepShownText();
    // A run of an earlier tick is still going on: a due item waits for it, first in the list.
    if (runInProgress())
        return;
    platform::Tool& list = m_window.SSActiveToolBars1().tools(kSchedList);
    if (firstIsDue(now))
        startRun(list.listItem(0), list.itemData(0).toString());
}

void Scheduler::rebuild() {
    app::ScheduleChanged = false;
    // One read of the whole table; of several rows with one key the first in table order
    // counts, as a search from the first row would find it.
    std::unique_ptr<platform::Recordset> rows =
        app::settingsDb().database().OpenQuery(QStringLiteral(R"(SELECT * FROM "Schedule" ORDER BY rowid)"));
    QHash<QString, ScheduleEntry> rowOfKey;
    if (rows->RecordCount() > 0) {
        for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext()) {
            const QString key = rows->value(QStringLiteral("Key")).toString();
            if (!rowOfKey.contains(key))
                rowOfKey.insert(key, readEntry(*rows));
        }
    }
    QList<ScheduleEntry> entries;
    const ConnectionListView& connections = m_window.ListView1();
    for (int i = 0; i < connections.count(); ++i) {
        const ListItem item = connections.item(i);
        const auto found = rowOfKey.constFind(item.key());
        if (found == rowOfKey.constEnd())
            continue;
        ScheduleEntry entry = found.value();
        entry.Name = item.text();
        entry.Key = item.key();
        entries.append(std::move(entry));
    }
    m_entries = std::move(entries);
    m_window.SSActiveToolBars1().tools(kSchedList).clearList();
}

void Scheduler::updatePendingList(const QDateTime& now) {
    platform::Tool& list = m_window.SSActiveToolBars1().tools(kSchedList);
    QSet<QString> listed;
    listed.reserve(list.listCount() + 8);
    for (int i = 0; i < list.listCount(); ++i)
        listed.insert(pendingId(list.listItem(i), list.itemData(i).toString()));

    const QDate today = now.date();
    const QDate tomorrow = today.addDays(1);
    const int present = now.time().msecsSinceStartOfDay() / 1000;
    const size_t weekday = size_t(scheduleWeekday(today) - 1);
    const size_t nextWeekday = (weekday + 1) % 7;

    const QString todayText = dateText(today);
    const QString tomorrowText = dateText(tomorrow);
    auto add = [&](const QString& date, int second, const ScheduleEntry& entry) {
        const QString text = pendingItemText(date, second, entry.Name);
        const QString id = pendingId(text, entry.Key);
        if (listed.contains(id))
            return;
        listed.insert(id);
        list.addItem(text, entry.Key);
    };
    for (const ScheduleEntry& entry : std::as_const(m_entries)) {
        for (size_t s = 0; s < 4; ++s) {
            if (!entry.TimesC[s])
                continue;
            const int second = slotSecond(entry.Times[s]);
            if (second < 0)
                continue;
            // A slot at the present second is listed for neither day in this tick.
            if (entry.Days[weekday] == 1 && second > present)
                add(todayText, second, entry);
            if (entry.Days[nextWeekday] == 1 && second < present)
                add(tomorrowText, second, entry);
        }
    }
}

void Scheduler::keepShownText() {
    platform::Tool& list = m_window.SSActiveToolBars1().tools(kSchedList);
    if (list.listCount() > 0) {
        if (list.text() != list.listItem(0))
            list.setListIndex(0);
    } else if (!list.text().isEmpty()) {
        list.setListIndex(-1);
    }
}

bool Scheduler::firstIsDue(const QDateTime& now) const {
    const platform::Tool& list = m_window.SSActiveToolBars1().tools(kSchedList);
    if (list.listCount() == 0)
        return false;
    // The due time is read back from the text: the date at characters 2 to 11, the time at
    // 13 to 17. Due once its minute has begun.
    const QString text = list.listItem(0);
    const QDate date = QDate::fromString(text.mid(1, 10), QStringLiteral("MM/dd/yyyy"));
    const QTime time = QTime::fromString(text.mid(12, 5), QStringLiteral("HH:mm"));
    if (!date.isValid() || !time.isValid())
        return false;
    const QDate today = now.date();
    const int present = now.time().msecsSinceStartOfDay() / 1000;
    return date < today || (date == today && time.msecsSinceStartOfDay() / 1000 < present);
}

void Scheduler::startRun(const QString& text, const QString& key) {
    // However the run ends, it takes its own item off the list (a download is never tried
    // twice); an item that a rebuild dropped meanwhile is not there. A run that goes with the
    // scheduler leaves the list alone: it is going too.
    m_procedures.start(run(text, key), QStringLiteral("scheduled download ") + text,
                       [this, text, key] { removePending(text, key); });
}

namespace {

// How long a run waits at most for a Connect to end before it looks for the window anyway;
// Connect's own wait for the line and the window's Display end long before.
constexpr int kConnectBoundMs = 10 * 60 * 1000;

const QString kClosedBeforeSave =
    QStringLiteral("Scheduled download: the window was closed before its data was saved; nothing was saved");

// What is left of the clock's current second.
int msToNextSecond() {
    return 1000 - platform::currentClock().now().time().msec();
}

} // namespace

windows::Task<void> Scheduler::run(QString text, QString key) {
    app::ScheduledDownload = true;
    // However the run ends, also with the scheduler, it ends unattended mode.
    const auto finish = qScopeGuard([] { app::ScheduledDownload = false; });

    const ScheduleEntry* found = nullptr;
    for (const ScheduleEntry& candidate : std::as_const(m_entries)) {
        if (candidate.Key == key) {
            found = &candidate;
            break;
        }
    }
    if (!found)
        co_return;
    // Ticks during the run may rebuild the entries.
    const ScheduleEntry entry = *found;

    ConnectionListView& connections = m_window.ListView1();
    ListItem item = connections.findItem(key);
    if (!item) {
        // The connection has left the list: the item is dropped so that the next ones run.
        qCInfo(lcSchedule) << "scheduled connection no longer listed:" << text;
        co_return;
    }
    connections.setSelectedItem(item);
    const QString model = item.subItem(ModelColumn);

    bool connectedHere = false;
    if (item.subItem(StatusColumn) != kActive) {
        connectedHere = true;
        pressMainTool(m_window, "ID_Connect");
        // Connect ends once the line has opened and the window has identified the
        // instrument, or once the line has failed to open; whichever comes first of its end
        // and the bound resumes the run.
        const windows::Procedures::Start connectEnded = [this, key](std::function<void()> resume) {
            m_window.whenOpeningEnded(key, resume);
            platform::currentClock().callAfter(kConnectBoundMs, m_procedures.context(), std::move(resume));
        };
        co_await m_procedures.whenCalled(connectEnded);
        // Then the clock's second changes once more.
        co_await m_procedures.pause(msToNextSecond());
    }

    std::unique_ptr<ScheduledWindow> window = findScheduledWindow(key);
    if (!window) {
        // The line did not open and Connect closed the window again.
        qCInfo(lcSchedule) << "no window for scheduled download:" << text;
        co_return;
    }
    // Each press waits for the window's work before it (its Display, a read the tab started,
    // the tool pressed before) and then for its own: a press never meets a busy window.
    const auto idle = [this, &window] {
        const windows::Procedures::Start start = [&window](std::function<void()> resume) {
            window->whenIdle(std::move(resume));
        };
        return m_procedures.whenCalled(start);
    };
    const auto press = [this, &window](const QString& id) {
        const windows::Procedures::Start start = [&window, id](std::function<void()> resume) {
            window->pressTool(id, std::move(resume));
        };
        return m_procedures.whenCalled(start);
    };
    QStringList tools;
    QList<int> clearTabs;
    if (const ScheduleProfile* profile = scheduleProfile(model)) {
        clearTabs = QList<int>(profile->clearTabs.begin(), profile->clearTabs.end());
        for (size_t i = 0; i < profile->kindTools.size(); ++i) {
            if (entry.Complete[i] && profile->kindTools[i])
                tools << QString::fromLatin1(profile->kindTools[i]);
        }
    }
    tools << (entry.Storage ? QStringLiteral("ID_Start") : QStringLiteral("ID_Continue"));

    bool open = true;
    co_await idle();
    if (window->isOpen()) {
        window->setDownloadTab(0);
        window->setKindTab(0);
    }
    for (int tab : std::as_const(clearTabs)) {
        co_await idle();
        if (!(open = window->isOpen()))
            break;
        window->setKindTab(tab);
        const QString clear = QStringLiteral("ID_Clear");
        co_await press(clear);
    }
    for (const QString& tool : std::as_const(tools)) {
        if (!open)
            break;
        co_await idle();
        if (!(open = window->isOpen()))
            break;
        co_await press(tool);
    }
    if (open) {
        co_await idle();
        open = window->isOpen();
    }
    if (open) {
        app::ScheduledSaveFolder = entry.Path;
        window->setInitDir(entry.Path);
        const QString save = QStringLiteral("ID_Save");
        co_await press(save);
    } else {
        // The operator closed the window before the save: the log says so, since whatever
        // the window reported of its download is in no file.
        qCInfo(lcSchedule) << "window closed during scheduled download:" << text;
        QString error;
        if (!windows::appendToDownloadLog(entry.Name + QLatin1Char(' ') + model, {kClosedBeforeSave}, &error))
            qCWarning(lcSchedule) << "download log:" << error;
    }

    if (connectedHere) {
        // Its own connection, whatever the operator selected meanwhile.
        const ListItem own = connections.findItem(key);
        if (own) {
            connections.setSelectedItem(own);
            pressMainTool(m_window, "ID_Disconnect");
        }
    }
}

void Scheduler::removePending(const QString& text, const QString& key) {
    platform::Tool& list = m_window.SSActiveToolBars1().tools(kSchedList);
    for (int i = 0; i < list.listCount(); ++i) {
        if (list.listItem(i) == text && list.itemData(i).toString() == key) {
            list.removeItem(i);
            return;
        }
    }
}

} // namespace talvex::connections
