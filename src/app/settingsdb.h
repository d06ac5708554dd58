#pragma once

// The settings database VQdb.mdb in the program folder: tables AKSettings (one row per
// connection), Group (one row per item of a saved group), Schedule (one row per scheduled
// connection) and Font (one row: the screen font), its creation when missing, its opening
// with the four cursors kept open for the whole run, and the upgrade of an older file.
//
// Start-up, in this order:
//   if (!talvex::app::settingsDatabaseExists()) {
//       // delete the recent-groups section first, then:
//       talvex::app::CreateSettingsDatabase();   // true when a new file was made
//   }
//   talvex::app::OpenSettingsDatabase();         // file, four cursors, probes, upgrades
//
// Everywhere else (every failure is a platform::DbError; 91 when a cursor could not be opened):
//   auto& db = talvex::app::settingsDb();
//   platform::Recordset& schedule = db.ScheduleCursor();
//   schedule.FindFirst("Key", key);
//   db.FontCursor().MoveFirst();                  // after an upgrade it stands on no row
//   db.database().Execute(R"(UPDATE "AKSettings" SET "FontName" = ?)", {name});
//   auto rows = db.database().OpenRecordset("Group", "GroupName", name, platform::RecordsetAccess::ReadOnly);
//   auto names = db.database().OpenQuery(R"(SELECT DISTINCT "GroupName" FROM "Group")");

#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace talvex::app {

inline constexpr char SettingsDatabaseFileName[] = "VQdb.mdb";

// How long the program's uses of the settings database on the user-interface thread wait for
// another program's lock before they fail with DbError 3260: long enough for a change that
// program is just committing; a lock held longer is told to the operator instead of holding
// every window still. (The program's own database writer is waited for until it is done.)
inline constexpr int SettingsLockWaitMs = 50;

// programFile("VQdb.mdb").
QString settingsDatabasePath();
bool settingsDatabaseExists();

// Creates the database file with its four tables in their first form (the upgrade at the
// next opening brings them to the current one) and leaves it closed. Each failure shows a
// message box with the exclamation icon, the title "Talvex" and the error number with its
// description; a failure to make the file itself ends the creation. An existing file is
// replaced only when it is an intact settings database of this program; any other file at
// that place is reported and left untouched. Returns true when a new file was made.
bool CreateSettingsDatabase(const QString& path = settingsDatabasePath());

// The open settings database and its four cursors over AKSettings, Group, Schedule and Font.
class SettingsDatabase {
public:
    SettingsDatabase();
    ~SettingsDatabase();
    SettingsDatabase(const SettingsDatabase&) = delete;
    SettingsDatabase& operator=(const SettingsDatabase&) = delete;

    // Opens the file and the four cursors, probes the schema and runs the upgrade steps the
    // probes call for, all of them in one transaction. A file that cannot be used (damaged,
    // not a settings database of this program) is reported in a message box and left
    // unchanged; the database then stays unset and every later use fails with DbError 91. A
    // missing file is not reported (its creation was). A file that cannot be written is
    // reported once and used. Another program's lock, on the file or on the writes an upgrade
    // needs, is named as such in a box that tries the file again about once a second and closes
    // by itself once the lock has gone, the file then opened; Retry tries at once, Cancel leaves
    // the database unset and the file as it is. `busyTimeoutMs` is each try's wait for a lock
    // and the connection's from then on.
    void Open(const QString& path = settingsDatabasePath(), int busyTimeoutMs = SettingsLockWaitMs);
    void Close();
    bool isOpen() const;

    // SettingsDb: the database (unset when opening failed: every operation DbError 91).
    platform::Database& database() { return db_; }
    // The cursors; DbError 91 when the cursor could not be opened.
    platform::Recordset& AKSettingsCursor();
    platform::Recordset& GroupCursor();
    platform::Recordset& ScheduleCursor();
    platform::Recordset& FontCursor();

    // One upgrade step, 0 to 5 (any other number does nothing). No handling of its own:
    // the first failing operation ends the step with its DbError.
    void UpgradeDatabase(int step);
    // The steps the last Open ran, in order (including steps that failed part-way).
    const QList<int>& upgradeStepsRun() const { return stepsRun_; }

private:
    // One try: the error it ended with, none when the file opened or is missing.
    std::optional<platform::DbError> tryOpen(const QString& path, int busyTimeoutMs);
    void openOnce(const QString& path, int busyTimeoutMs);
    void upgrade();
    // Runs the upgrade steps the probes call for, each as its probe finds it (a step changes
    // what the probes after it find); with `run` false only tells whether any is called for.
    bool runProbes(bool run);
    static platform::Recordset& require(const std::unique_ptr<platform::Recordset>& cursor,
                                        const char* table);

    platform::Database db_;
    std::unique_ptr<platform::Recordset> akSettings_;
    std::unique_ptr<platform::Recordset> group_;
    std::unique_ptr<platform::Recordset> schedule_;
    std::unique_ptr<platform::Recordset> font_;
    QList<int> stepsRun_;
};

// The program's settings database, shared by every window.
SettingsDatabase& settingsDb();
// settingsDb().Open() on the program folder's file.
void OpenSettingsDatabase();

// Runs `write`, a change of the settings database made on the user-interface thread. While
// another program keeps the database locked (DbError 3260, after SettingsLockWaitMs), the
// operator is told so in a message box with Retry and Cancel, `notSaved` under the error:
// Retry runs `write` again, Cancel gives false with nothing written. Any other failure is
// thrown as it comes. `write` leaves nothing half-done when it throws (one transaction, a
// cursor's change cancelled), so that it can run again.
bool retryWhileLocked(const std::function<void()>& write, const QString& notSaved, QWidget* parent,
                      const QString& title);

// The operator's part of that message: "<what> could not be saved: press Retry once the
// other program lets the database go, or Cancel <onCancel>."
QString notSavedWhileLocked(const QString& what, const QString& onCancel);

} // namespace talvex::app
