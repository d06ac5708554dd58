#pragma once

#include <QList>
#include <QString>
#include <optional>

// The modems and dialing locations the operator configured; both live in the per-user
// settings, so every line of this user sees the same list.
namespace talvex::platform {

// A modem: the name the connections use as their device, the serial device the modem
// is attached to, and the command line that resets it before dialing ("ATZ" when empty).
struct ModemEntry {
    QString name;
    QString device;
    QString init;
};

QList<ModemEntry> modemEntries();
void setModemEntries(const QList<ModemEntry>& entries);
// The entry with exactly this name (case-sensitive), if any.
std::optional<ModemEntry> findModemEntry(const QString& name);

// Where the operator dials from: the prefix that reaches an outside line (e.g. "9,") and
// whether the exchange takes tone or pulse dialing.
struct DialingLocation {
    QString name;
    QString outsideLine;
    bool toneDialing = true;
};

inline constexpr int kMaxDialingLocations = 50;

QList<DialingLocation> dialingLocations(); // at most kMaxDialingLocations
void setDialingLocations(const QList<DialingLocation>& locations);
std::optional<DialingLocation> findDialingLocation(const QString& name);

// The digits a modem dials for `phoneNumber` from `location`: the outside-line prefix
// followed by the number, keeping only what a dial command understands (digits, "*",
// "#", "," pauses); the layout characters of "+1 (123) 456-7890" are dropped.
QString dialDigits(const QString& phoneNumber, const std::optional<DialingLocation>& location);
// The whole dial command without its carriage return, e.g. "ATDT9,5551234".
QString dialCommand(const QString& phoneNumber, const std::optional<DialingLocation>& location);

} // namespace talvex::platform
