#pragma once

// One connection's settings (a row of AKSettings, found by the connection key), the two
// operations that move them between memory and the table, and the slot table kept as
// ConnectionSlots() in app/programstate.h: index -1 holds the settings of the next new
// connection, 0 to 100 one record per instrument window (the window number).
//
// Usage:
//   talvex::app::ConnectionSlots().fillDefaults();          // start-up
//   ConnectionSettings s = talvex::app::LoadConnectionSettings(key);   // throws platform::DbError
//   if (s.Key != key) { ConnectionSlots()[-1].Key = key; SaveConnectionSettings(ConnectionSlots()[-1]); }
//   ConnectionSlots()[n] = LoadConnectionSettings(key); ConnectionSlots()[n].Active = true;
//   ConnectionSlots()[n].Active = false;                   // when window n closes
// The overloads taking a cursor work on any cursor over an AKSettings table (tests).

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <array>

namespace talvex::platform {
class Recordset;
}

namespace talvex::app {

// Field order and names as the AKSettings columns; StationNumber, Channel1, Channel2 and
// Config hold a value or none (a null QVariant), like the columns.
struct ConnectionSettings {
    QString Key;
    QVariant StationNumber;
    qint16 SUDown = 0;
    QVariant Channel1;
    qint16 C1UpDown = 0;
    QVariant Channel2;
    qint16 C2UpDown = 0;
    qint16 Commport = 0;
    qint16 Other1 = 0;
    qint16 Other2 = 0;
    qint16 Other3 = 0;
    qint16 Other4 = 0;
    bool Active = false;
    bool Modem = false;
    QString ModemName;
    QString PhoneNumber;
    QString DialingString;
    QString AutoConnectTime;
    QVariant Config;
    QString PortSettings;
    qint32 Location = 0;
    qint32 HandShaking = 0;
    QString FontName;
    bool FontBold = false;
    bool FontItalic = false;
    float FontSize = 0.0f;
    bool FontStrikeThru = false;
    bool FontUnderline = false;

    bool operator==(const ConnectionSettings&) const = default;
};

// The connection key of a moment: "MM-dd-yyyy HH:mm:ss" (24-hour clock).
QString connectionKeyAt(const QDateTime& time);

// The settings of a new connection, keyed by `now`: station "52", channels "75" and "48",
// port 1, Modem true, no device, "9600,n,8,1", location 1, font Terminal 9.
ConnectionSettings defaultConnectionSettings(const QDateTime& now);

// The device a new connection starts with: the first one the line layer lists on this
// machine, "" when it lists none.
QString defaultDevice();

// ConnectionSlots(-1 .. 100).
class ConnectionSlotTable {
public:
    static constexpr int First = -1;
    static constexpr int Last = 100;

    // std::out_of_range outside -1 .. 100.
    ConnectionSettings& operator[](int index);
    const ConnectionSettings& operator[](int index) const;
    // Every slot to the defaults, each keyed by the clock's time when it is filled, with
    // the default device.
    void fillDefaults();

private:
    std::array<ConnectionSettings, Last - First + 1> slots_{};
};

// The settings of the connection `key` from the first row with that key, which becomes the
// cursor's current row; an empty record when there is none. Throws platform::DbError
// (94 when a column other than StationNumber, Channel1, Channel2, Config holds no value).
ConnectionSettings LoadConnectionSettings(const QString& key);
ConnectionSettings LoadConnectionSettings(platform::Recordset& akSettings, const QString& key);

// Writes `settings` into the first row with its key, or a new row; a Location below 1 is
// stored as 1. Throws platform::DbError; a failed save stores nothing of the row.
void SaveConnectionSettings(const ConnectionSettings& settings);
void SaveConnectionSettings(platform::Recordset& akSettings, const ConnectionSettings& settings);

} // namespace talvex::app
