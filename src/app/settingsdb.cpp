/*
 * Creates, opens and upgrades the program's settings database, and keeps one cursor open on each
 * of its four tables for the whole run. Creation builds the tables from the column lists below,
 * and replaces an existing file only after openOwnDatabase has accepted it. SettingsDatabase::Open
 * repeats tryOpen, which runs openOnce and then upgrade, while another program's lock persists,
 * showing a box that closes by itself when the lock goes. upgrade first asks runProbes whether any
 * step is needed, then takes one transaction and runs the probes again, this time running the
 * steps. The shared instance from settingsDb is closed through a Qt post routine, and
 * retryWhileLocked gives later writes the same lock handling.
 */
#include "app/settingsdb.h"

#include "platform/messagebox.h"
#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <optional>

Q_LOGGING_CATEGORY(lcSettingsDb, "talvex.app.settingsdb")

namespace talvex::app {

using platform::Database;
using platform::DbError;
using platform::FieldType;
using platform::Recordset;
using platform::TableDef;
namespace dberr = platform::dberr;

namespace {

const QString programTitle = QStringLiteral("Talvex");

// One column to create. allowZeroLength goes straight to CreateField; in the lists below it is
// true only on Text and Memo columns, and it defaults to false.
struct ColumnSpec {
    const char* name;
    FieldType type;
    bool allowZeroLength = false;
};

// The tables as a new file is created; the upgrade steps add the rest.
const ColumnSpec akSettingsColumns[] = {
    {"Key", FieldType::Text},
    {"StationNumber", FieldType::Text},
    {"SUDown", FieldType::Integer},
    {"Channel1", FieldType::Text},
    {"C1UpDown", FieldType::Integer},
    {"Channel2", FieldType::Text},
    {"C2UpDown", FieldType::Integer},
    {"Commport", FieldType::Integer},
    {"Other1", FieldType::Integer},
    {"Other2", FieldType::Integer},
    {"Other3", FieldType::Integer},
    {"Other4", FieldType::Integer},
    {"Active", FieldType::Boolean},
    {"Modem", FieldType::Boolean},
    {"Location", FieldType::Long},
    {"ModemName", FieldType::Text, true},
    {"PhoneNumber", FieldType::Text, true},
    {"DialingString", FieldType::Text, true},
    {"AutoConnectTime", FieldType::Text, true},
};

const ColumnSpec groupColumns[] = {
    {"GroupName", FieldType::Text, true}, {"Text", FieldType::Text, true},
    {"Key", FieldType::Text, true},       {"Icon", FieldType::Integer},
    {"SmallIcon", FieldType::Integer},    {"SubItem1", FieldType::Text, true},
    {"SubItem2", FieldType::Text, true},
};

const ColumnSpec scheduleColumns[] = {
    {"Text", FieldType::Text, true},         {"Key", FieldType::Text, true},
    {"Enabled", FieldType::Integer},         {"Active", FieldType::Boolean},
    {"Complete1", FieldType::Integer},       {"Complete2", FieldType::Integer},
    {"Complete3", FieldType::Integer},       {"Complete4", FieldType::Integer},
    {"Days1", FieldType::Integer},           {"Days2", FieldType::Integer},
    {"Days3", FieldType::Integer},           {"Days4", FieldType::Integer},
    {"Days5", FieldType::Integer},           {"Days6", FieldType::Integer},
    {"Days7", FieldType::Integer},           {"Times1", FieldType::Double},
    {"Times2", FieldType::Double},           {"Times3", FieldType::Double},
    {"Times4", FieldType::Double},           {"TimesC1", FieldType::Integer},
    {"TimesC2", FieldType::Integer},         {"TimesC3", FieldType::Integer},
    {"TimesC4", FieldType::Integer},         {"Storage", FieldType::Boolean},
    {"Drive", FieldType::Text, true},        {"Path", FieldType::Text, true},
    {"ActivateTime", FieldType::Text, true},
};

// Used three times: as the Font table at creation, as the columns step 2 adds to AKSettings, and
// as the Font table that step 4 makes. A change here changes all three.
const ColumnSpec fontColumns[] = {
    {"FontName", FieldType::Text, true},    {"FontBold", FieldType::Boolean},
    {"FontItalic", FieldType::Boolean},     {"FontSize", FieldType::Single},
    {"FontStrikeThru", FieldType::Boolean}, {"FontUnderline", FieldType::Boolean},
};

const ColumnSpec step0Columns[] = {{"Config", FieldType::Memo, true},
                                   {"PortSettings", FieldType::Text, true},
                                   {"HandShaking", FieldType::Integer}};
const ColumnSpec step1Columns[] = {{"Complete5", FieldType::Integer}, {"Complete6", FieldType::Integer}};
// Location is also in akSettingsColumns, so a file made by CreateSettingsDatabase already has it,
// and the probe for step 3 never calls that step on such a file.
const ColumnSpec step3Columns[] = {{"Location", FieldType::Long}};

// begin and end span one ColumnSpec array, with end one past its last element, as std::begin and
// std::end give them.
struct TableSpec {
    const char* name;
    const ColumnSpec* begin;
    const ColumnSpec* end;
};

const TableSpec createdTables[] = {
    {"AKSettings", std::begin(akSettingsColumns), std::end(akSettingsColumns)},
    {"Group", std::begin(groupColumns), std::end(groupColumns)},
    {"Schedule", std::begin(scheduleColumns), std::end(scheduleColumns)},
    {"Font", std::begin(fontColumns), std::end(fontColumns)},
};

QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Each report goes both to the log and to a modal box. The addition, when given, follows the
// error's message after a blank line.
void report(const DbError& error, const QString& addition = QString()) {
    qCWarning(lcSettingsDb) << error.message();
    QString text = error.message();
    if (!addition.isEmpty())
        text += QStringLiteral("\n\n") + addition;
    platform::messageBox(text, platform::MsgButtons::OK, platform::MsgIcon::Exclamation, programTitle);
}

QString leftUnchanged(const QString& path) {
    return QStringLiteral(
               "The file %1 has been left unchanged. The program runs without saved settings; move or "
               "rename the file to have a new settings database made at the next start.")
        .arg(nativePath(path));
}

// A lock passes: the file is never to be given up for one.
const QString lockedAtStart = QStringLiteral(
    "Its connections, groups and schedules are read once the other program lets it go, and the start "
    "goes on by itself; Retry tries again at once. Cancel goes on without saved settings until the next "
    "start; the file is left as it is.");

// A lock is the one error that the opening and upgrade code pass upward instead of logging or
// reporting, so that the whole try can be repeated.
bool isLock(const DbError& error) {
    return error.number() == dberr::Locked;
}

// A file this program made, or one that holds its tables (made by an older release).
bool isSettingsFile(const Database& db) {
    // Either test is enough: the application id marks files this program made, and the AKSettings
    // table marks older files that carry no id.
    return db.applicationId() == platform::TalvexApplicationId || db.hasTable(QStringLiteral("AKSettings"));
}

// Opens `path` when it is an intact settings database of this program; anything else
// throws, so that the file is neither used nor replaced.
Database openOwnDatabase(const QString& path, int busyTimeoutMs) {
    Database db = platform::OpenDatabase(path, busyTimeoutMs);
    if (!isSettingsFile(db))
        throw DbError(
            dberr::NotADatabase,
            QStringLiteral("The file %1 is not a settings database of Talvex.").arg(nativePath(path)));
    // The integrity check runs only once the file is accepted as a settings file, so a foreign
    // file is rejected with the NotADatabase message and not with a corruption message.
    db.checkIntegrity();
    return db;
}

// With reportEach true (creation), a failing column is reported and the remaining columns are
// still appended. With it false (upgrade steps), the first failure is rethrown, which ends the
// step.
void appendColumns(TableDef& table, const ColumnSpec* begin, const ColumnSpec* end, bool reportEach) {
    for (const ColumnSpec* column = begin; column != end; ++column) {
        try {
            table.AppendField(
                table.CreateField(QString::fromLatin1(column->name), column->type, column->allowZeroLength));
        } catch (const DbError& error) {
            if (!reportEach)
                throw;
            report(error);
        }
    }
}

// The same values that step 2 writes into every AKSettings row. FontSize is stored as a float here
// because the column is Single.
void addDefaultFontRow(Recordset& font) {
    font.AddNew();
    font.setValue(QStringLiteral("FontName"), QStringLiteral("Terminal"));
    font.setValue(QStringLiteral("FontBold"), false);
    font.setValue(QStringLiteral("FontItalic"), false);
    font.setValue(QStringLiteral("FontSize"), 9.0f);
    font.setValue(QStringLiteral("FontStrikeThru"), false);
    font.setValue(QStringLiteral("FontUnderline"), false);
    font.Update();
}

// The new columns get their values in every row together or not at all.
void executeEach(Database& db, const char* table,
                 const QList<std::pair<const char*, QVariant>>& assignments) {
    platform::Transaction transaction(db);
    // The UPDATE has no WHERE, so each assignment reaches every row. For example, step 3 sets
    // Location to 1 in all AKSettings rows. Identifiers are quoted and the value is bound as a
    // parameter.
    for (const auto& [column, value] : assignments)
        db.Execute(QStringLiteral("UPDATE %1 SET %2 = ?")
                       .arg(platform::quoteIdentifier(QString::fromLatin1(table)),
                            platform::quoteIdentifier(QString::fromLatin1(column))),
                   {value});
    // commit is reached only when every UPDATE has succeeded. An exception skips it and leaves the
    // transaction uncommitted.
    transaction.commit();
}

} // namespace

QString settingsDatabasePath() {
    return platform::programFile(QString::fromLatin1(SettingsDatabaseFileName));
}

bool settingsDatabaseExists() {
    const QFileInfo file(settingsDatabasePath());
    // QFileInfo::exists is false for a symbolic link whose target is missing, so isSymLink makes
    // such a dangling link count as present too.
    return file.exists() || file.isSymLink();
}

bool CreateSettingsDatabase(const QString& path) {
    const QFileInfo existing(path);
    if (existing.exists() || existing.isSymLink()) {
        try {
            // The file is opened only to judge it and is closed at once, because it has to be
            // closed before QFile::remove can delete it.
            openOwnDatabase(path, SettingsLockWaitMs).Close();
        } catch (const DbError& error) {
            // A locked file is intact but busy, so it gets the short addition. Every other failure
            // gets the advice to move or rename the file.
            report(error,
                   isLock(error) ? QStringLiteral("The file has been left as it is.") : leftUnchanged(path));
            return false;
        }
        if (!QFile::remove(path)) {
            report(DbError(
                dberr::CannotWrite,
                QStringLiteral("The old settings database %1 cannot be replaced.").arg(nativePath(path))));
            return false;
        }
        qCInfo(lcSettingsDb) << "replaced the settings database" << path;
    }

    Database db;
    try {
        db = platform::CreateDatabase(path);
        db.Close();
        db = platform::OpenDatabase(path);
    } catch (const DbError& error) {
        // Without a file there is nothing the remaining steps could work on.
        report(error);
        // Returns true when a file is left at path despite the error, for example when creation
        // succeeded but reopening failed. No tables are then added.
        return QFileInfo::exists(path);
    }
    // Each table has its own try, so a table that cannot be made is reported and the tables after
    // it are still created.
    for (const TableSpec& spec : createdTables) {
        try {
            TableDef table = db.CreateTableDef(QString::fromLatin1(spec.name));
            appendColumns(table, spec.begin, spec.end, true);
            db.AppendTableDef(table);
        } catch (const DbError& error) {
            report(error);
        }
    }
    db.RefreshTableDefs();
    db.Close();
    qCInfo(lcSettingsDb) << "created the settings database" << path;
    return true;
}

// ---- SettingsDatabase ----

SettingsDatabase::SettingsDatabase() = default;
// Close releases the four cursors before the connection, which is the order Close keeps.
SettingsDatabase::~SettingsDatabase() {
    Close();
}

// Worked cases. If the lock goes while the box shows, tried stores the new result and the box
// returns Settled; the loop then ends unless that result is again a lock. Retry tries once more
// and loops back to the box if the file is still locked. Cancel returns with the database unset
// and nothing reported.
void SettingsDatabase::Open(const QString& path, int busyTimeoutMs) {
    std::optional<DbError> failure = tryOpen(path, busyTimeoutMs);
    while (failure && isLock(*failure)) {
        qCWarning(lcSettingsDb) << failure->message();
        // While the box shows, the file is tried again about once a second, each try waiting
        // only this connection's short lock wait; once the lock has gone the box closes and the
        // start goes on as after Retry, so that a start with nobody at the screen still runs
        // its schedules.
        const auto tried = [&] {
            // failure is captured by reference, so the result of the box's last try is the one the
            // while condition and the code after the loop see.
            failure = tryOpen(path, busyTimeoutMs);
            return !failure || !isLock(*failure);
        };
        switch (platform::messageBoxUntil(tried, failure->message() + QStringLiteral("\n\n") + lockedAtStart,
                                          platform::MsgButtons::RetryCancel, platform::MsgIcon::Exclamation,
                                          programTitle)) {
        case platform::MsgResult::Settled:
            break;
        case platform::MsgResult::Retry:
            failure = tryOpen(path, busyTimeoutMs);
            break;
        default:
            return;
        }
    }
    if (failure) {
        report(*failure, leftUnchanged(path));
        return;
    }
    // A missing file leaves the database unset, so isOpen is false and no read-only report follows
    // the silent missing-file case.
    if (isOpen() && !db_.isWritable())
        report(DbError(dberr::CannotWrite,
                       QStringLiteral("The settings database %1 cannot be written: the file or its folder is "
                                      "read-only.")
                           .arg(nativePath(path))),
               QStringLiteral("Settings can be read, but changes will not be saved."));
}

// Close and the clearing of stepsRun_ come first, so each try starts with no connection or cursors
// and upgradeStepsRun lists only the last try's steps.
std::optional<DbError> SettingsDatabase::tryOpen(const QString& path, int busyTimeoutMs) {
    Close();
    stepsRun_.clear();
    if (!QFileInfo::exists(path)) {
        qCWarning(lcSettingsDb) << "no settings database at" << path;
        return std::nullopt;
    }
    try {
        openOnce(path, busyTimeoutMs);
        return std::nullopt;
    } catch (const DbError& error) {
        // A failure part-way, for example during upgrade, closes the connection and every cursor
        // already opened, so no half-opened state survives into the next try.
        Close();
        return error;
    }
}

// A cursor that fails for any reason but a lock stays null and is only logged; later uses of it
// throw through require. A lock rethrows and fails the whole try.
void SettingsDatabase::openOnce(const QString& path, int busyTimeoutMs) {
    db_ = openOwnDatabase(path, busyTimeoutMs);
    const auto open = [this](std::unique_ptr<Recordset>& cursor, const char* table) {
        try {
            cursor = db_.OpenRecordset(QString::fromLatin1(table));
        } catch (const DbError& error) {
            if (isLock(error))
                throw;
            qCWarning(lcSettingsDb) << "cursor on" << table << "not opened:" << error.message();
        }
    };
    open(akSettings_, "AKSettings");
    open(group_, "Group");
    open(schedule_, "Schedule");
    open(font_, "Font");
    // upgrade comes after the cursors because its probes read the columns through them.
    upgrade();
}

void SettingsDatabase::upgrade() {
    // The dry pass takes no transaction, so a current file opens without taking the write lock at
    // all.
    if (!runProbes(false))
        return;
    // The steps take the write lock first, so that another program's lock stops them before
    // they begin, never half-way; a file that cannot be written lets each step fail alone.
    std::optional<platform::Transaction> steps;
    try {
        steps.emplace(db_);
    } catch (const DbError& error) {
        if (isLock(error))
            throw;
        qCWarning(lcSettingsDb) << "the upgrade runs step by step:" << error.message();
    }
    // The second pass evaluates each probe again as it reaches it. For example, once step 0 has
    // added Config and PortSettings, the PortSettings probe finds its column and step 0 does not
    // run a second time.
    runProbes(true);
    if (steps)
        steps->commit();
}

bool SettingsDatabase::runProbes(bool run) {
    // Each probe reads one column of its cursor's current row and is judged by its own
    // outcome only.
    const auto probe = [](const std::unique_ptr<Recordset>& cursor, const char* column) {
        // A null cursor counts as ObjectNotSet. For Font, this is what selects step 4.
        if (!cursor)
            return dberr::ObjectNotSet;
        try {
            cursor->value(QString::fromLatin1(column));
            return 0;
        } catch (const DbError& error) {
            if (isLock(error))
                throw;
            return error.number();
        }
    };
    bool calledFor = false;
    // In the dry pass a step call only sets calledFor, so two probes calling step 0 still yield a
    // single true.
    const auto step = [this, run, &calledFor](int number) {
        calledFor = true;
        if (!run)
            return;
        try {
            UpgradeDatabase(number);
        } catch (const DbError& error) {
            // Another program's lock undoes every step: they run again once it has gone.
            if (isLock(error))
                throw;
            qCWarning(lcSettingsDb) << "upgrade step" << number << "ended early:" << error.message();
        }
    };
    if (probe(akSettings_, "Config") == dberr::NoSuchItem)
        step(0);
    if (probe(akSettings_, "PortSettings") == dberr::NoSuchItem)
        step(0);
    if (probe(schedule_, "Complete5") == dberr::NoSuchItem)
        step(1);
    // A null Font cursor leads to step 4, which makes the table with its default row. A cursor
    // with no current row, such as an empty table, leads to step 5, which adds that row.
    const int font = probe(font_, "FontName");
    if (font == dberr::ObjectNotSet)
        step(4);
    else if (font == dberr::NoCurrentRow)
        step(5);
    if (probe(akSettings_, "FontName") == dberr::NoSuchItem)
        step(2);
    if (probe(akSettings_, "Location") == dberr::NoSuchItem)
        step(3);
    return calledFor;
}

void SettingsDatabase::UpgradeDatabase(int step) {
    if (step < 0 || step > 5)
        return;
    // The step is recorded before it runs, so a step that throws part-way still appears in
    // upgradeStepsRun.
    stepsRun_.append(step);
    qCInfo(lcSettingsDb) << "upgrade step" << step;
    const auto akSettingsTable = [this] { return db_.TableDefItem(QStringLiteral("AKSettings")); };
    switch (step) {
    case 0: {
        // The cursor is closed before the table is altered and reopened afterwards, so the new
        // cursor sees the added columns. If the cursor is null, require throws before anything is
        // changed.
        require(akSettings_, "AKSettings").Close();
        TableDef table = akSettingsTable();
        appendColumns(table, std::begin(step0Columns), std::end(step0Columns), false);
        akSettings_ = db_.OpenRecordset(QStringLiteral("AKSettings"));
        executeEach(db_, "AKSettings",
                    {{"PortSettings", QStringLiteral("9600,n,8,1")},
                     {"Config", QStringLiteral("")},
                     {"HandShaking", 0}});
        break;
    }
    case 1: {
        require(schedule_, "Schedule").Close();
        TableDef table = db_.TableDefItem(QStringLiteral("Schedule"));
        appendColumns(table, std::begin(step1Columns), std::end(step1Columns), false);
        schedule_ = db_.OpenRecordset(QStringLiteral("Schedule"));
        // Step 1 also resets Complete4 to 0 in every row, not only the two new columns.
        executeEach(db_, "Schedule", {{"Complete4", 0}, {"Complete5", 0}, {"Complete6", 0}});
        break;
    }
    case 2: {
        require(akSettings_, "AKSettings").Close();
        TableDef table = akSettingsTable();
        appendColumns(table, std::begin(fontColumns), std::end(fontColumns), false);
        akSettings_ = db_.OpenRecordset(QStringLiteral("AKSettings"));
        executeEach(db_, "AKSettings",
                    {{"FontName", QStringLiteral("Terminal")},
                     {"FontBold", false},
                     {"FontItalic", false},
                     {"FontSize", 9.0},
                     {"FontStrikeThru", false},
                     {"FontUnderline", false}});
        break;
    }
    case 3: {
        require(akSettings_, "AKSettings").Close();
        TableDef table = akSettingsTable();
        appendColumns(table, std::begin(step3Columns), std::end(step3Columns), false);
        akSettings_ = db_.OpenRecordset(QStringLiteral("AKSettings"));
        executeEach(db_, "AKSettings", {{"Location", 1}});
        break;
    }
    case 4: {
        // RefreshTableDefs runs before OpenRecordset, so the new table is known when the cursor is
        // opened on it.
        TableDef table = db_.CreateTableDef(QStringLiteral("Font"));
        appendColumns(table, std::begin(fontColumns), std::end(fontColumns), false);
        db_.AppendTableDef(table);
        db_.RefreshTableDefs();
        font_ = db_.OpenRecordset(QStringLiteral("Font"));
        // The new row is not made current: the cursor's users move to it first.
        addDefaultFontRow(*font_);
        break;
    }
    case 5:
        // The existing cursor is replaced by a new one before the row is added.
        font_ = db_.OpenRecordset(QStringLiteral("Font"));
        addDefaultFontRow(*font_);
        break;
    }
}

void SettingsDatabase::Close() {
    akSettings_.reset();
    group_.reset();
    schedule_.reset();
    font_.reset();
    db_.Close();
    // Assigning a default Database leaves db_ unset, so isOpen is false and later uses fail as the
    // header describes.
    db_ = Database();
}

bool SettingsDatabase::isOpen() const {
    return db_.isOpen();
}

// Every public cursor accessor goes through here. A null cursor becomes an ObjectNotSet DbError
// that names the table.
Recordset& SettingsDatabase::require(const std::unique_ptr<Recordset>& cursor, const char* table) {
    if (!cursor)
        throw DbError(
            dberr::ObjectNotSet,
            QStringLiteral("The table %1 of the settings database is not open.").arg(QLatin1String(table)));
    return *cursor;
}

Recordset& SettingsDatabase::AKSettingsCursor() {
    return require(akSettings_, "AKSettings");
}
Recordset& SettingsDatabase::GroupCursor() {
    return require(group_, "Group");
}
Recordset& SettingsDatabase::ScheduleCursor() {
    return require(schedule_, "Schedule");
}
Recordset& SettingsDatabase::FontCursor() {
    return require(font_, "Font");
}

SettingsDatabase& settingsDb() {
    static SettingsDatabase instance;
    // The post routine is registered once, on the first call, and only if a QCoreApplication
    // exists then. A first call before the application object is made leaves closing to the
    // static's destructor.
    static const bool closesWithApplication = [] {
        // The connections go before Qt's SQL registry does.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { settingsDb().Close(); });
        return true;
    }();
    Q_UNUSED(closesWithApplication);
    return instance;
}

void OpenSettingsDatabase() {
    settingsDb().Open();
}

// Only a lock is handled here. Any other DbError leaves through the rethrow, and any answer but
// Retry gives false.
bool retryWhileLocked(const std::function<void()>& write, const QString& notSaved, QWidget* parent,
                      const QString& title) {
    for (;;) {
        try {
            write();
            return true;
        } catch (const DbError& error) {
            if (!isLock(error))
                throw;
            qCWarning(lcSettingsDb) << "not saved:" << error.message();
            if (platform::messageBox(error.description() + QStringLiteral("\n\n") + notSaved,
                                     platform::MsgButtons::RetryCancel, platform::MsgIcon::Exclamation, title,
                                     parent) != platform::MsgResult::Retry)
                return false;
        }
    }
}

// Example: with what "The group" and onCancel "to drop the change", the text reads "The group
// could not be saved: press Retry once the other program lets the database go, or Cancel to drop
// the change."
QString notSavedWhileLocked(const QString& what, const QString& onCancel) {
    return QStringLiteral("%1 could not be saved: press Retry once the other program lets the database go, "
                          "or Cancel %2.")
        .arg(what, onCancel);
}

} // namespace talvex::app
