/*
 * Carries out the program's start in a fixed order and reads and writes the port defaults file.
 * Main first takes a single-instance lock, then warns on a beta build and creates the settings
 * database when it is missing. It then sets up help, plot colours, the database, the port
 * defaults, the main window's recent-group menu items, the connection slots and any group named on
 * the command line. Each fallible step after the lock runs inside skipOnError with its own label.
 * The port file holds PortRecordCount slots of PortSlotSize bytes, each holding one record of
 * little-endian 16-bit integers and length-prefixed ANSI strings.
 */
#include "app/startup.h"

#include "app/connectionsettings.h"
#include "app/groups.h"
#include "app/help.h"
#include "app/programstate.h"
#include "app/settingsdb.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "platform/regularfile.h"
#include "platform/skiponerror.h"
#include "platform/text.h"
#include "platform/toolbar/toolbarhost.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

namespace talvex::app {

Q_LOGGING_CATEGORY(lcStartup, "talvex.startup")

namespace {

const QString kTitle = QStringLiteral("TALVEX");
const QString kPortFile = QStringLiteral("Testcom.stg");

// The bytes are always written little-endian, whatever the host's byte order.
void putInt16(QByteArray& out, qint16 value) {
    char bytes[2];
    qToLittleEndian<qint16>(value, bytes);
    out.append(bytes, 2);
}

// The prefix counts encoded bytes, not characters. For example, "9600" gives 04 00 followed by its
// four bytes.
void putText(QByteArray& out, const QString& text) {
    const QByteArray bytes = platform::toAnsi(text);
    putInt16(out, static_cast<qint16>(bytes.size()));
    out.append(bytes);
}

// Reads fields from a slot in order; any field that runs past the slot fails the record.
class SlotReader {
public:
    // The reader keeps a reference to the slot, so the slot must outlive it. m_pos advances only
    // after a field has been read whole.
    explicit SlotReader(const QByteArray& slot) : m_slot(slot) {}
    bool int16(qint16* value) {
        if (m_pos + 2 > m_slot.size())
            return false;
        *value = qFromLittleEndian<qint16>(m_slot.constData() + m_pos);
        m_pos += 2;
        return true;
    }
    bool text(QString* value) {
        qint16 length = 0;
        // A negative length, or one that runs past the end of the slot, fails the record instead
        // of reading beyond it.
        if (!int16(&length) || length < 0 || m_pos + length > m_slot.size())
            return false;
        *value = platform::fromAnsi(m_slot.mid(m_pos, length));
        m_pos += length;
        return true;
    }

private:
    const QByteArray& m_slot;
    int m_pos = 0;
};

} // namespace

QString groupCaption(const QString& groupName) {
    return QStringLiteral("Talvex     Connection List    Group ") + groupName;
}

// --- port defaults ----------------------------------------------------------------------

PortSettingsRecord defaultPortRecord() {
    PortSettingsRecord record;
    record.firstValue = 1;
    record.baudRate = QStringLiteral("9600");
    record.dataBits = QStringLiteral("8");
    record.parity = QStringLiteral("None");
    record.stopBits = QStringLiteral("1");
    record.flowControl = QStringLiteral("RTS");
    record.settings = QStringLiteral("9600,n,8,1");
    record.portNumber = 0;
    record.value9 = 6;
    record.value10 = 1;
    record.value11 = 0;
    record.value12 = 0;
    record.value13 = 2;
    record.value14 = -1;
    record.value15 = 0;
    return record;
}

// The field order must stay the same as in decodePortRecord. The length varies with the strings:
// the defaults give 2 + 6 + 3 + 6 + 3 + 5 + 12 + 16 = 53 bytes.
QByteArray encodePortRecord(const PortSettingsRecord& r) {
    QByteArray out;
    putInt16(out, r.firstValue);
    for (const QString* text :
         {&r.baudRate, &r.dataBits, &r.parity, &r.stopBits, &r.flowControl, &r.settings})
        putText(out, *text);
    for (qint16 value :
         {r.portNumber, r.value9, r.value10, r.value11, r.value12, r.value13, r.value14, r.value15})
        putInt16(out, value);
    return out;
}

// The record is decoded into a local copy and written to *record only when every field was read,
// so a short slot leaves *record untouched.
bool decodePortRecord(const QByteArray& slot, PortSettingsRecord* record) {
    SlotReader in(slot);
    PortSettingsRecord r;
    if (!in.int16(&r.firstValue))
        return false;
    for (QString* text : {&r.baudRate, &r.dataBits, &r.parity, &r.stopBits, &r.flowControl, &r.settings})
        if (!in.text(text))
            return false;
    for (qint16* value :
         {&r.portNumber, &r.value9, &r.value10, &r.value11, &r.value12, &r.value13, &r.value14, &r.value15})
        if (!in.int16(value))
            return false;
    *record = r;
    return true;
}

// Slot n starts at (n - 1) * PortSlotSize. A short file yields empty or truncated later slots,
// which fail to decode and stay nullopt. Bytes left over after a record inside its slot are
// ignored.
std::array<std::optional<PortSettingsRecord>, PortRecordCount> decodePortFile(const QByteArray& bytes) {
    std::array<std::optional<PortSettingsRecord>, PortRecordCount> records;
    for (int n = 1; n <= PortRecordCount; ++n) {
        PortSettingsRecord record;
        if (decodePortRecord(bytes.mid((n - 1) * PortSlotSize, PortSlotSize), &record))
            records[static_cast<size_t>(n - 1)] = record;
    }
    return records;
}

void loadPortDefaults() {
    const QString path = platform::programFile(kPortFile);
    if (!QFileInfo::exists(path)) {
        // When the file is missing, every entry 1 to PortRecordCount gets a copy of the defaults
        // with portNumber set to n. Entry 0 is left with portNumber equal to PortRecordCount, and
        // each slot is padded with zero bytes.
        PortTable[0] = defaultPortRecord();
        QByteArray file(PortRecordCount * PortSlotSize, '\0');
        for (int n = 1; n <= PortRecordCount; ++n) {
            PortTable[0].portNumber = static_cast<qint16>(n);
            PortTable[static_cast<size_t>(n)] = PortTable[0];
            const QByteArray record = encodePortRecord(PortTable[0]);
            file.replace((n - 1) * PortSlotSize, record.size(), record);
        }
        QString error;
        // A failed write is only logged; the table in memory is already filled.
        if (!platform::safeWriteFile(path, file, &error))
            qCWarning(lcStartup) << "cannot write" << path << error;
        return;
    }
    // The file has a fixed size; whatever follows its last slot is not read.
    const platform::FileContents file =
        platform::readRegularFile(path, PortRecordCount * PortSlotSize, platform::BeyondLimit::Ignore);
    if (!file.ok()) {
        qCWarning(lcStartup) << "cannot read" << path << file.error;
        platform::messageBox(file.error + QStringLiteral("\n\nThe port defaults are not loaded."),
                             platform::MsgButtons::OK, platform::MsgIcon::Exclamation, kTitle);
        return;
    }
    // Slots that fail to decode leave their PortTable entries as they were, and entry 0 is not
    // touched.
    const auto records = decodePortFile(file.bytes);
    for (int n = 1; n <= PortRecordCount; ++n)
        if (const auto& record = records[static_cast<size_t>(n - 1)])
            PortTable[static_cast<size_t>(n)] = *record;
}

// --- start-up ---------------------------------------------------------------------------

QString instanceLockPath() {
    // The temporary folder is used when the platform gives no runtime location.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("Talvex.lock"));
}

void applyBetaRule(int revision) {
    // Any nonzero revision counts as a beta build.
    IsBeta = revision != 0;
    if (IsBeta)
        platform::messageBox(QStringLiteral("Warning: This is a Beta version of Talvex!"),
                             platform::MsgButtons::OK, platform::MsgIcon::Exclamation, kTitle);
}

StartupResult Main(const QStringList& arguments, const MainWindowFactory& createMainWindow) {
    StartupResult result;

    // 1. One instance at a time: nothing else runs, no file is touched.
    auto lock = std::make_unique<QLockFile>(instanceLockPath());
    // A stale lock time of 0 means QLockFile never treats a leftover lock as stale. tryLock(0)
    // returns at once instead of waiting.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        qCInfo(lcStartup) << "another instance holds" << instanceLockPath();
        platform::messageBox(QStringLiteral("Only One Instance of TALVEX allowed at a time"),
                             platform::MsgButtons::OK, platform::MsgIcon::None, kTitle);
        result.exitCode = 0;
        return result;
    }
    // The lock is held for as long as the caller keeps result.instanceLock, which ties the
    // single-instance rule to that object's lifetime.
    result.instanceLock = std::move(lock);

    // 2. Beta warning.
    applyBetaRule(TALVEX_VERSION_REVISION);

    // 3. A missing database: the recent groups go first, then the file is created.
    platform::skipOnError(lcStartup(), QtWarningMsg, "database creation", [] {
        // The recent groups are cleared before the file is created. The database is opened later,
        // at step 5 to 7, so a newly made file is opened there.
        if (!settingsDatabaseExists()) {
            clearRecentGroups();
            CreateSettingsDatabase();
        }
    });

    // 4. The help file, delivered beside the executable also when the program folder is
    // another one.
    setHelpFile(platform::deliveredFile(QStringLiteral("Talvex.html")));
    installHelpKey();

    // 5.-7. Plot colours, the database with its cursors, the port defaults.
    InitPlotColors();
    platform::skipOnError(lcStartup(), QtWarningMsg, "database opening", [] { OpenSettingsDatabase(); });
    platform::skipOnError(lcStartup(), QtWarningMsg, "port defaults", [] { loadPortDefaults(); });

    // 8. The main window's controls, with the recent groups in the File menu.
    std::unique_ptr<StartupWindow> window = createMainWindow();
    platform::skipOnError(lcStartup(), QtWarningMsg, "recent groups", [&window] {
        // Items ID_1 to ID_4 take the four recent names. For example, a second entry "Lab" becomes
        // "&2 Lab", with 2 as its keyboard mnemonic.
        const std::array<QString, 4> recent = recentGroups();
        for (int i = 0; i < 4; ++i) {
            const QString number = QString::number(i + 1);
            window->toolBars()
                .tools(QStringLiteral("ID_") + number)
                .setName(QStringLiteral("&") + number + QStringLiteral(" ") + recent[i]);
        }
    });

    // 9. The connection slots.
    platform::skipOnError(lcStartup(), QtWarningMsg, "connection slots",
                          [] { ConnectionSlots().fillDefaults(); });

    // 10. The group named on the command line.
    const QString groupName = arguments.join(QLatin1Char(' '));
    if (!groupName.isEmpty()) {
        platform::skipOnError(lcStartup(), QtWarningMsg, "group load",
                              [&] { LoadGroup(*window, groupName); });
        // The name, caption and flags are set even when LoadGroup failed inside skipOnError.
        CurrentGroup = groupName;
        window->showGroupCaption();
        GroupChanged = false;
        ScheduleChanged = true;
    }

    // 11. The main window.
    window->window().show();
    // The returned result owns the main window, which keeps it alive after Main returns.
    result.mainWindow = std::move(window);
    return result;
}

} // namespace talvex::app
