/*
 * Stores the configured modems and dialing locations as two arrays in the user settings, and turns
 * a phone number into a modem dial command. Each setter replaces its whole stored array. The
 * getters read the array back and skip entries with an empty name. The find functions read the
 * settings again on every call and match names exactly. dialCommand goes through dialDigits, which
 * filters both the number and the location's outside-line prefix with the same character filter.
 */
#include "platform/line/modemconfig.h"

#include "platform/programfolder.h"

namespace talvex::platform {

namespace {

const QString kModems = QStringLiteral("Modems");
const QString kLocations = QStringLiteral("DialingLocations");

// Keeps digits and the characters "*", "#" and ","; for example "9, 555-1234" becomes "9,5551234".
QString keepDialCharacters(const QString& text) {
    QString out;
    for (QChar c : text)
        if ((c >= u'0' && c <= u'9') || c == u'*' || c == u'#' || c == u',')
            out.append(c);
    return out;
}

} // namespace

QList<ModemEntry> modemEntries() {
    auto settings = userSettings();
    QList<ModemEntry> entries;
    const int count = settings->beginReadArray(kModems);
    for (int i = 0; i < count; ++i) {
        settings->setArrayIndex(i);
        ModemEntry entry{settings->value("name").toString(), settings->value("device").toString(),
                         settings->value("init").toString()};
        // Rows without a name are skipped, so an entry's position in the returned list can differ
        // from its index in the settings array.
        if (!entry.name.isEmpty())
            entries.append(entry);
    }
    settings->endArray();
    return entries;
}

void setModemEntries(const QList<ModemEntry>& entries) {
    auto settings = userSettings();
    // Removing first stops rows from an earlier, longer array from surviving past the new size.
    settings->remove(kModems);
    settings->beginWriteArray(kModems, static_cast<int>(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        settings->setArrayIndex(i);
        settings->setValue("name", entries[i].name);
        settings->setValue("device", entries[i].device);
        settings->setValue("init", entries[i].init);
    }
    settings->endArray();
}

// When the same name is stored twice, the first entry found wins.
std::optional<ModemEntry> findModemEntry(const QString& name) {
    if (name.isEmpty())
        return std::nullopt;
    for (const ModemEntry& entry : modemEntries())
        if (entry.name == name)
            return entry;
    return std::nullopt;
}

QList<DialingLocation> dialingLocations() {
    auto settings = userSettings();
    QList<DialingLocation> locations;
    const int count = settings->beginReadArray(kLocations);
    // The limit counts only kept locations, so unnamed rows do not use up any of the 50 places.
    for (int i = 0; i < count && locations.size() < kMaxDialingLocations; ++i) {
        settings->setArrayIndex(i);
        DialingLocation location{settings->value("name").toString(),
                                 settings->value("outsideLine").toString(),
                                 settings->value("toneDialing", true).toBool()};
        if (!location.name.isEmpty())
            locations.append(location);
    }
    settings->endArray();
    return locations;
}

void setDialingLocations(const QList<DialingLocation>& locations) {
    auto settings = userSettings();
    settings->remove(kLocations);
    // Locations after the first kMaxDialingLocations are never written.
    const int count = static_cast<int>(std::min<qsizetype>(locations.size(), kMaxDialingLocations));
    settings->beginWriteArray(kLocations, count);
    for (int i = 0; i < count; ++i) {
        settings->setArrayIndex(i);
        settings->setValue("name", locations[i].name);
        settings->setValue("outsideLine", locations[i].outsideLine);
        settings->setValue("toneDialing", locations[i].toneDialing);
    }
    settings->endArray();
}

std::optional<DialingLocation> findDialingLocation(const QString& name) {
    if (name.isEmpty())
        return std::nullopt;
    for (const DialingLocation& location : dialingLocations())
        if (location.name == name)
            return location;
    return std::nullopt;
}

QString dialDigits(const QString& phoneNumber, const std::optional<DialingLocation>& location) {
    const QString number = keepDialCharacters(phoneNumber);
    // A number with nothing dialable gives an empty result, even when the location has a prefix,
    // so the prefix is never dialed alone.
    if (number.isEmpty())
        return {};
    return (location ? keepDialCharacters(location->outsideLine) : QString()) + number;
}

QString dialCommand(const QString& phoneNumber, const std::optional<DialingLocation>& location) {
    const QString digits = dialDigits(phoneNumber, location);
    if (digits.isEmpty())
        return {};
    // With no location, tone dialing is used; the number "555-1234" from a pulse location with
    // prefix "9," gives "ATDP9,5551234".
    const bool tone = !location || location->toneDialing;
    return (tone ? QStringLiteral("ATDT") : QStringLiteral("ATDP")) + digits;
}

} // namespace talvex::platform
