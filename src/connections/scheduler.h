#pragma once

#include "windows/framework/requests/procedures.h"
#include "windows/framework/requests/task.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <memory>

// The scheduler: downloads stored records without an operator, on the days and at the times
// the schedule dialog keeps per connection. Its one entry is the tick of the main window's
// timer Schedule (every 5000 ms), which
//   1. ends at once while the schedule dialog is open (SchedulerPaused);
//   2. rebuilds the entries from the connection list and the table Schedule when asked to
//      (app::ScheduleChanged);
//   3. keeps the list of ID_SchedList filled with the next pending download of every enabled
//      time slot (" MM/dd/yyyy HH:mm Name", item data the connection key), and its shown text
//      on the first item;
//   4. runs the first pending download once its minute has begun, working the main window and
//      the instrument window as an operator would: connect when not connected, clear, choose
//      the record kinds, download, save into the schedule's folder, and disconnect when it
//      connected. Nothing is written back and nothing is tried again.
// A run is a procedure of the scheduler's own Procedures that awaits each step's end (the
// Connect, the window's Display, the work of every tool it presses) while the program goes
// on; a tick meanwhile lists but runs nothing, so a second due download waits, first in the
// list, for the run in progress to end.
// The main window calls SchedulerTick(window) from its timer.
namespace talvex::connections {

class ConnectionCommands;
class MainWindow;

// One connection's schedule, copied from its Schedule row at the rebuild.
struct ScheduleEntry {
    QString Name; // the text of the connection's list item
    QString Key;
    std::array<bool, 6> Complete{}; // record kinds 1..6 (indexes 0..5) chosen for download
    std::array<qint16, 7> Days{};   // Sunday..Saturday; only the value 1 enables a day
    std::array<double, 4> Times{};  // time of day of each slot, as a fraction of a day
    std::array<bool, 4> TimesC{};   // slot in use
    bool Storage = true;            // true: all stored data; false: from the storage pointer on
    QString Path;                   // where the run's data files are saved
};

class Scheduler : public QObject {
    Q_OBJECT
public:
    // The scheduler of a main window, made at its first use and gone with the window.
    static Scheduler& of(MainWindow& window);

    void SchedulerTick();

    // The valid entries of the last rebuild, in list order.
    const QList<ScheduleEntry>& ScheduleEntries() const { return m_entries; }
    int ScheduleEntryCount() const { return int(m_entries.size()); }

    // A run started by a tick has not ended yet.
    bool runInProgress() const { return m_procedures.count() > 0; }

    // A slot's time of day in whole seconds (0 .. 86399): the stored fraction rounded to the
    // second; a value past one day counts by its time of day, a negative one as 0:00, and
    // one that is no number is never listed (-1).
    static int slotSecond(double fraction);

private:
    explicit Scheduler(MainWindow& window);
    ~Scheduler() override;
    void rebuild();
    void updatePendingList(const QDateTime& now);
    void keepShownText();
    bool firstIsDue(const QDateTime& now) const;
    void startRun(const QString& text, const QString& key);
    windows::Task<void> run(QString text, QString key);
    void removePending(const QString& text, const QString& key);

    MainWindow& m_window;
    QList<ScheduleEntry> m_entries;
    windows::Procedures m_procedures; // the run; it goes with the scheduler
};

// The tick of the main window's timer Schedule.
void SchedulerTick(MainWindow& window);

// The schedule command (ID_Sched) and the scheduler's tick as main-window commands, for the
// connection commands to hand them on to; the set's other commands do nothing.
std::unique_ptr<ConnectionCommands> makeSchedulingCommands();

} // namespace talvex::connections
