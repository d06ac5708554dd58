#pragma once

#include "app/groups.h"

#include <QByteArray>
#include <QLockFile>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace talvex::platform {
class ToolBarHost;
}

// Start-up: everything the program prepares before its main window is shown, in order.
namespace talvex::app {

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// What start-up needs of the main window: its tool bars (the recent-group menu items), its
// connection list (the group named on the command line) and its caption.
class StartupWindow : public GroupList {
public:
    virtual QWidget& window() = 0;
    virtual platform::ToolBarHost& toolBars() = 0;
    // Sets the caption for CurrentGroup.
    virtual void showGroupCaption() = 0;
};

using MainWindowFactory = std::function<std::unique_ptr<StartupWindow>()>;

struct StartupResult {
    // Set when start-up went through: the shown main window and the single-instance lock,
    // both to be kept for the whole run.
    std::unique_ptr<StartupWindow> mainWindow;
    std::unique_ptr<QLockFile> instanceLock;
    // The process's exit code when start-up ended early (a second instance).
    int exitCode = 0;
    bool started() const { return mainWindow != nullptr; }
};

// The program's start: refuses a second instance, warns of a beta build, creates a missing
// settings database (clearing the recent groups first) and opens it, creates or reads the
// port-defaults file, writes the recent groups into the File menu, fills the connection
// slots, loads the group named by `arguments` (joined with single blanks) and shows the
// main window. Every step but the first passes over its failures.
StartupResult Main(const QStringList& arguments, const MainWindowFactory& createMainWindow);

// The single-instance lock: a file in the user's runtime folder.
QString instanceLockPath();

// Sets IsBeta from the revision number and shows the beta warning when it is not 0.
void applyBetaRule(int revision);

// The main window's caption for a group: "Talvex     Connection List    Group " + name.
QString groupCaption(const QString& groupName);

// --- port defaults (Testcom.stg) --------------------------------------------------------

// One record of the port-defaults file, fields in file order.
struct PortSettingsRecord {
    qint16 firstValue = 0;
    QString baudRate;
    QString dataBits;
    QString parity;
    QString stopBits;
    QString flowControl;
    QString settings;
    qint16 portNumber = 0;
    qint16 value9 = 0;
    qint16 value10 = 0;
    qint16 value11 = 0;
    qint16 value12 = 0;
    qint16 value13 = 0;
    qint16 value14 = 0;
    qint16 value15 = 0;
    bool operator==(const PortSettingsRecord&) const = default;
};

inline constexpr int PortRecordCount = 255;
inline constexpr int PortSlotSize = 128;
inline constexpr int PortRecordSize = 53; // the written length of a default record

// The record written for every port when the file is created (port number 0).
PortSettingsRecord defaultPortRecord();
// A record as the file holds it: integers 16-bit little-endian, texts as a 16-bit length
// and that many single-byte characters.
QByteArray encodePortRecord(const PortSettingsRecord& record);
// Reads a record from the start of a slot; false when the slot is too short for it.
bool decodePortRecord(const QByteArray& slot, PortSettingsRecord* record);
// The records 1 to 255 of a port-defaults file's bytes (index 0 holds record 1); a slot
// missing or too short for its record gives no record. Bytes after the last slot are ignored.
std::array<std::optional<PortSettingsRecord>, PortRecordCount> decodePortFile(const QByteArray& bytes);

// Creates Testcom.stg in the program folder when it is missing (255 default records with
// port numbers 1 to 255), otherwise reads its records into PortTable(1..255). An existing
// file is never rewritten; one that is not a regular file is not opened, and one that
// cannot be read is reported in a message box (the table then stays empty).
void loadPortDefaults();

} // namespace talvex::app
