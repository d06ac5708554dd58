/*
 * Moves ConnectionSettings between memory and an AKSettings recordset, and fills the slot table.
 * Loading positions the cursor with FindFirst on the key column, then reads each column through
 * helpers that throw DbError on a missing value or an out-of-range number. Saving finds or adds
 * the row, sets every column, raises Location to at least 1 and calls Update, cancelling the
 * pending row if a DbError occurs. The overloads that take only a key or settings use the settings
 * database's AKSettings cursor; the cursor overloads work on any cursor given.
 */
#include "app/connectionsettings.h"

#include "app/settingsdb.h"
#include "platform/clock.h"
#include "platform/db/recordset.h"
#include "platform/line/serialline.h"

#include <limits>
#include <stdexcept>
#include <utility>

namespace talvex::app {

using platform::DbError;
using platform::Recordset;
namespace dberr = platform::dberr;

namespace {

const QString keyColumn = QStringLiteral("Key");

// An invalid or null value throws InvalidUseOfNull naming the column. The value is only returned
// for a column that must hold one.
QVariant plainValue(Recordset& cursor, const char* column) {
    const QVariant value = cursor.value(QString::fromLatin1(column));
    if (!value.isValid() || value.isNull())
        throw DbError(
            dberr::InvalidUseOfNull,
            QStringLiteral("The column %1 of the connection holds no value.").arg(QLatin1String(column)));
    return value;
}

QString textOf(Recordset& cursor, const char* column) {
    return plainValue(cursor, column).toString();
}
bool truthOf(Recordset& cursor, const char* column) {
    return plainValue(cursor, column).toBool();
}
float singleOf(Recordset& cursor, const char* column) {
    return plainValue(cursor, column).toFloat();
}

// The value is widened to 64 bits first, then range-checked for the target type. For example,
// 40000 read as qint16 exceeds 32767 and throws Overflow. Text that QVariant cannot read as a
// number converts to 0, not an error.
template <typename Int> Int wholeOf(Recordset& cursor, const char* column) {
    const qint64 value = plainValue(cursor, column).toLongLong();
    if (value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max())
        throw DbError(dberr::Overflow, QStringLiteral("The value %1 of the column %2 is too large.")
                                           .arg(value)
                                           .arg(QLatin1String(column)));
    return Int(value);
}

// The value itself, or none.
QVariant variantOf(Recordset& cursor, const char* column) {
    const QVariant value = cursor.value(QString::fromLatin1(column));
    // Unlike plainValue, this never throws, so these columns may be empty.
    return value.isNull() ? QVariant() : value;
}

} // namespace

// Month comes before day, and the finest step is one second. Two connections keyed in the same
// second therefore get the same key.
QString connectionKeyAt(const QDateTime& time) {
    return time.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss"));
}

// Fields not set here keep the struct's defaults: Other1 to Other4 are 0, the font flags are false
// and Config is null.
ConnectionSettings defaultConnectionSettings(const QDateTime& now) {
    ConnectionSettings s;
    s.Key = connectionKeyAt(now);
    s.StationNumber = QStringLiteral("52");
    s.SUDown = 4;
    s.Channel1 = QStringLiteral("75");
    s.C1UpDown = 75;
    s.Channel2 = QStringLiteral("48");
    s.C2UpDown = 48;
    s.Commport = 1;
    s.Active = false;
    s.Modem = true;
    s.ModemName = QStringLiteral("");
    s.PhoneNumber = QStringLiteral("");
    s.DialingString = QStringLiteral("");
    s.AutoConnectTime = QStringLiteral("");
    s.PortSettings = QStringLiteral("9600,n,8,1");
    s.Location = 1;
    s.HandShaking = 0;
    s.FontName = QStringLiteral("Terminal");
    s.FontSize = 9.0f;
    return s;
}

// Going through the const overload keeps the bounds check in one place. The const_cast is sound
// because *this is not const here.
ConnectionSettings& ConnectionSlotTable::operator[](int index) {
    return const_cast<ConnectionSettings&>(std::as_const(*this)[index]);
}

const ConnectionSettings& ConnectionSlotTable::operator[](int index) const {
    if (index < First || index > Last)
        throw std::out_of_range("connection slot index out of range");
    // The index is shifted by First: -1 maps to slots_[0] and 100 to slots_[101].
    return slots_[size_t(index - First)];
}

QString defaultDevice() {
    // value(0) yields an empty QString when no device is listed.
    return platform::SerialLine::deviceNames().value(0);
}

void ConnectionSlotTable::fillDefaults() {
    const QString device = defaultDevice(); // one look at the machine's ports for all slots
    for (int i = First; i <= Last; ++i) {
        (*this)[i] = defaultConnectionSettings(platform::currentClock().now());
        (*this)[i].ModemName = device;
    }
}

ConnectionSettings LoadConnectionSettings(const QString& key) {
    return LoadConnectionSettings(settingsDb().AKSettingsCursor(), key);
}

ConnectionSettings LoadConnectionSettings(Recordset& cursor, const QString& key) {
    // With no match, the default-constructed record comes back with an empty Key. Callers can test
    // that Key to tell a missing connection apart.
    cursor.FindFirst(keyColumn, key);
    if (cursor.NoMatch())
        return ConnectionSettings();
    ConnectionSettings s;
    // Columns are read in field order. The first one that throws abandons the partly filled
    // record.
    s.Key = textOf(cursor, "Key");
    s.StationNumber = variantOf(cursor, "StationNumber");
    s.SUDown = wholeOf<qint16>(cursor, "SUDown");
    s.Channel1 = variantOf(cursor, "Channel1");
    s.C1UpDown = wholeOf<qint16>(cursor, "C1UpDown");
    s.Channel2 = variantOf(cursor, "Channel2");
    s.C2UpDown = wholeOf<qint16>(cursor, "C2UpDown");
    s.Commport = wholeOf<qint16>(cursor, "Commport");
    s.Other1 = wholeOf<qint16>(cursor, "Other1");
    s.Other2 = wholeOf<qint16>(cursor, "Other2");
    s.Other3 = wholeOf<qint16>(cursor, "Other3");
    s.Other4 = wholeOf<qint16>(cursor, "Other4");
    s.Active = truthOf(cursor, "Active");
    s.Modem = truthOf(cursor, "Modem");
    s.ModemName = textOf(cursor, "ModemName");
    s.PhoneNumber = textOf(cursor, "PhoneNumber");
    s.DialingString = textOf(cursor, "DialingString");
    s.AutoConnectTime = textOf(cursor, "AutoConnectTime");
    s.Config = variantOf(cursor, "Config");
    s.PortSettings = textOf(cursor, "PortSettings");
    // Location and HandShaking are range-checked as 32-bit values, unlike the 16-bit columns
    // above.
    s.Location = wholeOf<qint32>(cursor, "Location");
    s.HandShaking = wholeOf<qint32>(cursor, "HandShaking");
    s.FontName = textOf(cursor, "FontName");
    s.FontBold = truthOf(cursor, "FontBold");
    s.FontItalic = truthOf(cursor, "FontItalic");
    s.FontSize = singleOf(cursor, "FontSize");
    s.FontStrikeThru = truthOf(cursor, "FontStrikeThru");
    s.FontUnderline = truthOf(cursor, "FontUnderline");
    return s;
}

void SaveConnectionSettings(const ConnectionSettings& settings) {
    SaveConnectionSettings(settingsDb().AKSettingsCursor(), settings);
}

void SaveConnectionSettings(Recordset& cursor, const ConnectionSettings& s) {
    // A row with the same key is edited in place; otherwise a new row is added.
    cursor.FindFirst(keyColumn, s.Key);
    if (cursor.NoMatch())
        cursor.AddNew();
    else
        cursor.Edit();
    try {
        // The nullable fields pass their null QVariant, so their columns end up holding no value.
        const std::pair<const char*, QVariant> columns[] = {
            {"Key", s.Key},
            {"StationNumber", s.StationNumber},
            {"SUDown", s.SUDown},
            {"Channel1", s.Channel1},
            {"C1UpDown", s.C1UpDown},
            {"Channel2", s.Channel2},
            {"C2UpDown", s.C2UpDown},
            {"Commport", s.Commport},
            {"Other1", s.Other1},
            {"Other2", s.Other2},
            {"Other3", s.Other3},
            {"Other4", s.Other4},
            {"Active", s.Active},
            {"Modem", s.Modem},
            {"ModemName", s.ModemName},
            {"PhoneNumber", s.PhoneNumber},
            {"DialingString", s.DialingString},
            {"AutoConnectTime", s.AutoConnectTime},
            {"Config", s.Config},
            {"PortSettings", s.PortSettings},
            {"Location", s.Location},
            {"HandShaking", s.HandShaking},
            {"FontName", s.FontName},
            {"FontBold", s.FontBold},
            {"FontItalic", s.FontItalic},
            {"FontSize", s.FontSize},
            {"FontStrikeThru", s.FontStrikeThru},
            {"FontUnderline", s.FontUnderline},
        };
        for (const auto& [column, value] : columns)
            cursor.setValue(QString::fromLatin1(column), value);
        // Dialing locations count from 1.
        const QString location = QStringLiteral("Location");
        // The check reads the value back from the cursor after all columns are set. A Location of
        // 0 or -3, or a null one (toInt gives 0), is stored as 1.
        if (cursor.value(location).toInt() < 1)
            cursor.setValue(location, 1);
        cursor.Update();
    } catch (const DbError&) {
        // Nothing of a failed save is stored; the cursor is left without a pending row.
        cursor.CancelUpdate();
        // The same DbError is rethrown after the cancel, so the caller still sees the failure.
        throw;
    }
}

} // namespace talvex::app
